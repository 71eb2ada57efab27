#include "recorder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "dosdeck/dos.h"
#include "dosdeck/graphics.h"
#include "session.h"
#include "fake_host.h"
#include "session_fixture.h"
#include "sha256.h"

namespace dosdeck {
namespace {

using namespace std::chrono_literals;
using testing::FakeHost;
using testing::mouse_call;
namespace fs = std::filesystem;

// A file that is missing or empty gives an empty string rather than an error, so a test meets it
// as a failed comparison.
std::string contents(const fs::path& file)
{
    std::ostringstream text;
    text << std::ifstream(file, std::ios::binary).rdbuf();
    return text.str();
}

// The recording without its comment lines.
std::string script_part(const std::string& recording)
{
    std::istringstream lines(recording);
    std::string line, kept;
    while (std::getline(lines, line)) {
        if (!line.starts_with("#"))
            kept += line + "\n";
    }
    return kept;
}

// A BIOS key code has the scan code in its high byte and the character in its low one: 0x1E61 is
// the A key giving 'a' (0x61), and 0x011B is Esc.
InputEvent key(uint16_t code) { return { .kind = InputEvent::Kind::Key, .bios_code = code }; }
InputEvent move(int16_t x, int16_t y) { return { .kind = InputEvent::Kind::MouseMove, .x = x, .y = y }; }
InputEvent button(MouseButton b, bool pressed)
{
    return { .kind = InputEvent::Kind::MouseButton, .button = b, .pressed = pressed };
}
InputEvent quit() { return { .kind = InputEvent::Kind::Quit }; }

class RecorderTest : public ::testing::Test {
protected:
    void TearDown() override { fs::remove_all(m_dir); }

