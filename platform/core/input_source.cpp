#include "input_source.h"

#include <utility>

namespace dosdeck {

namespace {

// A script replaces the screen's keys and mouse; closing the window still
// ends the program. A script that goes on live stops at its `live` line.
class ScriptInput final : public InputSource {
public:
    ScriptInput(Script script, ProgramClock& clock, Recorder* recorder = nullptr)
        : m_player(std::move(script))
        , m_recorder(recorder)
    {
        for (const ScriptEvent& event : m_player.take_leading_times())
            clock.set_time_of_day(event.time_of_day());
    }

    bool reached_live() const { return m_reached_live; }

    void offer(const InputEvent& event, InputTarget& target) override
    {
        if (event.kind == InputEvent::Kind::Quit) {
            m_closed = true;
            target.end_program(0);
        }
    }
    void take_due(InputTarget& target) override
    {
        // The recording checks each second as it passes, not only where
        // the script next gives something.
        if (m_recorder)
            m_recorder->reach(target.now());
        for (const ScriptEvent& event : m_player.take_due(target.now())) {
            if (m_recorder)
                m_recorder->note_given(event, target.now());
            if (event.kind == ScriptEvent::Kind::Live)
                m_reached_live = true;
            else
                target.give(event);
        }
    }
    std::optional<Nanos> next_event_time(Nanos now) const override
    {
        auto next = m_player.next_event_time();
        if (next && *next > now)
            return next;
        return std::nullopt;
    }
    std::optional<uint16_t> typed_key(const InputTarget&) override { return std::nullopt; }

    void idle_step(InputTarget& target, Nanos step) override
    {
        Nanos to = target.now() + step;
        if (auto stop = m_player.next_stop(target.now()); stop && *stop < to)
            to = *stop;
        target.advance(to);
    }
    bool wait_for_key(InputTarget& target) override
    {
        auto stop = m_player.next_stop(target.now());
        if (!stop)
            return false;  // nothing the script still holds can be a key
        target.advance(*stop);
        return true;
    }
    bool used_up(const InputTarget& target) override
    {
        return m_player.played_out(target.now()) && !target.input_unread();
    }
    // Closing the window stops a replay as a stop signal does.
    const ScriptEvent* unshown() const override { return m_closed ? nullptr : m_player.next_unshown(); }

private:
    ScriptPlayer m_player;
    Recorder* m_recorder;
    bool m_reached_live { false };
    bool m_closed { false };
};

// The window's input as it comes, or the terminal's keys while no window is
// open; time waits for them in real time.
class LiveInput final : public InputSource {
public:
    explicit LiveInput(StdinSource& stdin) : m_stdin(stdin) {}

    void offer(const InputEvent& event, InputTarget& target) override
    {
        if (event.kind == InputEvent::Kind::Quit)
            target.end_program(0);
        if (auto given = script_event_of(event))
            target.give(*given);
    }
    void take_due(InputTarget&) override { }
    std::optional<Nanos> next_event_time(Nanos) const override { return std::nullopt; }
    std::optional<uint16_t> typed_key(const InputTarget& target) override
    {
        if (target.screen_open())
            return std::nullopt;
        m_stdin.fill(RealClock::time_point {});
        return m_stdin.take_key();
    }

    void idle_step(InputTarget& target, Nanos step) override { target.wait_live(target.now() + step); }
    bool wait_for_key(InputTarget& target) override
    {
        target.wait_live(Nanos::max());
        return true;
    }
    bool used_up(const InputTarget& target) override
    {
        return !target.screen_open() && m_stdin.at_end() && !target.input_unread();
    }

private:
    StdinSource& m_stdin;
};

// Live input held back until program time next moves, and written down
// then, as the recorder's replay will give it.
class RecordedInput final : public InputSource {
public:
    RecordedInput(Recorder& recorder, StdinSource& stdin)
        : m_recorder(recorder)
        , m_live(stdin)
    {
    }

