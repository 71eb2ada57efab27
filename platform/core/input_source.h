// Where a session's keys and mouse come from, chosen once at start: a script,
// live input (the window's, or the terminal's while no window is open), or a
// script that goes on live. A source only answers what happens next, and the
// session carries it out: let program time run to T, wait for live input
// until T, or these events now. A source never acts on the session.
#pragma once

#include <memory>
#include <optional>
#include <span>

#include "program_clock.h"
#include "script.h"

namespace dosdeck {

// How a key poll that found nothing, or a key wait, lets time pass.
struct InputStep {
    enum class Kind : uint8_t {
        RunTo,     // program time runs to `to`, stopping at the source's events
        WaitLive,  // real time passes until program time `to` is due or live input comes
        Ended,     // no input can come any more
    };
    Kind kind;
    Nanos to {};
};

class InputSource {
public:
    virtual ~InputSource() = default;

    // The script's events due at now, its `live` line among them; they stay
    // where they are, in the script, while the session hands them over.
    virtual std::span<const ScriptEvent> due(Nanos now) = 0;
    // The program time after now that time moving forward stops at next.
    virtual std::optional<Nanos> next_stop(Nanos now) const = 0;
    // The program time before which a take of input at a later time than now
    // finds nothing due and nothing to ask for: now itself where live input
    // may come at any moment.
    virtual Nanos quiet_until(Nanos now) const = 0;
    // Whether the window's input and the terminal's keys reach the program now.
    virtual bool live() const = 0;
    // Whether live play follows, now or once a script has played.
    virtual bool goes_live() const = 0;
    // A key poll that found nothing, with no delay since the last: up to `to`.
    virtual InputStep idle(Nanos now, Nanos to) const = 0;
    // A key wait with nothing to read.
    virtual InputStep key_wait(Nanos now) const = 0;
    // Whether a script has given everything it holds by now.
    virtual bool played_out(Nanos now) const = 0;
    // A script's first check or snap that was never reached.
    virtual const ScriptEvent* unshown() const { return nullptr; }
};

// Before the program starts, so that a script's leading time lines hold
// from the very start; a script that ends in `live` goes on live there.
std::unique_ptr<InputSource> make_script_input(Script script, ProgramClock& clock);
std::unique_ptr<InputSource> make_live_input();

}  // namespace dosdeck
