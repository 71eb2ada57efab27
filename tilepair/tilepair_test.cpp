/*
 * Checks the game at three levels: the path search on boards built by hand or at random, the
 * game's functions in a headless session inside the test process, and the built program run by a
 * script in its own process. Expected results come from helpers that work apart from the game:
 * FewestTurns says which pairs can be joined, ExpectedFill which board a seed gives. Drawing is
 * judged by pixels copied into a Screen. Board, curCell, selCell and PairsCount are globals shared
 * with the game's functions, so the TilepairTest fixture resets them before and after a test.
 */
#include "tilepair.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <sstream>

#include "dosdeck/dos.h"
#include "dosdeck/graphics.h"
#include "mouse.h"
#include "session_fixture.h"
#include "standard_rand.h"

namespace tilepair {
namespace {

using namespace std::chrono_literals;
using dosdeck::Nanos;
using dosdeck::testing::HeadlessSession;
using dosdeck::testing::StandardRand;

// Colour numbers as the frame buffer holds them, one byte for a pixel, so they compare directly
// with what Screen::at returns.
constexpr int kBlack = 0, kBlue = 1, kRed = 4, kBrown = 6, kLightGray = 7, kDarkGray = 8, kLightBlue = 9,
              kLightGreen = 10, kYellow = 14, kWhite = 15;

const std::filesystem::path kPictures = DOSDECK_SOURCE_DIR "/pictures/CELLS12.bmp";

// The coordinates are signed because -1 is in use twice: for the ring column or row outside the
// board, and in (-1, -1) for no selection.
CELL At(int x, int y) { return CELL { static_cast<int8_t>(x), static_cast<int8_t>(y) }; }
// Cells follow each other every 48 pixels, starting at 60. Column 9 begins at 60 + 48 * 9 = 492
// and ends at 539. Left(-1) = 12 is still on the screen, so something drawn in the ring by mistake
// would show up in a pixel count.
int Left(int x) { return 60 + 48 * x; }
int Top(int y) { return 60 + 48 * y; }
// Written the way the script's mouse command takes it: CentreOf(0, 2) gives "84 180".
std::string CentreOf(int x, int y) { return std::to_string(Left(x) + 24) + " " + std::to_string(Top(y) + 24); }

// x is a column from 0 to 9 and y a row from 0 to 7; SetBoard uses them as indexes without a
// check.
struct Tile {
    int x, y, picture;
};

// The board as a list of tiles, every other cell empty.
void SetBoard(std::initializer_list<Tile> tiles)
{
    // Clears the picture bytes along with the tile flags, so nothing from an earlier case stays
    // behind in an empty cell.
    std::memset(Board, 0, sizeof Board);
    for (const Tile& t : tiles) {
        Board[t.x][t.y][0] = 1;
        Board[t.x][t.y][1] = static_cast<uint8_t>(t.picture);
    }
}

// Fewest turns of a line from a to b through empty cells, the ring just
// outside the board counting as empty; -1 when there is no line at all.
int FewestTurns(CELL a, CELL b)
{
    // A search over states made of a cell and the direction of arrival, where going straight costs
    // 0 and turning costs 1. The direction must be part of the state: two lines may reach a cell
    // with equally many turns, yet only the one already heading the right way goes on for free.
    constexpr int kDx[4] = { 1, -1, 0, 0 }, kDy[4] = { 0, 0, 1, -1 };
    // The order of the tests matters: the range check and the ring check come before Board is
    // read, so the index never leaves the 10 x 8 array.
    auto open = [&](int x, int y) {
        if (x < -1 || x > 10 || y < -1 || y > 8)
            return false;
        // The target counts as open although it holds a tile, because the line has to end on it.
        // The start has no such exception, so a line cannot pass back through its own tile.
        if (x == -1 || x == 10 || y == -1 || y == 8 || (x == b.x && y == b.y))
            return true;
        return Board[x][y][0] == 0;
    };
    // Indexed with 1 added to both coordinates, so that ring column -1 becomes 0 and ring column
    // 10 becomes 11; hence 12 columns and 10 rows. The last index is the direction.
    std::array<std::array<std::array<int, 4>, 10>, 12> turns;
    for (auto& column : turns)
        for (auto& cell : column)
            cell.fill(1000);
    struct State {
        int x, y, d;
    };
    std::deque<State> queue;
    // The first step is free whichever way it goes, so a straight line counts 0 turns. If the
    // start is shut in on four sides, nothing is queued and the result is -1.
    for (int d = 0; d < 4; ++d) {
        int x = a.x + kDx[d], y = a.y + kDy[d];
        if (open(x, y)) {
            turns[x + 1][y + 1][d] = 0;
            queue.push_back({ x, y, d });
        }
    }
    while (!queue.empty()) {
        State s = queue.front();
        queue.pop_front();
        // A line ends at the target. Going on from there would lead through a tile.
        if (s.x == b.x && s.y == b.y)
            continue;
        int here = turns[s.x + 1][s.y + 1][s.d];
        for (int d = 0; d < 4; ++d) {
            // The comparison adds 1 exactly when the direction changes. A step straight back also
            // counts as one turn, which does no harm, since it cannot make a line shorter in
            // turns.
            int x = s.x + kDx[d], y = s.y + kDy[d], cost = here + (d != s.d);
            // A state is queued again only for a strictly lower cost. Equal costs are dropped,
            // which is what makes the search end.
            if (!open(x, y) || turns[x + 1][y + 1][d] <= cost)
                continue;
            turns[x + 1][y + 1][d] = cost;
            // Steps without a turn go to the front and turns to the back, so states leave the
            // queue in order of rising cost without the need for a priority queue.
            if (d == s.d)
                queue.push_front({ x, y, d });
            else
                queue.push_back({ x, y, d });
        }
    }
    int best = 1000;
    // The line may enter the target from four sides, each with its own count, so the lowest one is
    // taken.
    for (int d = 0; d < 4; ++d)
        best = std::min(best, turns[b.x + 1][b.y + 1][d]);
    return best == 1000 ? -1 : best;
}

// A line of three segments from the first to the last cell through empty
// cells and the outside ring only.
::testing::AssertionResult IsOpenLine(const CELL path[4], CELL c1, CELL c2)
{
    if (path[0].x != c1.x || path[0].y != c1.y || path[3].x != c2.x || path[3].y != c2.y)
        return ::testing::AssertionFailure() << "the line does not join the two tiles";
    // A path has four cells even when the line has fewer bends; a segment may then start and end
    // on the same cell, as in (3,4)(3,4)(4,4)(4,4).
    for (int s = 0; s < 3; ++s) {
        CELL from = path[s], to = path[s + 1];
        if (from.x != to.x && from.y != to.y)
            return ::testing::AssertionFailure() << "segment " << s << " is not straight";
        // The steps are -1, 0 or 1. The check above has ruled out slanted segments, so the walk
        // below is sure to hit the end cell; for a segment of one cell both steps are 0 and the
        // loop checks that cell once.
        int dx = (to.x > from.x) - (to.x < from.x), dy = (to.y > from.y) - (to.y < from.y);
        for (int x = from.x, y = from.y;; x += dx, y += dy) {
            // True for a cell that is neither of the two ends. The ends hold tiles themselves and
            // must not count as obstacles.
            bool tile = (x != c1.x || y != c1.y) && (x != c2.x || y != c2.y);
            bool inside = x >= 0 && x < 10 && y >= 0 && y < 8;
            if (tile && inside && Board[x][y][0])
                return ::testing::AssertionFailure() << "the line crosses the tile at " << x << "," << y;
            if (x < -1 || x > 10 || y < -1 || y > 8)
                return ::testing::AssertionFailure() << "the line leaves the ring at " << x << "," << y;
            if (x == to.x && y == to.y)
                break;
        }
    }
    return ::testing::AssertionSuccess();
}

std::string Cells(const CELL path[4])
{
    // The int casts matter: an 8-bit coordinate would be written to the stream as a character
    // instead of a number.
    std::ostringstream out;
    for (int k = 0; k < 4; ++k)
        out << "(" << int(path[k].x) << "," << int(path[k].y) << ")";
    return out.str();
}

TEST(PathSearch, WorkedCases)
{
    struct Case {
        const char* name;
        std::initializer_list<Tile> tiles;  // the first two are the pair, selected one first
        const char* path;                   // empty when they are not joined
    };
    // The strings fix which line is returned, not just that there is one. On the right side, cells
    // (9,2) to (9,5) are empty and a straight line exists, yet the way round through column 10 is
    // expected. In the case of the topmost open row, rows 4 and 5 can both be reached from the two
    // tiles and row 4 is expected. A change in the order of the scan shows up here.
    const Case cases[] = {
        { "different pictures", { { 2, 4, 0 }, { 3, 4, 1 } }, "" },
        { "through the outside column", { { 0, 2, 5 }, { 0, 5, 5 } }, "(0,2)(-1,2)(-1,5)(0,5)" },
        { "neighbours in column 0 still go round", { { 0, 3, 5 }, { 0, 4, 5 } }, "(0,3)(-1,3)(-1,4)(0,4)" },
        { "through the outside column on the right", { { 9, 6, 2 }, { 9, 1, 2 }, { 8, 6, 1 }, { 8, 1, 1 } },
            "(9,6)(10,6)(10,1)(9,1)" },
        { "a detour through column 1",
            { { 3, 4, 7 }, { 3, 5, 7 }, { 0, 4, 1 }, { 0, 5, 1 }, { 4, 4, 1 }, { 4, 5, 1 } },
            "(3,4)(1,4)(1,5)(3,5)" },
        { "a straight segment found in the row scan",
            { { 3, 4, 8 }, { 4, 4, 8 }, { 3, 3, 1 }, { 4, 3, 1 }, { 3, 5, 1 }, { 4, 5, 1 } },
            "(3,4)(3,4)(4,4)(4,4)" },
        { "a straight line found at column 3", { { 2, 4, 3 }, { 6, 4, 3 }, { 1, 4, 1 }, { 7, 4, 1 } },
            "(2,4)(3,4)(3,4)(6,4)" },
        { "through the outside row on top", { { 3, 0, 4 }, { 6, 0, 4 }, { 4, 0, 1 }, { 5, 0, 1 } },
            "(3,0)(3,-1)(6,-1)(6,0)" },
        { "through the outside row below",
            { { 3, 7, 4 }, { 6, 7, 4 }, { 4, 7, 1 }, { 5, 7, 1 }, { 3, 6, 1 }, { 6, 6, 1 } },
            "(3,7)(3,8)(6,8)(6,7)" },
        { "the topmost open board row",
            { { 2, 3, 9 }, { 5, 6, 9 }, { 1, 3, 1 }, { 3, 3, 1 }, { 4, 6, 1 }, { 6, 6, 1 }, { 2, 1, 1 },
                { 5, 2, 1 }, { 2, 6, 1 } },
            "(2,3)(2,4)(5,4)(5,6)" },
        { "three turns needed",
            { { 2, 2, 6 }, { 6, 6, 6 }, { 1, 2, 1 }, { 3, 2, 1 }, { 2, 1, 1 }, { 2, 4, 1 }, { 7, 6, 1 },
                { 6, 5, 1 }, { 6, 7, 1 } },
            "" },
    };
    for (const Case& c : cases) {
        SetBoard(c.tiles);
        // Relies on the rule that the pair comes first in the list; the order of the two also
        // decides the direction in which the path is written.
        CELL c1 = At(c.tiles.begin()[0].x, c.tiles.begin()[0].y);
        CELL c2 = At(c.tiles.begin()[1].x, c.tiles.begin()[1].y);
        CELL path[4] {};
        int16_t found = SearchPath(&c1, &c2, path);
        EXPECT_EQ(found ? Cells(path) : "", c.path) << c.name;
        if (found) {
            EXPECT_TRUE(IsOpenLine(path, c1, c2)) << c.name;
        }
    }
    SetBoard({ { 2, 2, 6 }, { 6, 6, 6 }, { 1, 2, 1 }, { 3, 2, 1 }, { 2, 1, 1 }, { 2, 4, 1 }, { 7, 6, 1 },
        { 6, 5, 1 }, { 6, 7, 1 } });
    // (2,2) can be left only downwards and (6,6) entered only from the left, so the line goes
    // down, right, down and right again: three turns.
    EXPECT_EQ(FewestTurns(At(2, 2), At(6, 6)), 3);  // the last case is joinable, but not in two turns
}

TEST(PathSearch, AgreesWithABreadthFirstSearchOnRandomBoards)
{
    // A fixed seed, so that a trial number in a failure message leads to the same board on the
    // next run.
    std::mt19937 random(20240611);
    int joined = 0, trials = 20000;
    for (int trial = 0; trial < trials; ++trial) {
        std::uniform_real_distribution<double> share(0.15, 0.9);
        // The share of occupied cells is drawn anew for each trial, from 15 to 90 percent, so
        // sparse boards with many lines and crowded ones with few both occur.
        std::bernoulli_distribution occupied(share(random));
        std::uniform_int_distribution<int> picture(0, 11), column(0, 9), row(0, 7);
        std::memset(Board, 0, sizeof Board);
        for (auto& col : Board)
            for (auto& cell : col)
                if (occupied(random)) {
                    cell[0] = 1;
                    cell[1] = static_cast<uint8_t>(picture(random));
                }
        CELL c1 = At(column(random), row(random)), c2;
        // Drawn again until the two cells differ; a tile cannot be paired with itself.
        do
            c2 = At(column(random), row(random));
        while (c2.x == c1.x && c2.y == c1.y);
        // The two cells may have been left empty by the random fill. They get a tile here, and the
        // second takes the picture of the first so that the pictures cannot be the reason for a
        // refusal.
        Board[c1.x][c1.y][0] = Board[c2.x][c2.y][0] = 1;
        Board[c2.x][c2.y][1] = Board[c1.x][c1.y][1];
        // Two turns are three segments, the most the game allows. The test for >= 0 is needed
        // because -1, no line at all, would otherwise pass as few enough turns.
        bool expected = FewestTurns(c1, c2) >= 0 && FewestTurns(c1, c2) <= 2;
        CELL path[4] {};
        bool found = SearchPath(&c1, &c2, path) != 0;
        ASSERT_EQ(found, expected) << "trial " << trial;
        if (found) {
            ASSERT_TRUE(IsOpenLine(path, c1, c2)) << "trial " << trial << " " << Cells(path);
        }
        joined += found;
        // The next picture number, with 11 going back to 0, is sure to differ from the first
        // tile's. On the same board the search must now refuse, however open the way is.
        Board[c2.x][c2.y][1] = static_cast<uint8_t>((Board[c1.x][c1.y][1] + 1) % 12);
        ASSERT_EQ(SearchPath(&c1, &c2, path), 0) << "trial " << trial;
    }
    // Between 4000 and 16000 of the 20000 trials must be joinable. Outside that range the boards
    // would be so one-sided that a search with a constant answer would agree nearly all the time.
    EXPECT_GT(joined, trials / 5);
    EXPECT_LT(joined, trials * 4 / 5);
}

// The pictures the fill puts in each cell for a seed (-1: empty).
std::array<std::array<int, 8>, 10> ExpectedFill(uint16_t seed)
{
    std::array<std::array<int, 8>, 10> cells;
    // Occupied cells are recognised by a value of 0 or more, so the empty mark has to be negative:
    // 0 is a valid picture.
    for (auto& column : cells)
        column.fill(-1);
    StandardRand rand { seed };
    for (int tile = 0; tile < 52; ++tile) {
        int x, y;
        // Two numbers are drawn per attempt, the column first. A swapped order, or a number more
        // or less on a hit cell, would shift the sequence and change the cells that follow.
        do {
            x = rand() % 10;
            y = rand() % 8;
        } while (cells[x][y] >= 0);
        // Tiles 2k and 2k + 1 get the same picture. The 26 pairs run through pictures 0 to 11
        // twice and then take 0 and 1 again, so tiles 48 and 49 show picture 0 and those two
        // pictures occur six times each.
        cells[x][y] = tile / 2 % 12;
    }
    return cells;
}

// A copy of the 640 x 480 screen, stored row by row, that stays valid after its session is gone.
// The rectangles given to its methods include their right and bottom edges: a cell is Left(x) to
// Left(x) + 47.
struct Screen {
    std::vector<uint8_t> pixels;

