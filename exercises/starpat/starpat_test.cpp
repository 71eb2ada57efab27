#include "starpat.h"

#include <gtest/gtest.h>

#include "console_run.h"

namespace starpat {
namespace {

using namespace std::chrono_literals;

using exercises::testing::ProgramCase;

class StarpatProgram : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(StarpatProgram, PrintsExactly)
{
    exercises::testing::expect_prints(DOSDECK_BIN_DIR "/starpat", GetParam());
}

INSTANTIATE_TEST_SUITE_P(Inputs, StarpatProgram,
    ::testing::Values(ProgramCase { "0\n", 0, "n=?\n*\n", "" }, ProgramCase { "1\n", 0, "n=?\n *\n***\n *\n", "" },
        ProgramCase { "2\n", 0, "n=?\n  *\n ***\n*****\n ***\n  *\n", "" }, ProgramCase { "-1\n", 0, "n=?\n", "" },
        ProgramCase { "-32768\n", 0, "n=?\n", "" },
        ProgramCase { "16384\n", 1, "n=?\n", "starpat: 16384 is too large; the largest size is 16383\n" },
        ProgramCase { "two\n", 1, "n=?\n", "starpat: \"two\" is not a whole number\n" },
        ProgramCase { "32768\n", 1, "n=?\n", "starpat: 32768 is outside the 16-bit range -32768..32767\n" },
        ProgramCase { "", 1, "n=?\n", "starpat: the input ended before a number was given\n" }));

// 2n + 1 = 32767 rows fit; only the last row is looked at.
TEST(PrintRow, TheLargestDiamondEndsInOneIndentedStar)
{
    auto outcome = exercises::testing::run_console({}, [] { PrintRow(kLargestSize, 2 * kLargestSize); });
    // append, not +: GCC 12 sees a bogus out-of-bounds copy in the inlined operator+
    EXPECT_EQ(outcome.out, std::string(16383, ' ').append("*\n"));
}

// The script's key comes at 500 ms: a run that waits for a key ends there.
TEST(StarpatProgram, WaitsForAKeyEvenWithoutRowsButNotAfterAnError)
{
    struct Case {
        const char* input;
        int status;
        dosdeck::Nanos ended_at;
    };
    const Case cases[] = { { "2\n", 0, 500ms }, { "-1\n", 0, 500ms }, { "x\n", 1, 0ms }, { "16384\n", 1, 0ms } };
    for (const Case& c : cases) {
        auto outcome = exercises::testing::run_console({ .input = c.input, .script = "wait 500\nkey x\nwait 100\n" }, main);
        EXPECT_EQ(outcome.status, c.status) << c.input;
        EXPECT_EQ(outcome.ended_at, c.ended_at) << c.input;
    }
}

}  // namespace
}  // namespace starpat