    fs::path m_dir = testing::make_temp_dir("dosdeck-record");
    // Built from m_dir, so it has to be declared after it.
    fs::path m_file = m_dir / "session.txt";
};

// Only for events that have a form in a script: the optional is dereferenced without a test.
ScriptEvent at(Nanos time, const InputEvent& event)
{
    ScriptEvent given = *script_event_of(event);
    given.at = time;
    return given;
}

TEST_F(RecorderTest, WritesEachEventAtTheTimeItIsHandedOver)
{
    const auto screen = std::make_unique<Framebuffer>();
    {
        Recorder recorder("serpent", 10h + 30min + 5s + 70ms, m_file, *screen);
        recorder.time_reached(0ms);
        recorder.note(at(0ms, key(0x1E61)));
        recorder.time_reached(15ms);
        recorder.note(at(15ms, move(5, 6)));
        ScriptEvent live;
        live.kind = ScriptEvent::Kind::Live;
        live.at = 15ms;
        recorder.note(live);  // changes nothing a replay would see
        recorder.time_reached(20ms);
        // Waits are counted from the last event written, not from the last time reached. The
        // button at 21.5 ms follows the move at 15, so the script says wait 6.5 although 20 ms was
        // reached in between, and the end at 40 leaves wait 18.5.
        recorder.time_reached(21500us);
        recorder.note(at(21500us, button(MouseButton::Right, true)));
        EXPECT_FALSE(recorder.finish(40ms).has_value());
    }
    std::string recording = contents(m_file);
    EXPECT_TRUE(recording.starts_with("# dosdeck session recording\n# program: serpent\n# build: "));
    EXPECT_EQ(script_part(recording),
        "time 10:30:05.07\nkey a\nwait 15\nmouse 5 6\nwait 6.5\ndown right\nwait 18.5\ncheck "
            + sha256_hex(screen->pixels()) + "\n");
}

// Each check holds the screen as it was when time last moved: what a replay
// sees when its time reaches the check.
TEST_F(RecorderTest, ChecksTheSecondsInWhichTheScreenChangedAndTheEnd)
{
    auto screen = std::make_unique<Framebuffer>();
    auto expected = std::make_unique<Framebuffer>();
    std::string red, blue;
    {
        Recorder recorder("serpent", 12h, m_file, *screen);
        recorder.time_reached(0ms);
        screen->set(1, 1, gfx::RED);
        recorder.time_reached(400ms);
        recorder.time_reached(1000ms);  // the whole second itself
        expected->set(1, 1, gfx::RED);
        red = sha256_hex(expected->pixels());
        recorder.time_reached(2500ms);  // nothing changed in the second before
        // The screen has been changed twice by the time 3000 is passed, but its hash is the one
        // last checked, so no line is written for that second.
        screen->set(1, 1, gfx::BLUE);
        screen->set(1, 1, gfx::RED);  // changed and back
        recorder.time_reached(2900ms);
        recorder.time_reached(3100ms);
        screen->set(2, 2, gfx::BLUE);
        // The check is dated at the first whole second after the change, 4000. Hence the script
        // waits 3000 from the check at 1000, and then 3200 to reach the key at 7200.
        recorder.time_reached(7200ms);  // one check for the four seconds passed
        recorder.note(at(7200ms, key(0x1E61)));
        screen->set(3, 3, gfx::GREEN);  // drawn after time last moved
        // The closing check is written even though its hash equals the one before. The green pixel
        // is not in it, as time has not moved since it was drawn.
        EXPECT_FALSE(recorder.finish(7200ms).has_value());
    }
    expected->set(2, 2, gfx::BLUE);
    blue = sha256_hex(expected->pixels());
    EXPECT_EQ(script_part(contents(m_file)),
        "time 12:00:00.00\nwait 1000\ncheck " + red + "\nwait 3000\ncheck " + blue + "\nwait 3200\nkey a\ncheck "
            + blue + "\n");
}

// The page keeps a game's recording as it goes, to resume it: a check is
// on file as soon as it is written, not only with the next event.
TEST_F(RecorderTest, ACheckIsOnFileAsSoonAsItIsWritten)
{
    auto screen = std::make_unique<Framebuffer>();
    Recorder recorder("serpent", 12h, m_file, *screen);
    recorder.time_reached(0ms);
    screen->set(1, 1, gfx::RED);
    recorder.time_reached(1500ms);
    // The recorder is still open and finish has not been called, so text left in the stream's
    // buffer would be missing here. The check is dated 1000, the second passed, not 1500.
    EXPECT_EQ(script_part(contents(m_file)),
        "time 12:00:00.00\nwait 1000\ncheck " + sha256_hex(screen->pixels()) + "\n");
}

TEST_F(RecorderTest, AFileThatCannotBeWrittenIsRefusedAtOnceWithTheReason)
{
    const auto screen = std::make_unique<Framebuffer>();
    const fs::path read_only = m_dir / "kept.txt";
    std::ofstream(read_only) << "kept";
    fs::permissions(read_only, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::pair<fs::path, std::string> cases[] = {
        { m_dir / "no" / "such" / "folder.txt", "No such file or directory" },
        { "/dev/full", "cannot write the recording to /dev/full: No space left on device" },
        { read_only, "cannot write the recording to " + read_only.string() + ": Permission denied" },
    };
    for (const auto& [file, reason] : cases) {
        try {
            Recorder("serpent", 12h, file, *screen);
            ADD_FAILURE() << file << " was taken";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(reason), std::string::npos) << error.what();
        }
    }
    EXPECT_EQ(contents(read_only), "kept");
}

// A link planted at the recording's name is replaced; what it points to is
// left alone, and the recording is on file as the session goes.
TEST_F(RecorderTest, ALinkAtTheNameIsReplacedNotFollowed)
{
    const auto screen = std::make_unique<Framebuffer>();
    const fs::path victim = m_dir / "victim.txt";
    std::ofstream(victim) << "victim";
    fs::create_symlink(victim, m_file);
    Recorder recorder("serpent", 12h, m_file, *screen);
    recorder.time_reached(5ms);
    recorder.note(at(5ms, key(0x1E61)));
    EXPECT_FALSE(fs::is_symlink(m_file));
    EXPECT_EQ(script_part(contents(m_file)), "time 12:00:00.00\nwait 5\nkey a\n");
    EXPECT_FALSE(recorder.finish(5ms).has_value());
    EXPECT_EQ(contents(victim), "victim");
}

// Events at each millisecond, a check each second the screen changed.
void play_seconds(Recorder& recorder, Framebuffer& screen, int seconds)
{
    for (int ms = 1; ms <= seconds * 1000; ++ms) {
        recorder.time_reached(Nanos(std::chrono::milliseconds(ms)));
        screen.set(ms % 640, 1, static_cast<uint8_t>(ms % 16));
        recorder.note(at(std::chrono::milliseconds(ms), key(ms % 2 ? 0x4800 : 0x5000)));
    }
}

// A full disk, here a size limit, cuts a line short: the recording is cut
// back to the last whole line, what the session would have written up to
// there, and the run is told why.
TEST_F(RecorderTest, AFullDiskLeavesTheRecordingEndingInAWholeLine)
{
    auto screen = std::make_unique<Framebuffer>();
    const fs::path whole = m_dir / "whole.txt";
    {
        Recorder recorder("serpent", 12h, whole, *screen);
        play_seconds(recorder, *screen, 3);
        EXPECT_FALSE(recorder.finish(3s).has_value());
    }
    screen = std::make_unique<Framebuffer>();
    std::optional<std::string> failure;
    testing::with_file_size_limit(4000, [&] {
        Recorder recorder("serpent", 12h, m_file, *screen);
        play_seconds(recorder, *screen, 3);
        failure = recorder.finish(3s);
    });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(*failure, "cannot write the recording to " + m_file.string() + ": File too large");
    const std::string kept = contents(m_file), all = contents(whole);
    ASSERT_LT(kept.size(), all.size());
    EXPECT_GT(kept.size(), 3000u);
    EXPECT_EQ(all.substr(0, kept.size()), kept);
    EXPECT_TRUE(kept.ends_with("\n"));
    EXPECT_NO_THROW(Script::parse(kept, "kept"));
}

// Input as a person gives it, each batch some real time after the one
// before, so that it arrives at every kind of point: at the start of key
// polls and mouse calls, during delays, idle steps, key waits and while the
// program draws.
struct Batch {
    // Counted from the batch before, not from the start; play_live adds the gaps up.
    FakeHost::Since after;
    std::vector<InputEvent> events;
};

std::string now() { return std::to_string(Session::current().clock().now().count()); }

std::string position()
{
    dos::REGS at = mouse_call(3);
    return now() + " buttons " + std::to_string(at.x.bx) + " at " + std::to_string(at.x.cx) + ","
        + std::to_string(at.x.dx);
}

// Everything a program could notice of its input, and when.
void traced_program(std::vector<std::string>& trace, const std::function<void()>& draw_slowly)
{
    int16_t driver = gfx::DETECT, mode = 0;
    gfx::initgraph(&driver, &mode, "");
    mouse_call(0);
    for (int round = 0;; ++round) {
        // The colour runs from 1 to 15 and so is never the background's 0. When the row is gone
        // over again it differs too: column 0 gets colour 1 in round 0 and 11 in round 640, so
        // every round changes the screen.
        gfx::putpixel(round % 640, 100, 1 + round % 15);  // so that its checks have something to see
        trace.push_back(position());
        // Mouse function 6 counts the releases of a button since it was last asked. A press and
        // release that arrive together leave no trace in the button state, so only this count
        // shows them.
        trace.push_back("releases " + std::to_string(mouse_call(6, 0).x.bx) + "," + std::to_string(mouse_call(6, 1).x.bx));
        // Live, this spends 10 ms of real time; in the replay it does nothing. The traces must
        // agree all the same, so real time may reach the program only through the input that is
        // recorded.
        if (round % 2 == 1)
            draw_slowly();  // past the window's next pump
        trace.push_back(position());
        if (dos::kbhit()) {
            uint16_t code = dos::bioskey(0);
            trace.push_back("key " + std::to_string(code));
            if (code == 0x011B)
                break;
        }
        if (round % 3 == 0)
            dos::delay(4);
    }
    // Reached only through Esc, so a trace with a "waits" line tells that the loop was left by the
    // key and not by the end of the session.
    trace.push_back("waits at " + now());
    const int16_t typed = dos::getch();
    trace.push_back("typed " + std::to_string(typed) + " at " + now());
}

struct Played {
    int status;
    std::vector<std::string> trace;
};

// Plays traced_program in a window whose input arrives at set real times, after the script's part
// if there is one. The session is gone when this returns, so the recording can then be read whole.
Played play_live(const std::vector<Batch>& batches, const fs::path& record, const fs::path& drive_c,
    std::optional<Script> script = std::nullopt)
{
    Options options;
    options.script = std::move(script);
    options.program = "traced";
    options.video = VideoMode::Window;
    options.start_time = 12h;
    options.record = record;
    options.drive_c = drive_c;
    Played played;
    auto window = std::make_unique<FakeHost>();
    // Taken before the pointer is moved into the session. The host itself stays where it is, so
    // the program can go on spending its time during the run.
    FakeHost& played_window = *window;
    FakeHost::Since at {};
    for (const Batch& batch : batches) {
        at += batch.after;
        for (const InputEvent& event : batch.events)
            window->arrive(at, event);
    }
    Session session(std::move(options), std::move(window));
    played.status = session.run([&] { traced_program(played.trace, [&] { played_window.spend(10ms); }); });
    return played;
}

Played replay(const std::string& script)
{
    testing::HeadlessSession run({ .script = script, .time_of_day = "08:00:00" });
    Played played;
    played.status = run.run([&] { traced_program(played.trace, [] { }); });
    return played;
}

// Holds no Esc and no quit: each test adds the ending it needs. The batches here end at 230 ms, so
// an Esc added 21 ms later arrives at 251.
std::vector<Batch> clicks_and_keys()
{
    using B = MouseButton;
    std::vector<Batch> batches {
        { 3ms, { move(100, 50) } },
        { 700us, { button(B::Left, true) } },
        { 27ms, { button(B::Left, false), key(0x1E61) } },
        { 5500us, { move(200, 60), move(201, 61) } },
        { 75ms, { key(0x5000) } },
        { 1ms, { button(B::Right, true), button(B::Right, false) } },
        { 11ms, { button(B::Left, true), button(B::Left, false), button(B::Left, true) } },
        { 39ms, { button(B::Left, false) } },
    };
    // The gaps go round through 1.3, 4.2, 7.1 and 10 ms, so that the moves fall at shifting points
    // of the program's rounds.
    for (int16_t i = 0; i < 12; ++i)
        batches.push_back({ std::chrono::microseconds(1300 + 2900 * (i % 4)), { move(static_cast<int16_t>(10 + i), 10) } });
    return batches;
}

TEST_F(RecorderTest, ALiveSessionReplaysHeadlessExactly)
{
    auto batches = clicks_and_keys();
    batches.push_back({ 21ms, { key(0x011B) } });
    batches.push_back({ 90ms, { key(0x2D78) } });
    Played live = play_live(batches, m_file, m_dir);
    ASSERT_EQ(live.status, 0);
    // 120 is 0x78, the low byte of the last key, 0x2D78. It shows that the live run took all its
    // input before the traces are compared.
    ASSERT_TRUE(live.trace.back().starts_with("typed 120")) << live.trace.back();

    const std::string recording = contents(m_file);
    EXPECT_NE(recording.find("\ntime 12:00:00.00\n"), std::string::npos);
    EXPECT_NE(recording.find("\nkey Esc\n"), std::string::npos);
    EXPECT_NE(recording.find("\ncheck "), std::string::npos);
    Played again = replay(recording);
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.trace, live.trace) << recording;
}

// A script's part, then live play: the recording holds both, and replays as one.
TEST_F(RecorderTest, AScriptThatGoesLiveIsRecordedWithWhatFollows)
{
    // The snapshot is taken as the script is played, and is not recorded.
    Script script = Script::parse("mouse 30 40\nwait 2.5\nclick left\nkey b\nwait 17\ntime 23:59:59.90\n"
                                      "down right\nsnap "
            + (m_dir / "played.bmp").string() + "\nwait 31.25\nup right\nkey Up\nwait 6\nlive\n",
        "part");
    auto batches = clicks_and_keys();
    batches.push_back({ 21ms, { key(0x011B) } });
    batches.push_back({ 90ms, { key(0x2D78) } });
    Played live = play_live(batches, m_file, m_dir, std::move(script));
    ASSERT_EQ(live.status, 0);
    ASSERT_TRUE(live.trace.back().starts_with("typed 120")) << live.trace.back();
    EXPECT_TRUE(fs::exists(m_dir / "played.bmp"));

    const std::string recording = contents(m_file);
    // The script's last wait of 6 is left out of the text looked for: the live line is not
    // recorded, so that wait runs on into the one before the next event. No check can fall in
    // between, as "up right" comes at 2.5 + 17 + 31.25 = 50.75 ms, well within the first second.
    EXPECT_NE(recording.find("\nwait 2.5\nclick left\nkey b\nwait 17\ntime 23:59:59.90\ndown right\n"
                             "wait 31.25\nup right\nkey Up\n"),
        std::string::npos)
        << recording;
    EXPECT_EQ(recording.find("snap"), std::string::npos);
    EXPECT_EQ(recording.find("live"), std::string::npos);
    Played again = replay(recording);
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.trace, live.trace) << recording;
}

