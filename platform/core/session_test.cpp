/*
 * Runs small programs, written as lambdas, on sessions without a window and checks what they saw
 * and left behind: program time, keys, mouse state, exit status, error text, files and screen
 * hashes. A script, or bytes on standard input, supplies the input; the program's dos:: and gfx::
 * calls reach the running session, which moves the program clock and hands over what has come due.
 * Several programs loop without an exit of their own, so the session must end them from inside a
 * call. Tests that redirect a stream do so in an inner scope and read the file after it. The
 * Options tests start no session and work through environment variables.
 */
#include "session.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <fstream>
#include <sstream>

#include "dosdeck/dos.h"
#include "dosdeck/graphics.h"
#include "session_fixture.h"
#include "sha256.h"

namespace dosdeck {
namespace {

using namespace std::chrono_literals;
using testing::HeadlessSession;
using testing::SessionSetup;
using testing::mouse_call;
using testing::StreamFromFile;

// Runs the body on a headless session without a script, whose keys come from
// standard input with the given bytes on it.
int run_on_stdin(const std::string& bytes, const std::function<void()>& body)
{
    // The unnamed ofstream closes at the end of its statement, so the bytes are in the file before
    // it is opened as descriptor 0.
    auto dir = testing::make_temp_dir("dosdeck-stdin");
    std::ofstream(dir / "stdin", std::ios::binary) << bytes;
    int status = -1;
    {
        // Declared before the session, so it outlives it: the session is destroyed while
        // descriptor 0 still reads the file.
        StreamFromFile in(0, dir / "stdin", O_RDONLY);
        Options options;
        options.program = "test";
        options.video = VideoMode::Headless;
        options.drive_c = dir;
        Session session(std::move(options), make_host(VideoMode::Headless));
        status = session.run(body);
    }
    // Waits for the inner scope to end, when both the session using this folder as drive C: and
    // the redirected stream are gone.
    std::filesystem::remove_all(dir);
    return status;
}

// Program time of the current session, not real time, so the tests can compare it exactly. Needs a
// session to be running.
Nanos now() { return Session::current().clock().now(); }

TEST(Session, DelaysAddUpExactlyInProgramTime)
{
    // With a unit of 2500 ns, delay(100) is 250 us, and 600 of them make 150 ms. Rounding each
    // call to whole milliseconds would miss that total. The script's 1000 ms leaves room, so the
    // program is not ended early.
    HeadlessSession run({ .script = "wait 1000", .delay_unit = Nanos(2500) });
    run.run([] {
        for (int i = 0; i < 600; ++i)
            dos::delay(100);
        EXPECT_EQ(now(), 150ms);
    });
}

TEST(Session, AnEmptyPollWithoutADelayIsAnIdleStep)
{
    // An empty poll moves the clock by 10 ms, through kbhit and bioskey(1) alike. After delay(3)
    // the next poll adds nothing, giving 23 ms; the one after it has no delay before it and steps
    // again, to 33 ms.
    HeadlessSession run({ .script = "wait 1000" });
    run.run([] {
        EXPECT_EQ(dos::kbhit(), 0);
        EXPECT_EQ(now(), 10ms);
        EXPECT_EQ(dos::bioskey(1), 0);
        EXPECT_EQ(now(), 20ms);
        dos::delay(3);
        EXPECT_EQ(dos::kbhit(), 0);
        EXPECT_EQ(now(), 23ms);  // the delay stands in for the idle step
        EXPECT_EQ(dos::kbhit(), 0);
        EXPECT_EQ(now(), 33ms);
    });
}

TEST(Session, IdleStepsStopAtTheNextInput)
{
    // A full idle step would reach 10 ms, but the key is due at 3 ms, so the step is cut short
    // there. That first poll still answers no key; the second one finds it. Once a key waits,
    // polling, peeking and reading take no program time.
    HeadlessSession run({ .script = "wait 3\nkey a\nwait 1000" });
    run.run([] {
        EXPECT_EQ(dos::kbhit(), 0);
        EXPECT_EQ(now(), 3ms);
        EXPECT_NE(dos::kbhit(), 0);
        // The high byte is the scan code of the A key, 0x1E, and the low byte is the character,
        // 0x61.
        EXPECT_EQ(dos::bioskey(1), 0x1E61);  // peeking leaves the key
        EXPECT_EQ(dos::bioskey(0), 0x1E61);
        EXPECT_EQ(now(), 3ms);
    });
}

TEST(Session, AKeyWaitRunsToTheNextKey)
{
    // Both keys are due at 500 ms, so only the first getch has to move the clock. The second
    // returns the 0 that announces a key without a character; its scan code is left for a getch
    // the program does not make.
    HeadlessSession run({ .script = "wait 500\nkey x\nkey Left\nwait 1000" });
    run.run([] {
        EXPECT_EQ(dos::getch(), 'x');
        EXPECT_EQ(now(), 500ms);
        EXPECT_EQ(dos::getch(), 0);  // Left has no character
        EXPECT_EQ(now(), 500ms);
    });
}

TEST(Session, AProgramThatEndsBeforeACheckOrSnapOfItsScriptFails)
{
    // 64 digits is the length of a SHA-256 in hex. The value does not matter, because the program
    // returns at time 0 and the check is due at 100 ms.
    const std::string check = "check " + std::string(64, '0');
    struct Case {
        std::string script;
        int status;
    };
    const Case cases[] = {
        { "key a\nwait 100\n" + check + "\nkey b\n", 3 },
        { "key a\nwait 100\nsnap never.bmp\n", 3 },
        { "key a\nwait 100\nkey b\nwait 100\nclick left\n", 0 },  // only what would close it
    };
    for (const Case& c : cases) {
        HeadlessSession run({ .script = c.script });
        ::testing::internal::CaptureStderr();
        // The program reads the key due at time 0 and returns, leaving the rest of the script
        // unplayed.
        const int status = run.run([] { dos::getch(); });
        const std::string errors = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, c.status) << c.script;
        const std::string expected = c.status == 3 ? "script:3: the program ended before this line\n" : "";
        EXPECT_EQ(errors, expected) << c.script;
    }
}

TEST(Session, AUsedUpScriptEndsTheProgramAtItsNextPoll)
{
    // getch takes the key at time 0. Ten polls then step from 0 to 100 ms, and the eleventh finds
    // the script used up and does not return. ended_at is set before each poll and the count after
    // it, hence 100 ms and 10.
    HeadlessSession run({ .script = "key a\nwait 100" });
    Nanos ended_at {};
    int polls_after_key = 0;
    int status = run.run([&] {
        EXPECT_EQ(dos::getch(), 'a');
        for (;;) {
            ended_at = now();
            dos::kbhit();
            ++polls_after_key;
        }
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ended_at, 100ms);
    EXPECT_EQ(polls_after_key, 10);
}

TEST(Session, AKeyWaitAfterTheLastKeyEndsTheProgram)
{
    // The script has input but no key, so getch could wait for ever. The session ends the program
    // inside the call, and the line after it is not reached.
    HeadlessSession run({ .script = "mouse 5 5\nwait 50" });
    bool returned = false;
    int status = run.run([&] {
        dos::getch();
        returned = true;
    });
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(returned);
}

// The key poll of the games: a key only when bioskey(1) says one waits.
TEST(Session, EveryByteOnStandardInputReachesTheGamesKeyPoll)
{
    // The length 2 is needed because the bytes begin with a zero, where a plain C string would
    // stop. That zero byte arrives as 0x0300: its character is 0 but the whole word is not, so a
    // poll that tests bioskey(1) for nonzero still sees it. Escape follows as 0x011B.
    std::vector<uint16_t> keys;
    int status = run_on_stdin(std::string("\0\x1b", 2), [&] {
        for (int poll = 0; poll < 100; ++poll) {
            if (dos::bioskey(1))
                keys.push_back(dos::bioskey(0));
        }
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(keys, (std::vector<uint16_t> { 0x0300, 0x011B }));
}

TEST(Session, AnInnerSessionGivesTheOuterOneBackWhenItEnds)
{
    // The inner session has its own generator, which starts from 1 whatever the outer seed is.
    // Once it is destroyed, srand, rand and delay reach the outer session again, whose clock still
    // stands at 0, so delay(5) gives 5 ms.
    HeadlessSession outer({ .script = "wait 100" });
    outer.run([] {
        dos::srand(7);
        {
            HeadlessSession inner;
            inner.run([] { EXPECT_EQ(dos::rand(), 16838); });
        }
        dos::srand(1);
        EXPECT_EQ(dos::rand(), 16838);
        dos::delay(5);
        EXPECT_EQ(now(), 5ms);
    });
}

TEST(Session, ASignalEndsTheProgramAtItsNextPollAsTerminated)
{
    // raise returns only after the signal has been handled, so the request is already noted when
    // kbhit runs and ends the program there. The status follows the shell convention: SIGTERM, 15,
    // gives 143. Each signal gets a fresh session.
    for (int signal_number : { SIGINT, SIGTERM, SIGHUP, SIGQUIT }) {
        HeadlessSession run({ .script = "wait 1000" });
        bool polled_on = false;
        int status = run.run([&] {
            dos::delay(5);
            std::raise(signal_number);
            dos::kbhit();
            polled_on = true;
        });
        EXPECT_EQ(status, 128 + signal_number);
        EXPECT_FALSE(polled_on) << signal_number;
    }
}

// As nohup and a shell's background jobs ask.
TEST(Session, ASignalIgnoredAtTheStartStaysIgnored)
{
    // Must come before the session is made, since it is the state at the start that counts. The
    // default is put back only after the session is gone, so later tests do not inherit the
    // ignored signal.
    std::signal(SIGHUP, SIG_IGN);
    bool polled_on = false;
    int status = -1;
    {
        HeadlessSession run({ .script = "wait 1000" });
        status = run.run([&] {
            std::raise(SIGHUP);
            dos::kbhit();
            polled_on = true;
        });
    }
    std::signal(SIGHUP, SIG_DFL);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(polled_on);
}

TEST(Session, ExitEndsTheProgramWithItsStatus)
{
    // dos::exit ends only the program on the session, not the test process: run returns its status
    // here.
    HeadlessSession run;
    EXPECT_EQ(run.run([] { dos::exit(3); }), 3);
}

TEST(Session, TimeOfDayFollowsProgramTimeAndTheScript)
{
    // 23:59:59 plus 1.5 s passes midnight to 0:00:00.50. The script sets the time at 2000 ms, so
    // at 2100 ms it reads 10:59:30.05 plus 0.10 s. clock() ignores that change and counts from the
    // start: 2.1 x 18.2 is 38.2, cut to 38.
    HeadlessSession run({ .script = "wait 2000\ntime 10:59:30.05\nwait 1000", .time_of_day = "23:59:59" });
    run.run([] {
        dos::time t {};
        dos::delay(1500);
        dos::gettime(&t);
        EXPECT_EQ(t.ti_hour, 0);
        EXPECT_EQ(t.ti_min, 0);
        EXPECT_EQ(t.ti_sec, 0);
        EXPECT_EQ(t.ti_hund, 50);
        dos::delay(600);
        dos::gettime(&t);
        EXPECT_EQ(t.ti_hour, 10);
        EXPECT_EQ(t.ti_min, 59);
        EXPECT_EQ(t.ti_sec, 30);
        EXPECT_EQ(t.ti_hund, 15);
        EXPECT_EQ(dos::clock(), 38);  // 2.1 s at 18.2 ticks a second
    });
}

TEST(Session, RandomNumbersFollowTheStandardExampleGenerator)
{
    HeadlessSession run;
    run.run([] {
        // A fresh session acts as if seeded with 1. The first step is 1 x 1103515245 + 12345 =
        // 1103527590, and dividing by 65536 gives 16838; seeding with 1 again restarts the
        // sequence.
        EXPECT_EQ(dos::rand(), 16838);
        EXPECT_EQ(dos::rand(), 5758);
        EXPECT_EQ(dos::rand(), 10113);
        dos::srand(1);
        EXPECT_EQ(dos::rand(), 16838);
    });
}

TEST(Session, TheMouseDriverReportsPositionButtonsAndReleases)
{
    // The reset answers 0xFFFF for a driver present and puts the pointer mid-screen, at 320, 240.
    // The first kbhit steps to the input at 5 ms, the second to that at 15 ms, where the left
    // button goes up and the right one is clicked twice.
    HeadlessSession run({ .script = "wait 5\nmouse 100 50\ndown left\nwait 10\nup left\nclick right\nclick right\nwait 100" });
    run.run([] {
        dos::REGS reset = mouse_call(0);
        EXPECT_EQ(reset.x.ax, 0xFFFF);
        dos::REGS at = mouse_call(3);
        EXPECT_EQ(at.x.cx, 320);
        EXPECT_EQ(at.x.dx, 240);
        dos::kbhit();
        at = mouse_call(3);
        EXPECT_EQ(at.x.bx, 1);
        EXPECT_EQ(at.x.cx, 100);
        EXPECT_EQ(at.x.dx, 50);
        dos::kbhit();
        EXPECT_EQ(mouse_call(3).x.bx, 0);
        // Function 6 gives the releases of one button since it was last asked and clears that
        // count, so asking again gives 0. Button 1 is the right one, released twice.
        EXPECT_EQ(mouse_call(6, 0).x.bx, 1);
        EXPECT_EQ(mouse_call(6, 0).x.bx, 0);
        EXPECT_EQ(mouse_call(6, 1).x.bx, 2);
    });
}

TEST(Session, AnOpeningMouseMoveLandsOnTheFreshDriver)
{
    // The move and the reset both fall at time 0. The move has to be applied after the reset,
    // which would otherwise centre the pointer and leave 320, 240.
    HeadlessSession run({ .script = "mouse 100 50\nwait 100" });
    run.run([] {
        mouse_call(0);
        dos::REGS at = mouse_call(3);
        EXPECT_EQ(at.x.cx, 100);
        EXPECT_EQ(at.x.dx, 50);
    });
}

TEST(Session, MouseLimitsKeepThePositionInside)
{
    // Functions 7 and 8 set the horizontal and vertical range, with the least value in cx and the
    // greatest in dx. The move to 600, 10 is then held to 500, the greatest x, and 20, the least
    // y.
    HeadlessSession run({ .script = "wait 10\nmouse 600 10\nwait 100" });
    run.run([] {
        mouse_call(0);
        dos::REGS regs {};
        regs.x.ax = 7;
        regs.x.cx = 0;
        regs.x.dx = 500;
        dos::int86(0x33, &regs, &regs);
        // All three registers are set again because the call before wrote its results into the
        // same structure.
        regs.x.ax = 8;
        regs.x.cx = 20;
        regs.x.dx = 400;
        dos::int86(0x33, &regs, &regs);
        dos::kbhit();
        dos::REGS at = mouse_call(3);
        EXPECT_EQ(at.x.cx, 500);
        EXPECT_EQ(at.x.dx, 20);
    });
}

TEST(Session, AClickAtTheEndOfTheScriptStillReachesTheProgram)
{
    // Two polls bring the clock to 20 ms, where the click is the script's last event. Its unread
    // release must hold off the end until function 6 has read it. Reading clears the count, so
    // clicks stays at 1 however many rounds follow.
    HeadlessSession run({ .script = "wait 20\nclick left" });
    int clicks = 0;
    int status = run.run([&] {
        mouse_call(0);
        for (;;) {
            mouse_call(3);
            clicks += mouse_call(6, 0).x.bx;
            mouse_call(6, 1);
            mouse_call(3);
            dos::kbhit();
        }
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(clicks, 1);
}

TEST(Session, ClicksForAProgramWithoutAMouseDoNotKeepItRunning)
{
    // This program makes no mouse call, so the click's release stays unread. If that counted as
    // waiting input, as it does for a program that uses the mouse, this loop would not end.
    HeadlessSession run({ .script = "click left\nwait 30" });
    EXPECT_EQ(run.run([] {
        for (;;)
            dos::kbhit();
    }),
        0);
}

TEST(Session, GraphicsStartClearedWithDefaultSettings)
{
    HeadlessSession run;
    run.run([] {
        // Drawn before graphics start, so the later read of 0 at the same place shows that
        // initgraph clears the screen.
        gfx::putpixel(5, 5, 3);
        int16_t driver = gfx::DETECT, mode = 0;
        gfx::initgraph(&driver, &mode, "");
        EXPECT_EQ(driver, gfx::VGA);
        EXPECT_EQ(mode, gfx::VGAHI);
        EXPECT_EQ(gfx::getpixel(5, 5), 0);
        EXPECT_EQ(gfx::getcolor(), gfx::WHITE);
        gfx::textsettingstype t {};
        gfx::gettextsettings(&t);
        EXPECT_EQ(t.horiz, gfx::LEFT_TEXT);
        EXPECT_EQ(t.vert, gfx::TOP_TEXT);
        EXPECT_EQ(t.charsize, 1);
        // 63 lies outside the sixteen colours 0 to 15, so the call changes nothing.
        gfx::setcolor(63);
        EXPECT_EQ(gfx::getcolor(), gfx::WHITE);
        // Reads outside the 640 by 480 screen give 0; x = 640 is the first column past the right
        // edge.
        EXPECT_EQ(gfx::getpixel(-1, 0), 0);
        EXPECT_EQ(gfx::getpixel(640, 479), 0);
        gfx::closegraph();
    });
}

TEST(Session, ASnapThatCannotBeWrittenEndsTheRunThere)
{
    // Polls begin at 0, 10 and 20 ms. The idle step of the third reaches the snap at 30 ms, whose
    // failure ends the program inside that poll, so the remaining 1000 ms are not played.
    HeadlessSession run({ .script = "wait 30\nsnap /nonexistent-folder/snap.bmp\nwait 1000" });
    Nanos ended_at {};
    ::testing::internal::CaptureStderr();
    int status = run.run([&] {
        for (;;) {
            ended_at = now();
            dos::kbhit();
        }
    });
    std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(ended_at, 20ms);  // the poll whose idle step reached the snap
    EXPECT_NE(errors.find("/nonexistent-folder/snap.bmp"), std::string::npos) << errors;
}

// A snapshot that fails at the end, after its folder was checked at the start.
TEST(Session, ASnapshotLostAtTheEndFailsTheRun)
{
    auto dir = testing::make_temp_dir("dosdeck-snapshot");
    Options options;
    options.program = "test";
    options.video = VideoMode::Headless;
    options.script = Script::parse("wait 100", "s");
    options.snapshot = dir / "gone" / "end.bmp";
    options.drive_c = dir;
    // The folder has to exist when the session starts; the program removes it while running, so
    // only the write at the end can fail.
    std::filesystem::create_directory(dir / "gone");
    Session session(std::move(options), make_host(VideoMode::Headless));
    ::testing::internal::CaptureStderr();
    int status = session.run([&] {
        gfx::initgraph(nullptr, nullptr, "");
        std::filesystem::remove_all(dir / "gone");
    });
    std::string errors = ::testing::internal::GetCapturedStderr();
    std::filesystem::remove_all(dir);
    // The program itself returned normally, so the 1 comes from the lost snapshot alone. Only the
    // beginning of the message is compared, which leaves its remaining text free.
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(errors.starts_with("test: cannot write the screen to " + (dir / "gone" / "end.bmp").string()))
        << errors;
}

// Sets an environment variable for the life of the object.
class Setting {
public:
    // Replaces a value already set. setenv copies the value, so a temporary string will do.
    Setting(const char* name, const std::string& value) : m_name(name) { setenv(name, value.c_str(), 1); }
    // Removes the variable and does not bring back an earlier value, so two objects for the same
    // name must not overlap. A copy would remove it too soon, hence the deleted copy operations.
    ~Setting() { unsetenv(m_name); }
    Setting(const Setting&) = delete;
    Setting& operator=(const Setting&) = delete;

private:
    // Kept as a pointer, not copied: the name must outlive the object, as the string literals used
    // here do.
    const char* m_name;
};

TEST(Options, ASnapshotThatCouldNeverBeWrittenIsRefusedAtTheStart)
{
    auto dir = testing::make_temp_dir("dosdeck-options");
    std::ofstream(dir / "file") << "x";
    std::filesystem::create_directory(dir / "locked");
    // Without write permission the folder can be listed and entered, but no file can be created in
    // it.
    std::filesystem::permissions(dir / "locked", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    // The folder is missing, the parent is a plain file, or the path itself names a folder.
    std::vector<std::filesystem::path> refused = { dir / "missing" / "end.bmp", dir / "file" / "end.bmp", dir };
    if (geteuid() != 0)  // permissions do not hold root back
        refused.push_back(dir / "locked" / "end.bmp");
    for (const auto& snapshot : refused) {
        Setting setting("DOSDECK_SNAPSHOT", snapshot.string());
        try {
            // Has to throw: reaching the next line is the failure. The error must also name the
            // variable, so that the user knows which setting to change.
            Options::from_environment("test", Nanos(1));
            ADD_FAILURE() << "accepted " << snapshot;
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find("DOSDECK_SNAPSHOT"), std::string::npos) << error.what();
        }
    }
    Setting good("DOSDECK_SNAPSHOT", (dir / "end.bmp").string());
    EXPECT_EQ(Options::from_environment("test", Nanos(1)).snapshot, dir / "end.bmp");
    std::filesystem::permissions(dir / "locked", std::filesystem::perms::owner_all);
    std::filesystem::remove_all(dir);
}

TEST(Options, ARecordingGoesWithAScriptOnlyWhenItEndsInLive)
{
    auto dir = testing::make_temp_dir("dosdeck-options");
    std::ofstream(dir / "played.txt") << "key a\nwait 10\n";
    std::ofstream(dir / "resumed.txt") << "key a\nwait 10\nlive\n";
    // Stays set through both blocks, while each DOSDECK_INPUT below ends with its own block before
    // the next one is made.
    Setting record("DOSDECK_RECORD", (dir / "out.txt").string());
    {
        Setting input("DOSDECK_INPUT", (dir / "played.txt").string());
        EXPECT_THROW(Options::from_environment("test", Nanos(1)), std::runtime_error);
    }
    {
        Setting input("DOSDECK_INPUT", (dir / "resumed.txt").string());
        Options options = Options::from_environment("test", Nanos(1));
        EXPECT_EQ(options.record, dir / "out.txt");
        // The script and recording just accepted are refused once the video is headless.
        Setting headless("DOSDECK_VIDEO", "headless");
        EXPECT_THROW(Options::from_environment("test", Nanos(1)), std::runtime_error);
    }
    std::filesystem::remove_all(dir);
}

TEST(Session, FilesUseDosNamesOnDriveC)
{
    // The file is written under a lower-case name and read back in capitals, so both must lead to
    // one file, which lies in lower case on the host. A drive other than C: gives a null pointer.
    // A failed ASSERT leaves only the lambda; the check after run is still made.
    HeadlessSession run;
    run.run([] {
        std::FILE* out = dos::fopen("c:\\tc\\mycode\\gauss.txt", "a");
        ASSERT_NE(out, nullptr);
        std::fputs("x", out);
        std::fclose(out);
        std::FILE* in = dos::fopen("C:\\TC\\MYCODE\\GAUSS.TXT", "r");
        ASSERT_NE(in, nullptr);
        EXPECT_EQ(std::fgetc(in), 'x');
        std::fclose(in);
        EXPECT_EQ(dos::fopen("d:\\x.txt", "w"), nullptr);
    });
    EXPECT_TRUE(std::filesystem::exists(run.drive_c() / "tc" / "mycode" / "gauss.txt"));
}

struct Pixel {
    int16_t x, y, color;
};

std::string hash_of(std::initializer_list<Pixel> pixels)
{
    // Sets the pixels straight on a fresh screen, without a session, so the expected hash does not
    // depend on the drawing calls under test. An empty list gives the hash of a blank screen,
    // which serves below as one that cannot match once something is drawn.
    auto screen = std::make_unique<Framebuffer>();
    for (const Pixel& p : pixels)
        screen->set(p.x, p.y, p.color);
    return sha256_hex(screen->pixels());
}

const Pixel kRed { 1, 1, gfx::RED };
const Pixel kBlue { 2, 2, gfx::BLUE };

// Red at time 0, blue once time has reached 500 ms; the time of its last poll.
void draws_red_then_blue(Nanos& last_poll)
{
    // Does not return by itself: the session ends it by throwing through the loop. last_poll is
    // therefore the caller's variable, set at the top of each round; after the first round it
    // holds the time of the last poll that returned.
    int16_t driver = gfx::DETECT, mode = 0;
    gfx::initgraph(&driver, &mode, "");
    gfx::putpixel(kRed.x, kRed.y, kRed.color);
    dos::delay(500);
    gfx::putpixel(kBlue.x, kBlue.y, kBlue.color);
    for (;;) {
        last_poll = now();
        dos::delay(100);
        dos::kbhit();
    }
}

TEST(Session, ACheckSeesWhatWasDrawnBeforeTimeReachedIt)
{
    const std::string red = hash_of({ kRed }), both = hash_of({ kRed, kBlue });
    struct Case {
        std::string script;
        int status;
    };
    // Blue is drawn after the delay that reaches 500 ms has returned, so a check at exactly 500 ms
    // still sees red alone, and one 0.000001 ms, or 1 ns, later sees both. The third case expects
    // both at 500 ms and must fail; the last two expect red alone at 750 ms and a blank screen at
    // 5000 ms, and fail as well.
    const Case cases[] = {
        { "wait 500\ncheck " + red + "\nwait 0.000001\ncheck " + both + "\nwait 300", 0 },
        { "wait 499\ncheck " + red + "\nwait 200\ncheck " + both + "\nmouse 5 5\ncheck " + both + "\nwait 5", 0 },
        { "wait 500\ncheck " + both + "\nwait 300", 3 },
        { "wait 750\ncheck " + red + "\nwait 300", 3 },
        { "wait 5000\ncheck " + hash_of({}) + "\nwait 10", 3 },
    };
    for (const Case& c : cases) {
        HeadlessSession run({ .script = c.script });
        Nanos last_poll {};
        EXPECT_EQ(run.run([&] { draws_red_then_blue(last_poll); }), c.status) << c.script;
    }
}

std::string contents(const std::filesystem::path& file)
{
    // Reads the bytes unchanged. A file that cannot be opened gives the same empty string as an
    // empty one.
    std::ostringstream text;
    text << std::ifstream(file, std::ios::binary).rdbuf();
    return text.str();
}

// A headless session of draws_red_then_blue under the script, with drive C:
// in dir; its exit status, what it wrote to standard error and its last poll.
struct ScriptedRun {
    int status;
    std::string errors;
    Nanos last_poll;
};

ScriptedRun run_red_then_blue(Options options, const std::string& script, const std::filesystem::path& dir)
{
    // These three replace whatever the caller set; the caller's other options are kept. The name
    // in.txt is what the error lines begin with.
    options.video = VideoMode::Headless;
    options.script = Script::parse(script, "in.txt");
    options.drive_c = dir;
    ScriptedRun run {};
    {
        // Made before the session and so given back after it, which catches what the session
        // writes while it closes. The file is read only after this scope.
        testing::StreamFromFile errors(2, dir / "stderr.txt", O_WRONLY | O_CREAT | O_TRUNC);
        Session session(std::move(options), make_host(VideoMode::Headless));
        run.status = session.run([&] { draws_red_then_blue(run.last_poll); });
    }
    run.errors = contents(dir / "stderr.txt");
    return run;
}

TEST(Session, AReplayThatDiffersStopsThereAndLeavesItsSnapshot)
{
    auto dir = testing::make_temp_dir("dosdeck-check");
    const std::string red = hash_of({ kRed }), both = hash_of({ kRed, kBlue });
    const ScriptedRun run = run_red_then_blue({ .snapshot = dir / "end.bmp" },
        "wait 600\ncheck " + both + "\nwait 300\ncheck " + red + "\nwait 5000", dir);
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.errors, "in.txt:4: the screen differs (" + both + " now)\n");
    auto snapshot = testing::read_snapshot(dir / "end.bmp");
    ASSERT_TRUE(snapshot.has_value());
    EXPECT_EQ(sha256_hex(*snapshot), both);
    std::filesystem::remove_all(dir);
}

// The screen with the first `count` pixels of row 0 white.
std::string hash_of_row(int16_t count)
{
    // The stepping program has drawn pixels 0 to j by the check in step j, so that check expects a
    // count of j + 1.
    auto screen = std::make_unique<Framebuffer>();
    for (int16_t x = 0; x < count; ++x)
        screen->set(x, 0, gfx::WHITE);
    return sha256_hex(screen->pixels());
}

// What the stepping program tells of each step besides its screen.
struct StepsTold {
    bool on_output;  // its number on standard output
    bool in_file;    // its number in drive C:'s count.txt, written afresh
};

// Draws pixel i of row 0 at time 100 i ms, then tells of it; each key seen
// is told on standard error before it is read.
void draws_a_pixel_a_step(StepsTold told)
{
    int16_t driver = gfx::DETECT, mode = 0;
    gfx::initgraph(&driver, &mode, "");
    for (int16_t i = 0;; ++i) {
        gfx::putpixel(i, 0, gfx::WHITE);
        if (told.on_output)
            std::printf("%d ", i);
        if (told.in_file) {
            // Opening with w empties the file, so it holds only the latest number and shows how
            // far the program got.
            std::FILE* file = dos::fopen("c:\\count.txt", "w");
            ASSERT_NE(file, nullptr);
            std::fprintf(file, "%d", i);
            std::fclose(file);
        }
        dos::delay(100);
        while (dos::kbhit()) {
            std::fputs("key\n", stderr);
            dos::getch();
        }
    }
}

// Thirty checks, 50 ms into each step, of which the fourth and all after it
// are wrong: checks still hashing when a later one differs, or when input,
// output or a file would show that the program ran on, must leave the first
// wrong one reported alone, as if the program had stopped there.
TEST(Session, TheFirstCheckThatDiffersIsTheOneReportedAndNothingAfterItShows)
{
    struct Case {
        const char* name;
        StepsTold told;
        bool keys;  // a key 10 ms after each wrong check
    };
    const Case cases[] = {
        { "checks alone", { false, false }, false },
        { "standard output", { true, false }, false },
        { "a file", { false, true }, false },
        { "keys", { false, false }, true },
    };
    // The first wrong check is j = 3, at 350 ms, when four pixels are drawn. The next step, at 400
    // ms, is the first whose effects must not show.
    constexpr int kChecks = 30, kFirstWrong = 3;
    for (const Case& c : cases) {
        std::string script = "wait 50\n";
        int line = 1, wrong_line = 0;
        for (int j = 0; j < kChecks; ++j) {
            const bool wrong = j >= kFirstWrong;
            script += "check " + (wrong ? hash_of({}) : hash_of_row(static_cast<int16_t>(j + 1))) + "\n";
            if (++line; j == kFirstWrong)
                wrong_line = line;
            // 10 and 90 ms make up the same 100 ms as the single wait, so the checks stay 50 ms
            // into their steps. The key form takes three lines instead of one, which the count
            // below follows.
            script += wrong && c.keys ? "wait 10\nkey a\nwait 90\n" : "wait 100\n";
            line += wrong && c.keys ? 3 : 1;
        }
        auto dir = testing::make_temp_dir("dosdeck-first-check");
        Options options { .program = "test", .video = VideoMode::Headless };
        options.script = Script::parse(script, "in.txt");
        options.snapshot = dir / "end.bmp";
        options.drive_c = dir;
        int status = -1;
        {
            StreamFromFile errors(2, dir / "stderr.txt", O_WRONLY | O_CREAT | O_TRUNC);
            StreamFromFile output(1, dir / "stdout.txt", O_WRONLY | O_CREAT | O_TRUNC);
            Session session(std::move(options), make_host(VideoMode::Headless));
            status = session.run([&] { draws_a_pixel_a_step(c.told); });
        }
        const std::string shown = hash_of_row(kFirstWrong + 1);
        EXPECT_EQ(status, 3) << c.name;
        // The whole text is compared, so a report of a later check or a "key" line from the
        // program would fail it.
        EXPECT_EQ(contents(dir / "stderr.txt"),
            "in.txt:" + std::to_string(wrong_line) + ": the screen differs (" + shown + " now)\n")
            << c.name;
        auto snapshot = testing::read_snapshot(dir / "end.bmp");
        ASSERT_TRUE(snapshot.has_value()) << c.name;
        EXPECT_EQ(sha256_hex(*snapshot), shown) << c.name;
        // Steps 0 to 3 print at 0 to 300 ms, before the check at 350 ms. Neither the 4 due at 400
        // ms nor a fifth write of count.txt may get out before that check is settled.
        EXPECT_EQ(contents(dir / "stdout.txt"), c.told.on_output ? "0 1 2 3 " : "") << c.name;
        if (c.told.in_file)
            EXPECT_EQ(contents(dir / "count.txt"), "3") << c.name;
        std::filesystem::remove_all(dir);
    }
}

// However the checks' hashes come, reporting prints them in line order.
TEST(Session, ReportedChecksComeInLineOrder)
{
    constexpr int kChecks = 40;
    std::string script = "wait 50\n", expected;
    for (int j = 0; j < kChecks; ++j) {
        script += "check " + hash_of({}) + "\nwait 100\n";
        expected += "in.txt:" + std::to_string(2 + 2 * j) + ": screen "
            + hash_of_row(static_cast<int16_t>(j + 1)) + "\n";
    }
    auto dir = testing::make_temp_dir("dosdeck-report-order");
    Options options { .program = "test", .video = VideoMode::Headless, .report_checks = true };
    options.script = Script::parse(script, "in.txt");
    options.drive_c = dir;
    int status = -1;
    {
        StreamFromFile errors(2, dir / "stderr.txt", O_WRONLY | O_CREAT | O_TRUNC);
        Session session(std::move(options), make_host(VideoMode::Headless));
        status = session.run([] { draws_a_pixel_a_step({ false, false }); });
    }
    EXPECT_EQ(status, 0);
    EXPECT_EQ(contents(dir / "stderr.txt"), expected);
    std::filesystem::remove_all(dir);
}

// Reporting, every check line says what it finds, wrong ones included, and
// the session runs on to its end: one run fills in a script's checks.
TEST(Session, ReportedChecksNameWhatTheyFindAndNeverStop)
{
    auto dir = testing::make_temp_dir("dosdeck-report");
    const std::string red = hash_of({ kRed }), both = hash_of({ kRed, kBlue });
    // The two hashes are swapped, so both checks are wrong: at 100 ms only red is there, at 600 ms
    // both pixels are. The status is still 0, as reporting replaces comparing.
    const ScriptedRun run = run_red_then_blue({ .report_checks = true },
        "wait 100\ncheck " + both + "\nwait 500\ncheck " + red + "\nwait 200", dir);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "in.txt:2: screen " + red + "\nin.txt:4: screen " + both + "\n");
    EXPECT_EQ(run.last_poll, 700ms);  // the poll before the script ran out at 800 ms
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace dosdeck
