// Live input and pacing in real time, on a host whose clock moves only when
// the session sleeps or the program is busy.
#include "input_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>
#include <utility>
#include <optional>

#include "dosdeck/dos.h"
#include "dosdeck/graphics.h"
#include "fake_host.h"
#include "session.h"
#include "session_fixture.h"

namespace dosdeck {
namespace {

using namespace std::chrono_literals;
using testing::FakeHost;
namespace fs = std::filesystem;

InputEvent key(uint16_t code) { return { .kind = InputEvent::Kind::Key, .bios_code = code }; }

Nanos now() { return Session::current().clock().now(); }

void open_window()
{
    int16_t driver = gfx::DETECT, mode = 0;
    gfx::initgraph(&driver, &mode, "");
}

class LiveSession : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The newest session first, which was made while the others were current.
        m_session.reset();
        while (!m_given_up.empty())
            m_given_up.pop_back();
        fs::remove_all(m_dir);
    }

    int run(const std::function<void()>& body)
    {
        Options options;
        options.program = "test";
        options.video = VideoMode::Window;
        options.start_time = 12h;
        options.drive_c = m_dir;
        options.script = m_script;
        options.rewind = m_rewind;
        options.record = m_record;
        m_session = std::make_unique<Session>(std::move(options), std::move(m_owned));
        try {
            return m_session->run(body);
        } catch (const testing::RunReplaced&) {
            return kReplaced;
        } catch (const testing::CopyWoken& woken) {
            m_woken.push_back(woken);
            return kWoken;
        }
    }

    // What run() gives when the host started the program afresh in its place,
    // or woke a copy of it.
    static constexpr int kReplaced = -1;
    static constexpr int kWoken = -2;

    // The run, and the runs of the copies woken in it, on hosts kept as
    // each left off, until one ends; that one's status.
    int run_through_rewinds(const std::function<void()>& body)
    {
        int status = run(body);
        while (status == kWoken) {
            m_owned = host().woken(m_woken.back());
            m_given_up.push_back({ std::move(m_session), m_host });
            m_host = m_owned.get();
            status = run(body);
        }
        return status;
    }
    // The host of each run given up.
    const FakeHost& given_up(size_t run) const { return *m_given_up.at(run).second; }
    std::vector<testing::CopyWoken> m_woken;

    // For the next case of a table.
    void start_again()
    {
        TearDown();
        m_dir = testing::make_temp_dir("dosdeck-live");
        m_owned = std::make_unique<FakeHost>();
        m_host = m_owned.get();
        m_woken.clear();
    }

    FakeHost& host() { return *m_host; }

    std::optional<Script> m_script;
    bool m_rewind { false };
    std::optional<fs::path> m_record;

private:
    std::vector<std::pair<std::unique_ptr<Session>, FakeHost*>> m_given_up;
    std::unique_ptr<FakeHost> m_owned = std::make_unique<FakeHost>();
    FakeHost* m_host = m_owned.get();
    fs::path m_dir = testing::make_temp_dir("dosdeck-live");
    std::unique_ptr<Session> m_session;
};

TEST_F(LiveSession, AnIdleStepInAWindowTakesTenMillisecondsOfRealTime)
{
    run([&] {
        open_window();
        EXPECT_EQ(dos::kbhit(), 0);
        EXPECT_EQ(now(), 10ms);
        EXPECT_EQ(host().elapsed(), 10ms);
    });
}

TEST_F(LiveSession, AnIdleStepEndsWhenTheWindowsInputComes)
{
    struct Case {
        FakeHost::Since arrives;
        int empty_polls;  // before the key is seen
        Nanos seen_at;
    };
    for (const Case& c : { Case { 4ms, 1, 4ms }, Case { 500us, 1, 500us }, Case { 15ms, 2, 15ms } }) {
        start_again();
        host().arrive(c.arrives, key(0x1E61));
        int empty_polls = 0;
        run([&] {
            open_window();
            while (!dos::kbhit())
                ++empty_polls;
            EXPECT_EQ(now(), c.seen_at);
            EXPECT_EQ(dos::bioskey(0), 0x1E61);
        });
        EXPECT_EQ(empty_polls, c.empty_polls) << c.arrives.count();
    }
}

