#include "process_guards.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "terminal.h"

namespace dosdeck {

namespace {

constexpr std::array kCrashSignals = { SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT };

// The actions in place before ours, for the handler to hand the crash on to.
std::array<struct sigaction, kCrashSignals.size()> g_crash_previous {};

void hold_standard_descriptors()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // Read-only: writes fail with EBADF as they did on the closed one.
        // The lowest free descriptor is this one, the lower ones being open.
        if (open("/dev/null", O_RDONLY) != fd)
            break;
    }
}

int crash_index(int signal_number)
{
    for (size_t i = 0; i < kCrashSignals.size(); ++i) {
        if (kCrashSignals[i] == signal_number)
            return static_cast<int>(i);
    }
    return -1;
}

// A fault comes again when the handler returns, now to the earlier action
// (the default, or a sanitizer's, which then sees the real fault); a signal
// sent from outside, or by abort(), is raised again.
void on_crash(int signal_number, siginfo_t* info, void*)
{
    restore_terminal_now();
    const int index = crash_index(signal_number);
    if (index >= 0)
        sigaction(signal_number, &g_crash_previous[static_cast<size_t>(index)], nullptr);
    if (info->si_code <= 0)
        raise(signal_number);
}

}  // namespace

ProcessGuards::ProcessGuards()
{
    hold_standard_descriptors();
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, &m_previous_file_size);
    struct sigaction crash {};
    crash.sa_sigaction = on_crash;
    crash.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&crash.sa_mask);
    for (size_t i = 0; i < kCrashSignals.size(); ++i)
        sigaction(kCrashSignals[i], &crash, &g_crash_previous[i]);
}

ProcessGuards::~ProcessGuards()
{
    for (size_t i = 0; i < kCrashSignals.size(); ++i)
        sigaction(kCrashSignals[i], &g_crash_previous[i], nullptr);
    sigaction(SIGXFSZ, &m_previous_file_size, nullptr);
}

}  // namespace dosdeck
