// A session played live, written down as an input script while it runs.
//
// A replay gives each scripted event to the program where program time first
// reaches the event's time. The session takes live input from the window at
// the same points, and only once program time has moved since it last took
// input, and the recorder writes down each event as the session hands it to
// the program, at that time. The live session and its replay, run headless,
// so take the same course and end on the same screen.
//
// The recording checks itself: after each second of program time in which
// the screen changed, and at the end, it writes down the screen's hash as a
// check line. The session tells the recorder each time it takes input at a
// new program time, before anything is drawn at the new time, so the screen
// then is the one a replay finds when its time reaches the check.
//
// The recorder also keeps the session in memory, so that it can be played
// again up to an earlier moment, which is how a rewind starts afresh.
#pragma once

#include <deque>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "framebuffer.h"
#include "host.h"
#include "script.h"
#include "whole_file.h"

namespace dosdeck {

class Recorder {
public:
    // With a file, writes the header and the time of day at start there, in
    // a new file that takes the place of the one of that name (see
    // GrowingFile); throws std::runtime_error when it cannot be written,
    // the file then as it was.
    Recorder(const std::string& program, Nanos start_of_day, const std::optional<std::filesystem::path>& file,
        const Framebuffer& screen);

    // Input is taken at now, a program time later than the last: the seconds
    // passed since are checked.
    void time_reached(Nanos now);
    // An event handed to the program at its time: written down with the
    // rest. Snapshots and the switch to live play change nothing a replay
    // would see, and are left out; so are a script's checks, which the
    // recording makes anew.
    void note(const ScriptEvent& event);

    // The session up to program time `to`, as a script that goes on live
    // from there.
    std::string resumed_at(Nanos to) const;

    // How many events have been written down so far.
    uint64_t noted() const { return m_given.size(); }
    // A copy of the process is made here: the file written so far, and how
    // many events have been written down, the note a rewind gives back.
    uint64_t prepare_copy();
    // In that copy, woken by a rewind: the file is cut back to what it held
    // when the copy was made.
    void resume_copy();
    // The events written down from note `mark` on, up to `to`, then `then`
    // at `to`, as a script that starts at program time `from` and goes on
    // live at `to`.
    std::string played_between(uint64_t mark, Nanos from, Nanos to, std::span<const ScriptEvent> then) const;

    // The last wait, so that the replay runs to where the session ended, and
    // the last check; a message when the file could not be written.
    std::optional<std::string> finish(Nanos end);

private:
    void write(const ScriptEvent& event);
    void flush();
    std::string write_failure(int error) const;
    void check_seconds_passed(Nanos now);
    void write_check(Nanos at, std::string hash);
    void write_wait_to(Nanos at);
    const std::string& screen_hash();

    std::string m_program;
    Nanos m_start_of_day;
    std::optional<std::filesystem::path> m_file;
    GrowingFile m_out;
    std::string m_unwritten;  // the lines since the last flush
    // The whole session, in program time; a deque, whose parts never move,
    // so that the copies of the process share them.
    std::deque<ScriptEvent> m_given;
    uint64_t m_length_at_copy { 0 };
    Nanos m_taken_at { -1 };
    Nanos m_written_to { 0 };
    const Framebuffer& m_screen;
    // The screen as it was when input was last taken: what a replay's time
    // reaches at the end, before the program draws anything more.
    std::vector<uint8_t> m_screen_when_taken;
    uint64_t m_changes_when_taken { 0 };
    // The screen's hash as it last was: a still screen is hashed once.
    std::string m_hash;
    std::optional<uint64_t> m_changes_hashed;
    std::string m_checked_hash;
    std::optional<Nanos> m_checked_at;
};

}  // namespace dosdeck
