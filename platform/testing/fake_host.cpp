/*
 * Moves a clock by hand instead of waiting: a sleep or a wait for input sets m_now to the moment
 * it would have ended, and never back. Screen events and typed bytes wait in two queues in time
 * order and are handed over once m_now reaches their times. Checkpoints and rewinds are only
 * noted, for a test to read.
 */
#include "fake_host.h"

#include <algorithm>

namespace dosdeck::testing {

namespace {

template <typename Queue, typename Item>
void insert_in_time_order(Queue& queue, Item item)
{
    // An item goes behind those of the same time, so input given for one moment is reported in the
    // order it was given.
    auto later = std::upper_bound(queue.begin(), queue.end(), item.at,
        [](RealClock::time_point at, const Item& queued) { return at < queued.at; });
    queue.insert(later, std::move(item));
}

}  // namespace

void FakeHost::arrive(Since at, InputEvent event)
{
    insert_in_time_order(m_screen_input, Timed<InputEvent> { kStart + at, event });
}

void FakeHost::type(Since at, std::string bytes)
{
    insert_in_time_order(m_typed, Timed<std::string> { kStart + at, std::move(bytes) });
}

void FakeHost::sleep_until(RealClock::time_point deadline)
{
    ++m_sleeps;
    auto coming = m_screen_input.begin();
    // Skips what is already due. Otherwise such an event ends the sleep at once: at 10 ms, with an
    // event from 5 ms and a deadline of 26 ms, the clock stays at 10.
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
    // Ended input gives false; input kept open lets the wait run out and gives true with no bytes.
    if (m_typed.empty()) {
        if (m_stdin_ends)
            return false;
        m_now = std::max(m_now, deadline);
        return true;
    }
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

std::optional<std::string> FakeHost::offer_checkpoint(std::chrono::nanoseconds program_time,
    std::chrono::nanoseconds live_at, const std::function<uint64_t()>& prepare)
{
    if (m_keeps_copies && (m_copies.empty() || program_time >= m_copies.back().at + std::chrono::seconds(1)))
        m_copies.push_back({ program_time, prepare(), live_at });
    return std::nullopt;
}

void FakeHost::rewind_in_place(std::chrono::nanoseconds to,
    const std::function<std::string(uint64_t mark, std::chrono::nanoseconds from)>& input_since)
{
    if (m_copies.empty())
        return;
    // The oldest copy serves when the target lies before them all. Copies at 0, 1 and 2 s with a
    // target of 1.5 s give the one at 1 s.
    Copy chosen = m_copies.front();
    for (const Copy& copy : m_copies) {
        if (copy.at <= to)
            chosen = copy;
    }
    m_handed.emplace_back(chosen, input_since(chosen.mark, chosen.at));
}

}  // namespace dosdeck::testing
