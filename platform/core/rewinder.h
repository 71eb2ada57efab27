// Going back in time in a game that rewinds: which copies of the program
// are kept as it plays (rewind_policy.h), which one a rewind wakes, and the
// screen's input held back while a rewind is asked. The host only keeps,
// wakes and lets go of the copies (host.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host.h"
#include "rewind_policy.h"

namespace dosdeck {

using Nanos = std::chrono::nanoseconds;

class Rewinder {
public:
    // Asks the host whether it keeps copies; a rewind starts over where it does not.
    explicit Rewinder(Host& host) : m_host(host), m_in_place(host.keep_copies()) {}
    Rewinder(const Rewinder&) = delete;
    Rewinder& operator=(const Rewinder&) = delete;

    static bool asks(const InputEvent& event)
    {
        return event.kind == InputEvent::Kind::Key && event.bios_code == kRewindPolicy.key;
    }
    static Nanos target(Nanos now) { return std::max(Nanos::zero(), now - kRewindPolicy.span); }
    bool in_place() const { return m_in_place; }

    // The screen's input: true when the rewinder takes it, the rewind key or
    // what comes after it until the rewind is carried out.
    bool take(const InputEvent& event);
    bool asked() const { return m_asked; }
    // The rewind is carried out now: the input that came after its key.
    std::vector<InputEvent> carry_out();

    // What has happened in the program so far: the events given it and the
    // changes to its screen. While neither moves, a copy would replay the
    // same still stretch as the one before it.
    struct Activity {
        uint64_t given;
        uint64_t drawn;
        bool operator==(const Activity&) const = default;
    };

    // At a poll: keeps a copy when one is due, as its age will be at
    // `live_at`, where live play goes on, unless the program has been quiet
    // since the last (for up to kRewindPolicy.quiet); `prepare` (called only
    // when one is kept) gives the note of the input so far. Returns nothing
    // in the run that goes on; in a copy woken by a rewind, the input the
    // rewind handed it.
    std::optional<std::string> offer(
        Nanos program_time, Nanos live_at, Activity activity, const std::function<uint64_t()>& prepare)
    {
        // At every poll: only a comparison unless the spacing changes.
        if (m_last && program_time < m_due_at && spacing_at(live_at - program_time) == m_due_spacing)
            return std::nullopt;
        return keep(program_time, live_at, activity, prepare);
    }

    // Wakes the newest copy at or before `to` (or the oldest kept), handing
    // it input_since(its note, its time), and this run ends; returns only
    // when no copy is left to wake.
    void wake(Nanos to, const std::function<std::string(uint64_t mark, Nanos from)>& input_since);

    struct Kept {
        uint64_t id;
        Nanos at;
        uint64_t mark;
    };
    // Oldest first.
    const std::vector<Kept>& kept() const { return m_kept; }

private:
    static Nanos spacing_at(Nanos age);
    std::optional<std::string> keep(
        Nanos program_time, Nanos live_at, Activity activity, const std::function<uint64_t()>& prepare);
    void thin(Nanos now);

    Host& m_host;
    bool m_in_place;
    bool m_asked { false };
    std::vector<InputEvent> m_after;  // the screen's input after the key
    std::vector<Kept> m_kept;
    uint64_t m_next_id { 1 };
    std::optional<Nanos> m_last;  // the time of the last copy kept
    Activity m_last_activity {};  // and what had happened by then
    Nanos m_due_spacing {};       // the spacing m_due_at was worked out for
    Nanos m_due_at {};            // where the next copy is due at that spacing
};

}  // namespace dosdeck