TEST_F(RecorderTest, AClosedWindowEndsTheSessionWhereTheReplayEnds)
{
    auto batches = clicks_and_keys();
    // The key is not Esc, so only the quit can end the loop. Both arrive at the same instant.
    batches.push_back({ 15ms, { key(0x1E61), quit() } });
    Played live = play_live(batches, m_file, m_dir);
    ASSERT_EQ(live.status, 0);
    ASSERT_FALSE(live.trace.empty());
    EXPECT_EQ(live.trace.back().find("waits"), std::string::npos);  // ended in the play loop

    Played again = replay(contents(m_file));
    EXPECT_EQ(again.status, 0);
    // A replay that ended a round sooner or later would have fewer or more lines than the live
    // trace.
    EXPECT_EQ(again.trace, live.trace) << contents(m_file);
}

// A recording that cannot be written to the end fails the run, which says
// why as its other messages do, by the program's name.
TEST_F(RecorderTest, ARecordingCutShortFailsTheRunAndSaysWhy)
{
    auto batches = clicks_and_keys();
    batches.push_back({ 21ms, { key(0x011B) } });
    batches.push_back({ 90ms, { key(0x2D78) } });
    Played live;
    ::testing::internal::CaptureStderr();
    testing::with_file_size_limit(300, [&] { live = play_live(batches, m_file, m_dir); });
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(live.status, 1);
    EXPECT_EQ(errors, "traced: cannot write the recording to " + m_file.string() + ": File too large\n");
    const std::string kept = contents(m_file);
    EXPECT_TRUE(kept.ends_with("\n")) << kept;
    EXPECT_LE(kept.size(), 300u);
}

