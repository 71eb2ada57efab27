// A window library with no window system behind it, for testing the window's
// process, the program's processes and their copies without an X server. A
// program started from a folder whose lib/dosdeck/dosdeck-window.so is this
// library talks through the socket DOSDECK_FAKE_WINDOW names (a descriptor
// it inherits). The test writes lines of what the user does:
//   key CODE     a key pressed, with its BIOS code (decimal)
//   close        the window manager's close
//   lose         the window system goes away
// and reads lines of what the window does: "open", "frame", "closed", and
// "tick" when a wait of the window's ends with nothing having come, which
// the test counts as its clock.
#include <algorithm>
#include <cstdlib>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "window.h"
#include "window_process.h"

namespace dosdeck {
namespace {

int link_fd()
{
    const char* setting = std::getenv("DOSDECK_FAKE_WINDOW");
    return setting ? std::atoi(setting) : -1;
}

void say(const char* what)
{
    const std::string line = std::string(what) + "\n";
    [[maybe_unused]] ssize_t n = ::send(link_fd(), line.data(), line.size(), MSG_NOSIGNAL);
}

int wake_fd()
{
    static const int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return fd;
}

class FakeWindow final : public Window {
public:
    explicit FakeWindow(int signal_wake_fd) : m_fd(link_fd()), m_signal_wake_fd(signal_wake_fd)
    {
        if (m_fd < 0)
            throw NoDisplayError("DOSDECK_FAKE_WINDOW names no socket");
        say("open");
    }
    ~FakeWindow() override { say("closed"); }
    FakeWindow(const FakeWindow&) = delete;
    FakeWindow& operator=(const FakeWindow&) = delete;

    void present(const Framebuffer&) override { say("frame"); }
    RealClock::duration refresh_interval() const override { return std::chrono::milliseconds(16); }
    void show_system_pointer(bool) override { }

    void poll(std::vector<InputEvent>& events) override
    {
        read_available();
        for (size_t end; (end = m_buffer.find('\n')) != std::string::npos;) {
            const std::string line = m_buffer.substr(0, end);
            m_buffer.erase(0, end + 1);
            if (line == "lose")
                m_lost = true;
            else if (line == "close")
                events.push_back({ .kind = InputEvent::Kind::Quit });
            else if (line.starts_with("key "))
                events.push_back({ .kind = InputEvent::Kind::Key,
                    .bios_code = static_cast<uint16_t>(std::stoi(line.substr(4))), .pressed = true });
        }
        if (m_lost)
            throw std::runtime_error("the connection to the fake display was lost");
    }

    // Until the deadline, a line from the test, a stop signal or the
    // window's process's own news.
    void wait(RealClock::time_point deadline) override
    {
        if (m_buffer.find('\n') != std::string::npos)
            return;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - RealClock::now()).count();
        struct pollfd fds[3] = { { m_fd, POLLIN, 0 }, { wake_fd(), POLLIN, 0 }, { m_signal_wake_fd, POLLIN, 0 } };
        if (ms > 0 && ::poll(fds, 3, static_cast<int>(std::min<int64_t>(ms, 1'000'000))) != 0) {
            uint64_t drained = 0;
            [[maybe_unused]] ssize_t n = ::read(wake_fd(), &drained, sizeof drained);
            return;
        }
        std::this_thread::sleep_until(deadline);
        say("tick");
    }

private:
    void read_available()
    {
        char chunk[256];
        for (ssize_t n; (n = ::recv(m_fd, chunk, sizeof chunk, MSG_DONTWAIT)) > 0;)
            m_buffer.append(chunk, static_cast<size_t>(n));
    }

    int m_fd;
    int m_signal_wake_fd;
    std::string m_buffer;
    bool m_lost { false };
};

Window* open_fake_window(const std::string&, bool) { return new FakeWindow(-1); }

void wake_fake_window()
{
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wake_fd(), &one, sizeof one);
}

}  // namespace
}  // namespace dosdeck

extern "C" dosdeck::Window* dosdeck_open_window(const char*, bool, int signal_wake_fd, std::string* error)
{
    try {
        return new dosdeck::FakeWindow(signal_wake_fd);
    } catch (const dosdeck::NoDisplayError& no_display) {
        *error = no_display.what();
        return nullptr;
    }
}

extern "C" int dosdeck_run_window_process(const dosdeck::WindowProcessSetup* setup)
{
    return dosdeck::run_window_process(*setup, { dosdeck::open_fake_window, dosdeck::wake_fake_window });
}