    int at(int x, int y) const { return pixels[static_cast<size_t>(y * 640 + x)]; }
    int count(int left, int top, int right, int bottom, int color) const
    {
        int n = 0;
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                n += at(x, y) == color;
        return n;
    }
    bool all(int left, int top, int right, int bottom, int color) const
    {
        return count(left, top, right, bottom, color) == (right - left + 1) * (bottom - top + 1);
    }
    bool same_in(const Screen& other, int left, int top, int right, int bottom) const
    {
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                if (at(x, y) != other.at(x, y))
                    return false;
        return true;
    }
};

Screen Grab(const dosdeck::Framebuffer& frame)
{
    // The pixels are copied, so a picture taken in the middle of a run does not change when the
    // game draws on.
    auto pixels = frame.pixels();
    return Screen { { pixels.begin(), pixels.end() } };
}

// A text as the platform's font draws it at (0, 4), to compare with the
// percentage on the screen.
Screen TextAlone(const char* text, int color)
{
    // Uses a session of its own, and the tests call it after theirs has ended.
    HeadlessSession run;
    run.run([&] {
        int16_t driver = gfx::DETECT, mode = 0;
        gfx::initgraph(&driver, &mode, "");
        gfx::setcolor(static_cast<int16_t>(color));
        gfx::outtextxy(0, 4, text);
    });
    return Grab(run.screen());
}

::testing::AssertionResult ShowsPercent(const Screen& screen, const char* text)
{
    // Compares the blank pixels around the text too, up to the column before the bar's frame at
    // 58. Remains of a longer text, such as "100 %" under "99 %", therefore count as wrong.
    if (TextAlone(text, kLightGray).same_in(screen, 0, 0, 57, 12))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the percentage is not \"" << text << "\"";
}

// The last green column of the bar, or 59 when none is left.
int BarEnd(const Screen& screen)
{
    // Starts on the black gap before the bar, whose first column is 60, and walks right along row
    // 6, the middle of rows 4 to 8. With no green at all it stays at 59.
    int x = 59;
    while (x < 639 && screen.at(x + 1, 6) == kLightGreen)
        ++x;
    return x;
}

bool HasBox(const Screen& screen)
{
    // Samples the box's double outline at its upper left corner, grey with blue between, and one
    // grey pixel at the lower right. The text inside is left to the tests, since it differs with
    // the way the game ended.
    return screen.at(198, 230) == kDarkGray && screen.at(200, 232) == kDarkGray && screen.at(199, 231) == kBlue
        && screen.at(402, 274) == kDarkGray;
}

bool BorderIs(const Screen& screen, int x, int y, int color)
{
    // The border is three rings deep. For each ring this samples both corners on the diagonal and
    // one pixel of the top and left edges, so a ring in another colour is noticed.
    int left = Left(x), top = Top(y);
    for (int k = 0; k < 3; ++k)
        if (screen.at(left + k, top + k) != color || screen.at(left + 47 - k, top + 47 - k) != color
            || screen.at(left + 20, top + k) != color || screen.at(left + k, top + 20) != color)
            return false;
    return true;
}

// The state of a fresh program run, mouse library included.
void ResetProgramState()
{
    std::memset(Board, 0, sizeof Board);
    curCell = At(0, 0);
    selCell = At(-1, -1);
    PairsCount = 0;
    hBitmap = nullptr;
    StartTime = 0;
    PbValue = 100;
    PbText[0] = '\0';
    // Removes the first entry until the list is empty. A handler left over from an earlier test
    // would otherwise get the clicks of the next one.
    while (mouse::CH_LButtonDown)
        mouse::RemoveHandler(mouse::CH_LButtonDown->handler, mouse::EV_LButtonDown);
    while (mouse::CH_RButtonDown)
        mouse::RemoveHandler(mouse::CH_RButtonDown->handler, mouse::EV_RButtonDown);
    mouse::mousePosX = mouse::mousePosY = -100;
    mouse::mouseButton = 0;
    mouse::LastMouseEventTime = mouse::CurMouseEventTime = 0;
    std::free(mouse::img_buf);
    // Set to null after the free, because the reset runs both before and after a test and would
    // otherwise free the same buffer twice.
    mouse::img_buf = nullptr;
}

// Runs the game's functions directly in the test process. A test body draws inside InGraphics and
// can look at the globals afterwards, since they are reset only in TearDown.
class TilepairTest : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramState(); }
    void TearDown() override { ResetProgramState(); }

