#include "blockfall.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>

#include "dosdeck/graphics.h"
#include "test_support.h"

namespace blockfall {
namespace {

using namespace std::chrono_literals;
using namespace test_support;

constexpr int kBlack = 0, kBlue = 1, kDarkGray = 8, kLightCyan = 11, kYellow = 14;
constexpr const char* kHelp = "P: Pause Game. --by bramblecot";
constexpr const char* kPaused = "Press P to Start or Resume!";
constexpr const char* kGameOver = "GAME OVER!  Press any key to exit!";

// Timing of a game started by "key p" at 0 ms: the first poll of play idles
// 10 ms, each later empty poll is followed by delay(100) of 0.5 ms, so fall
// step n comes after poll 1300n, at 10 + 0.5 (1300n - 1) ms: 659.5 ms for the
// first. Reading a key costs one more idle step of 10 ms.
Outcome Game(const std::string& script, const std::string& time_of_day = "12:00:00")
{
    return RunHeadless(script, [] { main(); }, time_of_day);
}

// The nth shape chosen after srand(seed).
const ShapeCase& NthShape(uint16_t seed, int n)
{
    StandardRand rand { seed };
    int key = 0;
    for (int i = 0; i < n; ++i)
        key = NextShape(rand);
    return kShapeCases[key];
}
// A game started at 12:00:00 has the seed 43200.
const ShapeCase& FirstShape() { return NthShape(43200, 1); }

// The whole board with the shape landed on the empty floor, its box at column x.
Picture Landed(const ShapeCase& shape, int x)
{
    Picture board(kBoardRows, "............");
    int last = 0;
    for (size_t j = 0; j < shape.picture.size(); ++j)
        if (shape.picture[j].find('X') != std::string::npos)
            last = static_cast<int>(j);
    for (size_t j = 0; j < shape.picture.size(); ++j)
        for (size_t i = 0; i < shape.picture[j].size(); ++i)
            if (shape.picture[j][i] == 'X')
                board[kBoardRows - 1 - last + j][x + i] = shape.name;
    return board;
}

bool BoardIsEmpty() { return BoardRows(0) == Picture(kBoardRows, "............"); }

// Rows the falling block has come down from its start.
int RowsFallen() { return curBlock.y + curBlock.size; }

std::vector<uint8_t> InfoLine(const Outcome& o) { return o.area(300, 200, 639, 207); }
std::vector<uint8_t> InfoAlone(const char* text) { return TextAlone(300, 200, text, kYellow, 300, 200, 639, 207); }
std::vector<uint8_t> ScoreBox(const Outcome& o) { return o.area(301, 101, 499, 134); }
std::vector<uint8_t> ScoreAlone(const char* text)
{
    return TextAlone(305, 105, text, kLightCyan, 301, 101, 499, 134);
}

TEST(Blockfall, TheStartScreen)
{
    Outcome o = Game("wait 50\n");
    EXPECT_EQ(o.status, 0);
    // the board grid: lines at x = 30 + 18i from y = 30 to 444 and back
    for (auto [x, y] : { std::pair { 30, 30 }, { 246, 444 }, { 138, 237 }, { 100, 48 }, { 30, 444 }, { 246, 30 } })
        EXPECT_EQ(o.at(x, y), kDarkGray) << x << "," << y;
    EXPECT_EQ(o.at(31, 31), kBlack);
    EXPECT_EQ(o.at(30, 446), kBlack);
    // the frame (26, 26)-(250, 448)
    for (auto [x, y] : { std::pair { 26, 26 }, { 250, 448 }, { 26, 448 }, { 250, 26 }, { 138, 26 }, { 26, 237 } })
        EXPECT_EQ(o.at(x, y), kDarkGray) << x << "," << y;
    for (auto [x, y] : { std::pair { 27, 27 }, { 28, 237 }, { 249, 237 }, { 251, 237 }, { 138, 449 } })
        EXPECT_EQ(o.at(x, y), kBlack) << x << "," << y;
    // the preview grid (300, 30)-(340, 70), without a frame
    for (auto [x, y] : { std::pair { 300, 30 }, { 340, 70 }, { 320, 50 }, { 305, 40 }, { 340, 33 } })
        EXPECT_EQ(o.at(x, y), kDarkGray) << x << "," << y;
    EXPECT_EQ(o.at(341, 50), kBlack);
    EXPECT_EQ(o.at(299, 50), kBlack);
    // the score box (300, 100)-(500, 135)
    for (auto [x, y] : { std::pair { 300, 100 }, { 500, 135 }, { 400, 100 }, { 400, 135 }, { 300, 117 }, { 500, 117 } })
        EXPECT_EQ(o.at(x, y), kDarkGray) << x << "," << y;
    EXPECT_EQ(o.at(501, 117), kBlack);
    EXPECT_EQ(ScoreBox(o), ScoreAlone("Score: 100"));
    EXPECT_EQ(InfoLine(o), InfoAlone(kPaused));
    EXPECT_EQ(o.area(300, 220, 639, 227), TextAlone(300, 220, "Up  -rotate  Space-drop", kDarkGray, 300, 220, 639, 227));
    EXPECT_EQ(o.area(300, 235, 639, 242), TextAlone(300, 235, "Left-left    Right-right", kDarkGray, 300, 235, 639, 242));
    EXPECT_EQ(o.area(300, 250, 639, 257), TextAlone(300, 250, "Esc -exit", kDarkGray, 300, 250, 639, 257));
    // nothing has fallen yet; the preview shows the second block
    for (int y = 0; y < kBoardRows; ++y)
        for (int x = 0; x < kBoardColumns; ++x)
            EXPECT_EQ(o.at(39 + 18 * x, 39 + 18 * y), kBlack) << x << "," << y;
    const ShapeCase& second = NthShape(43200, 2);
    for (size_t j = 0; j < second.picture.size(); ++j)
        for (size_t i = 0; i < second.picture[j].size(); ++i)
            EXPECT_EQ(o.at(315 + 10 * static_cast<int>(i), 35 + 10 * static_cast<int>(j)),
                second.picture[j][i] == 'X' ? second.color : kBlack)
                << second.name << i << j;
    EXPECT_EQ(curBlock.color, FirstShape().color);
    EXPECT_EQ(curBlock.y, -curBlock.size);
}

TEST(Blockfall, OnlyLowerCasePOrEscEndTheStartPause)
{
    Outcome o = Game("key P\nkey Enter\nkey Space\nkey Down\nwait 2000\n");
    EXPECT_EQ(o.ended_at, 2000ms);
    EXPECT_STREQ(info_common, kPaused);
    EXPECT_EQ(RowsFallen(), 0);
}

TEST(Blockfall, EscAtTheStartPauseEndsTheGameAtOnce)
{
    Outcome o = Game("key Esc\nwait 3000\nkey Enter\n");
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.ended_at, 3000ms);  // the end message waited for the key
    EXPECT_EQ(InfoLine(o), InfoAlone(kGameOver));
    EXPECT_EQ(RowsFallen(), 0);
    EXPECT_TRUE(BoardIsEmpty());
}

TEST(Blockfall, EscInALaterPauseResumesAndEscInPlayEnds)
{
    // Paused at 100 ms after 180 polls, resumed at 600 ms: the steps come at
    // 610 + 0.5 (1300n - 181) ms, the fourth at 3119.5 and the fifth after
    // the script's end at 3600 ms.
    Outcome resumed = Game("key p\nwait 100\nkey p\nwait 500\nkey Esc\nwait 3000\n");
    EXPECT_EQ(InfoLine(resumed), InfoAlone(kHelp));
    EXPECT_EQ(RowsFallen(), 4);

    Outcome ended = Game("key p\nwait 100\nkey Esc\nwait 3000\n");
    EXPECT_EQ(InfoLine(ended), InfoAlone(kGameOver));
    EXPECT_EQ(ended.ended_at, 3100ms);
    EXPECT_EQ(RowsFallen(), 0);
}

TEST(Blockfall, FallStepsCountIdlePollsAcrossKeysAndPauses)
{
    const struct {
        const char* what;
        const char* script;
        int rows;
    } cases[] = {
        { "before the first step", "key p\nwait 655\nkey Esc\n", 0 },
        { "after the first step", "key p\nwait 665\nkey Esc\n", 1 },
        { "before the second step", "key p\nwait 1305\nkey Esc\n", 1 },
        { "after the second step", "key p\nwait 1315\nkey Esc\n", 2 },
        // 580 polls before the pause at 300 ms, 720 after it ends at 1300 ms
        { "paused, before the step", "key p\nwait 300\nkey p\nwait 1000\nkey p\nwait 365\nkey Esc\n", 0 },
        { "paused, after the step", "key p\nwait 300\nkey p\nwait 1000\nkey p\nwait 375\nkey Esc\n", 1 },
        // Down at 300 ms moves one row; the step still comes at 669.5 ms
        { "Down, before the step", "key p\nwait 300\nkey Down\nwait 365\nkey Esc\n", 1 },
        { "Down, after the step", "key p\nwait 300\nkey Down\nwait 375\nkey Esc\n", 2 },
        { "Shift+p and other keys do nothing", "key p\nkey P\nkey Enter\nkey a\nwait 665\nkey Esc\n", 1 },
    };
    for (const auto& c : cases) {
        Game(c.script);
        EXPECT_EQ(RowsFallen(), c.rows) << c.what;
        EXPECT_EQ(curBlock.x, 4) << c.what;
        EXPECT_STREQ(info_common, kGameOver) << c.what;
    }
}

TEST(Blockfall, ABlockHeldDownSettlesOnlyAtTheNextFallStep)
{
    std::string downs;
    for (int i = 0; i < 30; ++i)
        downs += "key Down\n";
    Game("key p\n" + downs + "wait 600\nkey Esc\n");
    EXPECT_TRUE(BoardIsEmpty());
    EXPECT_EQ(CanMove(0, 1), 0);  // at rest on the floor

    Outcome o = Game("key p\n" + downs + "wait 700\nkey Esc\n");
    EXPECT_EQ(BoardRows(0), Landed(FirstShape(), 4));
    EXPECT_EQ(TotalScore, 101);
    EXPECT_EQ(FrameTime, 1200);
    EXPECT_EQ(ScoreBox(o), ScoreAlone("Score: 101"));
    EXPECT_EQ(curBlock.color, NthShape(43200, 2).color);
    EXPECT_EQ(RowsFallen(), 0);
}

TEST(Blockfall, ADroppedBlockCanStillBeMovedBeforeItSettles)
{
    Game("key p\nkey Space\nkey Left\nkey Left\nwait 700\nkey Esc\n");
    EXPECT_EQ(BoardRows(0), Landed(FirstShape(), 2));
}

TEST(Blockfall, TheScoreTextIsReplacedAtEachLanding)
{
    // Landings at 659.5 ms and, 1200 polls and one key read later, 1269.5 ms.
    Outcome o = Game("key p\nkey Space\nwait 700\nkey Space\nwait 700\nkey Esc\n");
    EXPECT_EQ(TotalScore, 102);
    EXPECT_STREQ(info_score, "Score: 102");
    EXPECT_EQ(ScoreBox(o), ScoreAlone("Score: 102"));
}

TEST(Blockfall, ALandingRemovesRowsOnTheScreenToo)
{
    Outcome o = RunHeadless("", [] {
        InitGame();
        SetBoard({ "TTTTTTTTTT.." });
        TopLine = 22;
        PaintBoard();
        curBlock = MakeBlock('o', 10, 21);
        DrawBlock(&curBlock, BoardLeft, BoardTop, CellSize);
        UpdateBoard();
    });
    EXPECT_EQ(BoardRows(21), Picture({ "............", "..........oo" }));
    EXPECT_EQ(TotalScore, 110);
    EXPECT_EQ(ScoreBox(o), ScoreAlone("Score: 110"));
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(o.at(39 + 18 * x, 39 + 18 * 22), kBlack) << x;
    EXPECT_EQ(o.at(39 + 18 * 10, 39 + 18 * 22), kBlue);
    EXPECT_EQ(o.at(39 + 18 * 11, 39 + 18 * 22), kBlue);
    EXPECT_EQ(o.at(39 + 18 * 10, 39 + 18 * 21), kBlack);
}

TEST(Blockfall, TheGameEndsWhenANewBlockCannotEnter)
{
    Outcome o = Game("key p\nwait 900000\n");
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(InfoLine(o), InfoAlone(kGameOver));
    EXPECT_EQ(CanMove(0, 1), 0);
    EXPECT_EQ(RowsFallen(), 0);
    bool row0 = false;
    for (int x = 4; x < 8; ++x)
        row0 = row0 || Board[x][0][0];
    EXPECT_TRUE(row0);
    // the final board stays on the screen
    for (int y = 0; y < kBoardRows; ++y)
        for (int x = 0; x < kBoardColumns; ++x)
            EXPECT_EQ(o.at(39 + 18 * x, 39 + 18 * y), Board[x][y][0] ? Board[x][y][1] : kBlack) << x << "," << y;
}

// The shapes of a game: the falling block's colour, then ten previews.
std::vector<int> ShapesOfAGame(const std::string& time_of_day)
{
    std::vector<int> shapes;
    RunHeadless("", [&] {
        InitGame();
        shapes.push_back(curBlock.color);
        for (int i = 0; i < 10; ++i) {
            shapes.push_back(nextBlock.name);
            NextBlock();
        }
    }, time_of_day);
    return shapes;
}

std::vector<int> ShapesOfSeed(uint16_t seed)
{
    std::vector<int> shapes { NthShape(seed, 1).color };
    for (int n = 2; n <= 11; ++n)
        shapes.push_back(NthShape(seed, n).name);
    return shapes;
}

TEST(Blockfall, TheBlocksFollowFromTheSecondOfTheDay)
{
    const struct {
        const char* first;
        const char* second;
        uint16_t seed;
    } cases[] = {
        { "12:34:56.10", "12:34:56.95", 45296 },
        { "18:12:16", "00:00:00", 0 },
        { "18:13:56", "00:01:40", 100 },
        { "23:45:36", "05:33:20", 20000 },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShapesOfAGame(c.first), ShapesOfSeed(c.seed)) << c.first;
        EXPECT_EQ(ShapesOfAGame(c.second), ShapesOfSeed(c.seed)) << c.second;
    }
    ASSERT_NE(ShapesOfSeed(45296), ShapesOfSeed(45297));
    EXPECT_EQ(ShapesOfAGame("12:34:57"), ShapesOfSeed(45297));
}

