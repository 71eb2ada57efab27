/*
 * Tests the spiral first as a bare table and then as the program prints it. FillSpiral is checked
 * against worked tables and by a walk along the numbers, which needs no worked answer. The program
 * is run as a built process for its exact output and in this process for the time at which it
 * ends.
 */
#include "spiralfill.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>
#include <vector>

#include "console_run.h"
#include "session_fixture.h"

namespace spiralfill {
namespace {

using namespace std::chrono_literals;
using exercises::testing::run_console;

// The cells start at 0, a number the spiral does not use, so a cell left unwritten shows up. For a
// negative n the unsigned product still comes out as the square: 9 for -3.
std::vector<int16_t> Spiral(int16_t n)
{
    std::vector<int16_t> cells(static_cast<size_t>(n) * n, 0);
    FillSpiral(n, cells.data());
    return cells;
}

TEST(FillSpiral, LaysTheWorkedSpirals)
{
    EXPECT_EQ(Spiral(1), (std::vector<int16_t> { 1 }));
    EXPECT_EQ(Spiral(2), (std::vector<int16_t> { 1, 2, 4, 3 }));
    EXPECT_EQ(Spiral(4), (std::vector<int16_t> { 1, 2, 3, 4, 12, 13, 14, 5, 11, 16, 15, 6, 10, 9, 8, 7 }));
    EXPECT_EQ(Spiral(5),
        (std::vector<int16_t> {
            1, 2, 3, 4, 5, 16, 17, 18, 19, 6, 15, 24, 25, 20, 7, 14, 23, 22, 21, 8, 13, 12, 11, 10, 9 }));
}

// Every number once, each next one a neighbour of the last: a walk without gaps.
TEST(FillSpiral, WalksThroughEveryCellOnceForEverySize)
{
    for (int16_t n = 1; n <= 20; ++n) {
        std::vector<int16_t> cells = Spiral(n);
        // Both vectors are indexed by the number in a cell and hold where it stands, with -1 for
        // not met yet. The extra element is there because the numbers start at 1.
        std::vector<int> row(cells.size() + 1, -1), column(cells.size() + 1, -1);
        for (size_t c = 0; c < cells.size(); ++c) {
            // These range checks have to stop the test, since the value is used as an index right
            // after them.
            ASSERT_GE(cells[c], 1) << "n=" << n;
            ASSERT_LE(cells[c], n * n) << "n=" << n;
            ASSERT_EQ(row[cells[c]], -1) << "n=" << n << " repeats " << cells[c];
            row[cells[c]] = static_cast<int>(c) / n;
            column[cells[c]] = static_cast<int>(c) % n;
        }
        // One step along a row or a column gives a sum of 1; a diagonal step or a jump gives more.
        for (int k = 1; k < n * n; ++k)
            ASSERT_EQ(std::abs(row[k + 1] - row[k]) + std::abs(column[k + 1] - column[k]), 1) << "n=" << n << " k=" << k;
    }
}

TEST(FillSpiral, ANegativeSizeStoresOnlyItsSquareInsideTheTable)
{
    // Row and column n/2 = -1 of a -3 table is cell (-1)(-3) - 1 = 2 of 9.
    EXPECT_EQ(Spiral(-3), (std::vector<int16_t> { 0, 0, 9, 0, 0, 0, 0, 0, 0 }));
}

// 181 and 182 lie on either side of the 65535-byte limit. For -32768 the result is 2^31, one more
// than a signed 32-bit integer holds.
TEST(TableBytes, CountsWithoutWrapping)
{
    EXPECT_EQ(TableBytes(0), 0);
    EXPECT_EQ(TableBytes(181), 65522);
    EXPECT_EQ(TableBytes(182), 66248);
    EXPECT_EQ(TableBytes(-182), 66248);
    EXPECT_EQ(TableBytes(-32768), 2147483648LL);
}

struct ProgramCase {
    const char* input;
    int status;
    const char* out;
    const char* err;  // a part of standard error; "" when it must stay empty
};

// Runs the built program once per case, giving it the case's input and no arguments.
class SpiralProgram : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(SpiralProgram, PrintsExactly)
{
    const ProgramCase& r = GetParam();
    auto result = dosdeck::testing::run_process(DOSDECK_BIN_DIR "/spiralfill", {}, r.input);
    EXPECT_EQ(result.status, r.status);
    EXPECT_EQ(result.out, r.out);
    // An empty err demands silence; otherwise finding the given part is enough, so the full
    // wording of a message is not fixed here.
    if (*r.err)
        EXPECT_NE(result.err.find(r.err), std::string::npos) << result.err;
    else
        EXPECT_EQ(result.err, "");
}

INSTANTIATE_TEST_SUITE_P(Inputs, SpiralProgram,
    ::testing::Values(ProgramCase { "1\n", 0, " n=? \n  1 \n", "" },
        ProgramCase { "2\n", 0, " n=? \n  1   2 \n  4   3 \n", "" },
        ProgramCase { "4\n", 0, " n=? \n  1   2   3   4 \n 12  13  14   5 \n 11  16  15   6 \n 10   9   8   7 \n", "" },
        ProgramCase { "5\n", 0,
            " n=? \n  1   2   3   4   5 \n 16  17  18  19   6 \n 15  24  25  20   7 \n 14  23  22  21   8 \n"
            " 13  12  11  10   9 \n",
            "" },
        ProgramCase { "0\n", 0, " n=? \n", "" }, ProgramCase { "-3\n", 0, " n=? \n", "" },
        ProgramCase { "182\n", 1, " n=? \n", "" }, ProgramCase { "-182\n", 1, " n=? \n", "" },
        ProgramCase { "abc\n", 1, " n=? \n", "\"abc\" is not a whole number" },
        ProgramCase { "40000\n", 1, " n=? \n", "40000 is outside" }, ProgramCase { "", 1, " n=? \n", "input ended" }));

// 181 rows of 181 numbers, all in range and none repeated, leave no number of 1 to 32761 out, so
// seen needs no final pass.
TEST(SpiralProgram, TheLargestTableThatFitsIsPrintedWhole)
{
    auto result = dosdeck::testing::run_process(DOSDECK_BIN_DIR "/spiralfill", {}, "181\n");
    ASSERT_EQ(result.status, 0);
    std::istringstream lines(result.out);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, " n=? ");
    int rows = 0;
    std::vector<bool> seen(181 * 181 + 1, false);
    while (std::getline(lines, line)) {
        ++rows;
        std::istringstream cells(line);
        int cell = 0, count = 0;
        while (cells >> cell) {
            // The range is tested before seen[cell] is read, which keeps the index inside the
            // vector.
            ASSERT_TRUE(cell >= 1 && cell <= 181 * 181 && !seen[cell]) << cell;
            seen[cell] = true;
            ++count;
        }
        EXPECT_EQ(count, 181);
    }
    EXPECT_EQ(rows, 181);
}

// The script's key comes at 500 ms: a run that waits for a key ends there.
TEST(SpiralProgram, WaitsForAKeyOnlyAfterPrintingATable)
{
    struct Case {
        const char* input;
        int status;
        dosdeck::Nanos ended_at;
    };
    // Size -3 prints no rows yet waits for the key, while 0 and the failing inputs end at once.
    const Case cases[] = { { "4\n", 0, 500ms }, { "-3\n", 0, 500ms }, { "0\n", 0, 0ms }, { "182\n", 1, 0ms },
        { "x\n", 1, 0ms } };
    for (const Case& c : cases) {
        auto outcome = run_console({ .input = c.input, .script = "wait 500\nkey x\nwait 100\n" }, main);
        EXPECT_EQ(outcome.status, c.status) << c.input;
        EXPECT_EQ(outcome.ended_at, c.ended_at) << c.input;
    }
}

}  // namespace
}  // namespace spiralfill
