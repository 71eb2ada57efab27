/*
 * Checks the divisor test, the divisor sum with its limited table, and the printed list of perfect
 * numbers. The sums go through Sum, which pairs the result with a copy of what was stored. The
 * printed text is checked twice, from the built binary and from main called in this process, where
 * the end time is known as well.
 */
#include "perfnum.h"

#include <gtest/gtest.h>
#include <vector>

#include "console_run.h"

namespace perfnum {
namespace {

using namespace std::chrono_literals;

TEST(IsFactor, TellsWhetherTheDivisionLeavesNoRemainder)
{
    EXPECT_EQ(isFactor(12, 3), 1);
    EXPECT_EQ(isFactor(12, 5), 0);
    EXPECT_EQ(isFactor(7, 7), 1);
    EXPECT_EQ(isFactor(1000, 1), 1);
    EXPECT_EQ(isFactor(999, 2), 0);
}

struct Summed {
    int16_t sum;
    std::vector<int16_t> stored;
};

Summed Sum(int16_t target)
{
    // Starts at -1 so that a count left unset by SumFactors could not pass for an empty result.
    int16_t count = -1;
    int16_t sum = SumFactors(target, &count);
    // Factors is shared and overwritten by the next call, so the stored part is copied out here.
    return { sum, std::vector<int16_t>(Factors, Factors + count) };
}

TEST(SumFactors, StoresEveryDivisorOfAPerfectNumber)
{
    Summed six = Sum(6);
    EXPECT_EQ(six.sum, 6);
    EXPECT_EQ(six.stored, (std::vector<int16_t> { 1, 2, 3 }));
    Summed big = Sum(496);
    EXPECT_EQ(big.sum, 496);
    EXPECT_EQ(big.stored, (std::vector<int16_t> { 1, 2, 4, 8, 16, 31, 62, 124, 248 }));
}

// 180 is the first number with a seventeenth proper divisor, 720 has 29.
TEST(SumFactors, KeepsTheSixteenSmallestAndStillSumsThemAll)
{
    // The sixteen stored divisors add up to 276; the seventeenth, 90, is only in the sum, 366.
    Summed first = Sum(180);
    EXPECT_EQ(first.sum, 366);
    EXPECT_EQ(first.stored, (std::vector<int16_t> { 1, 2, 3, 4, 5, 6, 9, 10, 12, 15, 18, 20, 30, 36, 45, 60 }));
    Summed most = Sum(720);
    EXPECT_EQ(most.sum, 1698);
    EXPECT_EQ(most.stored, (std::vector<int16_t> { 1, 2, 3, 4, 5, 6, 8, 9, 10, 12, 15, 16, 18, 20, 24, 30 }));
}

constexpr const char* kPerfectNumbers = "6\tits factors are:1,2,3,\n"
                                        "28\tits factors are:1,2,4,7,14,\n"
                                        "496\tits factors are:1,2,4,8,16,31,62,124,248,\n";

TEST(PerfnumProgram, PrintsTheThreePerfectNumbersWithTheirDivisors)
{
    exercises::testing::expect_prints(DOSDECK_BIN_DIR "/perfnum",
        { .input = "", .status = 0, .out = kPerfectNumbers, .err = "" });
}

TEST(PerfnumProgram, EndsWithoutWaitingForAKey)
{
    // The key comes at 500 ms, so an end at 0 ms shows that it was not waited for.
    auto outcome = exercises::testing::run_console({ .script = "wait 500\nkey x\nwait 100\n" }, main);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.ended_at, 0ms);
    EXPECT_EQ(outcome.out, kPerfectNumbers);
}

}  // namespace
}  // namespace perfnum
