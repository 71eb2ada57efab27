/*
 * Input is queued in order of time. Sleeping or reading moves the clock straight to the deadline,
 * or to the next input if that is sooner, and polling or reading then takes what is due. A second
 * list of each kind of input is never consumed, so that woken() can give a rerun all of it from
 * the start.
 */
#include "fake_host.h"

#include <algorithm>

#include "session.h"

namespace dosdeck::testing {

namespace {

template <typename Queue, typename Item>
void insert_in_time_order(Queue& queue, Item item)
{
    // The search finds the first later item, so inputs with equal times stay in the order they
    // were added.
    auto later = std::upper_bound(queue.begin(), queue.end(), item.at,
        [](RealClock::time_point at, const Item& queued) { return at < queued.at; });
    queue.insert(later, std::move(item));
}

}  // namespace

void FakeHost::arrive(Since at, InputEvent event)
{
    insert_in_time_order(m_screen_input, Timed<InputEvent> { kStart + at, event });
    insert_in_time_order(m_all_screen_input, Timed<InputEvent> { kStart + at, event });
}

void FakeHost::type(Since at, std::string bytes)
{
    // The copy must come first, as the next line moves the bytes away.
    insert_in_time_order(m_all_typed, Timed<std::string> { kStart + at, bytes });
    insert_in_time_order(m_typed, Timed<std::string> { kStart + at, std::move(bytes) });
}

void FakeHost::sleep_until(RealClock::time_point deadline)
{
    ++m_sleeps;
    auto coming = m_screen_input.begin();
    // Input already due would otherwise cut the deadline to a past time, and the sleep would end
    // with the clock unmoved.
    if (!m_wakes_for_queued_input) {
        while (coming != m_screen_input.end() && coming->at <= m_now)
            ++coming;
    }
    if (m_screen_open && coming != m_screen_input.end())
        deadline = std::min(deadline, coming->at);
    m_now = std::max(m_now, deadline);
}

bool FakeHost::present(const Framebuffer& frame)
{
    if (!m_screen_open)
        return false;
    ++m_frames_shown;
    std::copy(frame.pixels().begin(), frame.pixels().end(), m_last_shown.row(0));
    return true;
}

void FakeHost::poll_events(std::vector<InputEvent>& events)
{
    while (m_screen_open && !m_screen_input.empty() && m_screen_input.front().at <= m_now) {
        events.push_back(m_screen_input.front().what);
        m_screen_input.pop_front();
    }
}

bool FakeHost::read_stdin(std::deque<uint8_t>& bytes, RealClock::time_point deadline)
{
    if (take_typed(bytes))
        return true;
    // With nothing left to come, false means the input has ended; on input kept open, the wait
    // runs to the deadline and gives true without bytes.
    if (m_typed.empty()) {
        if (m_stdin_ends)
            return false;
        m_now = std::max(m_now, deadline);
        return true;
    }
    // With the clock at 0 and a deadline of 50 ms, bytes due at 20 are taken at 20; bytes due at
    // 80 leave the clock at 50 and nothing is taken, still true.
    m_now = std::max(m_now, std::min(deadline, m_typed.front().at));
    take_typed(bytes);
    return true;
}

// What has been typed by now; false for nothing.
bool FakeHost::take_typed(std::deque<uint8_t>& bytes)
{
    bool taken = false;
    while (!m_typed.empty() && m_typed.front().at <= m_now) {
        bytes.insert(bytes.end(), m_typed.front().what.begin(), m_typed.front().what.end());
        m_typed.pop_front();
        taken = true;
    }
    return taken;
}

std::unique_ptr<FakeHost> FakeHost::woken(const CopyWoken& wake) const
{
    auto again = std::make_unique<FakeHost>(m_paced);
    again->m_screen_input = again->m_all_screen_input = m_all_screen_input;
    again->m_typed = again->m_all_typed = m_all_typed;
    again->m_stdin_ends = m_stdin_ends;
    again->m_wakes_for_queued_input = m_wakes_for_queued_input;
    again->m_keeps_copies = m_keeps_copies;
    again->m_wakes = m_wakes;
    again->m_wakes.push_back(wake);
    return again;
}

std::optional<std::string> FakeHost::keep_copy(uint64_t id)
{
    if (!m_keeps_copies)
        return std::nullopt;
    // Only the front wake is compared. With wakes for 3 and then 5, copies 1 and 2 are kept as
    // usual, and 3 returns its input and leaves 5 at the front.
    if (!m_wakes.empty() && m_wakes.front().id == id) {
        CopyWoken wake = std::move(m_wakes.front());
        m_wakes.pop_front();
        // The copies kept after this one belong to the run given up; so
        // does the screen's input that came before the rewind.
        m_now = std::max(m_now, wake.at);
        while (!m_screen_input.empty() && m_screen_input.front().at <= m_now)
            m_screen_input.pop_front();
        return std::move(wake.input);
    }
    if (!m_copies_die)
        m_copies.push_back(id);
    m_kept.emplace_back(id, Session::current().clock().now());
    return std::nullopt;
}

bool FakeHost::wake_copy(uint64_t id, const std::string& input)
{
    if (std::find(m_copies.begin(), m_copies.end(), id) == m_copies.end())
        return false;
    throw CopyWoken { id, input, m_now };
}

void FakeHost::drop_copy(uint64_t id) { std::erase(m_copies, id); }

}  // namespace dosdeck::testing