    // Runs the body in a session with the graphics screen open.
    Screen InGraphics(const std::function<void()>& body, const std::string& script = "wait 100000\n")
    {
        // The delay unit is the game's own, so delay(12000) lasts 12000 * 33333 ns = 399.996 ms
        // here as well.
        HeadlessSession run({ .script = script, .delay_unit = kDelayUnit });
        m_status = run.run([&] {
            int16_t driver = gfx::DETECT, mode = 0;
            gfx::initgraph(&driver, &mode, "");
            body();
        });
        return Grab(run.screen());
    }

    // Time as the program sees it, which is why tests can compare a duration for exact equality.
    static Nanos Now() { return dosdeck::testing::program_time(); }

    int m_status = -1;
};

TEST_F(TilepairTest, TheFillPlacesPairsXFirstOnEmptyCellsAndDrawsThem)
{
    HeadlessSession run({ .script = "wait 1000\n", .delay_unit = kDelayUnit, .time_of_day = "10:20:30" });
    HBITMAP strip = nullptr;
    run.run([&] {
        InitGame("", kPictures.c_str());
        // The test opens the strip a second time, since the game has already given up its own
        // handle when the fill is done.
        strip = bitmap::packed::LoadBitmap(kPictures.c_str());
    });
    ASSERT_NE(strip, nullptr);
    Screen screen = Grab(run.screen());
    // The seed is the time of day in seconds, 37230 here. StartTime, checked at the end, leaves
    // the hours out and is 1230.
    auto expected = ExpectedFill(10 * 3600 + 20 * 60 + 30);
    EXPECT_EQ(PairsCount, 26);
    int tiles = 0;
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 8; ++y) {
            int picture = expected[x][y];
            ASSERT_EQ(Board[x][y][0], picture >= 0 ? 1 : 0) << x << "," << y;
            EXPECT_EQ(Board[x][y][1], picture >= 0 ? picture : 0) << x << "," << y;
            if (picture < 0) {
                EXPECT_TRUE(screen.all(Left(x), Top(y), Left(x) + 47, Top(y) + 47, kBlack));
                continue;
            }
            ++tiles;
            // Subtracts the 40 x 40 inside from the 42 x 42 square around it: 1764 - 1600 = 164 =
            // 4 * 41 pixels of frame. Brown pixels within the picture are counted in both and
            // cancel out.
            EXPECT_EQ(screen.count(Left(x) + 3, Top(y) + 3, Left(x) + 44, Top(y) + 44, kBrown)
                    - screen.count(Left(x) + 4, Top(y) + 4, Left(x) + 43, Top(y) + 43, kBrown),
                4 * 41)
                << "frame of " << x << "," << y;
            int wrong = 0;
            for (int16_t j = 0; j < 40; ++j)
                for (int16_t i = 0; i < 40; ++i)
                    wrong += screen.at(Left(x) + 4 + i, Top(y) + 4 + j)
                        != bitmap::packed::GetPixel(strip, static_cast<int16_t>(picture * 40 + i), j);
            EXPECT_EQ(wrong, 0) << "picture of " << x << "," << y;
        }
    EXPECT_EQ(tiles, 52);
    EXPECT_EQ(hBitmap, nullptr);  // freed right after the fill
    bitmap::packed::DeleteBitmap(strip);
    EXPECT_TRUE(screen.count(550, 454, 639, 461, kYellow) > 0);
    EXPECT_EQ(StartTime, 20 * 60 + 30);
}