// The built program, as a user or a script runs it.
class BlockfallProgram : public ::testing::Test {
protected:
    void SetUp() override { m_dir = dosdeck::testing::make_temp_dir("blockfall-test"); }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::filesystem::path Write(const std::string& name, const std::string& text)
    {
        auto file = m_dir / name;
        std::ofstream(file) << text;
        return file;
    }

    // The snapshot left by a run; empty when there is none.
    std::vector<uint8_t> Snapshot(std::map<std::string, std::string> env, const std::string& input = "")
    {
        auto snap = m_dir / "end.bmp";
        std::filesystem::remove(snap);
        env.emplace("DOSDECK_SNAPSHOT", snap.string());
        env.emplace("DOSDECK_DRIVE_C", (m_dir / "c").string());
        auto result = dosdeck::testing::run_process(DOSDECK_BIN_DIR "/blockfall", env, input, m_dir);
        EXPECT_EQ(result.status, 0) << result.err;
        return dosdeck::testing::read_snapshot(snap).value_or(std::vector<uint8_t> {});
    }

    std::filesystem::path m_dir;
};

bool AnyInArea(const std::vector<uint8_t>& screen, int left, int top, int right, int bottom, int color)
{
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            if (screen[static_cast<size_t>(y * 640 + x)] == color)
                return true;
    return false;
}

