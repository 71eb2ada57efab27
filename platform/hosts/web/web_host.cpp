// The browser's host: the page for the screen, its events and standard
// input. Headless, it plays a script as fast as it can, as the native
// headless host does.
#include <chrono>
#include <optional>
#include <string>
#include <emscripten.h>
#include <unistd.h>

#include "host.h"
#include "page_stdin.h"
#include "session.h"
#include "web_backend.h"
#include "web_page.h"

namespace dosdeck {

namespace {

class WebHost final : public Host {
public:
    explicit WebHost(bool paced) : m_page(paced) {}

    bool paced() const override { return m_page.paced(); }
    RealClock::time_point now() const override { return page_now(); }
    std::chrono::nanoseconds local_time_of_day() const override { return system_time_of_day(); }
    void sleep_until(RealClock::time_point deadline) override { m_page.wait(deadline); }

    void open_screen(std::string_view title) override { m_page.open(title); }
    void close_screen() override
    {
        if (m_page.is_open())
            m_page.close();
    }
    bool screen_open() const override { return m_page.is_open(); }
    bool present(const Framebuffer& frame) override
    {
        if (!m_page.is_open())
            return false;
        m_page.present(frame);
        return true;
    }
    RealClock::duration refresh_interval() const override { return m_page.refresh_interval(); }
    void show_system_pointer(bool shown) override
    {
        if (m_page.is_open())
            m_page.show_system_pointer(shown);
    }
    void poll_events(std::vector<InputEvent>& events) override
    {
        if (m_page.is_open())
            m_page.poll(events);
    }

    bool read_stdin(std::deque<uint8_t>& bytes, RealClock::time_point deadline) override
    {
        return m_stdin.read(bytes, deadline);
    }
    void set_stdin_raw(bool raw) override { m_stdin.set_raw(raw); }
    bool stdout_is_terminal() const override { return isatty(STDOUT_FILENO) == 1; }
    void set_stdout_colored(bool) override { }
    // A program starts afresh in a page of its own: the page loads itself again.
    void start_over(const std::string& script) override { dosdeck_web_start_over(script.c_str()); }
    // Copies of the program's memory, kept and woken by the page.
    bool keep_copies() override { return true; }
    std::optional<std::string> keep_copy(uint64_t id) override
    {
        if (dosdeck_web_keep_copy(static_cast<double>(id)) == 0)
            return std::nullopt;
        std::string input(static_cast<size_t>(dosdeck_web_handed_size()), '\0');
        dosdeck_web_take_handed(input.data(), static_cast<int>(input.size()));
        input.pop_back();
        return input;
    }
    bool wake_copy(uint64_t id, const std::string& input) override
    {
        return dosdeck_web_wake_copy(static_cast<double>(id), input.c_str()) != 0;
    }
    void drop_copy(uint64_t id) override { dosdeck_web_drop_copy(static_cast<double>(id)); }
    // The page stops a program with its Stop button, not with a signal.
    int stop_signal() const override { return 0; }

private:
    WebBackend m_page;
    PageStdin m_stdin;
};

}  // namespace

// Program time, in milliseconds, for the page: the moment of each copy it keeps.
extern "C" EMSCRIPTEN_KEEPALIVE double dosdeck_web_program_ms()
{
    return std::chrono::duration<double, std::milli>(Session::current().clock().now()).count();
}

std::unique_ptr<Host> make_host(VideoMode mode) { return std::make_unique<WebHost>(mode == VideoMode::Window); }

// The page sends no signals.
void end_if_signalled() { }

}  // namespace dosdeck