TEST_F(TilepairTest, EraseCellLeavesTheTwoOuterBorderRings)
{
    Screen screen = InGraphics([] {
        CELL c = At(4, 3);
        DrawBorderRect(&c, kBlue);
        DrawCell(0, 4, 3, kBrown);
        EraseCell(4, 3);
    });
    int left = Left(4), top = Top(3);
    // A ring around a square of side n has 4n - 4 pixels. The outer two have sides of 48 and 46,
    // which makes 188 + 180 = 368; the third ring, at offset 2, must be gone.
    EXPECT_EQ(screen.count(left, top, left + 47, top + 47, kBlue), 48 * 4 - 4 + 46 * 4 - 4);
    EXPECT_TRUE(screen.all(left + 2, top + 2, left + 45, top + 45, kBlack));
}

TEST_F(TilepairTest, BordersOutsideTheBoardAreNotDrawn)
{
    Screen screen = InGraphics([] {
        // These cells would fall at least partly on the screen, for instance at x = 12 or x = 540,
        // so the count of white pixels would reveal them.
        for (CELL c : { At(-1, -1), At(10, 0), At(0, 8), At(-1, 3) })
            DrawBorderRect(&c, kWhite);
        CELL corner = At(9, 7);
        DrawBorderRect(&corner, kRed);
    });
    EXPECT_EQ(screen.count(0, 0, 639, 479, kWhite), 0);
    EXPECT_TRUE(BorderIs(screen, 9, 7, kRed));
    EXPECT_EQ(screen.at(539, 443), kRed);
}

TEST_F(TilepairTest, APathIsShownForTheDelayThenErased)
{
    auto dir = dosdeck::testing::make_temp_dir("tilepair-path");
    auto during = dir / "during.bmp";
    Nanos took {};
    Screen after = InGraphics(
        [&] {
            // With nothing else on the board the line is the one through ring column -1, the same
            // as in the worked cases.
            SetBoard({ { 0, 2, 5 }, { 0, 5, 5 } });
            CELL c1 = At(0, 2), c2 = At(0, 5);
            Nanos before = Now();
            EXPECT_EQ(FindPath(&c1, &c2), 1);
            // The wait of 200 ms in the script puts the snapshot halfway into the 400 ms for which
            // the path is shown.
            took = Now() - before;
        },
        "wait 200\nsnap " + during.string() + "\nwait 1000\n");
    auto shown = dosdeck::testing::read_snapshot(during);
    ASSERT_TRUE(shown.has_value());
    Screen line { *shown };
    EXPECT_EQ(took, 12000 * kDelayUnit);
    EXPECT_GT(took, 390ms);
    EXPECT_LT(took, 410ms);
    // centres (84, 180) and (84, 324), the margin column at x = 36
    EXPECT_TRUE(line.all(36, 180, 84, 180, kLightBlue));
    EXPECT_TRUE(line.all(36, 180, 36, 324, kLightBlue));
    EXPECT_TRUE(line.all(36, 324, 84, 324, kLightBlue));
    // The sides have 49, 145 and 49 pixels, and each of the two corners belongs to two sides, so 2
    // are taken off. An equal total means that no other pixel has the line's colour.
    EXPECT_EQ(line.count(0, 0, 639, 479, kLightBlue), 49 + 145 + 49 - 2);
    EXPECT_EQ(after.count(0, 0, 639, 479, kLightBlue), 0);
    std::filesystem::remove_all(dir);
}

