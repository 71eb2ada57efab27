#include "session.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sstream>

#include "dosdeck/dos.h"
#include "dosdeck/graphics.h"
#include "headless/headless_backend.h"
#include "session_fixture.h"
#include "sha256.h"

namespace dosdeck {
namespace {

using namespace std::chrono_literals;
using testing::HeadlessSession;
using testing::SessionSetup;
using testing::mouse_call;

Nanos now() { return Session::current().clock().now(); }

TEST(Session, DelaysAddUpExactlyInProgramTime)
{
    HeadlessSession run({ .script = "wait 1000", .delay_unit = Nanos(2500) });
    run.run([] {
        for (int i = 0; i < 600; ++i)
            dos::delay(100);
        EXPECT_EQ(now(), 150ms);
    });
}

TEST(Session, AnEmptyPollWithoutADelayIsAnIdleStep)
{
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
    HeadlessSession run({ .script = "wait 3\nkey a\nwait 1000" });
    run.run([] {
        EXPECT_EQ(dos::kbhit(), 0);
        EXPECT_EQ(now(), 3ms);
        EXPECT_NE(dos::kbhit(), 0);
        EXPECT_EQ(dos::bioskey(1), 0x1E61);  // peeking leaves the key
        EXPECT_EQ(dos::bioskey(0), 0x1E61);
        EXPECT_EQ(now(), 3ms);
    });
}

TEST(Session, AKeyWaitRunsToTheNextKey)
{
    HeadlessSession run({ .script = "wait 500\nkey x\nkey Left\nwait 1000" });
    run.run([] {
        EXPECT_EQ(dos::getch(), 'x');
        EXPECT_EQ(now(), 500ms);
        EXPECT_EQ(dos::getch(), 0);  // Left has no character
        EXPECT_EQ(now(), 500ms);
    });
}

TEST(Session, AUsedUpScriptEndsTheProgramAtItsNextPoll)
{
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
    HeadlessSession run({ .script = "mouse 5 5\nwait 50" });
    bool returned = false;
    int status = run.run([&] {
        dos::getch();
        returned = true;
    });
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(returned);
}

TEST(Session, AnInnerSessionGivesTheOuterOneBackWhenItEnds)
{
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

TEST(Session, ExitEndsTheProgramWithItsStatus)
{
    HeadlessSession run;
    EXPECT_EQ(run.run([] { dos::exit(3); }), 3);
}

TEST(Session, TimeOfDayFollowsProgramTimeAndTheScript)
{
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
        EXPECT_EQ(dos::rand(), 16838);
        EXPECT_EQ(dos::rand(), 5758);
        EXPECT_EQ(dos::rand(), 10113);
        dos::srand(1);
        EXPECT_EQ(dos::rand(), 16838);
    });
}

TEST(Session, TheMouseDriverReportsPositionButtonsAndReleases)
{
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
        EXPECT_EQ(mouse_call(6, 0).x.bx, 1);
        EXPECT_EQ(mouse_call(6, 0).x.bx, 0);
        EXPECT_EQ(mouse_call(6, 1).x.bx, 2);
    });
}

TEST(Session, AnOpeningMouseMoveLandsOnTheFreshDriver)
{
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
    HeadlessSession run({ .script = "wait 10\nmouse 600 10\nwait 100" });
    run.run([] {
        mouse_call(0);
        dos::REGS regs {};
        regs.x.ax = 7;
        regs.x.cx = 0;
        regs.x.dx = 500;
        dos::int86(0x33, &regs, &regs);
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
        gfx::setcolor(63);
        EXPECT_EQ(gfx::getcolor(), gfx::WHITE);
        EXPECT_EQ(gfx::getpixel(-1, 0), 0);
        EXPECT_EQ(gfx::getpixel(640, 479), 0);
        gfx::closegraph();
    });
}

TEST(Session, FilesUseDosNamesOnDriveC)
{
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
    std::ostringstream text;
    text << std::ifstream(file, std::ios::binary).rdbuf();
    return text.str();
}

TEST(Session, AReplayThatDiffersStopsThereAndLeavesItsSnapshot)
{
    auto dir = testing::make_temp_dir("dosdeck-check");
    const std::string red = hash_of({ kRed }), both = hash_of({ kRed, kBlue });
    Options options;
    options.video = VideoMode::Headless;
    options.script = Script::parse("wait 600\ncheck " + both + "\nwait 300\ncheck " + red + "\nwait 5000", "in.txt");
    options.snapshot = dir / "end.bmp";
    options.drive_c = dir;
    Nanos last_poll {};
    int status = 0;
    {
        testing::StreamFromFile errors(2, dir / "stderr.txt", O_WRONLY | O_CREAT | O_TRUNC);
        Session session(std::move(options), std::make_unique<HeadlessBackend>());
        status = session.run([&] { draws_red_then_blue(last_poll); });
    }
    EXPECT_EQ(status, 3);
    EXPECT_EQ(contents(dir / "stderr.txt"), "in.txt:4: the screen differs (" + both + " now)\n");
    EXPECT_EQ(last_poll, 800ms);  // the poll before 900 ms was the last
    auto snapshot = testing::read_snapshot(dir / "end.bmp");
    ASSERT_TRUE(snapshot.has_value());
    EXPECT_EQ(sha256_hex(*snapshot), both);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace dosdeck
