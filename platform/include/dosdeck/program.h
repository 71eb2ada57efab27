// Starting a program on the platform: the settings come from the DOSDECK_*
// environment variables, the program's main runs, and whatever way it ends
// (returning, dos::exit, a used-up input script, the window closed) the
// snapshot is written, the window closed and the terminal restored.
#pragma once

#include <chrono>

namespace dosdeck {

// How long delay(1) lasts in program time; each program settles its own.
using DelayUnit = std::chrono::nanoseconds;

// Whether F9 in the window rewinds the program by five seconds of its time:
// offered to the games, which take only keys and the mouse and write no files.
enum class Rewind : bool { NotOffered, Offered };

// What --help says of a program and the pictures it cannot do without, from
// the program's row of the table of programs (each build writes its own).
struct About {
    const char* name;
    const char* kind;  // "game", "demo" or "console", as the table says
    const char* what;
    const char* keys;
    const char* pictures;  // file names, separated by spaces; "" for none
    const char* version;
};

// The program takes no arguments of its own: --help and --version are
// answered here, anything else is refused with status 2 before it starts.
int run_program(const About& about, int argc, char** argv, DelayUnit delay_unit, void (*program_main)(),
    Rewind rewind = Rewind::NotOffered);

}  // namespace dosdeck
