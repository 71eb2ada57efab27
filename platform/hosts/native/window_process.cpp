#include "window_process.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <stdexcept>
#include <sys/wait.h>
#include <vector>

#include "watch_thread.h"
#include "window_link.h"

namespace dosdeck {

namespace {

using namespace window_link;
using namespace std::chrono_literals;

// A process that has ended is reaped only once it is this process's child:
// a checkpoint's parent is the program it was copied from, and it comes to
// this process when that one has ended too.
constexpr auto kReapRetry = 2ms;
// The window's wait is woken for the reader's news through the window, which
// another client may have destroyed; the loop then still looks this often: rarely
// enough that a window whose game is paused leaves the machine asleep.
constexpr auto kLongWait = 100ms;

// What the program's stream brought, for the window's loop.
struct Inbox {
    std::mutex lock;
    std::condition_variable changed;
    uint64_t version = 0;
    std::vector<uint8_t> frame;  // the newest not yet shown
    bool frame_waiting = false;
    std::vector<ToWindow> orders;
    bool program_ended = false;  // the process that is the program now
};

// Reads the program's stream, the stop signals' pipe and the end of the
// program's process on a thread of its own, since the window's wait for its
// events can wait for nothing else; each news wakes the window's loop.
class ProgramReader {
public:
    ProgramReader(const WindowProcessSetup& setup, void (*wake_window)(), Inbox& inbox)
        : m_setup(setup)
        , m_wake_window(wake_window)
        , m_inbox(inbox)
        , m_current(setup.program)
    {
        m_watch.start([this](int quit_fd) { run(quit_fd); });
    }
    ProgramReader(const ProgramReader&) = delete;
    ProgramReader& operator=(const ProgramReader&) = delete;

    pid_t current() const { return m_current.load(); }

private:
    void run(int quit_fd)
    {
        int pidfd = pidfd_of(m_current.load());
        bool stream_open = true;
        for (;;) {
            struct pollfd fds[4] = { { stream_open ? m_setup.to_window : -1, POLLIN, 0 },
                { m_setup.signal_wake_fd, POLLIN, 0 }, { pidfd, POLLIN, 0 }, { quit_fd, POLLIN, 0 } };
            if (poll(fds, 4, -1) < 0)
                continue;
            if (fds[3].revents)
                break;
            if (fds[1].revents & POLLIN) {
                char drained[16];
                [[maybe_unused]] ssize_t n = ::read(m_setup.signal_wake_fd, drained, sizeof drained);
                notify([] {});
            }
            if (fds[0].revents)
                stream_open = read_messages(pidfd);
            if (fds[2].revents) {
                // What it wrote before it ended comes first: a hand-over
                // means that it was not the program any more.
                const uint64_t handovers = m_handovers;
                while (stream_open && readable(m_setup.to_window))
                    stream_open = read_messages(pidfd);
                if (pidfd >= 0 && handovers == m_handovers) {
                    close(pidfd);
                    pidfd = -1;
                    notify([this] { m_inbox.program_ended = true; });
                }
            }
            if (!stream_open && pidfd < 0)
                break;
        }
        if (pidfd >= 0)
            close(pidfd);
    }

    static bool readable(int fd)
    {
        struct pollfd p = { fd, POLLIN, 0 };
        return poll(&p, 1, 0) > 0;
    }

    // One message; false once no process of the program is left to write.
    bool read_messages(int& pidfd)
    {
        ToWindow message;
        if (!read_all(m_setup.to_window, &message, sizeof message)) {
            notify([this] { m_inbox.program_ended = true; });
            return false;
        }
        switch (message.kind) {
        case ToWindow::Kind::Frame:
            m_frame.resize(kScreenPixels);
            if (!read_all(m_setup.to_window, m_frame.data(), m_frame.size()))
                return false;
            notify([this] {
                m_inbox.frame.swap(m_frame);
                m_inbox.frame_waiting = true;
            });
            break;
        case ToWindow::Kind::HandOver:
            ++m_handovers;
            m_current = message.value;
            if (pidfd >= 0)
                close(pidfd);
            pidfd = pidfd_of(message.value);
            notify([this] { m_inbox.program_ended = false; });
            break;
        default:
            notify([this, message] { m_inbox.orders.push_back(message); });
            break;
        }
        return true;
    }

    template <typename Change>
    void notify(Change change)
    {
        {
            std::lock_guard held(m_inbox.lock);
            change();
            ++m_inbox.version;
        }
        m_inbox.changed.notify_all();
        m_wake_window();
    }

    const WindowProcessSetup& m_setup;
    void (*m_wake_window)();
    Inbox& m_inbox;
    std::atomic<pid_t> m_current;
    uint64_t m_handovers { 0 };
    std::vector<uint8_t> m_frame;
    WatchThread m_watch;
};

class WindowProcess {
public:
    WindowProcess(const WindowProcessSetup& setup, const WindowMaker& maker)
        : m_setup(setup)
        , m_maker(maker)
        , m_pointer_shown(setup.pointer_shown)
    {
        open();
    }

