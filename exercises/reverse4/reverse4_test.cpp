/*
 * Checks the digit reversal on single numbers, then the program's whole output, both from the
 * built binary and in this process, where its end time is seen too.
 */
#include "reverse4.h"

#include <gtest/gtest.h>

#include "console_run.h"

namespace reverse4 {
namespace {

using namespace std::chrono_literals;

TEST(Reversal, ReversesFourDigitsWithLeadingZeros)
{
    EXPECT_EQ(Reversal(2178), 8712);
    EXPECT_EQ(Reversal(1234), 4321);
    EXPECT_EQ(Reversal(9999), 9999);
    // 1000 reversed is 0001, and 10 is taken as 0010, giving 0100.
    EXPECT_EQ(Reversal(1000), 1);
    EXPECT_EQ(Reversal(10), 100);
    EXPECT_EQ(Reversal(1), 1000);
}

TEST(Reverse4Program, Prints2178AloneWithoutALineEnd)
{
    exercises::testing::expect_prints(DOSDECK_BIN_DIR "/reverse4",
        { .input = "", .status = 0, .out = "2178", .err = "" });
}

TEST(Reverse4Program, EndsWithoutWaitingForAKey)
{
    auto outcome = exercises::testing::run_console({ .script = "wait 500\nkey x\nwait 100\n" }, main);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.ended_at, 0ms);
    EXPECT_EQ(outcome.out, "2178");
}

}  // namespace
}  // namespace reverse4
