#include "stop_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include "terminal.h"

namespace dosdeck {

volatile sig_atomic_t signal_state::g_pending = 0;

namespace {

using signal_state::g_pending;

// A signal handler can reach nothing else.
volatile sig_atomic_t g_wake_read = -1;
volatile sig_atomic_t g_wake_write = -1;

// How long a program may take to reach its next poll or wait once a stop
// signal came.
constexpr unsigned kGraceSeconds = 1;

[[noreturn]] void end_now(int signal_number)
{
    restore_terminal_now();
    StopSignals::raise_again(signal_number);
}

void note(int signal_number)
{
    if (signal_number == SIGPIPE || g_pending != 0)
        end_now(signal_number);
    g_pending = signal_number;
    if (g_wake_write >= 0) {
        const char byte = 0;
        [[maybe_unused]] ssize_t written = write(g_wake_write, &byte, 1);
    }
    alarm(kGraceSeconds);
}

// The grace is over: the program is stuck where no signal reaches, such as
// writing to a pipe nobody reads.
void grace_over(int)
{
    if (g_pending != 0)
        end_now(g_pending);
}

}  // namespace

StopSignals::StopSignals()
{
    m_outer_pending = g_pending;
    g_pending = 0;
    m_outer_wake[0] = g_wake_read;
    m_outer_wake[1] = g_wake_write;
    if (pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) == 0) {
        g_wake_read = m_wake[0];
        g_wake_write = m_wake[1];
    }
    // Without SA_RESTART: an open, read or write of a FIFO or device that
    // waits ends with EINTR at the signal, and the program with it.
    struct sigaction action {};
    action.sa_handler = note;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < kSignals.size(); ++i) {
        sigaction(kSignals[i], &action, &m_previous[i]);
        if (m_previous[i].sa_handler == SIG_IGN)
            sigaction(kSignals[i], &m_previous[i], nullptr);
    }
    struct sigaction grace {};
    grace.sa_handler = grace_over;
    sigemptyset(&grace.sa_mask);
    sigaction(SIGALRM, &grace, &m_previous_alarm);
}

StopSignals::~StopSignals()
{
    alarm(0);
    sigaction(SIGALRM, &m_previous_alarm, nullptr);
    for (size_t i = 0; i < kSignals.size(); ++i)
        sigaction(kSignals[i], &m_previous[i], nullptr);
    g_wake_read = m_outer_wake[0];
    g_wake_write = m_outer_wake[1];
    for (int fd : m_wake) {
        if (fd >= 0)
            close(fd);
    }
    if (g_pending == 0)
        g_pending = m_outer_pending;
}

int StopSignals::wake_fd() { return g_wake_read; }

void StopSignals::renew_wake_fd()
{
    int fresh[2];
    if (pipe2(fresh, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    g_wake_read = fresh[0];
    g_wake_write = fresh[1];
    for (int& fd : m_wake) {
        if (fd >= 0)
            close(fd);
    }
    m_wake[0] = fresh[0];
    m_wake[1] = fresh[1];
}

void StopSignals::raise_again(int signal_number)
{
    std::signal(signal_number, SIG_DFL);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
    std::raise(signal_number);
    _exit(128 + signal_number);
}

}  // namespace dosdeck