// The replay gives the key where program time next moves; the live session
// moves it by the least step rather than waiting for real time to catch up.
TEST_F(RecorderTest, AKeyWhileTheProgramIsAheadOfRealTimeIsReadAtOnce)
{
    Options options;
    options.program = "ahead";
    options.video = VideoMode::Window;
    options.start_time = 12h;
    options.record = m_file;
    options.drive_c = m_dir;
    auto window = std::make_unique<FakeHost>();
    window->arrive(2ms, key(0x1E61));
    FakeHost& host = *window;
    Session session(std::move(options), std::move(window));
    Nanos read_at {};
    session.run([&] {
        int16_t driver = gfx::DETECT, mode = 0;
        gfx::initgraph(&driver, &mode, "");
        dos::delay(4);  // too little ahead of real time for a sleep
        EXPECT_EQ(dos::getch(), 'a');
        read_at = Session::current().clock().now();
        // The key came at 2 ms of real time and was read then, with program time already at 4 ms.
        // Waiting for real time to catch up would give 4 ms here.
        EXPECT_EQ(host.elapsed(), 2ms);
    });
    EXPECT_EQ(read_at, 4ms + 1ns);
}

TEST(ScriptTime, ATimeLineBeforeTheFirstWaitHoldsFromTheStart)
{
    // The clock would start at 08:00:00; the program reads it before any wait and must already
    // find the script's time.
    testing::HeadlessSession run({ .script = "time 10:20:30.40\nwait 50", .time_of_day = "08:00:00" });
    run.run([] {
        dos::time t {};
        dos::gettime(&t);
        EXPECT_EQ(t.ti_hour, 10);
        EXPECT_EQ(t.ti_min, 20);
        EXPECT_EQ(t.ti_sec, 30);
        EXPECT_EQ(t.ti_hund, 40);
    });
}

