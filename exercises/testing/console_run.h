// Runs a console program's functions in this process on a headless session,
// with standard input given and standard output and error collected, so a
// test sees both what was printed and where program time stood at the end.
#pragma once

#include <functional>
#include <string>

#include "session_fixture.h"

namespace exercises::testing {

struct ConsoleSetup {
    std::string input {};   // standard input
    std::string script {};  // in the DOSDECK_INPUT format
    dosdeck::Nanos delay_unit { 1'000'000 };
    std::string time_of_day { "12:00:00" };
};

struct ConsoleOutcome {
    int status = -1;
    std::string out;
    std::string err;
    dosdeck::Nanos ended_at {};  // program time when the run ended
};

ConsoleOutcome run_console(const ConsoleSetup& setup, const std::function<void()>& body);

// What a built console program is given on standard input and must give back.
struct ProgramCase {
    const char* input;
    int status;
    const char* out;
    const char* err;  // standard error exactly
};

// Runs the built program headless on the case's input and checks its exit
// status, standard output and standard error exactly.
void expect_prints(const std::string& program, const ProgramCase& expected);

}  // namespace exercises::testing
