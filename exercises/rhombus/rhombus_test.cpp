/*
 * Checks the cell test against a drawn diamond and at the largest size, then the built binary's
 * exact output for good and refused inputs, and last that main ends without a key. The largest
 * size is tested only through IsStar, so no square of that size is printed.
 */
#include "rhombus.h"

#include <gtest/gtest.h>

#include "console_run.h"

namespace rhombus {
namespace {

using namespace std::chrono_literals;

TEST(IsStar, MarksTheCellsOfTheDiamondOfTwo)
{
    const char* rows[] = { "  *  ", " *** ", "*****", " *** ", "  *  " };
    for (int16_t i = 0; i < 5; ++i)
        for (int16_t j = 0; j < 5; ++j)
            EXPECT_EQ(IsStar(2, i, j), rows[i][j] == '*') << i << "," << j;
}

TEST(IsStar, TheLargestDiamondTouchesTheMiddleOfEachSide)
{
    const int16_t n = kLargestSize, last = 2 * kLargestSize;
    EXPECT_TRUE(IsStar(n, 0, n));
    EXPECT_TRUE(IsStar(n, last, n));
    EXPECT_TRUE(IsStar(n, n, 0));
    EXPECT_TRUE(IsStar(n, n, last));
    // The far corner has the largest sum, 4n = 32764, which still fits 16 bits but is past the
    // limit of 3n.
    EXPECT_FALSE(IsStar(n, last, last));
    // One cell left of the top point the sum is n - 1, just too small.
    EXPECT_FALSE(IsStar(n, 0, n - 1));
}

using exercises::testing::ProgramCase;

class RhombusProgram : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(RhombusProgram, PrintsExactly)
{
    exercises::testing::expect_prints(DOSDECK_BIN_DIR "/rhombus", GetParam());
}

// Size 0 is a square of one cell, a single star. For -1 the side 2n + 1 is -1, so no row is
// printed and the run still succeeds. 8192 is the first size refused.
INSTANTIATE_TEST_SUITE_P(Inputs, RhombusProgram,
    ::testing::Values(ProgramCase { "0\n", 0, "*\n", "" }, ProgramCase { "1\n", 0, " * \n***\n * \n", "" },
        ProgramCase { "2\n", 0, "  *  \n *** \n*****\n *** \n  *  \n", "" }, ProgramCase { "-1\n", 0, "", "" },
        ProgramCase { "8192\n", 1, "", "rhombus: 8192 is too large; the largest size is 8191\n" },
        ProgramCase { "2.5\n", 1, "", "rhombus: \"2.5\" is not a whole number\n" },
        ProgramCase { "-40000\n", 1, "", "rhombus: -40000 is outside the 16-bit range -32768..32767\n" },
        ProgramCase { "", 1, "", "rhombus: the input ended before a number was given\n" }));

TEST(RhombusProgram, EndsWithoutWaitingForAKey)
{
    auto outcome = exercises::testing::run_console({ .input = "2\n", .script = "wait 500\nkey x\nwait 100\n" }, main);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.ended_at, 0ms);
    EXPECT_EQ(outcome.out, "  *  \n *** \n*****\n *** \n  *  \n");
}

}  // namespace
}  // namespace rhombus