TEST_F(TilepairTest, Selection)
{
    // One click and the state expected after it. A result of 1 means that the click was ignored:
    // selection and pair count are as before.
    struct Step {
        CELL cell;
        int16_t result;
        CELL selected;
        int16_t pairs;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // A second tile with another picture does not become the new selection; it takes one more
    // click. (7,2) has tiles on its four sides, so no line can reach it, although (7,0) is open
    // towards the ring.
    const Case cases[] = {
        { "the same tile twice", { { At(2, 2), 0, At(2, 2), 3 }, { At(2, 2), 1, At(2, 2), 3 } } },
        { "an empty cell keeps the selection", { { At(2, 2), 0, At(2, 2), 3 }, { At(5, 5), 1, At(2, 2), 3 } } },
        { "an empty cell selects nothing", { { At(5, 5), 1, At(-1, -1), 3 } } },
        { "different pictures drop the selection",
            { { At(2, 2), 0, At(2, 2), 3 }, { At(3, 2), 0, At(-1, -1), 3 }, { At(3, 2), 0, At(3, 2), 3 } } },
        { "a pair that cannot be joined drops the selection",
            { { At(7, 0), 0, At(7, 0), 3 }, { At(7, 2), 0, At(-1, -1), 3 } } },
        { "a joined pair goes", { { At(2, 2), 0, At(2, 2), 3 }, { At(2, 6), 0, At(-1, -1), 2 } } },
    };
    for (const Case& c : cases) {
        InGraphics([&] {
            // (7, 0) and (7, 2) are walled in by (6..8, 1) and the tiles beside them.
            SetBoard({ { 2, 2, 4 }, { 2, 6, 4 }, { 3, 2, 5 }, { 7, 0, 6 }, { 7, 2, 6 }, { 6, 0, 1 }, { 8, 0, 1 },
                { 6, 1, 1 }, { 7, 1, 1 }, { 8, 1, 1 }, { 6, 2, 1 }, { 8, 2, 1 }, { 7, 3, 1 } });
            // Just a starting number for the counter, so that a removal shows as 2; it need not
            // match the tiles on the board.
            PairsCount = 3;
            selCell = At(-1, -1);
            for (const Step& step : c.steps) {
                // ClickCell works on curCell, which the mouse handler or the keyboard would set,
                // so a direct call has to set it first.
                curCell = step.cell;
                EXPECT_EQ(ClickCell(step.cell.x, step.cell.y), step.result) << c.name;
                EXPECT_EQ(selCell.x, step.selected.x) << c.name;
                EXPECT_EQ(selCell.y, step.selected.y) << c.name;
                EXPECT_EQ(PairsCount, step.pairs) << c.name;
            }
        });
    }
}

TEST_F(TilepairTest, ClicksShowTheSelectionAndRemoveAPair)
{
    Screen selected, removed;
    Nanos before {}, after {};
    InGraphics([&] {
        SetBoard({ { 2, 2, 4 }, { 2, 6, 4 }, { 3, 2, 5 } });
        for (const Tile& t : { Tile { 2, 2, 4 }, Tile { 2, 6, 4 }, Tile { 3, 2, 5 } })
            DrawCell(static_cast<int16_t>(t.picture), static_cast<int16_t>(t.x), static_cast<int16_t>(t.y), kBrown);
        PairsCount = 2;
        curCell = At(2, 2);
        ClickCell(2, 2);
        // Taken between the clicks, because the blue border is gone once the pair is removed.
        selected = Grab(dosdeck::testing::current_screen());
        curCell = At(2, 6);
        before = Now();
        ClickCell(2, 6);
        after = Now();
        removed = Grab(dosdeck::testing::current_screen());
    });
    EXPECT_TRUE(BorderIs(selected, 2, 2, kBlue));
    EXPECT_EQ(after - before, 12000 * kDelayUnit);  // the path was shown
    for (CELL c : { At(2, 2), At(2, 6) }) {
        EXPECT_EQ(Board[c.x][c.y][0], 0);
        // EraseCell by itself leaves the two outer border rings, so a cell that is black over its
        // full 48 x 48 pixels shows that the selection border was cleared as well.
        EXPECT_TRUE(removed.all(Left(c.x), Top(c.y), Left(c.x) + 47, Top(c.y) + 47, kBlack)) << int(c.y);
    }
    EXPECT_EQ(removed.at(Left(3) + 3, Top(2) + 3), kBrown);  // the other tile stays
    EXPECT_EQ(PairsCount, 1);
}

TEST_F(TilepairTest, DifferentPicturesAreDroppedAtOnce)
{
    Screen screen;
    Nanos took {};
    InGraphics([&] {
        SetBoard({ { 2, 2, 4 }, { 3, 2, 5 } });
        curCell = At(2, 2);
        ClickCell(2, 2);
        curCell = At(3, 2);
        Nanos before = Now();
        ClickCell(3, 2);
        took = Now() - before;
        screen = Grab(dosdeck::testing::current_screen());
    });
    // No time at all may pass: without a path to show there must be no delay.
    EXPECT_EQ(took, Nanos::zero());
    EXPECT_EQ(screen.count(0, 0, 639, 479, kBlue), 0);
    EXPECT_EQ(Board[2][2][0] + Board[3][2][0], 2);
}

TEST_F(TilepairTest, TwentySixPairsEmptyTheBoard)
{
    InGraphics([] {
        InitGame("", kPictures.c_str());
        for (int removed = 0; removed < 26; ++removed) {
            bool found = false;
            // Numbers the 80 cells column by column, so 17 is column 2, row 1. Starting b at a + 1
            // looks at each pair of cells once.
            for (int a = 0; a < 80 && !found; ++a)
                for (int b = a + 1; b < 80 && !found; ++b) {
                    CELL c1 = At(a / 8, a % 8), c2 = At(b / 8, b % 8), path[4];
                    // Empty cells are skipped first, since two of them have equal picture bytes.
                    // SearchPath then makes sure the second click removes the pair and does not
                    // just drop the selection.
                    if (!Board[c1.x][c1.y][0] || !Board[c2.x][c2.y][0] || !SearchPath(&c1, &c2, path))
                        continue;
                    curCell = c1;
                    ClickCell(c1.x, c1.y);
                    curCell = c2;
                    ClickCell(c2.x, c2.y);
                    found = true;
                }
            // Taking the first pair found need not clear every possible fill, so this can also
            // fail after a change to the fill. It leaves only the lambda; the checks after the
            // session still run.
            ASSERT_TRUE(found) << "no pair left to join after " << removed;
            EXPECT_EQ(PairsCount, 25 - removed);
        }
    });
    int tiles = 0;
    for (auto& column : Board)
        for (auto& cell : column)
            tiles += cell[0] + cell[1];
    // The sum takes in the picture bytes, so removal must clear those too and not just the tile
    // flags.
    EXPECT_EQ(tiles, 0);
    EXPECT_EQ(PairsCount, 0);
}

TEST_F(TilepairTest, TheBarShrinksFromTheRightWithThePercentage)
{
    Screen full, half;
    std::vector<int> ends;
    InGraphics([&] {
        InitProgressBar();
        UpdateProgressBar(100);
        full = Grab(dosdeck::testing::current_screen());
        for (int16_t percent = 99; percent >= 0; --percent) {
            UpdateProgressBar(percent);
            ends.push_back(BarEnd(Grab(dosdeck::testing::current_screen())));
            if (percent == 50)
                half = Grab(dosdeck::testing::current_screen());
        }
        // Values outside 0 to 100 must change neither the stored percentage nor the text, which
        // stay at the last valid 0.
        UpdateProgressBar(101);
        UpdateProgressBar(-1);
        EXPECT_EQ(PbValue, 0);
        EXPECT_STREQ(PbText, "0 %");
    });
    EXPECT_TRUE(full.all(60, 4, 539, 8, kLightGreen));
    EXPECT_TRUE(full.all(540, 4, 540, 8, kBlack));
    EXPECT_EQ(full.at(58, 2), kLightGray);
    EXPECT_EQ(full.at(542, 10), kLightGray);
    EXPECT_EQ(full.at(300, 2), kLightGray);
    EXPECT_EQ(full.at(59, 6), kBlack);
    EXPECT_TRUE(ShowsPercent(full, "100 %"));
    EXPECT_TRUE(ShowsPercent(half, "50 %"));
    EXPECT_TRUE(half.all(300, 4, 540, 8, kBlack));
    EXPECT_EQ(BarEnd(half), 299);
    // The 480 columns are cut down to whole pixels: 99 percent gives 475 columns and an end at
    // 534, 1 percent gives 4 columns and an end at 63, and 0 percent an end at 59.
    for (int percent = 99; percent >= 0; --percent)
        EXPECT_EQ(ends[static_cast<size_t>(99 - percent)], 60 + 480 * percent / 100 - 1) << percent;
}

TEST_F(TilepairTest, LeftClicksOnlyActOnBoardCells)
{
    struct Case {
        int16_t x, y;
        CELL cell;  // the current cell afterwards
    };
    // Points on both sides of the edges. Left of the board the cell number is no help: (59 - 60) /
    // 48 is 0 in integer division, just like column 0, so the pixel position itself must be
    // tested. On the right, (540 - 60) / 48 = 10 is already outside.
    const Case cases[] = {
        { 59, 100, At(0, 0) }, { 30, 100, At(0, 0) }, { 100, 59, At(0, 0) }, { 100, 30, At(0, 0) },
        { 540, 100, At(0, 0) }, { 100, 444, At(0, 0) }, { 60, 60, At(0, 0) }, { 107, 107, At(0, 0) },
        { 108, 60, At(1, 0) }, { 539, 443, At(9, 7) }, { 300, 252, At(5, 4) },
    };
    for (const Case& c : cases) {
        InGraphics([&] {
            SetBoard({ { 0, 0, 1 }, { 1, 0, 2 }, { 9, 7, 3 }, { 5, 4, 4 }, { 0, 1, 5 }, { 1, 1, 1 } });
            curCell = At(0, 0);
            selCell = At(-1, -1);
            OnLButtonDown(c.x, c.y);
            mouse::erase_mouse(c.x, c.y);
        });
        bool inside = c.x >= 60 && c.y >= 60 && c.x < 540 && c.y < 444;
        EXPECT_EQ(curCell.x, c.cell.x) << c.x << "," << c.y;
        EXPECT_EQ(curCell.y, c.cell.y) << c.x << "," << c.y;
        // The deciding check for clicks outside: curCell starts at (0, 0), which holds a tile, so
        // a click wrongly taken for that cell would show only in the selection.
        EXPECT_EQ(selCell.x, inside ? c.cell.x : -1) << c.x << "," << c.y;
    }
}

TEST_F(TilepairTest, TheSelectedTileKeepsItsBorderWhenAnEmptyCellIsClicked)
{
    Screen screen = InGraphics([] {
        SetBoard({ { 2, 2, 1 } });
        OnLButtonDown(Left(2) + 10, Top(2) + 10);
        OnLButtonDown(Left(5) + 10, Top(5) + 10);
    });
    EXPECT_EQ(selCell.x, 2);
    EXPECT_TRUE(BorderIs(screen, 2, 2, kBlue));
}

TEST_F(TilepairTest, AGameWonWithTheMouse)
{
    // 26 pairs side by side, row after row, each joined by the row scan.
    std::string script = "wait 100\n";
    // Pairs fill columns 0 to 9 in rows 0 to 4, five to a row, and pair 25 stands alone in row 5.
    // The wait of 500 ms after the second click is longer than the 400 ms the path is shown.
    for (int pair = 0; pair < 26; ++pair) {
        int x = pair % 5 * 2, y = pair / 5;
        script += "mouse " + CentreOf(x, y) + "\nclick left\nwait 100\n";
        script += "mouse " + CentreOf(x + 1, y) + "\nclick left\nwait 500\n";
    }
    script += "wait 60000\n";
    bool returned = false;
    Nanos ended {};
    Screen screen = InGraphics(
        [&] {
            std::memset(Board, 0, sizeof Board);
            for (int pair = 0; pair < 26; ++pair) {
                int x = pair % 5 * 2, y = pair / 5;
                for (int16_t k = 0; k < 2; ++k) {
                    Board[x + k][y][0] = 1;
                    Board[x + k][y][1] = static_cast<uint8_t>(pair % 12);
                    DrawCell(pair % 12, static_cast<int16_t>(x + k), static_cast<int16_t>(y), kBrown);
                }
            }
            // PlayGame starts from the state set up here, as InitGame is not called. The count
            // must match the tiles, for it is what reaches 0 at the win.
            PairsCount = 26;
            mouse::AddHandler(OnLButtonDown, mouse::EV_LButtonDown);
            mouse::mouse_init();
            mouse::set_mouse_bounds(0, 16, 639, 478);
            InitProgressBar();
            UpdateProgressBar(100);
            PlayGame();
            returned = true;
            ended = Now();
        },
        script);
    EXPECT_TRUE(returned);
    EXPECT_EQ(PairsCount, 0);
    // 26 pairs at 600 ms of waiting make 15.6 s and the start adds 0.1 s. The game must end right
    // after the last pair and not when the time runs out.
    EXPECT_LT(ended, 26 * 600ms + 200ms);
    EXPECT_TRUE(HasBox(screen));
    EXPECT_GT(screen.count(236, 248, 363, 255, kLightBlue), 0);  // "CONGRATULATIONS!", 128 pixels wide
    EXPECT_EQ(screen.count(Left(0), Top(0), Left(9) + 47, Top(5) + 47, kBrown), 0);
}

// The built program, run as a user or a script runs it, in a folder that
// holds the picture file.
class TilepairProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test has its own folder for the picture, the script and the snapshots, so tests do
        // not see one another's files.
        m_dir = dosdeck::testing::make_temp_dir("tilepair-test");
        std::filesystem::copy_file(kPictures, m_dir / "CELLS12.bmp");
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    dosdeck::testing::ProcessResult Run(const std::string& script, const std::string& time = "12:00:00")
    {
        auto file = m_dir / "script.txt";
        // The temporary stream is closed at the end of this statement, so the script is complete
        // on disk before the program starts.
        std::ofstream(file) << script;
        // The folder is also the working directory, where the program finds its picture file. The
        // fixed time of day settles the random board: 12:00:00 is seed 43200.
        return dosdeck::testing::run_process(DOSDECK_BIN_DIR "/tilepair",
            { { "DOSDECK_INPUT", file.string() }, { "DOSDECK_TIME", time },
                { "DOSDECK_SNAPSHOT", (m_dir / "end.bmp").string() }, { "DOSDECK_DRIVE_C", (m_dir / "c").string() } },
            "", m_dir);
    }

    std::string Snap(const std::string& name) { return "snap " + (m_dir / name).string() + "\n"; }

    Screen Read(const std::string& name)
    {
        auto pixels = dosdeck::testing::read_snapshot(m_dir / name);
        EXPECT_TRUE(pixels.has_value()) << name;
        // A missing snapshot is reported above and replaced by a black screen, so that the test
        // can go on to its other checks.
        return Screen { pixels.value_or(std::vector<uint8_t>(640 * 480)) };
    }

    std::filesystem::path m_dir;
};

