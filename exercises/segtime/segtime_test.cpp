/*
 * Checks the segment display against glyphs drawn by hand, and the clock by running it with a set
 * time of day and a scripted keyboard. Display builds the expected seven lines from kGlyphs
 * without using LCDCODES, so an error in that table shows up as a difference. Single lines are
 * tested first, then whole numbers at two sizes, then the built binary, and last main in this
 * process, where many start times can be tried and the keyboard looked at afterwards.
 */
#include "segtime.h"

#include <array>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>

#include "console_run.h"
#include "dosdeck/dos.h"
#include "session_fixture.h"

namespace segtime {
namespace {

using namespace std::chrono_literals;
using exercises::testing::run_console;

// Each character drawn by hand at size 2: 4 columns, 7 rows.
using Glyph = std::array<const char*, 7>;
// Rows 0, 3 and 6 are the horizontal segments; rows 1-2 and 4-5 are the verticals, each repeated
// because the size is 2. A character without an entry makes at() throw in Display.
const std::map<char, Glyph> kGlyphs = {
    { '0', { " == ", "$  $", "$  $", "    ", "$  $", "$  $", " == " } },
    { '1', { "    ", "   $", "   $", "    ", "   $", "   $", "    " } },
    { '2', { " == ", "   $", "   $", " == ", "$   ", "$   ", " == " } },
    { '3', { " == ", "   $", "   $", " == ", "   $", "   $", " == " } },
    { '4', { "    ", "$  $", "$  $", " == ", "   $", "   $", "    " } },
    { '5', { " == ", "$   ", "$   ", " == ", "   $", "   $", " == " } },
    { '6', { " == ", "$   ", "$   ", " == ", "$  $", "$  $", " == " } },
    { '7', { " == ", "   $", "   $", "    ", "   $", "   $", "    " } },
    { '8', { " == ", "$  $", "$  $", " == ", "$  $", "$  $", " == " } },
    { '9', { " == ", "$  $", "$  $", " == ", "   $", "   $", " == " } },
    { ':', { "    ", "    ", "    ", " == ", "    ", "    ", "    " } },
    { ' ', { "    ", "    ", "    ", "    ", "    ", "    ", "    " } },
};

// The seven lines of a time at size 2, one column of gap between characters.
std::string Display(const std::string& text)
{
    std::string lines;
    for (size_t row = 0; row < 7; ++row) {
        for (size_t i = 0; i < text.size(); ++i)
            lines += std::string(i ? " " : "") + kGlyphs.at(text[i])[row];
        lines += "\n";
    }
    return lines;
}

TEST(HorLine, TheTopLineOfNineFiveThirtyEight)
{
    std::string top = HorLine(2, 0, " 9:05:38");
    // Eight characters of 5 columns, less the last gap.
    ASSERT_EQ(top.size(), 39u);
    for (size_t column = 1; column <= 39; ++column) {
        // Character i, counted from 0, has its bar in columns 5i + 2 and 5i + 3: the 9 at i = 1
        // gives 7 and 8. The space and the colon have no top segment, which leaves out 2, 3, 12
        // and 13.
        bool lit = column == 7 || column == 8 || column == 17 || column == 18 || column == 22 || column == 23
            || column == 32 || column == 33 || column == 37 || column == 38;
        EXPECT_EQ(top[column - 1], lit ? '=' : ' ') << "column " << column;
    }
}

TEST(VerLine, ADigitOneLightsOnlyItsRightVerticals)
{
    EXPECT_EQ(VerLine(2, 1, "1"), "   $");
    EXPECT_EQ(VerLine(2, 4, "1"), "   $");
    EXPECT_EQ(HorLine(2, 0, "1"), "    ");
    // At size 3 a character is 6 columns wide with its gap, so the right verticals stand at
    // indices 4 and 10.
    EXPECT_EQ(VerLine(3, 1, "11"), "    $     $");
}

TEST(PrintNumbers, DrawsEveryDigitAsDrawnByHand)
{
    // Together these times use all ten digits, the colon and the leading space.
    for (const char* text : { " 9:05:38", "10:00:00", "23:59:59", " 1:47:26" }) {
        auto outcome = run_console({}, [&] { PrintNumbers(2, text); });
        EXPECT_EQ(outcome.out, Display(text)) << text;
    }
}

TEST(PrintNumbers, GrowsWithTheSize)
{
    auto outcome = run_console({}, [] { PrintNumbers(3, "81"); });
    // The 8 lights both verticals and the 1 only its right one; the 1 has no bar, so its part of
    // the bar line stays blank. The total is 2 * 3 + 3 = 9 lines.
    const char* band = "$   $     $\n";
    const char* bar = " ===       \n";
    EXPECT_EQ(outcome.out, std::string(bar) + band + band + band + bar + band + band + band + bar);
}

// Runs the binary with its start time and keyboard script given through the environment. The
// script file is written and closed before the process starts and removed only after it has ended.
dosdeck::testing::ProcessResult RunSegtime(const std::string& time, const std::string& script)
{
    auto dir = dosdeck::testing::make_temp_dir("segtime-test");
    std::string file = (dir / "script.txt").string();
    if (std::FILE* out = std::fopen(file.c_str(), "w")) {
        std::fputs(script.c_str(), out);
        std::fclose(out);
    }
    auto result = dosdeck::testing::run_process(
        DOSDECK_BIN_DIR "/segtime", { { "DOSDECK_TIME", time }, { "DOSDECK_INPUT", file } });
    std::filesystem::remove_all(dir);
    return result;
}

// 50 polls in 2.5 s, three seconds shown; the key at 2.5 s ends the run
// before 09:05:41 would come.
TEST(SegtimeProgram, RedrawsOnlyWhenTheSecondChangesUntilAKey)
{
    auto result = RunSegtime("09:05:38", "wait 2500\nkey Space\nwait 1000\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, Display(" 9:05:38") + Display(" 9:05:39") + Display(" 9:05:40"));
    EXPECT_EQ(result.err, "");
}

TEST(SegtimeProgram, AOneDigitHourIsPaddedWithABlankCharacter)
{
    // No key is in the script, so the run lasts until the script ends at 1.5 s, with one change of
    // second at 1 s. The hour's blank turns into a 1 there.
    auto result = RunSegtime("09:59:59", "wait 1500\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, Display(" 9:59:59") + Display("10:00:00"));
}

// Whatever the hundredths at the start, the next second is drawn before the
// script ends 50 ms after it began.
TEST(SegtimeMain, ShowsANewSecondWithinFiftyMilliseconds)
{
    for (int hundredths = 0; hundredths < 99; ++hundredths) {
        char start[16];
        std::snprintf(start, sizeof start, "09:05:38.%02d", hundredths);
        // The time left to the next second: from 38.37 it is 63 hundredths, 630 ms, and the script
        // then lasts 680 ms.
        int change_ms = (100 - hundredths) * 10;
        auto outcome = run_console({ .script = "wait " + std::to_string(change_ms + 50) + "\n",
                                       .delay_unit = kDelayUnit,
                                       .time_of_day = start },
            main);
        EXPECT_EQ(outcome.out, Display(" 9:05:38") + Display(" 9:05:39")) << start;
    }
}

TEST(SegtimeMain, LeavesTheKeyThatEndsItUnread)
{
    int16_t waiting = 0;
    // The key at 300 ms comes before the second can change, so one time is drawn.
    auto outcome = run_console({ .script = "wait 300\nkey q\n", .delay_unit = kDelayUnit, .time_of_day = "23:59:59" },
        [&] {
            main();
            // Asked after main has returned: a key that main had read would no longer be waiting.
            waiting = dos::kbhit();
        });
    EXPECT_NE(waiting, 0);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, Display("23:59:59"));
}

}  // namespace
}  // namespace segtime
