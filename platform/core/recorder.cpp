#include "recorder.h"

#include <stdexcept>

#ifndef DOSDECK_BUILD
#define DOSDECK_BUILD "unknown"
#endif

namespace dosdeck {

namespace {

ScriptEvent start_line(Nanos start_of_day)
{
    ScriptEvent event;
    event.kind = ScriptEvent::Kind::Time;
    event.time_of_day = start_of_day;
    return event;
}

}  // namespace

Recorder::Recorder(const std::filesystem::path& file, const std::string& program, Nanos start_of_day)
    : m_file(file)
    , m_out(file, std::ios::binary | std::ios::trunc)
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
    m_taken_at = now;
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
    write_wait_to(end);
    m_out.flush();
    if (!m_out)
        return "cannot write the recording to " + m_file.string();
    return std::nullopt;
}

void Recorder::write_wait_to(Nanos at)
{
    if (at > m_written_to)
        m_out << wait_line(at - m_written_to) << "\n";
    m_written_to = std::max(m_written_to, at);
}

}  // namespace dosdeck
