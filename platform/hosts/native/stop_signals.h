// SIGINT, SIGTERM, SIGHUP and SIGQUIT end a program the way every other way
// out does. The handler only notes the signal; the session ends the program
// at its next poll or wait, writes its snapshot and gives the window and the
// terminal back, and then the signal is raised again, so that the process
// ends as terminated by it. The signal interrupts an open, read or write that
// waits on a FIFO or device (they are not restarted), so a program waiting
// in one ends at the first signal too. A second signal before that ends the
// process at once with the terminal restored, as does the first one's grace
// running out (a second) before the program gets to its poll, so that a
// program busy without polling, or stuck writing to a pipe nobody reads, is
// stopped too; so does a broken pipe, which comes from the program's own
// output. A signal that was ignored when the program started (nohup, a
// background job) stays ignored.
#pragma once

#include <array>
#include <csignal>

namespace dosdeck {

namespace signal_state {
// Written by the handler; read inline, as every key poll asks.
extern volatile sig_atomic_t g_pending;
}  // namespace signal_state

class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The signal noted since the handlers were installed, and still after
    // they are removed; 0 for none.
    static int pending() { return signal_state::g_pending; }

    // Readable once a signal is noted, for waits on file descriptors that
    // would otherwise miss a signal coming just before they start; -1 while
    // no handlers are installed.
    static int wake_fd();

    // A pipe of this process's own, for a child that must not share its
    // parent's wake-ups.
    void renew_wake_fd();

    // Ends the process as the signal does by default.
    [[noreturn]] static void raise_again(int signal_number);

private:
    static constexpr std::array kSignals = { SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE };

    std::array<struct sigaction, kSignals.size()> m_previous {};
    int m_wake[2] = { -1, -1 };
    int m_outer_wake[2] = { -1, -1 };
    int m_outer_pending = 0;
    struct sigaction m_previous_alarm {};
};

}  // namespace dosdeck
