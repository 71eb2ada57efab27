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
    EXPECT_FALSE(pacer.pump_due());
    host.spend(1ms);
    EXPECT_TRUE(pacer.pump_due());
    EXPECT_FALSE(pacer.pump_due());
}

}  // namespace
}  // namespace dosdeck
