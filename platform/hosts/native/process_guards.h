// What the native host asks of the process before it opens anything:
//  - descriptors 0, 1 and 2 that were closed are held by /dev/null (standard
//    input at its end, output that fails as on a closed descriptor), so that
//    nothing the platform or a program opens becomes "standard input";
//  - SIGXFSZ is ignored, so a write past the file size limit fails with
//    EFBIG, where the file it was for is left as it was, instead of killing
//    the process part way through;
//  - a crash (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) gives the terminal
//    its modes and colours back before the signal's own action.
#pragma once

#include <csignal>

namespace dosdeck {

class ProcessGuards {
public:
    ProcessGuards();
    ~ProcessGuards();
    ProcessGuards(const ProcessGuards&) = delete;
    ProcessGuards& operator=(const ProcessGuards&) = delete;

private:
    struct sigaction m_previous_file_size {};
};

}  // namespace dosdeck
