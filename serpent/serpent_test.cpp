/*
 * Plays the game under a scripted clock and checks the screen and the game's global state after it
 * ends. The Serpent tests run in this process: Play starts a headless session, lets a setup lambda
 * change the board after InitGame, runs PlayGame and keeps the outcome, while head, tail, food and
 * the scores are read straight from the globals that the last run left behind. Expected values
 * therefore have to be checked before the next Play. The SerpentProgram tests start the built
 * program instead, with its settings in environment variables, and judge it by exit status, output
 * and snapshot.
 */
#include "serpent.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

#include "dosdeck/dos.h"
#include "dosdeck/graphics.h"
#include "session_fixture.h"
#include "standard_rand.h"

namespace serpent {
namespace {

using namespace std::chrono_literals;
using dosdeck::Nanos;
using dosdeck::testing::HeadlessSession;
using dosdeck::testing::StandardRand;

constexpr int kBlack = 0, kBlue = 1, kGreen = 2, kCyan = 3, kRed = 4, kDarkGray = 8, kYellow = 14, kWhite = 15;

// Step n comes at 150n + 9.75 ms of program time: the first poll idles 10 ms,
// every later empty poll is followed by delay(100) of 0.25 ms, and step n
// follows poll 600n. A key read costs one more idle step of 10 ms.
std::string EscAfterSteps(int steps) { return "wait " + std::to_string(150 * steps + 80) + "\nkey Esc\n"; }

// What one run leaves behind. The initial values show when the game function did not get to its
// end: returned stays false if the session stops inside PlayGame, for example when the script runs
// out during a pause.
struct Outcome {
    int status = -1;
    bool returned = false;  // PlayGame came back on its own or after Esc
    Nanos ended_at {};
    gfx::textsettingstype text {};
    std::vector<uint8_t> screen;

