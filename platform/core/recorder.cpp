#include "recorder.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "dosdeck/shown.h"
#include "sha256.h"

#ifndef DOSDECK_BUILD
#define DOSDECK_BUILD "unknown"
#endif

namespace dosdeck {

namespace {

using namespace std::chrono_literals;

std::string start_line(Nanos start_of_day)
{
    return script_line(ScriptEvent::time(start_of_day)) + "\n";
}

// The events in order, each after the waits that bring program time to it.
class ScriptText {
public:
    void add(const ScriptEvent& event)
    {
        wait_to(event.at);
        m_text += script_line(event) + "\n";
    }
    void wait_to(Nanos at)
    {
        if (at > m_at)
            m_text += wait_line(at - m_at) + "\n";
        m_at = std::max(m_at, at);
    }
    std::string take() { return std::move(m_text); }

private:
    std::string m_text;
    Nanos m_at { 0 };
};

}  // namespace

Recorder::Recorder(const std::string& program, Nanos start_of_day, const std::optional<std::filesystem::path>& file,
    const Framebuffer& screen)
    : m_program(program)
    , m_start_of_day(start_of_day)
    , m_file(file)
    , m_screen(screen)
{
    if (!m_file)
        return;
    m_screen_when_taken.assign(screen.pixels().begin(), screen.pixels().end());
    m_changes_when_taken = screen.changes();
    m_checked_hash = screen_hash();
    const std::string header = "# dosdeck session recording\n# program: " + program + "\n# build: "
        + DOSDECK_BUILD + "\n# replay: DOSDECK_VIDEO=headless DOSDECK_INPUT=FILE " + program + "\n"
        + start_line(start_of_day);
    if (auto error = m_out.open(*m_file, header))
        throw std::runtime_error(write_failure(*error));
}

void Recorder::note(const ScriptEvent& event)
{
    if (event.kind == ScriptEvent::Kind::Snap || event.kind == ScriptEvent::Kind::Live
        || event.kind == ScriptEvent::Kind::Check)
        return;
    write(event);
    if (m_file)
        flush();
}

void Recorder::write(const ScriptEvent& event)
{
    m_given.push_back(event);
    if (!m_file)
        return;
    write_wait_to(event.at);
    m_unwritten += script_line(event) + "\n";
}

std::string Recorder::resumed_at(Nanos to) const
{
    ScriptText text;
    for (const ScriptEvent& event : m_given) {
        if (event.at > to)
            break;
        text.add(event);
    }
    text.wait_to(to);
    return "# dosdeck: " + m_program + " played again, then live\n" + start_line(m_start_of_day) + text.take() + "live\n";
}

uint64_t Recorder::prepare_copy()
{
    if (m_file) {
        flush();
        m_length_at_copy = m_out.length();
    }
    return m_given.size();
}

void Recorder::resume_copy()
{
    if (!m_file)
        return;
    m_unwritten.clear();
    m_out.cut_to(m_length_at_copy);
}

std::string Recorder::played_between(uint64_t mark, Nanos from, Nanos to, std::span<const ScriptEvent> then) const
{
    ScriptText text;
    text.wait_to(from);
    for (auto event = m_given.begin() + static_cast<std::ptrdiff_t>(std::min<uint64_t>(mark, m_given.size()));
         event != m_given.end() && event->at <= to; ++event)
        text.add(*event);
    text.wait_to(to);
    for (ScriptEvent event : then) {
        event.at = to;
        text.add(event);
    }
    return "# dosdeck: " + m_program + " rewound\n" + text.take() + "live\n";
}

std::optional<std::string> Recorder::finish(Nanos end)
{
    if (!m_file)
        return std::nullopt;
    check_seconds_passed(end);
    write_wait_to(end);
    if (m_checked_at != end)
        write_check(end, end == m_taken_at ? sha256_hex(m_screen_when_taken) : screen_hash());
    flush();
    if (m_out.error())
        return write_failure(m_out.error());
    return std::nullopt;
}

// Whole lines only: a write that fails leaves the file ending in the last
// line before it.
void Recorder::flush()
{
    m_out.append(m_unwritten);
    m_unwritten.clear();
}

std::string Recorder::write_failure(int error) const
{
    return "cannot write the recording to " + shown(m_file->string()) + ": " + std::strerror(error);
}

// Only a recording on file checks itself; one kept for a rewind needs no
// checks. A game polls hundreds of times a second and draws far less often,
// so the screen is copied only when it has changed since the last copy.
void Recorder::time_reached(Nanos now)
{
    if (m_file) {
        check_seconds_passed(now);
        if (m_screen.changes() != m_changes_when_taken) {
            std::copy(m_screen.pixels().begin(), m_screen.pixels().end(), m_screen_when_taken.begin());
            m_changes_when_taken = m_screen.changes();
        }
    }
    m_taken_at = now;
}

// The screen stays as it is while time moves, so one check at the first
// whole second passed covers them all.
void Recorder::check_seconds_passed(Nanos now)
{
    const Nanos since = std::max(m_taken_at, Nanos::zero());
    const Nanos second = (since / 1s + 1) * Nanos(1s);
    if (second > now)
        return;
    if (screen_hash() != m_checked_hash)
        write_check(second, screen_hash());
}

// Written through at once, as each event is: the page keeps the recording
// of a game as it goes, to resume it.
void Recorder::write_check(Nanos at, std::string hash)
{
    write_wait_to(at);
    m_unwritten += "check " + hash + "\n";
    flush();
    m_checked_hash = std::move(hash);
    m_checked_at = at;
}

void Recorder::write_wait_to(Nanos at)
{
    if (at > m_written_to)
        m_unwritten += wait_line(at - m_written_to) + "\n";
    m_written_to = std::max(m_written_to, at);
}

const std::string& Recorder::screen_hash()
{
    if (m_changes_hashed != m_screen.changes()) {
        m_hash = sha256_hex(m_screen.pixels());
        m_changes_hashed = m_screen.changes();
    }
    return m_hash;
}

}  // namespace dosdeck