// A game's step is a count of delays between empty polls. The poll after a
// key is an idle step of program time, by the rules every recording keeps,
// but it must not cost real time too, or each key would slow the game.
TEST_F(LiveSession, KeysDoNotSlowAGameThatCountsItsDelays)
{
    constexpr int kKeys = 10;
    for (int i = 0; i < kKeys; ++i)
        host().arrive(50ms + i * 100ms, key(0x4800));
    run([&] {
        open_window();
        int ticks = 0;
        while (ticks < 1000) {
            if (dos::kbhit())
                EXPECT_EQ(dos::bioskey(0), 0x4800);
            else {
                gfx::putpixel(++ticks % kScreenWidth, 0, gfx::WHITE);
                dos::delay(1);
            }
        }
        // The first poll and each after a key are idle steps.
        EXPECT_EQ(now(), 1000ms + (1 + kKeys) * 10ms);
        // In real time: the ticks' delays and the first poll's step, which
        // no key came before.
        EXPECT_GE(host().elapsed(), 1000ms);
        EXPECT_LE(host().elapsed(), 1010ms);
    });
}

// A loop that polls without delays, as a paused game does, keeps time by its
// idle steps alone, the steps after keys too.
TEST_F(LiveSession, KeysKeepALoopThatOnlyPollsOnTime)
{
    for (int i = 0; i < 10; ++i)
        host().arrive(50ms + i * 100ms, key(0x1970));
    run([&] {
        open_window();
        for (int16_t x = 0; now() < 1s; ++x) {
            gfx::putpixel(x % kScreenWidth, 0, x % 2 ? gfx::BLACK : gfx::WHITE);
            if (dos::kbhit())
                dos::bioskey(0);
        }
        EXPECT_EQ(now(), 1s);
        EXPECT_EQ(host().elapsed(), 1s);
    });
}

// A program paused on a still screen polls the keyboard a hundred times a
// second; its idle steps are slept as a few long waits, one step a poll as
// before, and program time never runs ahead of real time.
TEST_F(LiveSession, AStillScreenSleepsItsIdleStepsAsFewLongWaits)
{
    int polls = 0;
    int sleeps_in_the_last_five_seconds = 0;
    run([&] {
        open_window();
        gfx::putpixel(0, 0, gfx::WHITE);
        while (now() < 10s) {
            if (now() == 5s)
                sleeps_in_the_last_five_seconds = -host().sleeps();
            EXPECT_EQ(dos::kbhit(), 0);
            ++polls;
            EXPECT_LE(now(), host().elapsed());
            EXPECT_GE(now(), host().elapsed() - 1s);
        }
        sleeps_in_the_last_five_seconds += host().sleeps();
    });
    EXPECT_EQ(polls, 1000);
    EXPECT_LE(host().sleeps(), 100);
    EXPECT_LE(sleeps_in_the_last_five_seconds, 12);
}

// However long the wait, input ends it when it comes, and the program sees
// it at its next poll.
TEST_F(LiveSession, InputEndsALongIdleWaitAtOnce)
{
    host().arrive(20300ms, key(0x1E61));
    run([&] {
        open_window();
        while (!dos::kbhit()) { }
        EXPECT_EQ(host().elapsed(), 20300ms);
        EXPECT_LE(now(), 20300ms);
        EXPECT_EQ(dos::bioskey(0), 0x1E61);
    });
}

// A program that draws as it polls is shown what it draws in time: its
// steps are slept one by one.
TEST_F(LiveSession, AProgramDrawingAsItPollsSleepsStepByStep)
{
    run([&] {
        open_window();
        for (int16_t x = 0; x < 300; ++x) {
            gfx::putpixel(x, 0, gfx::WHITE);
            EXPECT_EQ(dos::kbhit(), 0);
            EXPECT_EQ(host().elapsed(), now());
        }
    });
}

TEST_F(LiveSession, AKeyWaitFollowsRealTimeToTheKey)
{
    host().arrive(250ms, key(0x2D78));
    run([&] {
        open_window();
        EXPECT_EQ(dos::getch(), 'x');
        EXPECT_EQ(now(), 250ms);
        EXPECT_EQ(host().elapsed(), 250ms);
    });
}

TEST_F(LiveSession, DelaysNeverRunAheadOfRealTime)
{
    run([&] {
        open_window();
        dos::delay(5);
        EXPECT_EQ(host().sleeps(), 0);  // too little ahead to be worth a sleep
        dos::delay(5);
        EXPECT_EQ(host().elapsed(), 10ms);
        dos::delay(100);
        EXPECT_EQ(host().elapsed(), 110ms);
        EXPECT_EQ(now(), 110ms);
    });
}

TEST_F(LiveSession, AProgramFarBehindRealTimeGivesUpCatchingUp)
{
    for (auto [busy, elapsed] : { std::pair { 30ms, 50ms }, std::pair { 200ms, 240ms } }) {
        start_again();
        run([&] {
            open_window();
            host().spend(busy);
            dos::delay(10);
            dos::delay(40);
            EXPECT_EQ(host().elapsed(), elapsed) << busy.count();
        });
    }
}

