// Keeps program time from running ahead of real time on a paced host; on an
// unpaced one program time runs as fast as the machine allows.
#pragma once

#include <optional>

#include "host.h"
#include "program_clock.h"

namespace dosdeck {

class Pacer {
public:
    explicit Pacer(const Host& host);

    bool paced() const { return m_paced; }

    // A script played before live play runs as fast as the machine allows,
    // whatever the host, until live play starts at `program_time`, which is
    // then now in real time.
    void run_fast() { m_paced = false; }
    void go_live(Nanos program_time);

    // Program time that passes without its wait in real time, so that later
    // deadlines come that much sooner; and such a wait found owed after all.
    void skip_wait(Nanos span) { m_program_anchor += span; }
    void owe_wait(Nanos span) { m_program_anchor -= span; }

    RealClock::time_point deadline(Nanos program_time) const;
    Nanos program_time_at(RealClock::time_point real) const;

    // Where an idle step that ends at program time `to` sleeps until. A
    // program with nothing to do polls the keyboard a hundred times a second,
    // and each step slept on its own wakes the machine. Once the screen has
    // stood still for a while, the step is slept as one longer wait (the
    // longer the stiller, up to a second) and the steps it stands for then
    // run at once, one a poll, as the program polls again: program time lags
    // real time meanwhile. Input ends the wait at once.
    RealClock::time_point idle_deadline(Nanos to, bool screen_dirty) const;
    // The screen changed and was shown.
    void note_frame() { m_last_frame = m_host.now(); }

    // Where to sleep until, when program time has run far enough ahead of
    // real time to be worth a sleep; a program that has fallen far behind
    // stops trying to catch up.
    std::optional<RealClock::time_point> sleep_needed(Nanos program_time);

    // Whether to ask the screen for its input now: a game loop polls
    // thousands of times a second, and asking the window system that often
    // costs more than the game.
    bool pump_due();

private:
    const Host& m_host;
    bool m_paced;  // for now; the host's own once live
    RealClock::time_point m_real_anchor;
    Nanos m_program_anchor { 0 };
    RealClock::time_point m_last_pump {};
    RealClock::time_point m_last_frame {};
};

}  // namespace dosdeck
