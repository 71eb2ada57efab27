// A game that rewinds runs in two kinds of process. The process the user
// started becomes the window's: it owns the SDL window (so that the window
// stays, with its size, place and full screen, whatever the program does),
// the terminal and the stop signals, and ends as the program finally ends.
// The program runs in a child, which shows its frames and reads its input
// through a RemoteWindow, and keeps paused copies of itself (checkpoints)
// that a rewind wakes in its place; each, once woken, is the program the
// window shows and hears (a hand-over message names it).
#pragma once

#include <string>
#include <sys/types.h>

#include "window.h"

namespace dosdeck {

// The window the window's process shows: SDL's, or the tests' fake one.
struct WindowMaker {
    // A new open window; throws NoDisplayError when there is none to open.
    Window* (*open)(const std::string& title, bool pointer_shown);
    // Wakes the window's wait from another thread.
    void (*wake)();
};

struct WindowProcessSetup {
    std::string title;
    bool pointer_shown { true };
    int to_program { -1 };  // packets of window_link::ToProgram
    int to_window { -1 };   // a stream of window_link::ToWindow
    pid_t program { -1 };   // the first process of the program, a child of this one
    int signal_wake_fd { -1 };
    int (*pending_signal)() { nullptr };
};

// Shows the program until its last process ends; the wait status it ended
// with. A stop signal is passed on to whichever process is the program.
int run_window_process(const WindowProcessSetup& setup, const WindowMaker& maker);
using RunWindowProcessFunction = int (*)(const WindowProcessSetup* setup);
inline constexpr const char* kRunWindowProcessSymbol = "dosdeck_run_window_process";

}  // namespace dosdeck
