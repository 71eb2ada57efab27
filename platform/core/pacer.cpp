#include "pacer.h"

#include <algorithm>

namespace dosdeck {

namespace {

using namespace std::chrono_literals;

// Sleeping for less than this costs more wake-ups than it saves.
constexpr auto kMinSleep = 8ms;
// Waits pump the window on their own; this only bounds the delay of input
// for a program that is too busy to wait.
constexpr auto kPumpInterval = 8ms;
// A program that falls this far behind real time stops trying to catch up.
constexpr auto kMaxLag = 50ms;
// A screen unchanged for this long stands still, and an idle wait may last a
// fraction of the time it has stood still, up to the longest: a change the
// program then draws shows at most that fraction late.
constexpr auto kStillAfter = 100ms;
constexpr int kStillFraction = 8;
constexpr auto kLongestIdleWait = 1s;

}  // namespace

Pacer::Pacer(const Host& host) : m_host(host), m_paced(host.paced()), m_real_anchor(host.now()) {}

void Pacer::go_live(Nanos program_time)
{
    m_paced = m_host.paced();
    m_real_anchor = m_host.now();
    m_program_anchor = program_time;
}

RealClock::time_point Pacer::deadline(Nanos program_time) const
{
    return m_real_anchor + std::chrono::duration_cast<RealClock::duration>(program_time - m_program_anchor);
}

Nanos Pacer::program_time_at(RealClock::time_point real) const
{
    return m_program_anchor + std::chrono::duration_cast<Nanos>(real - m_real_anchor);
}

RealClock::time_point Pacer::idle_deadline(Nanos to, bool screen_dirty) const
{
    const auto due = deadline(to);
    const auto now = m_host.now();
    if (!m_paced || screen_dirty || !m_host.screen_open() || due <= now)
        return due;
    const auto still = now - m_last_frame;
    if (still < kStillAfter)
        return due;
    const auto longer = std::min<RealClock::duration>(kLongestIdleWait, still / kStillFraction);
    return std::max(due, now + longer);
}

std::optional<RealClock::time_point> Pacer::sleep_needed(Nanos program_time)
{
    if (!m_paced)
        return std::nullopt;
    const auto now = m_host.now();
    if (now - deadline(program_time) > kMaxLag) {
        m_real_anchor = now;
        m_program_anchor = program_time;
    }
    const auto due = deadline(program_time);
    if (due - now < kMinSleep)
        return std::nullopt;
    return due;
}

bool Pacer::pump_due()
{
    if (!m_paced)
        return false;
    const auto now = m_host.now();
    if (now - m_last_pump < kPumpInterval)
        return false;
    m_last_pump = now;
    return true;
}

}  // namespace dosdeck