// What a run writes to standard error, for the life of the object.
class CapturedStderr {
public:
    // Standard error is flushed before it is redirected, so that text buffered earlier goes to its
    // old place and not into the file.
    explicit CapturedStderr(const fs::path& file) : m_file(file), m_saved(dup(STDERR_FILENO))
    {
        std::fflush(stderr);
        int out = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, STDERR_FILENO);
        close(out);
    }
    ~CapturedStderr() { restore(); }
    std::string text()
    {
        restore();
        return contents(m_file);
    }

private:
    // Works once and then does nothing, as m_saved is -1 afterwards. So text() can put standard
    // error back before it reads the file, and the destructor can still call this.
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
        m_saved = -1;
    }

    fs::path m_file;
    int m_saved;
};

std::string hash_printed_by(const std::function<void()>& program, const Options& base)
{
    fs::path err = base.drive_c / "stderr.txt";
    CapturedStderr captured(err);
    {
        Session session(base, make_host(VideoMode::Headless));
        session.run(program);
    }
    std::string text = captured.text();
    const std::string prefix = "screen sha256 ";
    EXPECT_TRUE(text.starts_with(prefix)) << text;
    // A SHA-256 hash is 64 hex digits; what follows them is cut off.
    return text.substr(prefix.size(), 64);
}

