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
#include "mouse_gateway.h"
#include "options.h"
#include "pacer.h"
#include "painter.h"
#include "presenter.h"
#include "program_clock.h"
#include "recorder.h"
#include "rewinder.h"
#include "screen_records.h"
#include "script.h"
#include "stdin_source.h"
#include "text_screen.h"

namespace dosdeck {

// Thrown through the program to end it; caught by Session::run.
struct ProgramEnd {
    int status;
};

class Session {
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

    // The key waiting, left in the buffer, if one is; built here, where the
    // caller sees it, as a game polls thousands of times a second.
    std::optional<uint16_t> poll_key() { return key_waiting() ? m_keys.peek() : std::nullopt; }
    // Whether a key waits, once the input due now is taken; an idle step if none.
    bool key_waiting();
    uint16_t wait_key();
    void delay(uint16_t milliseconds);
    const ProgramClock& clock() const { return m_clock; }
    bool mouse_call(dos::REGS& regs);

    // The program's way to its files; the checks still hashing settle first.
    DosNames& names();
    TextScreen& text_screen() { return m_text_screen; }
    std::optional<std::string> read_word();

    void srand(uint16_t seed) { m_random = seed; }
    int16_t rand();

private:
    std::unique_ptr<InputSource> choose_input();
    void rewind();
    void rewind_if_asked();
    void offer_copy();
    void go_on_as_copy(const std::string& handed);
    void take_input();
    void take_all_input();
    void note_quiet_stretch(Nanos now);
    // Before the script's next event, with nothing else to take input for.
    bool in_quiet_stretch() const { return m_clock.now() < m_quiet_until; }
    bool pump();
    bool handle_events();
    void hand_over_live();
    void give(const ScriptEvent& event);
    void carry_out(const InputStep& step);
    void advance(Nanos to);
    void idle_step();
    void settle_wait_after_key();
    void wait_live(Nanos to);
    void step_least();
    void sleep_real(RealClock::time_point deadline);
    bool deadline_reached(RealClock::time_point deadline) const;
    bool wait_for_live_input(RealClock::time_point deadline);
    bool input_unread() const { return !m_keys.empty() || m_mouse.release_unread(); }
    bool take_key_if_typed();
    bool used_up() const;
    void end_if_used_up();
    int stopped_status() const;
    bool script_fully_shown() const;
    bool standard_output_written();
    void flush_output();
    unsigned check_threads() const;
    void check_screen(const ScriptEvent& event);
    void settle_checks();
    void follow_checks();
    void stop_if_differs(const std::optional<ScreenRecords::Differing>& differing);

    Session* m_outer { nullptr };  // the session that was current before this one
    Options m_options;
    std::unique_ptr<Host> m_host;
    Framebuffer m_screen;
    Painter m_painter { m_screen };
    ProgramClock m_clock;
    KeyBuffer m_keys;
    MouseGateway m_mouse { *m_host };
    StdinSource m_stdin;
    TextScreen m_text_screen;
    DosNames m_names;
    Pacer m_pacer;
    ScreenRecords m_records;
    Presenter m_presenter;
    std::unique_ptr<Recorder> m_recorder;  // while recording, or to rewind
    std::unique_ptr<Rewinder> m_rewinder;  // in a game that rewinds, played live
    Nanos m_fast_until {};  // where a script played at full speed goes on live; set as the input is chosen
    std::unique_ptr<InputSource> m_input;
    std::vector<InputEvent> m_events;   // as the screen last reported them
    std::vector<InputEvent> m_pending;  // live input the screen reported, for the take that follows
    Nanos m_taken_at { -1 };            // the program time input was last taken at
    Nanos m_quiet_until { Nanos::min() };  // takes before then have nothing to do
    bool m_quit_taken { false };        // the window was closed: live input is used up

    bool m_graphics { false };
    bool m_graphics_entered { false };
    bool m_delay_since_poll { false };
    bool m_key_at_last_poll { false };  // the last keyboard call gave a key
    bool m_wait_skipped { false };      // the last idle step's wait, after a key
    uint32_t m_random { 1 };
    int m_output_error { 0 };  // what first stopped standard output
};

}  // namespace dosdeck
