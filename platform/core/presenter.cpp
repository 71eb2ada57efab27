#include "presenter.h"

#include <algorithm>

namespace dosdeck {

namespace {

// A script played at full speed before live play (a resume, a rewind) polls
// a million times a second, and reading the real clock at each poll costs
// more than the rest of the presenter's work: the clock is looked at once in
// so many polls, a few microseconds apart, well inside a refresh. A host that
// never paces (the page playing a script) gets its turns at the frames it
// shows, and keeps them at every refresh.
constexpr uint32_t kFastPollsPerClockRead = 32;

}  // namespace

void Presenter::present_if_due()
{
    if (!m_host.screen_open() || !m_screen.dirty())
        return;
    if (m_host.paced() && !m_pacer.paced() && m_polls_to_clock > 0) {
        --m_polls_to_clock;
        return;
    }
    m_polls_to_clock = kFastPollsPerClockRead;
    const auto now = m_host.now();
    if (now < m_next_present || !m_host.present(m_screen))
        return;
    m_screen.mark_presented();
    m_pacer.note_frame();
    m_next_present = now + m_host.refresh_interval();
}

void Presenter::sleep_once(RealClock::time_point deadline) { m_host.sleep_until(next_wake(deadline)); }

void Presenter::sleep_until(RealClock::time_point deadline, std::vector<InputEvent>& events)
{
    for (;;) {
        if (m_host.stop_signal() != 0)
            return;
        present_if_due();
        if (m_host.now() >= deadline)
            return;
        sleep_once(deadline);
        const size_t before = events.size();
        m_host.poll_events(events);
        if (events.size() > before)
            return;
    }
}

RealClock::time_point Presenter::next_wake(RealClock::time_point deadline) const
{
    return m_screen.dirty() ? std::min(deadline, m_next_present) : deadline;
}

}  // namespace dosdeck
