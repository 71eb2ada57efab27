// Where a session's keys and mouse come from, chosen once at start: a script,
// live input (the window's, or the terminal's while no window is open), live
// input recorded as it is played, or a script that goes on live. Each source decides how an empty key
// poll and a key wait let program time pass, and when it is used up.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "host.h"
#include "key_buffer.h"
#include "mouse_driver.h"
#include "program_clock.h"
#include "recorder.h"
#include "script.h"
#include "stdin_source.h"

namespace dosdeck {

// What a source may ask of the session it feeds.
class InputTarget {
public:
    virtual Nanos now() const = 0;
    virtual void give(const ScriptEvent& event) = 0;
    // Moves program time to `to`, stopping for input on the way.
    virtual void advance(Nanos to) = 0;
    // Lets real time pass until program time `to` is due or live input
    // comes; program time then follows real time, up to `to`.
    virtual void wait_live(Nanos to) = 0;
    // The keys and scripted mouse releases the program has not read yet.
    virtual bool input_unread() const = 0;
    virtual bool screen_open() const = 0;
    // Program time moves by the least step it can.
    virtual void step_least() = 0;
    // A script's part has been played: from now on program time follows real time.
    virtual void go_live() = 0;
    [[noreturn]] virtual void end_program(int status) = 0;

protected:
    ~InputTarget() = default;
};

class InputSource {
public:
    virtual ~InputSource() = default;

    // The screen's keys, mouse and close.
    virtual void offer(const InputEvent& event, InputTarget& target) = 0;
    // Gives what is due at the target's program time.
    virtual void take_due(InputTarget& target) = 0;
    // The program time that time moving forward stops at next, if any.
    virtual std::optional<Nanos> next_event_time(Nanos now) const = 0;
    // A key typed on the terminal, for a key poll that found the buffer empty.
    virtual std::optional<uint16_t> typed_key(const InputTarget& target) = 0;

    // An empty key poll with no delay since the last: up to `step` passes.
    virtual void idle_step(InputTarget& target, Nanos step) = 0;
    // A key wait with the buffer empty; false when no key can come any more.
    virtual bool wait_for_key(InputTarget& target) = 0;
    // The program ends at its next poll or key wait.
    virtual bool used_up(const InputTarget& target) = 0;

    // A script's first check or snap that was never reached.
    virtual const ScriptEvent* unshown() const { return nullptr; }

    // At the end of the session; a message when something could not be saved.
    virtual std::optional<std::string> finish(Nanos /*end*/) { return std::nullopt; }
};

// Before the program starts, so that a script's leading time lines hold
// from the very start.
std::unique_ptr<InputSource> make_script_input(Script script, ProgramClock& clock);
std::unique_ptr<InputSource> make_live_input(StdinSource& stdin);
std::unique_ptr<InputSource> make_recorded_input(Recorder& recorder, StdinSource& stdin);
// A script that ends in `live`, then the live source; with a recorder, the
// script's part is written down too, so that the two replay as one.
std::unique_ptr<InputSource> make_resumed_input(Script script, ProgramClock& clock, std::unique_ptr<InputSource> live,
    Recorder* recorder);

}  // namespace dosdeck