    // The screen is stored row by row, 640 pixels to a row, so (19, 19) is element 12179.
    // Coordinates are not checked.
    int at(int x, int y) const { return screen[static_cast<size_t>(y * 640 + x)]; }
    // All four edges are inclusive. Text is tested this way, by finding one pixel of its colour in
    // its box, so the tests do not depend on the shapes of the letters.
    bool any_in(int left, int top, int right, int bottom, int color) const
    {
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                if (at(x, y) == color)
                    return true;
        return false;
    }
};

// Runs one game from InitGame to the end of PlayGame. A script that runs out ends the session
// early, and the lines after PlayGame are then not reached.
Outcome Play(const std::string& script, const std::function<void()>& setup = {})
{
    HeadlessSession run({ .script = script, .delay_unit = kDelayUnit });
    Outcome outcome;
    outcome.status = run.run([&] {
        InitGame();
        // Setup has to follow InitGame, which would otherwise overwrite the placed snake or food.
        if (setup)
            setup();
        PlayGame();
        outcome.returned = true;
        outcome.ended_at = dosdeck::testing::program_time();
        gfx::gettextsettings(&outcome.text);
    });
    // The pixels are copied because the session, and its screen with it, is gone when Play
    // returns.
    auto pixels = run.screen().pixels();
    outcome.screen.assign(pixels.begin(), pixels.end());
    return outcome;
}

// Puts a snake on an empty board, cells listed from the tail to the head.
void PlaceSnake(std::initializer_list<CELL> cells, int8_t direction)
{
    // Only the state changes here. The start screen's snake and food stay drawn, so tests that use
    // this look at pixels away from them.
    std::memset(Board, 0, sizeof Board);
    const CELL* previous = nullptr;
    for (const CELL& cell : cells) {
        if (previous) {
            // The link belongs to the cell being left and points to the next one towards the head:
            // from (1, 5) to (0, 5) x falls, so (1, 5) gets 1. Neighbouring cells in the list must
            // touch, as the game follows these links one cell at a time.
            int8_t link = cell.x < previous->x ? 1 : cell.y < previous->y ? 2 : cell.x > previous->x ? 3 : 4;
            Board[previous->x][previous->y][1] = link;
        }
        Board[cell.x][cell.y][0] = 1;
        previous = &cell;
    }
    // The list must not be empty. The head's own link stays 0, since the snake has not left that
    // cell yet.
    tail = *cells.begin();
    head = *(cells.end() - 1);
    Direction = direction;
    // The bottom left corner keeps the food out of the way of the placed snakes; a test that needs
    // food elsewhere sets it after this call.
    food = CELL { 0, 19 };
}

bool SameCell(CELL a, CELL b) { return a.x == b.x && a.y == b.y; }

// Cell (x, y) is outlined from 20 + 10x + 1 to 20 + 10x + 10, and likewise down, so cell 0 starts
// at 21 and cell 19 ends at 220, just inside the walls at 19 and 221. The game-over box that Esc
// brings up spans x 58 to 182 and y 98 to 142, and the points sampled here lie outside it.
TEST(Serpent, StartScreen)
{
    Outcome o = Play("key Esc\n");
    EXPECT_EQ(o.at(19, 19), kBlue);
    EXPECT_EQ(o.at(221, 221), kBlue);
    EXPECT_EQ(o.at(16, 16), kBlue);
    EXPECT_EQ(o.at(224, 224), kBlue);
    EXPECT_EQ(o.at(17, 17), kCyan);
    EXPECT_EQ(o.at(18, 100), kCyan);
    EXPECT_EQ(o.at(223, 222), kCyan);
    EXPECT_EQ(o.at(15, 15), kBlack);
    EXPECT_EQ(o.at(20, 20), kBlack);
    // head (2, 2) and tail (1, 2) as outlines
    EXPECT_EQ(o.at(41, 41), kYellow);
    EXPECT_EQ(o.at(50, 50), kYellow);
    // A black centre shows that the cell is an outline and not filled.
    EXPECT_EQ(o.at(45, 45), kBlack);
    EXPECT_EQ(o.at(31, 41), kYellow);
    EXPECT_EQ(o.at(40, 50), kYellow);
    // the first food: x = 16838 % 20, y = 5758 % 20
    EXPECT_TRUE(SameCell(food, CELL { 18, 18 }));
    EXPECT_EQ(o.at(201, 201), kGreen);
    EXPECT_EQ(o.at(210, 210), kGreen);
    EXPECT_EQ(o.at(250, 20), kDarkGray);
    EXPECT_EQ(o.at(370, 50), kDarkGray);
    EXPECT_STREQ(TextScore, "Score: 100");
    // Ten characters of 8 pixels make the 80 columns from 260 to 339.
    EXPECT_TRUE(o.any_in(260, 30, 339, 37, kCyan));
    EXPECT_STREQ(TextInfo, "SNAKE GAME. --by bramblecot");
    EXPECT_TRUE(o.any_in(250, 60, 465, 67, 7));
    EXPECT_TRUE(o.any_in(250, 110, 393, 117, kDarkGray));
    EXPECT_TRUE(o.any_in(250, 122, 385, 129, kDarkGray));
    EXPECT_EQ(Board[1][2][0], 1);
    EXPECT_EQ(Board[1][2][1], 3);
    EXPECT_EQ(Board[2][2][0], 1);
    EXPECT_EQ(Board[2][2][1], 3);
}

// The snake starts at (2, 2) heading right, and one step is enough to tell which press was
// accepted. A turn is compared with the direction of the last step, not with a press still waiting
// to be used.
TEST(Serpent, SteeringIsTestedAgainstTheLastStep)
{
    struct Case {
        const char* keys;
        CELL head;
    };
    const Case cases[] = {
        { "", { 3, 2 } },
        { "key Left\n", { 3, 2 } },            // straight back: refused
        { "key Up\nkey Left\n", { 2, 1 } },    // Left is still against the last step
        { "key Up\nkey Down\n", { 2, 3 } },    // the last accepted press counts
        { "key Down\n", { 2, 3 } },
        { "key Right\n", { 3, 2 } },
        { "key P\n", { 3, 2 } },               // Shift+p neither pauses nor steers
        { "key Space\n", { 3, 2 } },
    };
    for (const Case& c : cases) {
        Outcome o = Play(std::string(c.keys) + EscAfterSteps(1));
        EXPECT_TRUE(SameCell(head, c.head)) << c.keys << " head " << int(head.x) << "," << int(head.y);
        EXPECT_TRUE(SameCell(tail, CELL { 2, 2 })) << c.keys;
        EXPECT_TRUE(o.returned);
    }
}

// Step 1 comes at 159.75 ms, so 155 and 165 ms lie on either side of it. A change of the frame
// time or the delay unit moves that moment and breaks this test first.
TEST(Serpent, TheFirstStepComesAfterFrameTimePolls)
{
    Outcome before = Play("wait 155\nkey Esc\n");
    EXPECT_TRUE(SameCell(head, CELL { 2, 2 }));
    Outcome after = Play("wait 165\nkey Esc\n");
    EXPECT_TRUE(SameCell(head, CELL { 3, 2 }));
    EXPECT_EQ(after.at(51, 41), kYellow);
    EXPECT_EQ(after.at(31, 41), kBlack);  // the old tail is erased
}

// Each case replays the game from the start and stops one step later than the case before.
// FoodEaten is a flag for the step just made, so it is back at 0 after step 3.
TEST(Serpent, FoodCountsOneStepAfterTheHeadEntersIt)
{
    struct Case {
        int steps;
        int16_t score;
        CELL tail;
        CELL head;
        int16_t eaten;
    };
    const Case cases[] = {
        { 1, 100, { 2, 2 }, { 3, 2 }, 0 },  // the head enters the food
        { 2, 110, { 2, 2 }, { 4, 2 }, 1 },  // eaten: the tail stays
        { 3, 110, { 3, 2 }, { 5, 2 }, 0 },  // new food, the tail moves again
    };
    for (const Case& c : cases) {
        Play(EscAfterSteps(c.steps), [] {
            // Placed directly in front of the head at (2, 2), so step 1 enters it.
            food = CELL { 3, 2 };
        });
        EXPECT_EQ(TotalScore, c.score) << c.steps;
        EXPECT_TRUE(SameCell(tail, c.tail)) << c.steps;
        EXPECT_TRUE(SameCell(head, c.head)) << c.steps;
        EXPECT_EQ(FoodEaten, c.eaten) << c.steps;
        if (c.steps == 2) {
            EXPECT_STREQ(TextScore, "Score: 110");
        }
        if (c.steps == 3) {
            // This cannot fail by chance: (3, 2) is a body cell from step 1 on, and food goes only
            // to cells that are not flagged.
            EXPECT_FALSE(SameCell(food, CELL { 3, 2 }));
        }
    }
}

// The head starts on an edge cell facing out, so step 1 crashes. With x at 19 the next cell would
// be 20, whose outline would start at 20 + 200 + 1 = 221; from 0 it would be -1, starting at 11.
TEST(Serpent, CrashingIntoAWallEndsTheGameWithoutDrawingTheHead)
{
    struct Case {
        CELL tail, head;
        int8_t direction;
        int left, top;  // where the crashing head's outline would be
    };
    const Case cases[] = {
        { { 18, 5 }, { 19, 5 }, 3, 221, 71 },
        { { 1, 5 }, { 0, 5 }, 1, 11, 71 },
        { { 5, 1 }, { 5, 0 }, 2, 71, 11 },
        { { 5, 18 }, { 5, 19 }, 4, 71, 221 },
    };
    for (const Case& c : cases) {
        Outcome o = Play("wait 10000\n", [&] {
            PlaceSnake({ c.tail, c.head }, c.direction);
        });
        EXPECT_TRUE(o.returned);
        // Step 1 comes at 159.75 ms and step 2 at 309.75 ms, so an end before 200 ms means that
        // the first step crashed.
        EXPECT_LT(o.ended_at, 200ms);
        EXPECT_FALSE(o.any_in(c.left, c.top, c.left + 9, c.top + 9, kYellow)) << int(c.direction);
        // A point in the fill of the game-over box, left of its text, which starts at x = 80.
        EXPECT_EQ(o.at(70, 110), kRed);
    }
}

TEST(Serpent, TheHeadMayTakeTheCellTheTailLeavesUnlessFoodIsEaten)
{
    // The head at (5, 6) turns up into (5, 5), the second cell from the tail. The tail leaves only
    // (4, 5), so the cell is still taken.
    Outcome u_turn = Play("wait 10000\n", [] {
        PlaceSnake({ { 4, 5 }, { 5, 5 }, { 6, 5 }, { 6, 6 }, { 5, 6 } }, 2);
    });
    EXPECT_TRUE(u_turn.returned);
    EXPECT_LT(u_turn.ended_at, 200ms);

    // Here (5, 5) is the tail itself, which moves on before the head's new cell is tested.
    Outcome chase = Play(EscAfterSteps(1), [] {
        PlaceSnake({ { 5, 5 }, { 6, 5 }, { 6, 6 }, { 5, 6 } }, 2);
    });
    EXPECT_GT(chase.ended_at, 200ms);  // ended by Esc, not by a crash
    EXPECT_TRUE(SameCell(head, CELL { 5, 5 }));
    EXPECT_TRUE(SameCell(tail, CELL { 6, 5 }));

    // The same ring with food under the head: the tail stays for this step, so (5, 5) is still
    // taken and the snake crashes. The ten points are counted all the same, because the score is
    // added before the crash.
    Outcome eating = Play("wait 10000\n", [] {
        PlaceSnake({ { 5, 5 }, { 6, 5 }, { 6, 6 }, { 5, 6 } }, 2);
        food = CELL { 5, 6 };
    });
    EXPECT_TRUE(eating.returned);
    EXPECT_LT(eating.ended_at, 200ms);
    EXPECT_EQ(TotalScore, 110);
}

// StandardRand repeats the number sequence that the game draws from, which lets the test know each
// pair in advance. Flagging the first pair forces NextFood on to the second.
TEST(Serpent, FoodIsDrawnXFirstAndOnlyOnFreeCells)
{
    HeadlessSession run({ .script = "wait 1000", .delay_unit = kDelayUnit });
    run.run([] {
        InitGame();
        StandardRand rand;
        rand();
        rand();  // the first food
        int x1 = rand() % 20, y1 = rand() % 20;
        int x2 = rand() % 20, y2 = rand() % 20;
        // If the two pairs were the same cell, flagging the first would block the second as well
        // and the test would prove nothing.
        ASSERT_FALSE(x1 == x2 && y1 == y2);
        Board[x1][y1][0] = 1;
        CELL cell {};
        NextFood(&cell);
        EXPECT_EQ(cell.x, x2);
        EXPECT_EQ(cell.y, y2);
        EXPECT_EQ(gfx::getpixel(20 + x2 * 10 + 1, 20 + y2 * 10 + 1), kGreen);
        EXPECT_EQ(Board[x2][y2][0], 0);  // food is never flagged
    });
}

// With every cell flagged, NextFood gives up after 400 refused pairs and takes the next one
// unchecked, so a full board cannot hang the game.
TEST(Serpent, AFullBoardGetsTheFourHundredAndFirstDraw)
{
    HeadlessSession run({ .script = "wait 1000", .delay_unit = kDelayUnit });
    run.run([] {
        InitGame();
        StandardRand rand;
        rand();
        rand();
        int x = 0, y = 0;
        for (int pair = 0; pair < 401; ++pair) {
            x = rand() % 20;
            y = rand() % 20;
        }
        for (auto& column : Board)
            for (auto& cell : column)
                cell[0] = 1;
        CELL cell {};
        NextFood(&cell);
        EXPECT_EQ(cell.x, x);
        EXPECT_EQ(cell.y, y);
        // If both generators give the same next number, they have drawn equally often.
        EXPECT_EQ(dos::rand(), rand());  // exactly 802 numbers were drawn
    });
}

// In the first run the script ends while the game is paused, so PlayGame does not come back. In
// the second the first Esc only ends the pause, and it takes another to end the game.
TEST(Serpent, PauseHoldsTheSnakeAndEscResumes)
{
    Outcome paused = Play("key p\nwait 1000\n");
    EXPECT_FALSE(paused.returned);
    EXPECT_STREQ(TextInfo, "Press P to Resume!");
    EXPECT_TRUE(SameCell(head, CELL { 2, 2 }));

    Outcome resumed = Play("key p\nwait 1000\nkey Esc\nwait 100\nkey Esc\n");
    EXPECT_TRUE(resumed.returned);
    EXPECT_GT(resumed.ended_at, 1000ms);
    // After a pause the line has no space before the dashes, unlike the start screen's, so the two
    // expected strings are not interchangeable.
    EXPECT_STREQ(TextInfo, "SNAKE GAME.--by bramblecot");
    EXPECT_TRUE(SameCell(head, CELL { 2, 2 }));
}

// The first 100 ms hold one poll of 10 ms and 360 of 0.25 ms. Neither part reaches 600 polls
// alone, but together they pass it once and stay short of 1200, so exactly one step is made.
TEST(Serpent, IdlePollsCountAcrossAPause)
{
    // 361 polls before the pause and about 400 after it make one step.
    Play("wait 100\nkey p\nwait 1000\nkey p\nwait 100\nkey Esc\n");
    EXPECT_TRUE(SameCell(head, CELL { 3, 2 }));
}

// The box is centred on the grid, at 20 + 200 / 2 = 120. Its outer outline lies 62 pixels to the
// sides and 22 up and down, its inner one 60 and 20, with a red line showing between them.
TEST(Serpent, EscShowsTheGameOverBox)
{
    Outcome o = Play("key Esc\n");
    EXPECT_TRUE(o.returned);
    EXPECT_EQ(o.at(58, 98), kDarkGray);
    EXPECT_EQ(o.at(182, 142), kDarkGray);
    EXPECT_EQ(o.at(60, 100), kDarkGray);
    EXPECT_EQ(o.at(59, 99), kRed);
    EXPECT_EQ(o.at(61, 101), kRed);
    // "GAME OVER!" is 80 pixels wide, centred on (120, 120)
    EXPECT_TRUE(o.any_in(80, 116, 159, 123, kWhite));
    EXPECT_FALSE(o.any_in(61, 101, 79, 139, kWhite));
    EXPECT_FALSE(o.any_in(160, 101, 179, 139, kWhite));
    // The centred text needs other justification settings, which have to be back in place for text
    // drawn later by its top left corner.
    EXPECT_EQ(o.text.horiz, gfx::LEFT_TEXT);
    EXPECT_EQ(o.text.vert, gfx::TOP_TEXT);
}

// The built program, as a user or a script runs it.
class SerpentProgram : public ::testing::Test {
protected:
    void SetUp() override { m_dir = dosdeck::testing::make_temp_dir("serpent-test"); }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::filesystem::path Write(const std::string& name, const std::string& text)
    {
        auto file = m_dir / name;
        // The stream is a temporary, so the file is flushed and closed before the program that
        // reads it is started.
        std::ofstream(file) << text;
        return file;
    }

