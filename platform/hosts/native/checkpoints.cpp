#include "checkpoints.h"

#include <algorithm>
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

using namespace window_link;

bool has_ended(int pidfd)
{
    struct pollfd p = { pidfd, POLLIN, 0 };
    return pidfd < 0 || ::poll(&p, 1, 0) > 0;
}

}  // namespace

Checkpoints::~Checkpoints() { end_all(m_kept); }

std::optional<std::string> Checkpoints::keep(uint64_t id)
{
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return std::nullopt;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(pair[0]);
        std::string handed = sleep(pair[1]);
        close(pair[1]);
        forget_ended();
        return handed;
    }
    close(pair[1]);
    if (pid < 0) {
        close(pair[0]);
        return std::nullopt;
    }
    m_kept.push_back({ id, pid, pidfd_of(pid), pair[0] });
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
        // Awake: the process that woke it may end now.
        const uint8_t awake = 1;
        if (!write_all(wake, &awake, sizeof awake))
            _exit(0);
        return handed;
    }
}

bool Checkpoints::wake(uint64_t id, const std::string& input)
{
    forget_ended();
    auto chosen = std::find_if(m_kept.begin(), m_kept.end(), [id](const Kept& kept) { return kept.id == id; });
    if (chosen == m_kept.end())
        return false;
    const uint64_t size = input.size();
    // The window hears of it first: once woken, the copy writes too.
    const ToWindow hand_over { ToWindow::Kind::HandOver, chosen->pid };
    write_all(m_window, &hand_over, sizeof hand_over);
    // A copy that is ending (the kernel may end any) takes the input but
    // never says it is awake.
    uint8_t awake = 0;
    if (write_all(chosen->wake, &size, sizeof size) && write_all(chosen->wake, input.data(), input.size())
        && read_all(chosen->wake, &awake, sizeof awake)) {
        end_all(std::span(chosen + 1, m_kept.end()));
        _exit(0);
    }
    const ToWindow still_here { ToWindow::Kind::HandOver, getpid() };
    write_all(m_window, &still_here, sizeof still_here);
    end(*chosen);
    m_kept.erase(chosen);
    return false;
}

void Checkpoints::drop(uint64_t id)
{
    auto dropped = std::find_if(m_kept.begin(), m_kept.end(), [id](const Kept& kept) { return kept.id == id; });
    if (dropped == m_kept.end())
        return;
    end(*dropped);
    m_kept.erase(dropped);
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
