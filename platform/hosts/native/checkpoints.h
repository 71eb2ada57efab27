// Paused copies of the program's process, kept as program time passes, so
// that a rewind goes on from the newest one before its target instead of
// playing the whole session again. A copy is a fork made at one of the
// program's polls; it sleeps until it is woken or the window's process ends.
// The set stays small however long the session: one a second for the last
// ten seconds, then fewer the older they are; a script replayed at full
// speed gets the copies that live play would leave.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <sys/types.h>
#include <vector>

#include "host.h"

namespace dosdeck {

using Nanos = std::chrono::nanoseconds;

class Checkpoints {
public:
    // `window` is the stream to the window's process, told of a hand-over;
    // `from_window` the socket whose end means that the window has gone.
    Checkpoints(int window, int from_window) : m_window(window), m_from_window(from_window) {}
    // The copies this process made or knows of end with it.
    ~Checkpoints();
    Checkpoints(const Checkpoints&) = delete;
    Checkpoints& operator=(const Checkpoints&) = delete;

    // Makes a copy when one is due, as its age will be at `live_at`, where
    // live play goes on; `prepare` (called only then) returns the caller's
    // note of where its input stands. Returns at once in this process; in
    // the copy only once a rewind wakes it, with what the rewind handed it.
    std::optional<std::string> offer(Nanos program_time, Nanos live_at, const std::function<uint64_t()>& prepare);

    // Wakes the newest copy at or before `to` (or the oldest there is),
    // handing it what `input_since(its note, its time)` gives, and ends this
    // process quietly; returns only when there is no copy to wake.
    void hand_over(Nanos to, const std::function<std::string(uint64_t mark, Nanos from)>& input_since);

private:
    struct Kept {
        Nanos at;
        uint64_t mark;
        pid_t pid;
        int pidfd;  // the process itself, whatever number it has
        int wake;   // this side of the socket it sleeps on
    };

    std::string sleep(int wake);
    void thin(Nanos now);
    void forget_ended();
    static void end(const Kept& kept);
    static void end_all(std::span<const Kept> copies);

    int m_window;
    int m_from_window;
    std::vector<Kept> m_kept;  // oldest first
    std::optional<Nanos> m_last;  // the time of the last copy made
    Nanos m_due_spacing {};       // the spacing m_due_at was worked out for
    Nanos m_due_at {};            // where the next copy is due at that spacing
};

}  // namespace dosdeck