    dosdeck::testing::ProcessResult Run(std::map<std::string, std::string> env, const std::string& input = "")
    {
        // Drive C goes into the test's own folder, which keeps runs apart. As emplace does not
        // replace an entry, a test can still pass its own drive.
        env.emplace("DOSDECK_DRIVE_C", (m_dir / "c").string());
        return dosdeck::testing::run_process(DOSDECK_BIN_DIR "/serpent", env, input, m_dir);
    }

    // Made anew for each test and removed with all its contents afterwards; it is also the
    // program's working directory.
    std::filesystem::path m_dir;
};

// The last Space answers the wait for a key after the game. The snapshot is taken at the end, so
// it shows both the snake and the box.
TEST_F(SerpentProgram, AScriptedGameEndsOnTheSnapshot)
{
    auto script = Write("game.txt", "wait 400\nkey Down\nwait 400\nkey Esc\nwait 100\nkey Space\n");
    auto snap = m_dir / "end.bmp";
    auto result = Run({ { "DOSDECK_INPUT", script.string() }, { "DOSDECK_SNAPSHOT", snap.string() } });
    EXPECT_EQ(result.status, 0) << result.err;
    auto pixels = dosdeck::testing::read_snapshot(snap);
    ASSERT_TRUE(pixels.has_value());
    auto at = [&](int x, int y) { return (*pixels)[static_cast<size_t>(y * 640 + x)]; };
    EXPECT_EQ(at(19, 19), kBlue);
    EXPECT_EQ(at(70, 110), kRed);
    EXPECT_EQ(at(58, 98), kDarkGray);
    // steps at 159.75, 309.75, then (10 ms later for the key read) 469.75,
    // 619.75 and 769.75 ms: two right, three down to (4, 5)
    EXPECT_EQ(at(20 + 40 + 1, 20 + 50 + 1), kYellow);
    EXPECT_NE(at(20 + 40 + 1, 20 + 60 + 1), kYellow);
}

// The input is Esc to end the game and a space for the final key. The second run has no input at
// all and still has to end, with status 0.
TEST_F(SerpentProgram, KeysComeFromStandardInputWithoutAScript)
{
    auto snap = m_dir / "end.bmp";
    auto result = Run({ { "DOSDECK_SNAPSHOT", snap.string() } }, "\x1b ");
    EXPECT_EQ(result.status, 0) << result.err;
    auto pixels = dosdeck::testing::read_snapshot(snap);
    ASSERT_TRUE(pixels.has_value());
    EXPECT_EQ((*pixels)[110 * 640 + 70], kRed);

    auto closed = Run({}, "");
    EXPECT_EQ(closed.status, 0);
}

// The script's part plays, then the keys come from standard input, read
// where the script left off: the game ends as the whole game scripted does.
TEST_F(SerpentProgram, AScriptThatGoesLiveReadsStandardInputFromThere)
{
    auto script = Write("start.txt", "wait 400\nkey Down\nwait 400\nlive\n");
    auto snap = m_dir / "end.bmp";
    auto result = Run({ { "DOSDECK_INPUT", script.string() }, { "DOSDECK_SNAPSHOT", snap.string() } }, "\x1b ");
    EXPECT_EQ(result.status, 0) << result.err;
    auto pixels = dosdeck::testing::read_snapshot(snap);
    ASSERT_TRUE(pixels.has_value());
    auto at = [&](int x, int y) { return (*pixels)[static_cast<size_t>(y * 640 + x)]; };
    EXPECT_EQ(at(70, 110), kRed);  // the end box, after Esc
    // the same five steps as the scripted game above, to (4, 5)
    EXPECT_EQ(at(20 + 40 + 1, 20 + 50 + 1), kYellow);
    EXPECT_NE(at(20 + 40 + 1, 20 + 60 + 1), kYellow);

    // A key after 'live' is refused when the script is read, before anything is played, hence the
    // empty output.
    auto bad = Write("bad-live.txt", "wait 10\nlive\nkey Esc\n");
    auto refused = Run({ { "DOSDECK_INPUT", bad.string() } }, "\x1b ");
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.err.find(bad.string() + ":3: nothing but comments may follow 'live'"), std::string::npos)
        << refused.err;
}

// Each bad setting ends the program with status 2 and a message that lets the user find it: file
// and line for a script error, the file name for a missing script, the variable's name for the
// others.
TEST_F(SerpentProgram, BadSettingsAreNamed)
{
    auto bad = Write("bad.txt", "wait 10\nkey Foo\n");
    auto result = Run({ { "DOSDECK_INPUT", bad.string() } });
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find(bad.string() + ":2: unknown key name 'Foo'"), std::string::npos) << result.err;