    void offer(const InputEvent& event, InputTarget&) override { m_recorder.hold(event); }
    void take_due(InputTarget& target) override
    {
        for (const ScriptEvent& event : m_recorder.take(target.now()))
            target.give(event);
    }
    std::optional<Nanos> next_event_time(Nanos) const override { return std::nullopt; }
    std::optional<uint16_t> typed_key(const InputTarget& target) override { return m_live.typed_key(target); }

    void idle_step(InputTarget& target, Nanos step) override
    {
        m_live.idle_step(target, step);
        take_after_wait(target);
    }
    bool wait_for_key(InputTarget& target) override
    {
        if (m_recorder.quit_taken())
            return false;  // as in the replay, whose script is used up
        m_live.wait_for_key(target);
        take_after_wait(target);
        return true;
    }
    bool used_up(const InputTarget& target) override
    {
        return (m_recorder.quit_taken() && !target.input_unread()) || m_live.used_up(target);
    }
    std::optional<std::string> finish(Nanos end) override { return m_recorder.finish(end); }

private:
    // A replay stops when program time reaches the next event. Live input
    // that came while the program was ahead of real time has nowhere later
    // to stop, so time moves on by the least step, as it does in the replay.
    void take_after_wait(InputTarget& target)
    {
        if (m_recorder.holding() && !m_recorder.time_moved(target.now()))
            target.step_least();
        take_due(target);
    }

    Recorder& m_recorder;
    LiveInput m_live;
};

// A script played as fast as the machine allows, then live play from where
// it ends, exactly as if the session had been played live from the start.
class ResumedInput final : public InputSource {
public:
    ResumedInput(Script script, ProgramClock& clock, std::unique_ptr<InputSource> live, Recorder* recorder)
        : m_live(std::move(live))
        , m_script(std::move(script), clock, recorder)
    {
    }

    void offer(const InputEvent& event, InputTarget& target) override { now_playing().offer(event, target); }
    void take_due(InputTarget& target) override
    {
        if (!m_going_live) {
            m_script.take_due(target);
            if (!m_script.reached_live())
                return;
            m_going_live = true;
            target.go_live();
        }
        m_live->take_due(target);
    }
    std::optional<Nanos> next_event_time(Nanos now) const override { return now_playing().next_event_time(now); }
    std::optional<uint16_t> typed_key(const InputTarget& target) override { return now_playing().typed_key(target); }

    // A step that the switch to live play cuts short goes on live, as the
    // whole step would have in a session played live from the start.
    void idle_step(InputTarget& target, Nanos step) override
    {
        const Nanos to = target.now() + step;
        if (!m_going_live)
            m_script.idle_step(target, step);
        if (m_going_live && target.now() < to)
            m_live->idle_step(target, to - target.now());
    }
    bool wait_for_key(InputTarget& target) override { return now_playing().wait_for_key(target); }
    bool used_up(const InputTarget& target) override { return m_going_live && m_live->used_up(target); }
    const ScriptEvent* unshown() const override { return m_script.unshown(); }
    std::optional<std::string> finish(Nanos end) override { return m_live->finish(end); }

private:
    InputSource& now_playing() { return m_going_live ? *m_live : static_cast<InputSource&>(m_script); }
    const InputSource& now_playing() const { return m_going_live ? *m_live : static_cast<const InputSource&>(m_script); }

    std::unique_ptr<InputSource> m_live;
    ScriptInput m_script;
    bool m_going_live { false };
};

}  // namespace

std::unique_ptr<InputSource> make_script_input(Script script, ProgramClock& clock)
{
    return std::make_unique<ScriptInput>(std::move(script), clock);
}

std::unique_ptr<InputSource> make_live_input(StdinSource& stdin) { return std::make_unique<LiveInput>(stdin); }

std::unique_ptr<InputSource> make_recorded_input(Recorder& recorder, StdinSource& stdin)
{
    return std::make_unique<RecordedInput>(recorder, stdin);
}

std::unique_ptr<InputSource> make_resumed_input(Script script, ProgramClock& clock, std::unique_ptr<InputSource> live,
    Recorder* recorder)
{
    return std::make_unique<ResumedInput>(std::move(script), clock, std::move(live), recorder);
}

}  // namespace dosdeck
