#include "remote_window.h"

#include <algorithm>
#include <stdexcept>

#include <poll.h>
#include <sys/socket.h>

#include "window_link.h"

namespace dosdeck {

using namespace window_link;

namespace {

bool tell(int fd, ToWindow::Kind kind, int32_t value = 0)
{
    const ToWindow message { kind, value };
    return write_all(fd, &message, sizeof message);
}

}  // namespace

RemoteWindow::RemoteWindow(int from_window, int to_window, int signal_wake_fd, bool ask_to_open)
    : m_from_window(from_window)
    , m_to_window(to_window)
    , m_signal_wake_fd(signal_wake_fd)
{
    if (ask_to_open)
        tell(m_to_window, ToWindow::Kind::Open);
    ToProgram answer;
    for (;;) {
        const ssize_t got = recv(m_from_window, &answer, sizeof answer, 0);
        if (got == static_cast<ssize_t>(sizeof answer) && answer.kind != ToProgram::Kind::Input)
            break;
        if (got <= 0 && errno != EINTR)
            throw NoDisplayError("the window's process has ended");
    }
    if (answer.kind == ToProgram::Kind::Failed)
        throw NoDisplayError(answer.reason);
    m_refresh = std::chrono::duration_cast<RealClock::duration>(std::chrono::nanoseconds(answer.refresh_ns));
}

RemoteWindow::~RemoteWindow() { tell(m_to_window, ToWindow::Kind::Close); }

void RemoteWindow::present(const Framebuffer& frame)
{
    if (tell(m_to_window, ToWindow::Kind::Frame))
        write_all(m_to_window, frame.pixels().data(), frame.pixels().size());
}

void RemoteWindow::poll(std::vector<InputEvent>& events)
{
    ToProgram message;
    for (;;) {
        const ssize_t got = recv(m_from_window, &message, sizeof message, MSG_DONTWAIT);
        if (got == 0)
            m_gone = true;
        if (got != static_cast<ssize_t>(sizeof message))
            break;
        if (message.kind == ToProgram::Kind::Input)
            events.push_back(message.event);
        else if (message.kind == ToProgram::Kind::Lost)
            m_lost = message.reason;
    }
    // As a window of this process's own: nothing more can come, nor be shown.
    if (!m_lost.empty())
        throw std::runtime_error(m_lost);
    // With no window left, the program ends as if it had been closed.
    if (m_gone)
        events.push_back({ .kind = InputEvent::Kind::Quit });
}

// One wait to the deadline to the nanosecond, so that it wakes the process
// once: a wait in whole milliseconds with the rest slept after it woke it
// twice.
void RemoteWindow::wait(RealClock::time_point deadline)
{
    if (m_gone)
        return;
    const auto left = deadline - RealClock::now();
    if (left <= RealClock::duration::zero())
        return;
    const auto seconds = std::min<int64_t>(std::chrono::duration_cast<std::chrono::seconds>(left).count(), 1'000'000);
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left % std::chrono::seconds(1));
    const struct timespec timeout { static_cast<time_t>(seconds), static_cast<long>(nanoseconds.count()) };
    struct pollfd fds[2] = { { m_from_window, POLLIN, 0 }, { m_signal_wake_fd, POLLIN, 0 } };
    // Input, a stop signal's wake-up or an interruption ends the wait at once.
    ::ppoll(fds, m_signal_wake_fd >= 0 ? 2 : 1, &timeout, nullptr);
}

void RemoteWindow::show_system_pointer(bool shown) { tell(m_to_window, ToWindow::Kind::Pointer, shown ? 1 : 0); }

}  // namespace dosdeck
