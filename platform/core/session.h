// One run of a program on the platform: the screen, the program clock, the
// key buffer, the mouse driver, the input script and the backend, and the
// rules that tie them together. The dos:: and gfx:: calls reach the running
// session through Session::current().
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "backend.h"
#include "dos_names.h"
#include "framebuffer.h"
#include "key_buffer.h"
#include "mouse_driver.h"
#include "painter.h"
#include "program_clock.h"
#include "recorder.h"
#include "script.h"
#include "stdin_source.h"
#include "stop_signals.h"
#include "terminal.h"

namespace dosdeck {

struct Options {
    std::string program;
    Nanos delay_unit { 1'000'000 };
    VideoMode video { VideoMode::Window };
    std::optional<Script> script;
    std::optional<Nanos> start_time;  // time of day; local time in a window, else 12:00:00
    std::optional<std::filesystem::path> snapshot;
    bool snapshot_hash { false };  // "screen sha256 HEX" on standard error at the end
    std::optional<std::filesystem::path> record;
    std::filesystem::path drive_c;

    // Reads the DOSDECK_* settings; throws std::runtime_error naming a bad one.
    static Options from_environment(std::string program, Nanos delay_unit);
};

// Thrown through the program to end it; caught by Session::run.
struct ProgramEnd {
    int status;
};

class Session {
public:
    explicit Session(Options options, std::unique_ptr<Backend> backend = nullptr);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    static Session& current();

    // Runs the program's main and cleans up however it ends; the exit status.
    int run(const std::function<void()>& program_main);
    [[noreturn]] void end(int status);

    Framebuffer& screen() { return m_screen; }
    Painter& painter() { return m_painter; }
    void enter_graphics();
    void leave_graphics();

    std::optional<uint16_t> poll_key();
    uint16_t wait_key();
    void delay(uint16_t milliseconds);
    const ProgramClock& clock() const { return m_clock; }
    bool mouse_call(dos::REGS& regs);

    DosNames& names() { return m_names; }
    TextScreen& text_screen() { return m_text_screen; }
    std::optional<std::string> read_word();

    void srand(uint16_t seed) { m_random = seed; }
    int16_t rand();

private:
    class Pacer;

    void take_input();
    void take_recorded_input();
    void take_recorded_input_after_wait();
    void apply(const ScriptEvent& event);
    void apply(const InputEvent& event);
    void pump_backend();
    void present_if_due();
    void advance(Nanos to);
    void idle_step();
    void wait_real(RealClock::time_point deadline);
    bool finish_if_close(RealClock::time_point deadline);
    bool wait_for_live_input(RealClock::time_point deadline);
    void end_if_used_up();
    void end_if_stopped();
    bool stdin_gives_keys() const;
    void take_stdin_key();
    bool write_end_snapshot();
    void save_screenshot();
    void snap(const std::filesystem::path& file);
    void check_screen(const ScriptEvent& event);

    // First in, last out: the handlers stay while everything else is given back.
    StopSignals m_signals;
    Session* m_outer { nullptr };  // the session that was current before this one
    Options m_options;
    std::unique_ptr<Backend> m_backend;
    Framebuffer m_screen;
    Painter m_painter { m_screen };
    ProgramClock m_clock;
    KeyBuffer m_keys;
    MouseDriver m_mouse;
    std::optional<ScriptPlayer> m_player;
    StdinSource m_stdin;
    TextScreen m_text_screen;
    DosNames m_names;
    std::unique_ptr<Pacer> m_pacer;
    std::unique_ptr<Recorder> m_recorder;
    std::vector<InputEvent> m_events;

    bool m_graphics { false };
    bool m_graphics_entered { false };
    bool m_snapshot_taken { false };
    bool m_snapshot_failed { false };
    std::optional<std::string> m_snapshot_hash;
    bool m_delay_since_poll { false };
    bool m_hide_pointer { false };
    uint32_t m_random { 1 };
    int m_screenshot_count { 0 };
    RealClock::time_point m_next_present {};
};

}  // namespace dosdeck