TEST_F(RecorderTest, TheScreenHashIsTakenWhenTheSnapshotIs)
{
    Options options;
    options.video = VideoMode::Headless;
    options.snapshot_hash = true;
    options.snapshot = m_dir / "end.bmp";
    options.drive_c = m_dir;
    std::string hash = hash_printed_by(
        [] {
            int16_t driver = gfx::DETECT, mode = 0;
            gfx::initgraph(&driver, &mode, "");
            gfx::putpixel(1, 1, gfx::RED);
            gfx::setcolor(gfx::YELLOW);
            gfx::line(0, 479, 639, 0);
            gfx::closegraph();
            gfx::putpixel(2, 2, gfx::BLUE);  // after the snapshot
        },
        options);
    auto pixels = testing::read_snapshot(m_dir / "end.bmp");
    ASSERT_TRUE(pixels.has_value());
    // Pixels are stored row by row, 640 to a row, so this is column 1 of row 1, the red one.
    EXPECT_EQ((*pixels)[640 + 1], gfx::RED);
    EXPECT_EQ(hash, sha256_hex(*pixels));
}

TEST_F(RecorderTest, AConsoleProgramHashesTheBlankScreen)
{
    Options options;
    options.video = VideoMode::Headless;
    options.snapshot_hash = true;
    options.drive_c = m_dir;
    // The program's own line goes to standard output and so is not in the captured text. The hash
    // is a fixed one, and a change in the blank screen's size or contents would break it.
    EXPECT_EQ(hash_printed_by([] { std::printf("no graphics\n"); }, options),
        "7818f5542a0404157573be6cffc0e0c8e68ce3c0f5d17d07ccdd9313fb700baf");
}

}  // namespace
}  // namespace dosdeck
