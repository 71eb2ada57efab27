// One run of a program on the platform: the screen, the program clock, the
// key buffer, the mouse driver, the input source and the host, and the rules
// that tie them together. The dos:: and gfx:: calls reach the running
// session through Session::current().
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "dos_names.h"
#include "framebuffer.h"
#include "host.h"
#include "input_source.h"
#include "key_buffer.h"
#include "mouse_driver.h"
#include "pacer.h"
#include "painter.h"
#include "program_clock.h"
#include "recorder.h"
#include "script.h"
#include "stdin_source.h"
#include "text_screen.h"

namespace dosdeck {

struct Options {
    std::string program;
    Nanos delay_unit { 1'000'000 };
    VideoMode video { VideoMode::Window };
    std::optional<Script> script;
    std::optional<Nanos> start_time;  // time of day; local time in a window, else 12:00:00
    std::optional<std::filesystem::path> snapshot;
    bool snapshot_hash { false };  // "screen sha256 HEX" on standard error at the end
    // A script's check lines say what they find ("FILE:LINE: screen HEX") and never stop it.
    bool report_checks { false };
    std::optional<std::filesystem::path> record;
    std::filesystem::path drive_c;
    // F9 in a window goes back five seconds of program time.
    bool rewind { false };
    // The pictures, found in the data folder when the current one lacks them.
    DataFiles data;

    // Reads the DOSDECK_* settings; throws std::runtime_error naming a bad one.
    static Options from_environment(std::string program, Nanos delay_unit);
};

// Thrown through the program to end it; caught by Session::run.
struct ProgramEnd {
    int status;
};

class Session : private InputTarget {
public:
    explicit Session(Options options, std::unique_ptr<Host> host = nullptr);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    static Session& current();

    // Runs the program's main and cleans up however it ends; the exit status.
    int run(const std::function<void()>& program_main);
    [[noreturn]] void end(int status);
    // Ends the program as a stop signal asks, if one came.
    void end_if_stopped();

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
    std::unique_ptr<InputSource> choose_input();
    bool asks_rewind(const InputEvent& event) const;
    void rewind();
    void rewind_if_asked();
    void offer_checkpoint();
    void take_input();
    void pump();
    void present_if_due();
    RealClock::time_point next_wake(RealClock::time_point deadline) const;
    void sleep_real(RealClock::time_point deadline);
    bool deadline_reached(RealClock::time_point deadline);
    bool wait_for_live_input(RealClock::time_point deadline);
    bool take_key_if_typed();
    void end_if_used_up();
    int stopped_status() const;
    bool write_end_snapshot();
    void save_screenshot();
    void snap(const ScriptEvent& event);
    bool script_fully_shown() const;
    bool standard_output_written();
    void flush_output();
    void check_screen(const ScriptEvent& event);

    // What the input source may ask.
    Nanos now() const override { return m_clock.now(); }
    void give(const ScriptEvent& event) override;
    void advance(Nanos to) override;
    void wait_live(Nanos to) override;
    bool input_unread() const override { return !m_keys.empty() || m_mouse.scripted_release_waiting(); }
    bool screen_open() const override { return m_host->screen_open(); }
    void step_least() override;
    void go_live() override { m_pacer.go_live(m_clock.now()); }
    [[noreturn]] void end_program(int status) override { end(status); }

    Session* m_outer { nullptr };  // the session that was current before this one
    Options m_options;
    std::unique_ptr<Host> m_host;
    Framebuffer m_screen;
    Painter m_painter { m_screen };
    ProgramClock m_clock;
    KeyBuffer m_keys;
    MouseDriver m_mouse;
    StdinSource m_stdin;
    TextScreen m_text_screen;
    DosNames m_names;
    Pacer m_pacer;
    std::unique_ptr<Recorder> m_recorder;  // while recording, or to rewind
    std::unique_ptr<InputSource> m_input;
    std::vector<InputEvent> m_events;
    std::vector<InputEvent> m_after_rewind;  // the screen's input that came after F9

    bool m_graphics { false };
    bool m_graphics_entered { false };
    bool m_snapshot_taken { false };
    bool m_snapshot_failed { false };
    std::optional<std::string> m_snapshot_hash;
    bool m_delay_since_poll { false };
    bool m_hide_pointer { false };
    bool m_rewind_asked { false };  // F9 came; carried out where input is next taken
    Nanos m_fast_until {};  // where a script played at full speed goes on live
    uint32_t m_random { 1 };
    int m_screenshot_count { 0 };
    int m_output_error { 0 };  // what first stopped standard output
    RealClock::time_point m_next_present {};
};

}  // namespace dosdeck
