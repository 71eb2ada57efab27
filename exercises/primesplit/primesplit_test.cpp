/*
 * Checks the factorisation in two ways: chosen inputs to the built binary, with exact output,
 * errors and status, and a sweep over the numbers 2 to 32767 in this process. The sweep does not
 * compare texts; it parses each printed line and tests the properties of a factorisation, with
 * IsPrime as an independent check.
 */
#include "primesplit.h"

#include <gtest/gtest.h>
#include <sstream>

#include "console_run.h"

namespace primesplit {
namespace {

using namespace std::chrono_literals;

using exercises::testing::ProgramCase;

class PrimesplitProgram : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(PrimesplitProgram, PrintsExactly)
{
    exercises::testing::expect_prints(DOSDECK_BIN_DIR "/primesplit", GetParam());
}

// Each case is input, status, output and error text. 32767 and 32768 stand on either side of the
// 16-bit limit, 32749 is a prime close to it, and numbers below 2 come back unsplit.
INSTANTIATE_TEST_SUITE_P(Inputs, PrimesplitProgram,
    ::testing::Values(ProgramCase { "12\n", 0, "12=2 * 2 * 3\n", "" },
        ProgramCase { "360\n", 0, "360=2 * 2 * 2 * 3 * 3 * 5\n", "" }, ProgramCase { "32767\n", 0, "32767=7 * 31 * 151\n", "" },
        ProgramCase { "32749\n", 0, "32749=32749\n", "" }, ProgramCase { "4\n", 0, "4=2 * 2\n", "" },
        ProgramCase { "32768\n", 1, "", "primesplit: 32768 is outside the 16-bit range -32768..32767\n" },
        ProgramCase { "2\n", 0, "2=2\n", "" }, ProgramCase { "1\n", 0, "1=1\n", "" }, ProgramCase { "0\n", 0, "0=0\n", "" },
        ProgramCase { "-12\n", 0, "-12=-12\n", "" }, ProgramCase { "-32768\n", 0, "-32768=-32768\n", "" },
        ProgramCase { "12a\n", 1, "", "primesplit: \"12a\" is not a whole number\n" },
        ProgramCase { "", 1, "", "primesplit: the input ended before a number was given\n" }));

bool IsPrime(int p)
{
    // A divisor above the square root would have a partner below it, so d * d <= p is far enough.
    // Numbers below 2 skip the loop and are refused by the return.
    for (int d = 2; d * d <= p; ++d)
        if (p % d == 0)
            return false;
    return p >= 2;
}

// Every number from 2 up: primes, not falling, whose product is the number.
TEST(PrintFactors, FactorsEveryPositiveSixteenBitNumber)
{
    auto outcome = exercises::testing::run_console({}, [] {
        // The counter is an int because an int16_t could not pass 32767 to end the loop.
        for (int n = 2; n <= 32767; ++n)
            PrintFactors(static_cast<int16_t>(n));
    });
    std::istringstream lines(outcome.out);
    std::string line;
    int expected = 2;
    while (std::getline(lines, line)) {
        std::istringstream parts(line);
        int n = 0, factor = 0, last = 0;
        long product = 1;
        char equals = 0, times = 0;
        ASSERT_TRUE(parts >> n >> equals) << line;
        ASSERT_EQ(n, expected) << line;
        ASSERT_EQ(equals, '=') << line;
        while (parts >> factor) {
            ASSERT_TRUE(IsPrime(factor) && factor >= last) << line;
            last = factor;
            product *= factor;
            // After the last factor this read fails and leaves the stream failed, which also ends
            // the outer loop: 12 reads 2, *, 2, *, 3 and stops.
            if (parts >> times) {
                ASSERT_EQ(times, '*') << line;
            }
        }
        ASSERT_EQ(product, n) << line;
        ++expected;
    }
    // One past the last number, so output that stops early is noticed.
    EXPECT_EQ(expected, 32768);
}

TEST(PrimesplitProgram, EndsWithoutWaitingForAKey)
{
    auto outcome = exercises::testing::run_console({ .input = "12\n", .script = "wait 500\nkey x\nwait 100\n" }, main);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.ended_at, 0ms);
    EXPECT_EQ(outcome.out, "12=2 * 2 * 3\n");
}

}  // namespace
}  // namespace primesplit
