#include "input_source.h"

#include <utility>

namespace dosdeck {

namespace {

// Live input as it comes: an idle step and a key wait wait for it in real time.
class LiveInput final : public InputSource {
public:
    std::span<const ScriptEvent> due(Nanos) override { return {}; }
    std::optional<Nanos> next_stop(Nanos) const override { return std::nullopt; }
    Nanos quiet_until(Nanos now) const override { return now; }
    bool live() const override { return true; }
    bool goes_live() const override { return true; }
    InputStep idle(Nanos, Nanos to) const override { return { InputStep::Kind::WaitLive, to }; }
    InputStep key_wait(Nanos) const override { return { InputStep::Kind::WaitLive, Nanos::max() }; }
    bool played_out(Nanos) const override { return false; }
};

// A script replaces the screen's keys and mouse. One that ends in `live`
// plays on live from that line, exactly as if the session had been played
// live from the start.
class ScriptInput final : public InputSource {
public:
    ScriptInput(Script script, ProgramClock& clock) : m_goes_live(script.goes_live()), m_player(std::move(script))
    {
        for (const ScriptEvent& event : m_player.take_leading_times())
            clock.set_time_of_day(event.time_of_day());
    }

    std::span<const ScriptEvent> due(Nanos now) override
    {
        const std::span<const ScriptEvent> events = m_player.take_due(now);
        for (const ScriptEvent& event : events)
            m_reached_live = m_reached_live || event.kind == ScriptEvent::Kind::Live;
        return events;
    }
    std::optional<Nanos> next_stop(Nanos now) const override
    {
        auto next = m_player.next_event_time();
        if (m_reached_live || !next || *next <= now)
            return std::nullopt;
        return next;
    }
    Nanos quiet_until(Nanos now) const override { return m_reached_live ? now : m_player.quiet_until(now); }
    bool live() const override { return m_reached_live; }
    bool goes_live() const override { return m_goes_live; }
    InputStep idle(Nanos now, Nanos to) const override
    {
        if (m_reached_live)
            return m_live.idle(now, to);
        if (auto stop = m_player.next_stop(now); stop && *stop < to)
            to = *stop;
        return { InputStep::Kind::RunTo, to };
    }
    InputStep key_wait(Nanos now) const override
    {
        if (m_reached_live)
            return m_live.key_wait(now);
        auto stop = m_player.next_stop(now);
        if (!stop)
            return { InputStep::Kind::Ended };  // nothing the script still holds can be a key
        return { InputStep::Kind::RunTo, *stop };
    }
    // A script that goes on live is never used up: live play follows it.
    bool played_out(Nanos now) const override { return !m_goes_live && m_player.played_out(now); }
    const ScriptEvent* unshown() const override { return m_player.next_unshown(); }

private:
    bool m_goes_live;
    ScriptPlayer m_player;
    LiveInput m_live;
    bool m_reached_live { false };
};

}  // namespace

std::unique_ptr<InputSource> make_script_input(Script script, ProgramClock& clock)
{
    return std::make_unique<ScriptInput>(std::move(script), clock);
}

std::unique_ptr<InputSource> make_live_input() { return std::make_unique<LiveInput>(); }

}  // namespace dosdeck