TEST_F(LiveSession, AChangingScreenIsShownOncePerRefresh)
{
    run([&] {
        open_window();
        const int before = host().frames_shown();
        for (int16_t x = 0; x < 160; ++x) {
            gfx::putpixel(x, 0, gfx::WHITE);
            dos::delay(1);
        }
        const int refreshes = static_cast<int>(host().elapsed() / FakeHost::kRefresh);
        EXPECT_EQ(host().elapsed(), 160ms);
        EXPECT_LE(host().frames_shown() - before, refreshes + 1);
        EXPECT_GE(host().frames_shown() - before, refreshes);
    });
}

// The close ends the wait of the poll it came in, and the program at its
// next poll, with or without a recording, where the replay of a recording
// ends too.
TEST_F(LiveSession, ClosingTheWindowEndsTheProgramAtItsNextPoll)
{
    host().arrive(25ms, { .kind = InputEvent::Kind::Quit });
    Nanos last_poll {};
    int status = run([&] {
        open_window();
        for (;;) {
            last_poll = now();
            dos::kbhit();
        }
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(last_poll, 25ms);
    EXPECT_EQ(host().elapsed(), 25ms);
}

// The page's wait ends only for input that comes while it waits: a key
// that came while the program was busy between two key waits is read by the
// second at once, not after the longest wait.
TEST_F(LiveSession, AKeyThatCameWhileTheProgramWasBusyEndsTheNextKeyWaitAtOnce)
{
    host().wake_only_for_new_input();
    host().arrive(100ms, key(0x1E61));
    host().arrive(120ms, key(0x3062));
    std::vector<int> read;
    run([&] {
        open_window();
        read.push_back(dos::getch());
        host().spend(50ms);  // saving a file, say
        read.push_back(dos::getch());
    });
    EXPECT_EQ(read, (std::vector<int> { 'a', 'b' }));
    EXPECT_LT(host().elapsed(), 1s);
}

// The user stopped the replay; it did not end before its checks by itself.
TEST_F(LiveSession, ClosingTheWindowDuringAReplayIsNoFailure)
{
    m_script = Script::parse("wait 1000\ncheck " + std::string(64, '0') + "\n", "s");
    host().arrive(25ms, { .kind = InputEvent::Kind::Quit });
    int status = run([&] {
        open_window();
        for (;;)
            dos::kbhit();
    });
    EXPECT_EQ(status, 0);
}

// Without a window the keys come from the terminal, where an ESC may begin
// a key's sequence or be the Esc key.
TEST_F(LiveSession, AnEscapeOnTheTerminalWaitsBrieflyForTheRestOfItsSequence)
{
    struct Case {
        FakeHost::Since rest_arrives;
        uint16_t key;
        Nanos read_at;
    };
    for (const Case& c : { Case { 10ms, 0x4800, 10ms }, Case { 29ms, 0x4800, 29ms }, Case { 40ms, 0x011B, 30ms } }) {
        start_again();
        host().type(0ms, "\x1b");
        host().type(c.rest_arrives, "[A");
        host().keep_stdin_open();
        run([&] {
            EXPECT_EQ(dos::bioskey(0), c.key) << c.rest_arrives.count();
            EXPECT_EQ(now(), c.read_at) << c.rest_arrives.count();
        });
    }
}

TEST_F(LiveSession, TheEndOfTheTerminalsInputEndsTheProgram)
{
    host().type(70ms, "q");
    std::vector<int16_t> typed;
    int status = run([&] {
        for (;;)
            typed.push_back(dos::getch());
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(typed, std::vector<int16_t> { 'q' });
    EXPECT_EQ(host().elapsed(), 70ms);
}

// A script that ends in `live` plays as fast as it can, then program time
// follows real time from where the script left it.
TEST_F(LiveSession, AScriptThatGoesLivePlaysAtFullSpeedThenFollowsRealTime)
{
    m_script = Script::parse("wait 400\nkey a\nwait 600\nlive\n", "s");
    host().arrive(150ms, key(0x011B));
    run([&] {
        open_window();
        dos::delay(1000);
        EXPECT_EQ(host().elapsed(), 0ms);
        EXPECT_EQ(dos::bioskey(0), 0x1E61);  // given at 400 ms, while the delay ran
        dos::delay(100);
        EXPECT_EQ(host().elapsed(), 100ms);
        EXPECT_EQ(dos::getch(), 0x1B);
        EXPECT_EQ(now(), 1150ms);
        EXPECT_EQ(host().elapsed(), 150ms);
    });
}

// Played at full speed in a window, a long stretch of script is shown at
// most once a refresh, and its last frame is on the screen once play goes on
// live, within a refresh.
TEST_F(LiveSession, TheFastPartIsShownAtMostOnceARefreshAndEndsOnItsLastFrame)
{
    m_script = Script::parse("wait 5000\nlive\n", "s");
    host().arrive(550ms, key(0x011B));  // 50 ms after the live point
    run([&] {
        open_window();
        const int before = host().frames_shown();
        for (int16_t x = 0; now() < 5s; ++x) {
            gfx::putpixel(x % kScreenWidth, x / kScreenWidth, gfx::WHITE);
            host().spend(100us);  // a busy program: real time passes
            dos::delay(1);
        }
        const auto fast_part = host().elapsed();
        const int shown = host().frames_shown() - before;
        const int refreshes = static_cast<int>(fast_part / FakeHost::kRefresh);
        EXPECT_EQ(fast_part, 500ms);
        EXPECT_LE(shown, refreshes + 1);
        EXPECT_GE(shown, refreshes / 2);
        gfx::putpixel(639, 479, gfx::YELLOW);  // the first thing drawn live
        const Framebuffer last = Session::current().screen();
        EXPECT_EQ(dos::getch(), 0x1B);
        EXPECT_EQ(host().elapsed(), 550ms);
        EXPECT_TRUE(std::equal(last.pixels().begin(), last.pixels().end(), host().last_shown().pixels().begin()));
    });
}

// Keys typed while a script plays at full speed wait for the live part: the
// program reads them as soon as it plays live, at once in real time.
TEST_F(LiveSession, AKeyTypedDuringALongFastPartIsReadOnceLive)
{
    m_script = Script::parse("wait 600000\nlive\n", "s");
    host().arrive(0ms, key(0x1E61));
    std::optional<Nanos> read_at;
    run([&] {
        open_window();
        for (int16_t x = 0; !dos::kbhit() && now() < 601s; ++x) {
            gfx::putpixel(x % kScreenWidth, 0, x / kScreenWidth % 2 ? gfx::BLACK : gfx::WHITE);
            dos::delay(10);
        }
        ASSERT_TRUE(dos::kbhit());
        EXPECT_EQ(dos::bioskey(0), 0x1E61);
        read_at = now();
    });
    ASSERT_TRUE(read_at);
    EXPECT_GE(*read_at, 600s);
    EXPECT_LE(*read_at, 600s + 20ms);
    EXPECT_LE(host().elapsed(), 20ms);
}

uint16_t kF9 = 0x4300;

// Keys a game in play reads until Esc, or until its run is replaced,
// drawing as it polls, so that program time keeps level with real time.
void read_keys_until_esc(std::vector<uint16_t>& read)
{
    open_window();
    for (int16_t x = 0; read.empty() || read.back() != 0x011B; ++x) {
        gfx::putpixel(x % kScreenWidth, 0, x / kScreenWidth % 2 ? gfx::BLACK : gfx::WHITE);
        if (dos::kbhit())
            read.push_back(dos::bioskey(0));
    }
}

TEST_F(LiveSession, F9StartsAfreshWithTheSessionUpToFiveSecondsBefore)
{
    struct Case {
        bool offered;
        FakeHost::Since f9_at;
        std::optional<Nanos> live_at;  // in the script started over with; none when F9 is no rewind
    };
    const Case cases[] = {
        { true, 7s, 2s },
        { true, 4s, 0s },
        { false, 7s, std::nullopt },
    };
    for (const Case& c : cases) {
        start_again();
        m_rewind = c.offered;
        host().arrive(300ms, key(0x1E61));
        host().arrive(2500ms, key(0x3062));
        host().arrive(c.f9_at, key(kF9));
        host().arrive(c.f9_at + 100ms, key(0x011B));
        std::vector<uint16_t> read;
        const int status = run([&] { read_keys_until_esc(read); });
        // A rewind replaces the run where F9 came: neither it nor Esc is read.
        const std::vector<uint16_t> f9_unread { 0x1E61, 0x3062 };
        const std::vector<uint16_t> f9_read { 0x1E61, 0x3062, kF9, 0x011B };
        EXPECT_EQ(read, c.live_at ? f9_unread : f9_read) << c.f9_at.count();
        EXPECT_EQ(status, c.live_at ? kReplaced : 0);
        ASSERT_EQ(host().started_over().size(), c.live_at ? 1u : 0u);
        if (!c.live_at)
            continue;
        Script again = Script::parse(host().started_over()[0], "again");
        EXPECT_TRUE(again.goes_live());
        EXPECT_EQ(again.end(), *c.live_at);
        std::vector<std::string> lines;
        for (const ScriptEvent& event : again.events())
            lines.push_back(std::to_string(event.at / 1ms) + " " + script_line(event));
        std::vector<std::string> expected { "0 time 12:00:00.00" };
        if (*c.live_at > 300ms)
            expected.push_back("300 key a");
        expected.push_back(std::to_string(*c.live_at / 1ms) + " live");
        EXPECT_EQ(lines, expected);
    }
}

// A rewind the host cannot make leaves the game playing where it was, and
// the program says why, by its name.
TEST_F(LiveSession, ARewindThatCannotBeMadeSaysWhyAndPlaysOn)
{
    m_rewind = true;
    host().refuse_start_over("no room for the script");
    host().arrive(6s, key(kF9));
    host().arrive(6100ms, key(0x011B));
    std::vector<uint16_t> read;
    ::testing::internal::CaptureStderr();
    const int status = run([&] { read_keys_until_esc(read); });
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(errors, "test: cannot rewind: no room for the script\n");
    EXPECT_EQ(read, std::vector<uint16_t> { 0x011B });
}

TEST_F(LiveSession, F9RewindsAProgramWaitingForAKey)
{
    m_rewind = true;
    host().arrive(6s, key(kF9));
    host().arrive(6100ms, key(0x011B));
    const int status = run([&] {
        open_window();
        dos::getch();
        ADD_FAILURE() << "the key wait went on after F9";
    });
    EXPECT_EQ(status, kReplaced);
    ASSERT_EQ(host().started_over().size(), 1u);
    EXPECT_EQ(Script::parse(host().started_over()[0], "again").end(), 1s);
}

// The session F9 starts afresh with is where the game was five seconds
// before, and from there the game is played live again, and can rewind again.
TEST_F(LiveSession, TheSessionStartedAfreshGoesOnLiveFromTheRewindsMoment)
{
    m_rewind = true;
    host().arrive(300ms, key(0x1E61));
    host().arrive(6s, key(kF9));
    host().arrive(6100ms, key(0x011B));
    std::vector<uint16_t> first;
    run([&] { read_keys_until_esc(first); });
    ASSERT_EQ(host().started_over().size(), 1u);
    const std::string rewound = host().started_over()[0];

    start_again();
    m_rewind = true;
    m_script = Script::parse(rewound, "rewound");
    host().arrive(200ms, key(0x3062));
    host().arrive(5500ms, key(kF9));
    host().arrive(5600ms, key(0x011B));
    std::vector<uint16_t> read;
    EXPECT_EQ(run([&] { read_keys_until_esc(read); }), kReplaced);
    EXPECT_EQ(read, (std::vector<uint16_t> { 0x1E61, 0x3062 }));
    ASSERT_EQ(host().started_over().size(), 1u);
    const Script twice = Script::parse(host().started_over()[0], "twice");
    std::vector<std::string> lines;
    for (const ScriptEvent& event : twice.events())
        lines.push_back(std::to_string(event.at / 1ms) + " " + script_line(event));
    // Live again at 1 s, b came 200 ms later, F9 at 6.5 s program time goes back to 1.5 s.
    EXPECT_EQ(lines, (std::vector<std::string> { "0 time 12:00:00.00", "300 key a", "1200 key b", "1500 live" }));
}

// Where the host keeps copies, F9 wakes the newest one at or before the
// target with the input given after its moment up to the target, and the
// input that came after F9, at the target; the run then goes on in that copy.
TEST_F(LiveSession, F9WakesTheNewestCopyBeforeTheTargetWithTheInputSinceAndAfter)
{
    m_rewind = true;
    host().can_keep_copies();
    host().arrive(300ms, key(0x1E61));   // a: before the copy that is woken
    host().arrive(2200ms, key(0x3062));  // b: after it, before the target
    host().arrive(4000ms, key(0x2E63));  // c: after the target, undone
    host().arrive(7500ms, key(kF9));
    host().arrive(7500ms, key(0x2064));  // d: in the same poll as F9
    host().arrive(7600ms, key(0x011B));
    std::vector<uint16_t> read;
    const int status = run_through_rewinds([&] {
        read.clear();
        read_keys_until_esc(read);
    });
    ASSERT_EQ(m_woken.size(), 1u);
    const auto& kept = given_up(0).kept();
    auto woken = std::find_if(kept.begin(), kept.end(), [&](const auto& copy) { return copy.first == m_woken[0].id; });
    ASSERT_NE(woken, kept.end());
    EXPECT_GE(woken->second, 2s);
    EXPECT_LT(woken->second, 2200ms);
    const Script script = Script::parse(m_woken[0].input, "handed");
    ASSERT_TRUE(script.goes_live());
    std::vector<std::string> lines;
    for (const ScriptEvent& event : script.events())
        lines.push_back(script_line(event));
    EXPECT_EQ(lines, (std::vector<std::string> { "key b", "key d", "live" })) << m_woken[0].input;
    const auto events = script.events();
    EXPECT_GE(events[0].at, 2200ms);
    EXPECT_LT(events[0].at, 2300ms);
    // Five seconds before F9 reached the program, in the copy's own time.
    EXPECT_GE(events[1].at, 2500ms);
    EXPECT_LT(events[1].at, 2600ms);
    EXPECT_EQ(events[2].at, events[1].at);
    EXPECT_EQ(script.end(), events[2].at);
    // The woken copy plays b and d, and goes on live to Esc; c is undone.
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read, (std::vector<uint16_t> { 0x1E61, 0x3062, 0x2064, 0x011B }));
}

// A copy kept in a key wait, woken with a target at its own moment, has its
// input due at once: the key wait goes on live and gets the key typed after F9.
TEST_F(LiveSession, ACopyKeptInAKeyWaitWokenAtItsMomentGoesOnLive)
{
    m_rewind = true;
    host().can_keep_copies();
    host().arrive(3s, key(kF9));
    host().arrive(3s, key(0x1E61));
    host().arrive(3100ms, key(0x011B));
    std::vector<uint16_t> read;
    const int status = run_through_rewinds([&] {
        read.clear();
        open_window();
        read.push_back(static_cast<uint16_t>(dos::getch()));
        read.push_back(static_cast<uint16_t>(dos::getch()));
    });
    EXPECT_EQ(m_woken.size(), 1u);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read, (std::vector<uint16_t> { 'a', 0x1B }));
}

// With every copy gone, as the kernel may end them, F9 does nothing: the
// program plays on with the keys typed after it, and the user is told.
TEST_F(LiveSession, F9WithNoCopyLeftLetsPlayGoOnAndSaysSo)
{
    m_rewind = true;
    host().can_keep_copies();
    host().arrive(300ms, key(0x1E61));
    host().arrive(7s, key(kF9));
    host().arrive(7s, key(0x3062));
    host().arrive(7100ms, key(0x011B));
    const fs::path errors = testing::make_temp_dir("dosdeck-live-err") / "stderr";
    std::vector<uint16_t> read;
    int status = 0;
    {
        testing::StreamFromFile stderr_to_file(STDERR_FILENO, errors, O_WRONLY | O_CREAT | O_TRUNC);
        status = run_through_rewinds([&] {
            open_window();
            for (int16_t x = 0; read.empty() || read.back() != 0x011B; ++x) {
                gfx::putpixel(x % kScreenWidth, 0, x / kScreenWidth % 2 ? gfx::BLACK : gfx::WHITE);
                if (now() > 6s)
                    host().copies_die();
                if (dos::kbhit())
                    read.push_back(dos::bioskey(0));
            }
        });
    }
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(m_woken.empty());
    EXPECT_TRUE(host().started_over().empty());
    EXPECT_EQ(read, (std::vector<uint16_t> { 0x1E61, 0x3062, 0x011B }));
    std::ifstream in(errors);
    const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(said.find("cannot rewind"), std::string::npos) << said;
    fs::remove_all(errors.parent_path());
}

// The window closed right after F9, before the rewind was carried out,
// ends the program there, whether the host keeps copies or starts over.
TEST_F(LiveSession, ACloseRightAfterF9EndsTheProgram)
{
    for (const bool copies : { true, false }) {
        start_again();
        m_rewind = true;
        if (copies)
            host().can_keep_copies();
        host().arrive(7s, key(kF9));
        host().arrive(7s, { .kind = InputEvent::Kind::Quit });
        std::vector<uint16_t> read;
        EXPECT_EQ(run_through_rewinds([&] {
            read.clear();
            read_keys_until_esc(read);
        }), 0) << copies;
        EXPECT_TRUE(m_woken.empty()) << copies;
        EXPECT_TRUE(host().started_over().empty()) << copies;
    }
}

// Keys typed while a script that goes on live plays at full speed (a copy
// woken by F9, a resumed session) reach the program once it plays live; a
// replay that ends without live play ignores them.
TEST_F(LiveSession, KeysTypedWhileAScriptPlaysFastReachTheLivePlayThatFollows)
{
    for (const bool goes_live : { true, false }) {
        start_again();
        m_script = Script::parse(goes_live ? "wait 3000\nlive\n" : "wait 3000\n", "s");
        host().arrive(0s, key(0x1E61));
        host().arrive(100ms, key(0x011B));
        std::vector<uint16_t> read;
        Nanos first_read_at {};
        run([&] {
            open_window();
            for (int16_t x = 0; read.empty() || read.back() != 0x011B; ++x) {
                gfx::putpixel(x % kScreenWidth, 0, x / kScreenWidth % 2 ? gfx::BLACK : gfx::WHITE);
                if (dos::kbhit()) {
                    if (read.empty())
                        first_read_at = now();
                    read.push_back(dos::bioskey(0));
                }
            }
        });
        if (goes_live) {
            EXPECT_EQ(read, (std::vector<uint16_t> { 0x1E61, 0x011B }));
            EXPECT_GE(first_read_at, 3s);
        } else {
            EXPECT_TRUE(read.empty());
        }
    }
}

// A resumed session played at full speed keeps the copies live play would
// have left: their spacing is that of their age once play goes on live, at
// 30 s, not of their age when they are made.
TEST_F(LiveSession, CopiesOfAResumedSessionAreSpacedByTheirAgeAtTheLivePoint)
{
    m_rewind = true;
    host().can_keep_copies();
    m_script = Script::parse("wait 30000\nlive\n", "s");
    run([&] {
        open_window();
        for (int16_t x = 0; now() < 33s; ++x) {
            gfx::putpixel(x % kScreenWidth, 0, x / kScreenWidth % 2 ? gfx::BLACK : gfx::WHITE);
            dos::delay(100);
        }
    });
    // From the first poll in the window, at 100 ms: older than 10 s at 30 s,
    // one per 15 s; younger, one a second from the first poll past 20 s on,
    // into live play.
    std::vector<Nanos> expected { 100ms, 15s, 20100ms };
    for (Nanos at = 21s; at <= 33s; at += 1s)
        expected.push_back(at);
    std::vector<Nanos> made;
    for (const auto& copy : host().kept())
        made.push_back(copy.second);
    EXPECT_EQ(made, expected);
}

// A paused game shows nothing new and is given nothing: its pause keeps one
// copy per 50 s (from the last copy before it), not one a second, and F9
// across the pause still goes back exactly five seconds, from the newest
// copy at or before then, the pause played again at full speed.
TEST_F(LiveSession, APauseKeepsACopyOnlyOncePerFiftySecondsAndARewindAcrossItGoesBackFiveSeconds)
{
    m_rewind = true;
    host().can_keep_copies();
    host().arrive(2500ms, key(0x1970));    // p: pauses, drawn no more
    host().arrive(120500ms, key(0x1970));  // p: plays on, undone by the rewind
    host().arrive(124500ms, key(kF9));
    host().arrive(125s, key(0x1970));      // p, in the rewound game: plays on
    host().arrive(126s, key(0x011B));
    std::vector<uint16_t> read;
    Nanos read_after_rewind_at {};
    const int status = run_through_rewinds([&] {
        read.clear();
        open_window();
        bool paused = false;
        for (int16_t x = 0; read.empty() || read.back() != 0x011B; ++x) {
            if (!paused)
                gfx::putpixel(x % kScreenWidth, 0, x / kScreenWidth % 2 ? gfx::BLACK : gfx::WHITE);
            if (dos::kbhit()) {
                read.push_back(dos::bioskey(0));
                paused = read.back() == 0x1970 ? !paused : paused;
                if (read.size() == 2)
                    read_after_rewind_at = now();
            }
            dos::delay(100);
        }
    });
    ASSERT_EQ(m_woken.size(), 1u);
    // Drawing up to p at about 2.6 s, a copy a second; the one at 3 s has
    // seen p, the next 50 s later; after the pause one a second again. Each
    // at the first poll from then, a loop's step (110 ms) at most later.
    const std::vector<Nanos> due { 1s, 2s, 3s, 53s, 103s, 121s, 122s, 123s, 124s };
    std::vector<Nanos> made;
    for (const auto& copy : given_up(0).kept()) {
        if (copy.second >= 1s)
            made.push_back(copy.second);
    }
    ASSERT_EQ(made.size(), due.size());
    for (size_t i = 0; i < due.size(); ++i) {
        EXPECT_GE(made[i], due[i]) << i;
        EXPECT_LT(made[i], due[i] + 110ms) << i;
    }
    const auto& kept = given_up(0).kept();
    auto woken = std::find_if(kept.begin(), kept.end(), [&](const auto& copy) { return copy.first == m_woken[0].id; });
    ASSERT_NE(woken, kept.end());
    EXPECT_EQ(woken->second, made[4]);
    // F9 reached the program at 124.5-124.6 s: the target is 5 s before,
    // before the p that ended the pause, and nothing is given up to it.
    const Script script = Script::parse(m_woken[0].input, "handed");
    ASSERT_TRUE(script.goes_live());
    ASSERT_EQ(script.events().size(), 1u) << m_woken[0].input;
    EXPECT_GE(script.end(), 119500ms);
    EXPECT_LE(script.end(), 119600ms);
    // The rewound game is still paused, and 5 s behind the screen's time.
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read, (std::vector<uint16_t> { 0x1970, 0x1970, 0x011B }));
    EXPECT_GE(read_after_rewind_at, 120s);
    EXPECT_LE(read_after_rewind_at, 120200ms);
}

// The screen's input that the program is never handed (F9, which the
// rewinder takes; a screenshot) ends a live idle step's wait at once, but
// not the step: a replay of the recording, which never sees that input, runs
// the whole step. So a poll loop's polls stay an idle step (10 ms) apart, as
// in the replay, when F9 finds no copy left and play goes on, or a
// screenshot is saved.
TEST_F(LiveSession, InputNeverHandedToTheProgramLeavesItsPollsWhereTheReplayHasThem)
{
    const InputEvent screenshot { .kind = InputEvent::Kind::Screenshot };
    for (const InputEvent& taken : { key(kF9), screenshot }) {
        start_again();
        const bool f9 = taken.kind == InputEvent::Kind::Key;
        m_rewind = true;
        const fs::path dir = testing::make_temp_dir("dosdeck-live-rec");
        m_record = dir / "session.txt";
        host().can_keep_copies();
        host().arrive(155ms, taken);
        host().arrive(2300ms, key(0x011B));
        std::vector<Nanos> polls;
        const auto body = [&] {
            polls.clear();
            open_window();
            for (int16_t x = 0;; ++x) {
                host().copies_die();
                polls.push_back(now());
                gfx::putpixel(x % kScreenWidth, 0, x / kScreenWidth % 2 ? gfx::BLACK : gfx::WHITE);
                if (dos::kbhit() && dos::bioskey(0) == 0x011B)
                    return;
            }
        };
        const fs::path was = fs::current_path();
        fs::current_path(dir);  // where the screenshot is saved
        const int status = run_through_rewinds(body);
        fs::current_path(was);
        ASSERT_EQ(status, 0) << f9;
        EXPECT_TRUE(m_woken.empty()) << f9;
        EXPECT_EQ(fs::exists(dir / "test-screenshot-1.bmp"), !f9);
        ASSERT_GE(polls.size(), 3u) << f9;
        // Up to Esc, which the program is handed where it came.
        std::vector<Nanos> steps;
        for (size_t i = 1; i + 1 < polls.size(); ++i)
            steps.push_back(polls[i] - polls[i - 1]);
        EXPECT_EQ(steps, std::vector<Nanos>(steps.size(), 10ms)) << f9;
        const std::vector<Nanos> live = polls;
        std::ifstream in(*m_record);
        testing::SessionSetup replay;
        replay.script.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        testing::HeadlessSession headless(replay);
        EXPECT_EQ(headless.run(body), 0) << f9 << replay.script;
        EXPECT_EQ(polls, live) << f9 << replay.script;
        fs::remove_all(dir);
    }
}

// A close that comes after F9, before the rewind is carried out, ends the
// program as any close does: once it has read what it was handed before F9,
// which the recording holds and its replay hands it too.
TEST_F(LiveSession, ACloseAfterF9LetsTheProgramReadWhatCameBeforeF9)
{
    m_rewind = true;
    m_record = testing::make_temp_dir("dosdeck-live-rec") / "session.txt";
    host().can_keep_copies();
    host().arrive(7s, key(0x1E61));
    host().arrive(7s, key(kF9));
    host().arrive(7s, { .kind = InputEvent::Kind::Quit });
    std::vector<uint16_t> read;
    const auto body = [&] {
        read.clear();
        read_keys_until_esc(read);
    };
    ASSERT_EQ(run_through_rewinds(body), 0);
    EXPECT_TRUE(m_woken.empty());
    EXPECT_EQ(read, (std::vector<uint16_t> { 0x1E61 }));
    std::ifstream in(*m_record);
    testing::SessionSetup replay;
    replay.script.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    testing::HeadlessSession headless(replay);
    EXPECT_EQ(headless.run(body), 0) << replay.script;
    EXPECT_EQ(read, (std::vector<uint16_t> { 0x1E61 })) << replay.script;
    fs::remove_all(m_record->parent_path());
}

}  // namespace
}  // namespace dosdeck