    int run()
    {
        ProgramReader reader(m_setup, m_maker.wake, m_inbox);
        std::vector<InputEvent> events;
        uint64_t seen = 0;
        for (;;) {
            bool ended = false;
            {
                std::lock_guard held(m_inbox.lock);
                ended = m_inbox.program_ended;
            }
            if (auto status = reaped(reader.current(), ended))
                return *status;
            pass_on_signal(reader.current());
            const auto wait = ended ? RealClock::duration(kReapRetry) : RealClock::duration(kLongWait);
            try {
                if (m_window) {
                    m_window->wait(RealClock::now() + wait);
                    events.clear();
                    m_window->poll(events);
                    for (const InputEvent& event : events)
                        send_input(event);
                } else {
                    std::unique_lock held(m_inbox.lock);
                    m_inbox.changed.wait_for(held, wait, [&] { return m_inbox.version != seen; });
                    seen = m_inbox.version;
                }
                carry_out_orders();
            } catch (const std::runtime_error& error) {
                lose_window(error.what());
            }
        }
    }

private:
    void open()
    {
        ToProgram answer;
        try {
            m_window.reset(m_maker.open(m_setup.title, m_pointer_shown));
            answer.kind = ToProgram::Kind::Opened;
            answer.refresh_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(m_window->refresh_interval()).count();
        } catch (const NoDisplayError& error) {
            answer.kind = ToProgram::Kind::Failed;
            std::strncpy(answer.reason, error.what(), sizeof answer.reason - 1);
        }
        write_all(m_setup.to_program, &answer, sizeof answer);
    }

    // A lost window system (any of the window's calls may find it gone) ends
    // the program as it ends one whose own window lost it, saying why; this
    // process waits for it to end, windowless.
    void lose_window(const char* reason)
    {
        ToProgram lost;
        lost.kind = ToProgram::Kind::Lost;
        std::strncpy(lost.reason, reason, sizeof lost.reason - 1);
        write_all(m_setup.to_program, &lost, sizeof lost);
        m_window.reset();
        m_window_lost = true;
    }

    void send_input(const InputEvent& event)
    {
        ToProgram message;
        message.kind = ToProgram::Kind::Input;
        message.event = event;
        write_all(m_setup.to_program, &message, sizeof message);
    }

    void carry_out_orders()
    {
        std::vector<ToWindow> orders;
        bool show = false;
        {
            std::lock_guard held(m_inbox.lock);
            orders.swap(m_inbox.orders);
            if (m_inbox.frame_waiting && m_inbox.frame.size() == kScreenPixels) {
                std::memcpy(m_frame.row(0), m_inbox.frame.data(), kScreenPixels);
                m_inbox.frame_waiting = false;
                show = true;
            }
        }
        if (show && m_window)
            m_window->present(m_frame);
        for (const ToWindow& order : orders) {
            if (order.kind == ToWindow::Kind::Pointer) {
                m_pointer_shown = order.value != 0;
                if (m_window)
                    m_window->show_system_pointer(m_pointer_shown);
            } else if (order.kind == ToWindow::Kind::Close) {
                m_window.reset();
            } else if (order.kind == ToWindow::Kind::Open && !m_window && !m_window_lost) {
                open();
                if (m_window)
                    m_window->present(m_frame);
            }
        }
    }

    // A stop signal goes to the program, once to each process that is the
    // program, so that one woken by a rewind as the signal came hears it too.
    void pass_on_signal(pid_t current)
    {
        const int signal_number = m_setup.pending_signal ? m_setup.pending_signal() : 0;
        if (signal_number == 0 || m_signalled == current)
            return;
        kill(current, signal_number);
        m_signalled = current;
    }

    // Every process of the program that has ended, its wait status kept
    // until its end has been read: until then a hand-over may still come.
    std::optional<int> reaped(pid_t current, bool ended)
    {
        if (current != m_known_current) {
            m_ended.erase(current);  // an earlier process under the same number
            m_known_current = current;
        }
        int status = 0;
        for (pid_t pid; (pid = waitpid(-1, &status, WNOHANG)) > 0;)
            m_ended[pid] = status;
        const auto found = m_ended.find(current);
        if (!ended || found == m_ended.end())
            return std::nullopt;
        return found->second;
    }

    const WindowProcessSetup& m_setup;
    const WindowMaker& m_maker;
    bool m_pointer_shown;
    Inbox m_inbox;
    std::unique_ptr<Window> m_window;
    bool m_window_lost { false };
    Framebuffer m_frame;
    pid_t m_signalled { -1 };
    pid_t m_known_current { -1 };
    std::map<pid_t, int> m_ended;
};

}  // namespace

int run_window_process(const WindowProcessSetup& setup, const WindowMaker& maker)
{
    WindowProcess process(setup, maker);
    const int status = process.run();
    kill(-setup.program, SIGKILL);
    return status;
}

}  // namespace dosdeck
