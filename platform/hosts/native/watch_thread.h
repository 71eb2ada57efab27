// A thread that waits on descriptors for its owner, which SDL's own wait
// cannot watch. It runs with every signal blocked, so that signals stay with
// the program's thread, and has a pipe of its own that tells it to end: its
// body returns once `quit_fd` is readable. Declared last in its owner, it
// is joined before the members its body uses go.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace dosdeck {

class WatchThread {
public:
    WatchThread() = default;
    ~WatchThread()
    {
        if (m_thread.joinable()) {
            const char byte = 0;
            [[maybe_unused]] ssize_t written = ::write(m_quit[1], &byte, 1);
            m_thread.join();
        }
        for (int fd : m_quit) {
            if (fd >= 0)
                close(fd);
        }
    }
    WatchThread(const WatchThread&) = delete;
    WatchThread& operator=(const WatchThread&) = delete;

    // Runs body(quit_fd); nothing runs when the pipe cannot be made.
    template <typename Body>
    void start(Body body)
    {
        if (pipe2(m_quit, O_CLOEXEC) != 0)
            return;
        sigset_t all, before;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &before);
        m_thread = std::thread([body = std::move(body), quit_fd = m_quit[0]] { body(quit_fd); });
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }

private:
    int m_quit[2] = { -1, -1 };
    std::thread m_thread;
};

}  // namespace dosdeck