TEST_F(TilepairProgram, StartsWithAFullBarAndTheCursorOnTheFirstCell)
{
    // Esc ends the play and Space answers the wait after it; without both the program would not
    // come to its normal end.
    auto result = Run("wait 100\n" + Snap("start.bmp") + "key Esc\nkey Space\n");
    EXPECT_EQ(result.status, 0) << result.err;
    Screen start = Read("start.bmp");
    EXPECT_TRUE(start.all(60, 4, 539, 8, kLightGreen));
    EXPECT_TRUE(ShowsPercent(start, "100 %"));
    EXPECT_TRUE(BorderIs(start, 0, 0, kRed));
    EXPECT_GT(start.count(550, 454, 639, 461, kYellow), 0);
    EXPECT_FALSE(HasBox(start));
    auto fill = ExpectedFill(43200);
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 8; ++y)
            EXPECT_EQ(start.at(Left(x) + 3, Top(y) + 3) == kBrown, fill[x][y] >= 0) << x << "," << y;
    Screen end = Read("end.bmp");
    EXPECT_TRUE(HasBox(end));
    EXPECT_GT(end.count(260, 248, 339, 255, kLightBlue), 0);  // "GAME OVER!", 80 pixels wide
}

TEST_F(TilepairProgram, TheTimeRunsOutAfter119Seconds)
{
    // The snapshots fall at 60.01, 118.01, 118.99 and 119.01 s. With 60 of 120 s left 50 percent
    // is shown, with 2 s left 200 / 120 is cut to 1 percent, and with 1 s left the same division
    // gives 0, which fits the end at 119 s.
    auto result = Run("wait 60010\n" + Snap("60.bmp") + "wait 58000\n" + Snap("118.bmp") + "wait 980\n"
        + Snap("118.99.bmp") + "wait 20\n" + Snap("119.bmp") + "key Space\n");
    EXPECT_EQ(result.status, 0) << result.err;
    Screen at60 = Read("60.bmp"), at118 = Read("118.bmp"), before = Read("118.99.bmp"), lost = Read("119.bmp");
    EXPECT_TRUE(ShowsPercent(at60, "50 %"));
    EXPECT_EQ(BarEnd(at60), 299);
    EXPECT_TRUE(ShowsPercent(at118, "1 %"));
    EXPECT_EQ(BarEnd(at118), 63);
    EXPECT_FALSE(HasBox(before));
    EXPECT_TRUE(HasBox(lost));
    EXPECT_GT(lost.count(244, 248, 355, 255, kLightBlue), 0);  // "YOU HAVE LOSE!", 112 pixels wide
    EXPECT_TRUE(ShowsPercent(lost, "1 %"));  // 0 % is never shown
}

