/*
 * Checks tick rounding, time-of-day arithmetic and parsing by moving fresh clocks to chosen
 * program times, with no real waiting.
 */
#include "program_clock.h"

#include <gtest/gtest.h>

namespace dosdeck {
namespace {

using namespace std::chrono_literals;

TEST(ProgramClock, TicksAreEighteenPointTwoASecond)
{
    // The small cases straddle tick edges: 54 ms is 0.98 of a tick and 55 ms is 1.001. The last
    // two are the same instant, once from the constant and once written out.
    struct Case {
        Nanos at;
        int32_t ticks;
    };
    // floor(ms * 18.2 / 1000)
    const Case cases[] = { { 0ms, 0 }, { 54ms, 0 }, { 55ms, 1 }, { 164ms, 2 }, { 165ms, 3 },
        { 1s, 18 }, { 10s, 182 }, { 3600s, 65520 },
        // Two years, where ns * 182 no longer fits in 64 bits: 63,072,000 s * 18.2.
        { 2 * 365 * 24h, 1'147'910'400 },
        // 2^31 ticks come after 2^31 / 18.2 s = 117,993,607,032.967032... ms.
        { kLatestProgramTime, 2'147'483'647 }, { 117'993'607'032'967'032ns, 2'147'483'647 } };
    for (const Case& c : cases) {
        ProgramClock clock;
        clock.advance_to(c.at);
        EXPECT_EQ(clock.ticks(), c.ticks) << c.at.count();
    }
}

TEST(ProgramClock, TimeOfDayWrapsAtMidnight)
{
    // The sum is 24:00:00.50, which leaves half a second past midnight.
    ProgramClock clock(*parse_time_of_day("23:59:59.50"));
    clock.advance_to(1s);
    TimeOfDay t = clock.time_of_day();
    EXPECT_EQ(t.hour, 0);
    EXPECT_EQ(t.minute, 0);
    EXPECT_EQ(t.second, 0);
    EXPECT_EQ(t.hundredths, 50);
}

TEST(ProgramClock, SettingTheTimeOfDayKeepsProgramTime)
{
    ProgramClock clock(12h);
    clock.advance_to(5s);
    // Set at 5 s, the origin becomes 10:59:25, so program time 35 s reads 11:00:00.
    clock.set_time_of_day(*parse_time_of_day("10:59:30"));
    clock.advance_to(35s);
    TimeOfDay t = clock.time_of_day();
    EXPECT_EQ(clock.now(), 35s);
    EXPECT_EQ(t.hour, 11);
    EXPECT_EQ(t.minute, 0);
    EXPECT_EQ(t.second, 0);
}

TEST(ProgramClock, NeverRunsBackwards)
{
    ProgramClock clock;
    clock.advance_to(10ms);
    // An earlier time is ignored, not reported as an error.
    clock.advance_to(5ms);
    EXPECT_EQ(clock.now(), 10ms);
}

TEST(ProgramClock, ParsesTimesOfDay)
{
    EXPECT_EQ(parse_time_of_day("00:00:00"), 0ms);
    EXPECT_EQ(parse_time_of_day("18:12:16"), 18h + 12min + 16s);
    EXPECT_EQ(parse_time_of_day("01:02:03.45"), 1h + 2min + 3s + 450ms);
    // The bad texts cover each refusal: wrong length, a field at its limit, wrong separators and
    // letters for digits.
    for (const char* bad : { "", "24:00:00", "12:60:00", "12:00:60", "1:02:03", "12:00:00.5", "12-00-00", "ab:cd:ef" })
        EXPECT_FALSE(parse_time_of_day(bad).has_value()) << bad;
}

}  // namespace
}  // namespace dosdeck
