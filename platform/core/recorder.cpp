#include "recorder.h"

#include <algorithm>
#include <stdexcept>

#include "sha256.h"

#ifndef DOSDECK_BUILD
#define DOSDECK_BUILD "unknown"
#endif

namespace dosdeck {

namespace {

using namespace std::chrono_literals;

ScriptEvent start_line(Nanos start_of_day)
{
    ScriptEvent event;
    event.kind = ScriptEvent::Kind::Time;
    event.time_of_day = start_of_day;
    return event;
}

}  // namespace

Recorder::Recorder(
    const std::filesystem::path& file, const std::string& program, Nanos start_of_day, const Framebuffer& screen)
    : m_file(file)
    , m_out(file, std::ios::binary | std::ios::trunc)
    , m_screen(screen)
    , m_screen_when_taken(screen.pixels().begin(), screen.pixels().end())
    , m_checked_hash(sha256_hex(screen.pixels()))
{
    m_out << "# dosdeck session recording\n"
          << "# program: " << program << "\n"
          << "# build: " << DOSDECK_BUILD << "\n"
          << "# replay: DOSDECK_VIDEO=headless DOSDECK_INPUT=FILE " << program << "\n"
          << script_line(start_line(start_of_day)) << "\n";
    m_out.flush();
    if (!m_out)
        throw std::runtime_error("cannot write the recording to " + file.string());
}

void Recorder::hold(const InputEvent& event)
{
    if (event.kind == InputEvent::Kind::Quit)
        m_quit_held = true;
    else if (auto held = script_event_of(event))
        m_held.push_back(*held);
}

std::vector<ScriptEvent> Recorder::take(Nanos now)
{
    if (!time_moved(now))
        return {};
    check_seconds_passed(now);
    m_taken_at = now;
    std::copy(m_screen.pixels().begin(), m_screen.pixels().end(), m_screen_when_taken.begin());
    m_quit_taken = m_quit_taken || m_quit_held;
    std::vector<ScriptEvent> taken;
    taken.swap(m_held);
    if (taken.empty())
        return taken;
    write_wait_to(now);
    for (ScriptEvent& event : taken) {
        event.at = now;
        m_out << script_line(event) << "\n";
    }
    m_out.flush();
    return taken;
}

std::optional<std::string> Recorder::finish(Nanos end)
{
    check_seconds_passed(end);
    write_wait_to(end);
    if (m_checked_at != end)
        write_check(end, sha256_hex(end == m_taken_at ? std::span<const uint8_t>(m_screen_when_taken) : m_screen.pixels()));
    m_out.flush();
    if (!m_out)
        return "cannot write the recording to " + m_file.string();
    return std::nullopt;
}

// The screen stays as it is while time moves, so one check at the first
// whole second passed covers them all.
void Recorder::check_seconds_passed(Nanos now)
{
    const Nanos since = std::max(m_taken_at, Nanos::zero());
    const Nanos second = (since / 1s + 1) * Nanos(1s);
    if (second > now)
        return;
    std::string hash = sha256_hex(m_screen.pixels());
    if (hash != m_checked_hash)
        write_check(second, std::move(hash));
}

void Recorder::write_check(Nanos at, std::string hash)
{
    write_wait_to(at);
    m_out << "check " << hash << "\n";
    m_checked_hash = std::move(hash);
    m_checked_at = at;
}

void Recorder::write_wait_to(Nanos at)
{
    if (at > m_written_to)
        m_out << wait_line(at - m_written_to) << "\n";
    m_written_to = std::max(m_written_to, at);
}

}  // namespace dosdeck