TEST_F(TilepairProgram, TheClockRunsOnAcrossTheHour)
{
    // The clock passes 11:00:00 after 30 s. Minutes and seconds then fall from 3570 to 0, so the
    // elapsed time must allow for the hour. 90 of 120 s left is 75 percent, and the bar ends at 60
    // + 360 - 1 = 419.
    auto result = Run("wait 30010\n" + Snap("11.00.00.bmp") + "wait 88980\n" + Snap("11.01.28.99.bmp") + "wait 20\n"
            + Snap("11.01.29.bmp") + "key Space\n",
        "10:59:30");
    EXPECT_EQ(result.status, 0) << result.err;
    Screen quarter = Read("11.00.00.bmp");
    EXPECT_TRUE(ShowsPercent(quarter, "75 %"));
    EXPECT_EQ(BarEnd(quarter), 419);
    EXPECT_FALSE(HasBox(Read("11.01.28.99.bmp")));
    EXPECT_TRUE(HasBox(Read("11.01.29.bmp")));
}

TEST_F(TilepairProgram, TheKeyboardCursorWrapsAround)
{
    // From (0, 0) the keys lead to (9, 0) and (9, 7) and back the same way. At each snapshot the
    // cell that was left is checked as well, since its red border must be gone.
    auto result = Run("wait 100\nkey Left\nwait 100\n" + Snap("left.bmp") + "key Up\nwait 100\n" + Snap("up.bmp")
        + "key Down\nwait 100\nkey Right\nwait 100\n" + Snap("back.bmp") + "key Esc\nkey Space\n");
    EXPECT_EQ(result.status, 0) << result.err;
    Screen left = Read("left.bmp"), up = Read("up.bmp"), back = Read("back.bmp");
    EXPECT_TRUE(BorderIs(left, 9, 0, kRed));
    EXPECT_FALSE(BorderIs(left, 0, 0, kRed));
    EXPECT_TRUE(BorderIs(up, 9, 7, kRed));
    EXPECT_FALSE(BorderIs(up, 9, 0, kRed));
    EXPECT_TRUE(BorderIs(back, 0, 0, kRed));
    EXPECT_FALSE(BorderIs(back, 9, 7, kRed));
}

TEST_F(TilepairProgram, EscEndsThePlayAndAKeyTheProgram)
{
    auto result = Run("wait 100\nkey Esc\nwait 1000\n" + Snap("waiting.bmp") + "key Space\n");
    EXPECT_EQ(result.status, 0) << result.err;
    Screen waiting = Read("waiting.bmp");
    EXPECT_TRUE(HasBox(waiting));
    EXPECT_TRUE(BorderIs(waiting, 0, 0, kRed));  // drawn after the box
    // The closing key must not draw anything: the last screen equals the one shown while the
    // program waited.
    EXPECT_TRUE(Read("end.bmp").same_in(waiting, 0, 0, 639, 479));
}

TEST_F(TilepairProgram, MouseClicks)
{
    auto fill = ExpectedFill(43200);
    int row = 0;
    // The seed is fixed, so the row found is the same on each run.
    while (fill[0][row] < 0)
        ++row;  // a tile in column 0, which a click left of the board must not reach
    std::string y = std::to_string(Top(row) + 10);
    // The first press comes later than 3 ticks after the start, which would
    // make it a double-click.
    auto result = Run("wait 1000\nmouse 30 " + y + "\nwait 100\n" + Snap("left-a.bmp") + "click left\nwait 100\n"
        + Snap("left-b.bmp") + "mouse 200 79\nwait 100\n" + Snap("79a.bmp") + "click right\nwait 100\n"
        + Snap("79b.bmp") + "mouse 300 80\nwait 500\n" + Snap("80a.bmp") + "click right\nwait 100\n"
        + Snap("80b.bmp") + "key Esc\nkey Space\n");
    EXPECT_EQ(result.status, 0) << result.err;
    // Below the bar and the percentage, which change with the time.
    EXPECT_TRUE(Read("left-a.bmp").same_in(Read("left-b.bmp"), 0, 16, 639, 479));
    EXPECT_TRUE(Read("79a.bmp").same_in(Read("79b.bmp"), 0, 16, 639, 479));
    Screen before = Read("80a.bmp"), after = Read("80b.bmp");
    int changed = 0, white = 0;
    for (int py = 16; py < 480; ++py)
        for (int px = 0; px < 640; ++px)
            if (before.at(px, py) != after.at(px, py)) {
                ++changed;
                white += after.at(px, py) == kWhite;
            }
    EXPECT_GT(changed, 80);
    // Whatever changed must have turned white, so the click may add the ring but disturb nothing
    // else.
    EXPECT_EQ(white, changed);
    // Right, left, bottom and top of a circle with radius 20 around the click at (300, 80).
    for (auto [px, py] : { std::pair { 320, 80 }, { 280, 80 }, { 300, 100 }, { 300, 60 } })
        EXPECT_EQ(after.at(px, py), kWhite) << px << "," << py;
}