TEST_F(BlockfallProgram, RunsStartedAtTheSameSeedPlayAlike)
{
    auto script = Write("game.txt", "key p\nkey Space\nwait 700\nkey Right\nwait 300\nkey Esc\nwait 100\nkey Space\n");
    auto late = Snapshot({ { "DOSDECK_INPUT", script.string() }, { "DOSDECK_TIME", "18:12:20" } });
    auto early = Snapshot({ { "DOSDECK_INPUT", script.string() }, { "DOSDECK_TIME", "00:00:04" } });
    ASSERT_EQ(late.size(), 640u * 480u);
    EXPECT_EQ(late, early);
    // the first block of seed 4 lies on the floor, its box at column 4
    Picture landed = Landed(NthShape(4, 1), 4);
    for (int y = 0; y < kBoardRows; ++y)
        for (int x = 0; x < kBoardColumns; ++x)
            EXPECT_EQ(late[static_cast<size_t>((39 + 18 * y) * 640 + 39 + 18 * x)],
                landed[y][x] == '.' ? kBlack : NthShape(4, 1).color)
                << x << "," << y;
    EXPECT_TRUE(AnyInArea(late, 300, 200, 571, 207, kYellow));
    EXPECT_FALSE(AnyInArea(late, 572, 200, 639, 207, kYellow));  // "GAME OVER!  Press any key to exit!" is 272 wide
}

TEST_F(BlockfallProgram, KeysComeFromStandardInputWithoutAScript)
{
    auto screen = Snapshot({}, "\x1b ");
    ASSERT_EQ(screen.size(), 640u * 480u);
    EXPECT_TRUE(AnyInArea(screen, 300, 200, 571, 207, kYellow));
    EXPECT_FALSE(AnyInArea(screen, 572, 200, 639, 207, kYellow));
    EXPECT_FALSE(AnyInArea(screen, 31, 31, 245, 443, FirstShape().color));
}

}  // namespace
}  // namespace blockfall
