#include "checkpoints.h"

#include <csignal>
#include <cstdio>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "window_link.h"

namespace dosdeck {

namespace {

using namespace std::chrono_literals;
using namespace window_link;

// How far apart the copies of each age are kept: a rewind from an older one
// plays a longer stretch, but only a held F9 reaches that far back.
struct Tier {
    Nanos up_to_age;
    Nanos spacing;
};
constexpr Tier kTiers[] = { { 10s, 1s }, { 2min, 15s }, { 30min, 2min }, { Nanos::max(), 30min } };

Nanos spacing_at(Nanos age)
{
    for (const Tier& tier : kTiers) {
        if (age < tier.up_to_age)
            return tier.spacing;
    }
    return kTiers[std::size(kTiers) - 1].spacing;
}

bool has_ended(int pidfd)
{
    struct pollfd p = { pidfd, POLLIN, 0 };
    return pidfd < 0 || ::poll(&p, 1, 0) > 0;
}

}  // namespace

Checkpoints::~Checkpoints() { end_all(m_kept); }

std::optional<std::string> Checkpoints::offer(Nanos program_time, Nanos live_at,
    const std::function<uint64_t()>& prepare)
{
    // Offered at every poll: the next copy's time is worked out only when the
    // spacing changes, not divided out each time.
    const Nanos spacing = spacing_at(live_at - program_time);
    if (m_last && spacing != m_due_spacing) {
        m_due_spacing = spacing;
        m_due_at = (*m_last / spacing + 1) * spacing;
    }
    if (m_last && program_time < m_due_at)
        return std::nullopt;
    m_last = program_time;
    m_due_spacing = spacing;
    m_due_at = (program_time / spacing + 1) * spacing;
    thin(program_time);
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return std::nullopt;
    const uint64_t mark = prepare();
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(pair[0]);
        std::string handed = sleep(pair[1]);
        close(pair[1]);
        forget_ended();
        // A copy of itself at once, so that the next F9, however soon, has one.
        m_last.reset();
        return handed;
    }
    close(pair[1]);
    if (pid < 0) {
        close(pair[0]);
        return std::nullopt;
    }
    m_kept.push_back({ program_time, mark, pid, pidfd_of(pid), pair[0] });
    return std::nullopt;
}

// Until woken; a copy that the window has outlived has nothing to wait for.
std::string Checkpoints::sleep(int wake)
{
    for (;;) {
        struct pollfd fds[2] = { { wake, POLLIN, 0 }, { m_from_window, 0, 0 } };
        if (::poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents & (POLLHUP | POLLERR))
            _exit(0);
        if (!fds[0].revents)
            continue;
        uint64_t size = 0;
        if (!read_all(wake, &size, sizeof size))
            _exit(0);
        std::string handed(size, '\0');
        if (!read_all(wake, handed.data(), handed.size()))
            _exit(0);
        return handed;
    }
}

void Checkpoints::hand_over(Nanos to, const std::function<std::string(uint64_t mark, Nanos from)>& input_since)
{
    forget_ended();
    while (!m_kept.empty()) {
        size_t chosen = 0;
        for (size_t i = 0; i < m_kept.size() && m_kept[i].at <= to; ++i)
            chosen = i;
        const Kept& kept = m_kept[chosen];
        const std::string handed = input_since(kept.mark, kept.at);
        const uint64_t size = handed.size();
        // The window hears of it first: once woken, the copy writes too.
        const ToWindow hand_over { ToWindow::Kind::HandOver, kept.pid };
        write_all(m_window, &hand_over, sizeof hand_over);
        if (write_all(kept.wake, &size, sizeof size) && write_all(kept.wake, handed.data(), handed.size())) {
            end_all(std::span(m_kept).subspan(chosen + 1));
            _exit(0);
        }
        const ToWindow still_here { ToWindow::Kind::HandOver, getpid() };
        write_all(m_window, &still_here, sizeof still_here);
        end(kept);
        m_kept.erase(m_kept.begin() + static_cast<std::ptrdiff_t>(chosen));
    }
}

// Keeps the first copy of each span of its age's spacing.
void Checkpoints::thin(Nanos now)
{
    std::vector<Kept> kept, ending;
    for (const Kept& candidate : m_kept) {
        const Nanos spacing = spacing_at(now - candidate.at);
        if (!kept.empty() && spacing_at(now - kept.back().at) == spacing
            && kept.back().at / spacing == candidate.at / spacing)
            ending.push_back(candidate);
        else
            kept.push_back(candidate);
    }
    m_kept.swap(kept);
    end_all(ending);
}

// A copy knows of the older ones as they were when it was made; some have
// been thinned out since.
void Checkpoints::forget_ended()
{
    std::vector<Kept> alive;
    for (const Kept& kept : m_kept) {
        if (has_ended(kept.pidfd))
            end(kept);
        else
            alive.push_back(kept);
    }
    m_kept.swap(alive);
}

void Checkpoints::end(const Kept& kept) { end_all(std::span(&kept, 1)); }

// All are told first, then waited for: a process takes a while to go, and
// the copies go side by side, not one after the other.
void Checkpoints::end_all(std::span<const Kept> copies)
{
    for (const Kept& kept : copies) {
        if (kept.pidfd >= 0)
            syscall(SYS_pidfd_send_signal, kept.pidfd, SIGKILL, nullptr, 0);
    }
    for (const Kept& kept : copies) {
        if (kept.pidfd >= 0) {
            // Only a copy this process made is its child to reap; the
            // window's process reaps the others.
            siginfo_t ended {};
            waitid(P_PIDFD, static_cast<id_t>(kept.pidfd), &ended, WEXITED);
            close(kept.pidfd);
        }
        close(kept.wake);
    }
}

}  // namespace dosdeck
