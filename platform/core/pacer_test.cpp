/*
 * Checks how Pacer ties program time to real time and when it asks for a sleep, on a FakeHost
 * whose clock the tests move forward with spend. A new Pacer takes the host's current moment as
 * program time zero, so a test builds the host, then the pacer, and what it spends after that is
 * how far real time has run. The cases sit close to the limits set in pacer.cpp.
 */
#include "pacer.h"

#include <gtest/gtest.h>

#include "fake_host.h"

namespace dosdeck {
namespace {

using namespace std::chrono_literals;
using testing::FakeHost;

TEST(Pacer, ProgramTimeStartsLevelWithRealTime)
{
    FakeHost host;
    const auto start = host.now();
    Pacer pacer(host);
    EXPECT_EQ(pacer.deadline(25ms), start + 25ms);
    EXPECT_EQ(pacer.program_time_at(start + 7ms), 7ms);
}

TEST(Pacer, SleepsOnlyWhenFarEnoughAheadOfRealTime)
{
    struct Case {
        Nanos program_time;
        FakeHost::Since busy;
        bool sleeps;
    };
    // At 30 ms of program time, 22 ms of work leave 8 ms, just enough to sleep, and 23 ms leave 7
    // ms. After 60 ms the program is 30 ms behind, too little to move the anchors.
    for (const Case& c : { Case { 7ms, 0ms, false }, Case { 8ms, 0ms, true }, Case { 30ms, 0ms, true },
             Case { 30ms, 22ms, true }, Case { 30ms, 23ms, false }, Case { 30ms, 60ms, false } }) {
        FakeHost host;
        Pacer pacer(host);
        host.spend(c.busy);
        auto sleep = pacer.sleep_needed(c.program_time);
        EXPECT_EQ(sleep.has_value(), c.sleeps) << c.program_time.count() << " after " << c.busy.count();
        if (sleep) {
            EXPECT_EQ(*sleep - host.now(), c.program_time - c.busy);
        }
    }
}

// 50 ms behind is the most a program catches up on.
TEST(Pacer, AProgramFarBehindStartsAgainFromWhereItIs)
{
    for (auto [behind, due] : { std::pair { 40ms, 50ms }, std::pair { 51ms, 101ms } }) {
        FakeHost host;
        const auto start = host.now();
        Pacer pacer(host);
        host.spend(behind);
        EXPECT_FALSE(pacer.sleep_needed(0ms).has_value());
        // At 40 ms behind, the anchors stay and 50 ms is due at start + 50 ms. At 51 ms behind,
        // sleep_needed has moved them to now, so it is due at 51 + 50 = 101 ms.
        EXPECT_EQ(pacer.deadline(50ms), start + due) << behind.count();
    }
}

TEST(Pacer, AnUnpacedHostNeverSleepsNorPumps)
{
    FakeHost host(false);
    Pacer pacer(host);
    EXPECT_FALSE(pacer.sleep_needed(1h).has_value());
    EXPECT_FALSE(pacer.pump_due());
}

TEST(Pacer, TheScreenIsAskedForInputEveryEightMillisecondsAtMost)
{
    FakeHost host;
    Pacer pacer(host);
    EXPECT_TRUE(pacer.pump_due());
    EXPECT_FALSE(pacer.pump_due());
    host.spend(7ms);
    // A refused call does not restart the interval, so 7 ms and then 1 ms make the 8 ms.
    EXPECT_FALSE(pacer.pump_due());
    host.spend(1ms);
    EXPECT_TRUE(pacer.pump_due());
    EXPECT_FALSE(pacer.pump_due());
}

// An idle step ahead of real time sleeps longer, the longer the screen has
// stood still: an eighth of that time, at least the step, at most a second.
TEST(Pacer, AnIdleStepOnAStillScreenSleepsAFractionOfHowLongItStoodStill)
{
    struct Case {
        const char* what;
        FakeHost::Since still;
        bool dirty;
        bool screen_open;
        FakeHost::Since sleep;  // from now, for a step due 10 ms from now
    };
    // An eighth of 100 ms is 12.5 ms, more than the 10 ms step, so it wins; an eighth of 60 s is
    // 7.5 s, cut to one second.
    for (const Case& c : {
             Case { "just drawn", 0ms, false, true, 10ms },
             Case { "still for less than 100 ms", 99ms, false, true, 10ms },
             Case { "still for 100 ms", 100ms, false, true, 12500us },
             Case { "still for 400 ms", 400ms, false, true, 50ms },
             Case { "still for 8 s", 8s, false, true, 1s },
             Case { "still for a minute", 60s, false, true, 1s },
             Case { "drawn but not shown yet", 60s, true, true, 10ms },
             Case { "no screen", 60s, false, false, 10ms },
         }) {
        FakeHost host;
        if (c.screen_open)
            host.open_screen("test");
        Pacer pacer(host);
        pacer.note_frame();
        host.spend(c.still);
        pacer.go_live(std::chrono::duration_cast<Nanos>(c.still));
        const Nanos to = std::chrono::duration_cast<Nanos>(c.still) + 10ms;
        EXPECT_EQ(pacer.idle_deadline(to, c.dirty) - host.now(), c.sleep) << c.what;
    }
}

// Steps slept through in a longer wait are owed, and run at once.
TEST(Pacer, AnIdleStepBehindRealTimeIsDueAtOnce)
{
    FakeHost host;
    host.open_screen("test");
    Pacer pacer(host);
    pacer.note_frame();
    host.spend(10s);
    // The step was due 10 ms ago, and a past deadline is returned before stillness is looked at.
    EXPECT_EQ(pacer.idle_deadline(9990ms, false), pacer.deadline(9990ms));
    EXPECT_LE(pacer.idle_deadline(9990ms, false), host.now());
}

TEST(Pacer, AnUnpacedHostsIdleStepIsDueWhenItsProgramTimeIs)
{
    FakeHost host(false);
    host.open_screen("test");
    Pacer pacer(host);
    host.spend(60s);
    EXPECT_EQ(pacer.idle_deadline(60010ms, false), pacer.deadline(60010ms));
}

}  // namespace
}  // namespace dosdeck
