// The host on Linux: a window (with a library of its own, loaded when one is
// first opened), standard input through poll(2), the terminal's modes and the
// steady clock. Headless, it has no window and does not pace program time.
#pragma once

#include <memory>

#include "checkpoints.h"
#include "host.h"
#include "process_guards.h"
#include "stop_signals.h"
#include "terminal.h"
#include "window.h"

namespace dosdeck {

class NativeHost final : public Host {
public:
    explicit NativeHost(VideoMode mode) : m_windowed(mode == VideoMode::Window) {}

    // Headless there is no window and no pacing.
    bool paced() const override { return m_windowed; }
    RealClock::time_point now() const override { return RealClock::now(); }
    std::chrono::nanoseconds local_time_of_day() const override;
    void sleep_until(RealClock::time_point deadline) override;

    void open_screen(std::string_view title) override;
    void close_screen() override { m_window.reset(); }
    bool screen_open() const override { return m_window != nullptr; }
    bool present(const Framebuffer& frame) override;
    RealClock::duration refresh_interval() const override;
    void show_system_pointer(bool shown) override;
    void poll_events(std::vector<InputEvent>& events) override;

    bool read_stdin(std::deque<uint8_t>& bytes, RealClock::time_point deadline) override;
    void set_stdin_raw(bool raw) override;
    bool stdout_is_terminal() const override;
    void set_stdout_colored(bool colored) override;
    // Executes the program again, its script in memory behind DOSDECK_INPUT.
    void start_over(const std::string& script) override;
    int stop_signal() const override { return StopSignals::pending(); }

    // In a window, the program goes on in a child of this process, which
    // becomes the window's (see window_process.h).
    bool keep_copies() override { return m_rewinds = m_windowed; }
    std::optional<std::string> keep_copy(uint64_t id) override;
    bool wake_copy(uint64_t id, const std::string& input) override;
    void drop_copy(uint64_t id) override;

private:
    // Returns only in the program's process.
    void split_off_program_from(std::string_view title);
    [[noreturn]] void be_window_process(pid_t program, int to_program, int to_window, std::string_view title);
    void* window_library_symbol(const char* name);

    // Before anything is opened, and kept to the very end.
    ProcessGuards m_guards;
    // First in, last out: the handlers stay while everything else is given back.
    StopSignals m_signals;
    bool m_windowed;
    bool m_pointer_shown { true };
    void* m_window_library { nullptr };
    std::unique_ptr<Window> m_window;
    TerminalMode m_terminal;
    bool m_rewinds { false };
    // Once split off from the window's process: the program's ends of the
    // sockets to it, and its copies.
    int m_from_window { -1 };
    int m_to_window { -1 };
    std::unique_ptr<Checkpoints> m_checkpoints;
};

}  // namespace dosdeck