// Two tiles of the first fill (at 12:00:00) that a path of at most two
// turns joins.
std::pair<CELL, CELL> AConnectedPair()
{
    auto fill = ExpectedFill(43200);
    // This fills the Board of the test process, which FewestTurns reads. The program under test
    // runs separately with a board of its own; both agree because they start from the same seed.
    SetBoard({});
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 8; ++y)
            if (fill[x][y] >= 0) {
                Board[x][y][0] = 1;
                Board[x][y][1] = static_cast<uint8_t>(fill[x][y]);
            }
    for (int a = 0; a < 80; ++a)
        for (int b = a + 1; b < 80; ++b) {
            CELL first = At(a / 8, a % 8), second = At(b / 8, b % 8);
            if (fill[first.x][first.y] >= 0 && fill[first.x][first.y] == fill[second.x][second.y]
                && FewestTurns(first, second) >= 0 && FewestTurns(first, second) <= 2)
                return { first, second };
        }
    // Marks the test as failed but returns to it, as a fatal assertion cannot be used in a
    // function with a return value.
    ADD_FAILURE() << "no pair to remove";
    return {};
}

TEST_F(TilepairProgram, TwoClicksRemoveAPair)
{
    auto [first, second] = AConnectedPair();
    auto result = Run("wait 100\nmouse " + CentreOf(first.x, first.y) + "\nclick left\nwait 500\n" + Snap("one.bmp")
        + "mouse " + CentreOf(second.x, second.y) + "\nclick left\nwait 1000\n" + Snap("two.bmp")
        + "key Esc\nkey Space\n");
    EXPECT_EQ(result.status, 0) << result.err;
    Screen one = Read("one.bmp"), two = Read("two.bmp");
    EXPECT_TRUE(BorderIs(one, first.x, first.y, kBlue));
    for (CELL c : { first, second }) {
        EXPECT_EQ(one.at(Left(c.x) + 3, Top(c.y) + 3), kBrown);
        // Stops at column 20 because the mouse cursor rests on the centre of the second cell, at
        // column 24, and covers what lies there.
        EXPECT_TRUE(two.all(Left(c.x), Top(c.y), Left(c.x) + 20, Top(c.y) + 47, kBlack)) << int(c.x) << "," << int(c.y);
    }
}

// The keys that move the keyboard cursor from one cell to another.
std::string KeysFromTo(CELL from, CELL to)
{
    // Goes sideways first and then up or down, without wrapping round the edges. For each axis at
    // most one of the two loops runs, and equal cells give no keys.
    std::string keys;
    for (int x = from.x; x < to.x; ++x)
        keys += "key Right\nwait 50\n";
    for (int x = from.x; x > to.x; --x)
        keys += "key Left\nwait 50\n";
    for (int y = from.y; y < to.y; ++y)
        keys += "key Down\nwait 50\n";
    for (int y = from.y; y > to.y; --y)
        keys += "key Up\nwait 50\n";
    return keys;
}

// The keyboard moves the red border and removes a pair with the mouse
// cursor resting on them; once the mouse moves off, the screen is what it
// would be had the cursor rested away from the board all along.
TEST_F(TilepairProgram, TheKeyboardLeavesNothingUnderTheMouseCursor)
{
    auto [first, second] = AConnectedPair();
    // x = 560 lies right of the board, whose last column is 539.
    const std::string away = "mouse 560 300\n";
    // The mouse rests first on cell (0, 0)'s red border, which the keys move
    // away, then on the pair's second tile, which Enter removes.
    auto play = [&](const std::string& onBorder, const std::string& onTile, const std::string& snap) {
        // Both runs press the same keys after the same waits and end with the mouse at the same
        // place. Percentage, bar and cursor are then equal as well, so the whole screen can be
        // compared.
        auto result = Run("wait 100\n" + onBorder + "wait 100\n" + KeysFromTo(At(0, 0), first) + "key Enter\nwait 100\n"
            + onTile + "wait 100\n" + KeysFromTo(first, second) + "key Enter\nwait 1000\n" + away + "wait 100\n"
            + Snap(snap) + "key Esc\nkey Space\n");
        EXPECT_EQ(result.status, 0) << result.err;
        return Read(snap);
    };
    Screen rested = play("mouse 60 60\n", "mouse " + CentreOf(second.x, second.y) + "\n", "rested.bmp");
    Screen awayAllAlong = play(away, away, "away.bmp");
    EXPECT_TRUE(rested.same_in(awayAllAlong, 0, 0, 639, 479));
    EXPECT_TRUE(rested.all(Left(second.x) + 3, Top(second.y) + 3, Left(second.x) + 44, Top(second.y) + 44, kBlack));
    // The keyboard cursor still stands on the removed tile's cell, so its red border stays there
    // although the inside is black.
    EXPECT_TRUE(BorderIs(rested, second.x, second.y, kRed));
}

// A picture file that is there but holds no picture; one that is missing
// everywhere stops the program before it starts (platform/core's start test).
TEST_F(TilepairProgram, APictureFileThatCannotBeLoadedIsReportedAndThePlayGoesOn)
{
    // Opening with trunc and closing at once leaves an empty file in place of the copied picture.
    std::ofstream(m_dir / "CELLS12.bmp", std::ios::trunc);
    // The program reports the file by its DOS name, so the expected path gets the drive letter and
    // backslashes.
    std::string dos_dir = "Z:" + m_dir.string();
    std::replace(dos_dir.begin(), dos_dir.end(), '/', '\\');
    // The first Space answers the message; the rest of the script then plays as usual.
    auto result = Run("key Space\nwait 100\n" + Snap("playing.bmp") + "key Esc\nkey Space\n");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "load bitmap failed! filename: " + dos_dir + "\\CELLS12.bmp");
    Screen playing = Read("playing.bmp");
    auto fill = ExpectedFill(43200);
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 8; ++y)
            if (fill[x][y] >= 0) {
                // The tiles must be placed and framed as with pictures, with the inside left
                // black.
                EXPECT_EQ(playing.at(Left(x) + 3, Top(y) + 3), kBrown) << x << "," << y;
                // left of where the mouse cursor stands at (320, 240)
                EXPECT_TRUE(playing.all(Left(x) + 4, Top(y) + 4, Left(x) + 15, Top(y) + 43, kBlack)) << x << "," << y;
            }

    // The run before has written this file, so it must go first for the last check to mean
    // something.
    std::filesystem::remove(m_dir / "end.bmp");
    auto unanswered = Run("");  // the message comes before graphics mode: no snapshot
    EXPECT_EQ(unanswered.status, 0);
    EXPECT_EQ(unanswered.out, result.out);
    EXPECT_FALSE(std::filesystem::exists(m_dir / "end.bmp"));
}

}  // namespace
}  // namespace tilepair
