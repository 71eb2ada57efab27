/*
 * Checks number parsing on its own and then the console reader built on it. The parser is driven
 * by a table of words. The reader needs real streams and may end the program, so ReadNumbers feeds
 * it a file as standard input inside a headless session and collects the exit status, the numbers
 * read so far and the error text.
 */
#include "console_number.h"

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>
#include <vector>

#include "session_fixture.h"

namespace common {
namespace {

namespace fs = std::filesystem;
using dosdeck::testing::StreamFromFile;

// value counts only when both flags are true; the 0 in the other rows is a filler.
struct ParseCase {
    const char* word;
    bool is_number;
    bool in_range;
    int16_t value;
};

class ParseInt16 : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseInt16, ReadsSignAndDigitsWithinSixteenBits)
{
    const ParseCase& c = GetParam();
    ParsedNumber parsed = parse_int16(c.word);
    EXPECT_EQ(parsed.is_number, c.is_number);
    EXPECT_EQ(parsed.in_range, c.in_range);
    // The value is compared only where ParsedNumber gives it a meaning.
    if (c.is_number && c.in_range) {
        EXPECT_EQ(parsed.value, c.value);
    }
}

// The range is tried on both sides of each end: -32768 is accepted although its magnitude is one
// above the largest positive value. The row of twenty nines would overflow 32 bits, but the
// magnitude stops growing at 99999 and is merely out of range. Leading zeros keep it at 0, so
// their number does not matter. Only one sign is taken off, which leaves "--1" with a character
// that is no digit.
INSTANTIATE_TEST_SUITE_P(Words, ParseInt16,
    ::testing::Values(ParseCase { "0", true, true, 0 }, ParseCase { "-0", true, true, 0 },
        ParseCase { "+5", true, true, 5 }, ParseCase { "007", true, true, 7 },
        ParseCase { "32767", true, true, 32767 }, ParseCase { "-32768", true, true, -32768 },
        ParseCase { "32768", true, false, 0 }, ParseCase { "-32769", true, false, 0 },
        ParseCase { "99999999999999999999", true, false, 0 },
        ParseCase { "-000000000000000000001", true, true, -1 }, ParseCase { "", false, false, 0 },
        ParseCase { "-", false, false, 0 }, ParseCase { "+", false, false, 0 },
        ParseCase { "--1", false, false, 0 }, ParseCase { "12abc", false, false, 0 },
        ParseCase { "abc", false, false, 0 }, ParseCase { "1.5", false, false, 0 },
        ParseCase { "0x10", false, false, 0 }, ParseCase { "5-", false, false, 0 }));

struct Reading {
    // Stays -1 unless the session's run returns a status.
    int status = -1;
    std::vector<int16_t> values;
    std::string err;
};

// Reads up to `count` numbers from the given standard input in a headless session.
Reading ReadNumbers(const std::string& input, int count)
{
    fs::path dir = dosdeck::testing::make_temp_dir("console-number");
    // The temporary stream closes at the end of this statement, so the input is complete before it
    // is opened as standard input.
    std::ofstream(dir / "in", std::ios::binary) << input;
    Reading reading;
    {
        // These objects live only in the inner block, so the session and both redirections are
        // over before the error file is read below.
        StreamFromFile in(STDIN_FILENO, dir / "in", O_RDONLY);
        StreamFromFile err(STDERR_FILENO, dir / "err", O_WRONLY | O_CREAT | O_TRUNC);
        dosdeck::testing::HeadlessSession run;
        // A refused word leaves through dos::exit(1), which ends the run before push_back; the
        // numbers read earlier stay in values.
        reading.status = run.run([&] {
            for (int i = 0; i < count; ++i)
                reading.values.push_back(read_int16("prog"));
        });
    }
    std::ostringstream err;
    // Inserting an empty file sets the stream's fail bit, but str() still gives the empty text
    // wanted here.
    err << std::ifstream(dir / "err").rdbuf();
    reading.err = err.str();
    fs::remove_all(dir);
    return reading;
}

TEST(ReadInt16, TakesOneWordAtATimeAcrossBlanksAndLines)
{
    // Leading blanks, a newline and a tab all separate words, and the plus sign is accepted.
    Reading reading = ReadNumbers("  -32768\n32767\t+7\n", 3);
    EXPECT_EQ(reading.status, 0);
    EXPECT_EQ(reading.values, (std::vector<int16_t> { -32768, 32767, 7 }));
    EXPECT_EQ(reading.err, "");
}

TEST(ReadInt16, NamesWhatWasTypedAndEndsWithStatusOne)
{
    struct Case {
        const char* input;
        const char* message;
    };
    // "-32769" has no newline after it, so the end of input has to finish a word too, while blanks
    // alone count as no word. The escape character must come out as visible text. The last word
    // has 41 characters: the message shows the first 40 and three dots, which hides the very "x"
    // that makes it no number.
    const Case cases[] = {
        { "abc\n", "prog: \"abc\" is not a whole number\n" },
        { "12abc\n", "prog: \"12abc\" is not a whole number\n" },
        { "40000\n", "prog: 40000 is outside the 16-bit range -32768..32767\n" },
        { "-32769", "prog: -32769 is outside the 16-bit range -32768..32767\n" },
        { "", "prog: the input ended before a number was given\n" },
        { " \n \n", "prog: the input ended before a number was given\n" },
        { "\x1b[2J\n", "prog: \"\\x1B[2J\" is not a whole number\n" },
        { "0123456789012345678901234567890123456789x\n",
            "prog: \"0123456789012345678901234567890123456789...\" is not a whole number\n" },
    };
    for (const Case& c : cases) {
        Reading reading = ReadNumbers(c.input, 1);
        EXPECT_EQ(reading.status, 1) << c.input;
        EXPECT_TRUE(reading.values.empty()) << c.input;
        EXPECT_EQ(reading.err, c.message);
    }
}

TEST(ReadInt16, StopsAtTheFirstBadWordAfterGoodOnes)
{
    // The run ends at "x", so the 5 is not read although three numbers were asked for.
    Reading reading = ReadNumbers("12 x 5\n", 3);
    EXPECT_EQ(reading.status, 1);
    EXPECT_EQ(reading.values, (std::vector<int16_t> { 12 }));
    EXPECT_EQ(reading.err, "prog: \"x\" is not a whole number\n");
}

}  // namespace
}  // namespace common
