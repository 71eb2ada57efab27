/*
 * Checks how script text becomes timed events, how a player hands them out, and how a file is
 * loaded. Texts go through Script::parse, and the results are compared as exact times, kinds and
 * fields, or as whole error messages, so rewording a message means changing its case here. The
 * player tests move program time on by hand, so nothing sleeps and the calls to one player depend
 * on their order. The ScriptFile tests write real files into a folder of their own; their expected
 * texts include Linux's own error strings.
 */
#include "script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "session_fixture.h"

namespace dosdeck {
namespace {

using namespace std::chrono_literals;
using Kind = ScriptEvent::Kind;

TEST(Script, LinesWithoutAWaitBetweenThemHappenTogether)
{
    // The CRLF after "click left" is deliberate: the carriage return must not become part of the
    // button's name.
    Script script = Script::parse("# a comment\n"
                                  "key p\n"
                                  "mouse 10 20\n"
                                  "wait 150\n"
                                  "\n"
                                  "click left\r\n"
                                  "wait 0.25\n"
                                  "time 10:59:30.05\n"
                                  "snap out.bmp\n"
                                  "down right\n"
                                  "up right\n"
                                  "wait 1000\n",
        "s");
    // This is a view into the script, so the script has to outlive it.
    auto events = script.events();
    // Twelve lines give seven events: the comment, the blank line and the three waits leave none
    // of their own.
    ASSERT_EQ(events.size(), 7u);
    EXPECT_EQ(events[0].kind, Kind::Key);
    // The low byte, 0x70, is the ASCII code of 'p'; the high byte, 0x19, is the keyboard scan code
    // of the P key.
    EXPECT_EQ(events[0].key, 0x1970);
    EXPECT_EQ(events[0].at, 0ms);
    EXPECT_EQ(events[1].kind, Kind::Mouse);
    EXPECT_EQ(events[1].x, 10);
    EXPECT_EQ(events[1].y, 20);
    EXPECT_EQ(events[1].at, 0ms);
    EXPECT_EQ(events[2].kind, Kind::Click);
    EXPECT_EQ(events[2].button, MouseButton::Left);
    EXPECT_EQ(events[2].at, 150ms);
    EXPECT_EQ(events[3].kind, Kind::Time);
    EXPECT_EQ(events[3].at, 150ms + 250us);
    // The digits after the point are hundredths of a second, so .05 is 50 ms.
    EXPECT_EQ(events[3].time_of_day(), 10h + 59min + 30s + 50ms);
    EXPECT_EQ(events[4].file(), "out.bmp");
    EXPECT_EQ(events[5].kind, Kind::Down);
    EXPECT_EQ(events[6].kind, Kind::Up);
    EXPECT_EQ(events[6].button, MouseButton::Right);
    // The end counts the wait after the last event too: 150 + 0.25 + 1000 ms, though that event
    // came at 150.25 ms.
    EXPECT_EQ(script.end(), 1150ms + 250us);
}

std::string repeated(const std::string& text, int times)
{
    std::string all;
    for (int i = 0; i < times; ++i)
        all += text;
    return all;
}

TEST(Script, MalformedLinesNameFileLineAndCause)
{
    struct Case {
        std::string text;
        std::string message;
    };
    // Each is wrong in one way only: upper has the right length but the wrong case, long_hash is
    // one digit too long, and not_hex has 64 characters of which only the last is no hex digit.
    const std::string upper(64, 'A'), long_hash(65, '0'), not_hex = std::string(63, 'a') + "g";
    // Texts with a NUL inside are built with an explicit length, or they would end at the NUL. In
    // "snap out.bmp\r\r" one carriage return goes with the line's end and the other is reported.
    // Quoted text is cut after 80 characters counted once escaped: 21 bytes of \x01 show as 20
    // escapes of four characters and an ellipsis. 55 of the longest waits make 118111600585 ms,
    // just over the limit.
    const Case cases[] = {
        { "jump 3", "in.txt:1: unknown command 'jump'" },
        { "wait 1\n\nkey Foo", "in.txt:3: unknown key name 'Foo'" },
        { "wait -5", "in.txt:1: wait needs milliseconds, not '-5'" },
        { "wait soon", "in.txt:1: wait needs milliseconds, not 'soon'" },
        { "wait", "in.txt:1: expected: wait MS" },
        { "mouse 640 0", "in.txt:1: mouse position is off the 640x480 screen" },
        { "mouse 1", "in.txt:1: expected: mouse X Y" },
        { "mouse a b", "in.txt:1: mouse position must be two whole numbers" },
        { "click middle", "in.txt:1: button must be left or right, not 'middle'" },
        { "time 25:00:00", "in.txt:1: time must be HH:MM:SS or HH:MM:SS.hh, not '25:00:00'" },
        { "key a b", "in.txt:1: expected: key NAME" },
        { "snap", "in.txt:1: expected: snap FILE" },
        { "check", "in.txt:1: expected: check HASH" },
        { "check 0123", "in.txt:1: check needs 64 lower-case hex digits, not '0123'" },
        { "check " + upper, "in.txt:1: check needs 64 lower-case hex digits, not '" + upper + "'" },
        { "check " + long_hash, "in.txt:1: check needs 64 lower-case hex digits, not '" + long_hash + "'" },
        { "check " + not_hex, "in.txt:1: check needs 64 lower-case hex digits, not '" + not_hex + "'" },
        { "wait 5\ncheck " + long_hash.substr(1) + " x", "in.txt:2: expected: check HASH" },
        { "wait 5\nlive now", "in.txt:2: expected: live" },
        { "live\n# still fine\n\nwait 10", "in.txt:4: nothing but comments may follow 'live'" },
        { "live\nlive", "in.txt:2: nothing but comments may follow 'live'" },
        { std::string("snap out\0.bmp", 13), "in.txt:1: a file name has no control characters, not 'out\\x00.bmp'" },
        { "snap out.bmp\r\r", "in.txt:1: a file name has no control characters, not 'out.bmp\\x0d'" },
        // Waits longer than 2^31 - 1 ms, or adding up past the clock's end.
        { "wait 9300000000000", "in.txt:1: a wait lasts at most 2147483647 ms, not '9300000000000'" },
        { "wait 2147483647.000001", "in.txt:1: a wait lasts at most 2147483647 ms, not '2147483647.000001'" },
        { "wait 123456789012345678901234567890",
            "in.txt:1: a wait lasts at most 2147483647 ms, not '123456789012345678901234567890'" },
        { repeated("wait 2147483647\n", 55),
            "in.txt:55: the waits add up to more than 117993607032.967032 ms, the longest program time" },
        // What the script gave is shown escaped and cut, never as it is.
        { "key \x1b[31mred", "in.txt:1: unknown key name '\\x1b[31mred'" },
        { std::string("key a\0b", 7), "in.txt:1: unknown key name 'a\\x00b'" },
        { "jump \\", "in.txt:1: unknown command 'jump'" },
        { "ju\\mp", "in.txt:1: unknown command 'ju\\\\mp'" },
        { "time \xc3\xa9", "in.txt:1: time must be HH:MM:SS or HH:MM:SS.hh, not '\\xc3\\xa9'" },
        { "key " + std::string(81, 'k'), "in.txt:1: unknown key name '" + std::string(80, 'k') + "\u2026'" },
        { "key " + std::string(80, 'k'), "in.txt:1: unknown key name '" + std::string(80, 'k') + "'" },
        { "click " + repeated("\x01", 21), "in.txt:1: button must be left or right, not '" + repeated("\\x01", 20) + "\u2026'" },
    };
    for (const Case& c : cases) {
        // Only a ScriptError counts as a refusal; an exception of another type leaves the loop and
        // fails the test.
        try {
            Script::parse(c.text, "in.txt");
            // This failure is not fatal, so the remaining cases still run. The text is cut because
            // the case of 55 waits is 880 characters long.
            ADD_FAILURE() << "accepted: " << c.text.substr(0, 100);
        } catch (const ScriptError& error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

TEST(Script, ALiveLineEndsTheScriptAtItsTime)
{
    Script script = Script::parse("key a\nwait 250\nlive\n# a comment\n", "s");
    EXPECT_TRUE(script.goes_live());
    ASSERT_EQ(script.events().size(), 2u);
    EXPECT_EQ(script.events()[1].kind, Kind::Live);
    EXPECT_EQ(script.events()[1].at, 250ms);
    EXPECT_EQ(script_line(script.events()[1]), "live");
    // A script that merely runs out does not go live; only the line itself says so.
    EXPECT_FALSE(Script::parse("key a\nwait 250\n", "s").goes_live());
}

TEST(Script, TheLongestWaitsAreKept)
{
    // 54 waits make 115964116938 ms, and the last one adds 2029490094.967032 to reach
    // 117993607032.967032 ms, the latest time to the nanosecond. One nanosecond more would be
    // refused.
    Script script = Script::parse(repeated("wait 2147483647\n", 54) + "key a\nwait 2029490094.967032", "s");
    EXPECT_EQ(script.events()[0].at, 54 * 2147483647ms);
    EXPECT_EQ(script.end(), kLatestProgramTime);
}

TEST(Script, AFolderIsNoScript)
{
    auto dir = std::filesystem::temp_directory_path();
    try {
        Script::load(dir);
        ADD_FAILURE() << "a folder was read as a script";
    } catch (const ScriptError& error) {
        EXPECT_EQ(error.what(), dir.string() + ": cannot open the input script: Is a directory");
    }
}

TEST(Script, PlayerHandsOutEventsOnceAndKnowsWhenItIsPlayedOut)
{
    ScriptPlayer player(Script::parse("key a\nwait 10\nkey b\nwait 5", "s"));
    EXPECT_EQ(player.take_due(0ms).size(), 1u);
    // Asking again at the same time gives nothing, as the first call has already moved past the
    // event.
    EXPECT_EQ(player.take_due(0ms).size(), 0u);
    EXPECT_EQ(player.next_stop(0ms), 10ms);
    EXPECT_EQ(player.take_due(9ms).size(), 0u);
    // The event was due at 10 ms; a caller that arrives late still gets it.
    EXPECT_EQ(player.take_due(12ms).size(), 1u);
    EXPECT_EQ(player.next_stop(12ms), 15ms);
    EXPECT_FALSE(player.played_out(14ms));
    // The end itself counts as played out, and from there on no stop is left.
    EXPECT_TRUE(player.played_out(15ms));
    EXPECT_EQ(player.next_stop(15ms), std::nullopt);
}

TEST(Script, TimeDoesNotStopForChecks)
{
    const std::string check = "check " + std::string(64, '0') + "\n";
    // The checks fall at 5, 20 and 25 ms and the key at 15 ms; the end is at 25 ms as well.
    ScriptPlayer player(Script::parse("wait 5\n" + check + "wait 10\nkey a\nwait 5\n" + check + "wait 5\n" + check, "in.txt"));
    EXPECT_EQ(player.next_stop(0ms), 15ms);
    auto due = player.take_due(15ms);
    ASSERT_EQ(due.size(), 2u);
    EXPECT_EQ(due[0].kind, Kind::Check);
    // A check handed out late keeps its own time, 5 ms, though it was taken at 15 ms.
    EXPECT_EQ(due[0].at, 5ms);
    EXPECT_EQ(due[0].where(), "in.txt:2");
    EXPECT_EQ(due[0].screen_hash(), std::string(64, '0'));
    EXPECT_EQ(player.next_stop(15ms), 25ms);  // the end, past the check at 20 ms
    EXPECT_FALSE(player.played_out(24ms));
    // The checks at 20 and 25 ms come together here.
    EXPECT_EQ(player.take_due(25ms).size(), 2u);
    EXPECT_TRUE(player.played_out(25ms));
}

TEST(Script, LeadingTimeLinesAreTakenBeforeAnythingElse)
{
    ScriptPlayer player(Script::parse("time 10:00:00\ntime 11:00:00\nkey a\ntime 12:00:00\nwait 5", "s"));
    auto leading = player.take_leading_times();
    ASSERT_EQ(leading.size(), 2u);
    EXPECT_EQ(leading[1].time_of_day(), 11h);
    // The third time line is also due at 0 ms, but it follows a key, so it is left in its place
    // behind it.
    auto rest = player.take_due(0ms);
    ASSERT_EQ(rest.size(), 2u);
    EXPECT_EQ(rest[0].kind, Kind::Key);
    EXPECT_EQ(rest[1].kind, Kind::Time);
}

TEST(Script, EventsWrittenAsLinesParseBackToThemselves)
{
    // The lines are spelled just as script_line writes them, zero padding included; another
    // spelling might parse and still not come back the same.
    const char* lines[] = { "key Up", "key A", "key Alt+x", "mouse 0 479", "down left", "up right",
        "click left", "time 09:05:07.03", "snap out.bmp",
        "check 0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef" };
    for (const char* line : lines) {
        Script script = Script::parse(line, "s");
        ASSERT_EQ(script.events().size(), 1u) << line;
        EXPECT_EQ(script_line(script.events()[0]), line);
    }
}

TEST(Script, WaitsKeepEveryNanosecond)
{
    EXPECT_EQ(wait_line(150ms), "wait 150");
    EXPECT_EQ(wait_line(1500us), "wait 1.5");
    EXPECT_EQ(wait_line(1ns), "wait 0.000001");
    // One millisecond has 1000000 nanoseconds, so six decimals are enough for any span, and
    // trailing zeros are dropped, as 1.5 above shows.
    EXPECT_EQ(wait_line(12345678901ns), "wait 12345.678901");
    Script script = Script::parse(wait_line(12345678901ns) + "\nkey a", "s");
    EXPECT_EQ(script.events()[0].at, 12345678901ns);
}

TEST(Script, EventsAreSmall)
{
    EXPECT_LE(sizeof(ScriptEvent), 32u);
    // What an event keeps apart goes with it when it is copied.
    Script script = Script::parse("time 10:00:00\nsnap a.bmp\ncheck " + std::string(64, 'a'), "s.txt");
    std::vector<ScriptEvent> copies(script.events().begin(), script.events().end());
    // Replacing the script destroys the events copied from, so the copies pass only if they own
    // their details and do not share them.
    script = Script::parse("", "t");
    EXPECT_EQ(copies[0].time_of_day(), 10h);
    EXPECT_EQ(copies[1].file(), "a.bmp");
    EXPECT_EQ(copies[1].where(), "s.txt:2");
    EXPECT_EQ(copies[2].screen_hash(), std::string(64, 'a'));
    EXPECT_EQ(copies[2].where(), "s.txt:3");
}

TEST(Script, TheFirstCheckOrSnapNotReachedIsKnown)
{
    ScriptPlayer player(Script::parse("key a\nwait 5\nsnap a.bmp\nwait 5\ncheck " + std::string(64, '0')
            + "\nkey b\nwait 5\nkey c\n",
        "in.txt"));
    ASSERT_NE(player.next_unshown(), nullptr);
    EXPECT_EQ(player.next_unshown()->where(), "in.txt:3");
    player.take_due(5ms);
    ASSERT_NE(player.next_unshown(), nullptr);
    EXPECT_EQ(player.next_unshown()->where(), "in.txt:5");
    // The check and "key b" both fall at 10 ms; "key c" at 15 ms is still to come.
    player.take_due(10ms);
    EXPECT_EQ(player.next_unshown(), nullptr);  // only keys remain
}

class ScriptFile : public ::testing::Test {
protected:
    void SetUp() override { m_dir = testing::make_temp_dir("dosdeck-script"); }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::filesystem::path m_dir;
};

std::string load_error(const std::filesystem::path& file)
{
    try {
        Script::load(file);
    } catch (const ScriptError& error) {
        return error.what();
    }
    // A load that succeeds gives a text no error has, so a comparison with an expected message
    // fails.
    return "loaded";
}

TEST_F(ScriptFile, OneThatCannotBeReadWholeIsRefused)
{
    const auto big = m_dir / "big.txt";
    std::ofstream(big).close();
    // Growing the empty file sets its size one byte over the limit without writing 64 MiB.
    std::filesystem::resize_file(big, Script::kLargestFileBytes + 1);
    const auto largest = m_dir / "largest.txt";
    {
        // The inner block closes the stream, so the whole text is in the file before it is loaded.
        std::ofstream out(largest, std::ios::binary);
        // "key a\n" takes 6 bytes, so the newlines fill the file to exactly the limit, which is
        // still accepted.
        out << "key a\n" << std::string(Script::kLargestFileBytes - 6, '\n');
    }
    // This file opens but its first read fails, which tests the read error apart from the open
    // error.
    EXPECT_EQ(load_error("/proc/self/mem"), "/proc/self/mem: cannot read the input script: Input/output error");
    EXPECT_EQ(load_error(big), big.string() + ": the input script is larger than 64 MiB, the most a script may be");
    EXPECT_EQ(load_error(m_dir), m_dir.string() + ": cannot open the input script: Is a directory");
    EXPECT_EQ(load_error(m_dir / "none.txt"), (m_dir / "none.txt").string() + ": cannot open the input script: No such file or directory");
    EXPECT_EQ(Script::load(largest).events().size(), 1u);
}

// A long file gives the events its text holds, lines spanning the places
// where its parsed text is given back included, and names the right line.
TEST_F(ScriptFile, ALongFileGivesEveryEventOfItsText)
{
    const std::string hash(64, 'c');
    std::string text;
    int lines = 0;
    size_t snaps = 0;
    while (text.size() < (size_t { 5 } << 20)) {
        // Every thousandth round adds a check, a snap and a wait in place of a key, so lines of
        // different lengths meet the places where text is given back.
        const bool keys = ++snaps % 1000 != 0;
        text += keys ? "key Up\n" : "check " + hash + "\nsnap c:\\shot.bmp\nwait 1\n";
        lines += keys ? 1 : 3;
    }
    // Until here snaps counted rounds; dividing leaves the groups with a snap: 739693 rounds give
    // 739.
    snaps /= 1000;
    const auto file = m_dir / "long.txt";
    // The temporary stream closes at the end of the statement, before the load. The bad line comes
    // last, so naming it rightly takes a correct count over the whole file.
    std::ofstream(file, std::ios::binary) << text << "bogus\n";
    EXPECT_EQ(load_error(file), file.string() + ":" + std::to_string(lines + 1) + ": unknown command 'bogus'");
    std::ofstream(file, std::ios::binary) << text;
    const Script loaded = Script::load(file);
    const Script parsed = Script::parse(text, file.string());
    // Stopping here on a mismatch keeps the loop from indexing past the shorter list.
    ASSERT_EQ(loaded.events().size(), parsed.events().size());
    for (size_t i = 0; i < parsed.events().size(); ++i) {
        ASSERT_EQ(script_line(loaded.events()[i]), script_line(parsed.events()[i])) << i;
        ASSERT_EQ(loaded.events()[i].at, parsed.events()[i].at) << i;
    }
    EXPECT_EQ(std::count_if(loaded.events().begin(), loaded.events().end(),
                  [](const ScriptEvent& event) { return event.kind == ScriptEvent::Kind::Snap; }),
        static_cast<std::ptrdiff_t>(snaps));
    EXPECT_EQ(loaded.end(), parsed.end());
}

TEST_F(ScriptFile, AFileNameWithControlBytesIsShownEscaped)
{
    const auto odd = m_dir / "a\x1b[2Jb\xc2\x9b.txt";
    // Bytes in a path are escaped with upper-case hex digits, unlike those quoted from a script's
    // text, which use lower case. The file need not exist, since the failed open already reports
    // its name.
    EXPECT_EQ(load_error(odd), (m_dir / "a\\x1B[2Jb\\xC2\\x9B.txt").string() + ": cannot open the input script: No such file or directory");
}

}  // namespace
}  // namespace dosdeck