    auto missing = Run({ { "DOSDECK_INPUT", (m_dir / "none.txt").string() } });
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("none.txt"), std::string::npos) << missing.err;

    auto video = Run({ { "DOSDECK_VIDEO", "vga" } });
    EXPECT_EQ(video.status, 2);
    EXPECT_NE(video.err.find("DOSDECK_VIDEO"), std::string::npos);

    auto time = Run({ { "DOSDECK_TIME", "25:00" } });
    EXPECT_EQ(time.status, 2);
    EXPECT_NE(time.err.find("DOSDECK_TIME"), std::string::npos);
}

// The folder does not exist. Finding this out only at the end would cost the user the whole game,
// so the program has to stop before it starts.
TEST_F(SerpentProgram, ASnapshotThatCannotBeWrittenIsRefusedBeforeTheGame)
{
    auto script = Write("esc.txt", "key Esc\nkey Space\n");
    auto snap = m_dir / "no" / "such" / "folder" / "end.bmp";
    auto result = Run({ { "DOSDECK_INPUT", script.string() }, { "DOSDECK_SNAPSHOT", snap.string() } });
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("DOSDECK_SNAPSHOT cannot be written to '" + snap.string() + "'"), std::string::npos)
        << result.err;
}

}  // namespace
}  // namespace serpent
