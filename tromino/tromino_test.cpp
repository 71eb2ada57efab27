/*
 * Tests the covering at three levels. The TrominoCovering tests look at the tile list alone, the
 * TrominoScreen tests draw in a headless session and compare pixels, and the TrominoProgram tests
 * start the built program with numbers on standard input and check its output, exit status and
 * final snapshot. Screen positions follow from the board's origin (20, 20) and the cell size 10,
 * so cell (x, y) spans 20 + 10x to 30 + 10x across and the same with y down.
 */
#include "tromino.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <utility>

#include "dosdeck/graphics.h"
#include "session_fixture.h"

namespace tromino {

// Lets a failing comparison print a tile's three numbers. It stands in the namespace of Tile so
// that the test library finds it by argument lookup.
std::ostream& operator<<(std::ostream& out, const Tile& t)
{
    return out << "(" << t.cx << ", " << t.cy << ", pos " << t.pos << ")";
}

namespace {

using dosdeck::testing::HeadlessSession;

constexpr int kBlack = 0, kRed = 4, kLightGray = 7, kWhite = 15;

using Point = std::pair<int, int>;

std::vector<Tile> Cover(int16_t x, int16_t y, int16_t size)
{
    std::vector<Tile> tiles;
    CoverBoard(0, 0, x, y, size, tiles);
    return tiles;
}

// The three cells of a tile: the 2x2 block around the grid point of
// (cx, cy) without the cell of quadrant pos.
std::vector<Point> CellsOf(const Tile& tile)
{
    // Listed in the order of the quadrant numbers, so quadrant q is entry q - 1.
    const Point block[4] = {
        { tile.cx - 1, tile.cy - 1 }, { tile.cx, tile.cy - 1 }, { tile.cx - 1, tile.cy }, { tile.cx, tile.cy } };
    std::vector<Point> cells;
    for (int quadrant = 1; quadrant <= 4; ++quadrant)
        if (quadrant != tile.pos)
            cells.push_back(block[quadrant - 1]);
    return cells;
}

TEST(TrominoCovering, ABoardOfOneCellGetsNoTile) { EXPECT_TRUE(Cover(0, 0, 1).empty()); }

TEST(TrominoCovering, TwoByTwoGetsOneTileMissingTheSpecialCellsQuadrant)
{
    struct Case {
        int16_t x, y, pos;
    };
    // With size 2 the middle is (1, 1), and each quadrant is a single cell that gets no tile of
    // its own. The special cell's quadrant is then the pos: (1, 0) is top right, so 2.
    for (const Case& c : { Case { 0, 0, 1 }, Case { 1, 0, 2 }, Case { 0, 1, 3 }, Case { 1, 1, 4 } }) {
        std::vector<Tile> tiles = Cover(c.x, c.y, 2);
        ASSERT_EQ(tiles.size(), 1u);
        EXPECT_EQ(tiles[0], (Tile { 1, 1, c.pos })) << c.x << "," << c.y;
    }
}

TEST(TrominoCovering, FourByFourIsLaidInPostOrder)
{
    // The first four tiles belong to quadrants 1 to 4, the last to the whole board. In quadrant 2
    // the occupied cell is (2, 1), next to the centre; seen from that quadrant's middle (3, 1) it
    // is bottom left, so pos is 3.
    const std::vector<Tile> expected = { { 1, 1, 1 }, { 3, 1, 3 }, { 1, 3, 2 }, { 3, 3, 1 }, { 2, 2, 1 } };
    EXPECT_EQ(Cover(0, 0, 4), expected);
}

TEST(TrominoCovering, EveryCellButTheSpecialOneLiesInExactlyOneTile)
{
    for (int16_t sx = 0; sx < 8; ++sx)
        for (int16_t sy = 0; sy < 8; ++sy) {
            std::vector<Tile> tiles = Cover(sx, sy, 8);
            // One tile for the whole board, 4 for its quadrants and 16 for the 2 x 2 blocks.
            EXPECT_EQ(tiles.size(), 21u);  // (4^3 - 1) / 3
            int count[8][8] = {};
            for (const Tile& tile : tiles)
                for (const Point& cell : CellsOf(tile)) {
                    // Checked before the cell is used as an index into count; a failure ends the
                    // test.
                    ASSERT_TRUE(cell.first >= 0 && cell.first < 8 && cell.second >= 0 && cell.second < 8) << tile;
                    ++count[cell.first][cell.second];
                }
            for (int x = 0; x < 8; ++x)
                for (int y = 0; y < 8; ++y)
                    EXPECT_EQ(count[x][y], x == sx && y == sy ? 0 : 1) << "special " << sx << "," << sy
                                                                      << " cell " << x << "," << y;
        }
}

TEST(TrominoCovering, TheTileAcrossTheWholeBoardComesLast)
{
    // A board of 64 needs (4^6 - 1) / 3 = 1365 tiles. The cell (45, 2) lies right of 32 and above
    // it, so the last tile leaves out quadrant 2.
    std::vector<Tile> tiles = Cover(45, 2, 64);
    ASSERT_EQ(tiles.size(), 1365u);
    EXPECT_EQ(tiles.back(), (Tile { 32, 32, 2 }));
}

// Screens drawn in a headless session.
class TrominoScreen : public ::testing::Test {
protected:
    // Runs body in a new session with graphics started, then keeps the screen in m_screen. Each
    // call replaces the screen of the call before, so check one drawing before making the next.
    void Draw(const std::function<void()>& body)
    {
        HeadlessSession run({ .script = "wait 1000\n", .delay_unit = kDelayUnit });
        run.run([&] {
            InitGraph();
            body();
        });
        auto pixels = run.screen().pixels();
        // Copied because the session, a local of Draw, is gone when the test looks at the pixels.
        m_screen.assign(pixels.begin(), pixels.end());
    }

    // Rows are 640 pixels wide. There is no range check, so x must stay within 0..639 and y on the
    // screen.
    int At(int x, int y) const { return m_screen[static_cast<size_t>(y * 640 + x)]; }

    std::vector<uint8_t> m_screen;
};

// Every pixel of the axis-parallel segments joining the points in turn.
std::set<Point> Polyline(const std::vector<Point>& points)
{
    std::set<Point> pixels;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        auto [x1, y1] = points[i];
        auto [x2, y2] = points[i + 1];
        // Taking the smaller end first lets a segment run in either direction. Two points that
        // differ in both x and y would give a full rectangle, so the segments must be level or
        // upright. The set holds a shared corner once.
        for (int x = std::min(x1, x2); x <= std::max(x1, x2); ++x)
            for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y)
                pixels.insert({ x, y });
    }
    return pixels;
}

TEST_F(TrominoScreen, EachTileShapeIsItsSixSegmentsFromTheGridPoint)
{
    // The grid point of cell (2, 2) is (40, 40); t = 10.
    const std::vector<Point> outlines[4] = {
        { { 40, 40 }, { 40, 30 }, { 50, 30 }, { 50, 50 }, { 30, 50 }, { 30, 40 }, { 40, 40 } },
        { { 40, 40 }, { 50, 40 }, { 50, 50 }, { 30, 50 }, { 30, 30 }, { 40, 30 }, { 40, 40 } },
        { { 40, 40 }, { 30, 40 }, { 30, 30 }, { 50, 30 }, { 50, 50 }, { 40, 50 }, { 40, 40 } },
        { { 40, 40 }, { 40, 50 }, { 30, 50 }, { 30, 30 }, { 50, 30 }, { 50, 40 }, { 40, 40 } },
    };
    for (int16_t pos = 1; pos <= 4; ++pos) {
        Draw([&] { PutBlock(2, 2, pos); });
        std::set<Point> expected = Polyline(outlines[pos - 1]);
        // The square is larger than the tile, so stray lines around it fail the test as well as
        // missing ones.
        for (int x = 0; x < 80; ++x)
            for (int y = 0; y < 80; ++y)
                ASSERT_EQ(At(x, y), expected.count({ x, y }) ? kLightGray : kBlack) << "pos " << pos << " at " << x
                                                                                    << "," << y;
    }
}

TEST_F(TrominoScreen, TwoByTwoDrawsItsTileFromTheCentre)
{
    // The special cell (0, 0) gives the single tile (1, 1, pos 1). Its grid point is (30, 30),
    // where the outline starts and ends, and the top left cell is left out.
    Draw([] { ChessBoard(0, 0, 0, 0, 2); });
    std::set<Point> expected
        = Polyline({ { 30, 30 }, { 30, 20 }, { 40, 20 }, { 40, 40 }, { 20, 40 }, { 20, 30 }, { 30, 30 } });
    for (int x = 0; x < 60; ++x)
        for (int y = 0; y < 60; ++y)
            ASSERT_EQ(At(x, y), expected.count({ x, y }) ? kLightGray : kBlack) << x << "," << y;
}

TEST_F(TrominoScreen, TheSpecialCellIsRedInsideAGreyOutline)
{
    Draw([] { PutCell(2, 1, kRed); });
    // Cell (2, 1) spans (40, 30) to (50, 40). The square goes five pixels beyond it on each side,
    // so a fill that ran over the outline would show.
    for (int x = 35; x < 56; ++x)
        for (int y = 25; y < 46; ++y) {
            bool outline = (x == 40 || x == 50) && y >= 30 && y <= 40;
            outline = outline || ((y == 30 || y == 40) && x >= 40 && x <= 50);
            bool inside = x > 40 && x < 50 && y > 30 && y < 40;
            ASSERT_EQ(At(x, y), outline ? kLightGray : inside ? kRed : kBlack) << x << "," << y;
        }
}

// The regions of pixels that are not light grey inside the square from
// (left, top) to (right, bottom), as (colour, size) pairs.
std::vector<std::pair<int, int>> Regions(const std::function<int(int, int)>& at, int left, int top, int right,
    int bottom)
{
    // Walks each region from its first pixel, taking neighbours from a queue until none are left.
    // Light grey lines and the limits of the square stop the walk, so two areas with a closed line
    // between them count as two regions.
    std::vector<std::pair<int, int>> regions;
    std::set<Point> seen;
    for (int x = left; x <= right; ++x)
        for (int y = top; y <= bottom; ++y) {
            if (at(x, y) == kLightGray || seen.count({ x, y }))
                continue;
            std::deque<Point> open { { x, y } };
            // A pixel is marked when it is queued, not when it is taken out, so it is not queued
            // twice and size counts it once.
            seen.insert({ x, y });
            int color = at(x, y), size = 0;
            while (!open.empty()) {
                auto [px, py] = open.front();
                open.pop_front();
                ++size;
                // A region must have one colour throughout; red that had run into a tile would
                // fail here.
                EXPECT_EQ(at(px, py), color) << px << "," << py;
                const Point neighbours[4] = { { px + 1, py }, { px - 1, py }, { px, py + 1 }, { px, py - 1 } };
                for (Point next : neighbours) {
                    if (next.first < left || next.first > right || next.second < top || next.second > bottom)
                        continue;
                    // The insert succeeds just once for a pixel, so this both tests and marks it.
                    if (at(next.first, next.second) != kLightGray && seen.insert(next).second)
                        open.push_back(next);
                }
            }
            regions.emplace_back(color, size);
        }
    return regions;
}

TEST_F(TrominoScreen, OutlinesAndTheRedCellCoverTheWholeBoard)
{
    // All 64 places of the special cell are drawn, each on a screen of its own.
    for (int16_t sx = 0; sx < 8; ++sx)
        for (int16_t sy = 0; sy < 8; ++sy) {
            Draw([&] {
                PutCell(sx, sy, kRed);
                ChessBoard(0, 0, sx, sy, 8);
            });
            // The board's edges lie at 20 and 20 + 8 * 10 = 100, and they must be closed lines
            // whichever cell is special.
            for (int i = 20; i <= 100; ++i) {
                ASSERT_EQ(At(i, 20), kLightGray);
                ASSERT_EQ(At(i, 100), kLightGray);
                ASSERT_EQ(At(20, i), kLightGray);
                ASSERT_EQ(At(100, i), kLightGray);
            }
            // The square from 21 to 99 leaves out the outer edge, so the regions are the inner
            // parts of the tiles and of the red cell.
            auto regions = Regions([&](int x, int y) { return At(x, y); }, 21, 21, 99, 99);
            // 21 tiles of 19 x 19 - 10 x 10 inner pixels, and the red cell's 9 x 9
            ASSERT_EQ(regions.size(), 22u) << sx << "," << sy;
            int red = 0;
            for (auto [color, size] : regions) {
                if (color == kRed) {
                    ++red;
                    EXPECT_EQ(size, 81);
                } else {
                    EXPECT_EQ(color, kBlack);
                    EXPECT_EQ(size, 261);
                }
            }
            EXPECT_EQ(red, 1);
        }
}

TEST_F(TrominoScreen, ASixthOrderBoardIsClippedAtTheScreenEdge)
{
    // Cell (61, 45) spans (630, 470)-(640, 480): only its top and left edges
    // are on the screen, and the fill runs to the screen's edge.
    Draw([] {
        PutCell(61, 45, kRed);
        ChessBoard(0, 0, 61, 45, 64);
    });
    EXPECT_EQ(At(630, 475), kLightGray);
    EXPECT_EQ(At(635, 470), kLightGray);
    EXPECT_EQ(At(631, 471), kRed);
    EXPECT_EQ(At(639, 479), kRed);
    // The board would reach to 20 + 64 * 10 = 660, so its left and top edges run on to the last
    // row and the last column of the screen. The pixels just outside those two edges must stay
    // black.
    EXPECT_EQ(At(20, 479), kLightGray);
    EXPECT_EQ(At(639, 20), kLightGray);
    EXPECT_EQ(At(19, 479), kBlack);
    EXPECT_EQ(At(639, 19), kBlack);

    // Cell (63, 47) lies wholly off the screen: no red anywhere.
    Draw([] {
        PutCell(63, 47, kRed);
        ChessBoard(0, 0, 63, 47, 64);
    });
    // The cell would start at (650, 490), so neither its outline nor the starting point of its
    // fill is on the screen.
    EXPECT_EQ(std::count(m_screen.begin(), m_screen.end(), kRed), 0);
    EXPECT_EQ(At(630, 475), kLightGray);  // the tiles there are still drawn
}

// The built program, fed on standard input.
class TrominoProgram : public ::testing::Test {
protected:
    // Each test gets a folder of its own, which holds its snapshot and its drive C and is deleted
    // afterwards.
    void SetUp() override { m_dir = dosdeck::testing::make_temp_dir("tromino-test"); }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    dosdeck::testing::ProcessResult Run(const std::string& input, std::map<std::string, std::string> env = {})
    {
        // emplace leaves an entry alone that the caller has already given, so a test can override
        // these two settings.
        env.emplace("DOSDECK_SNAPSHOT", Snapshot().string());
        env.emplace("DOSDECK_DRIVE_C", (m_dir / "c").string());
        return dosdeck::testing::run_process(DOSDECK_BIN_DIR "/tromino", env, input, m_dir);
    }

    std::filesystem::path Snapshot() const { return m_dir / "end.bmp"; }

    std::filesystem::path m_dir;
};

// The strip above the board holds exactly the caption, drawn in white at (20, 6).
void ExpectCaption(const std::function<int(int, int)>& at, const char* text)
{
    // The expected caption is drawn in a second session with the same text calls, so the test
    // needs no copy of the font's pixels.
    HeadlessSession expected({ .script = "wait 1000\n" });
    expected.run([&] {
        int16_t driver = gfx::DETECT, mode = 0;
        gfx::initgraph(&driver, &mode, "");
        gfx::setcolor(gfx::WHITE);
        gfx::outtextxy(20, 6, text);
    });
    int white = 0;
    // The board starts at row 20, so the rows above it hold nothing but the caption.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 640; ++x) {
            int want = expected.screen().at(x, y);
            white += want == kWhite;
            // Comparing white with white in both directions finds missing pixels as well as extra
            // ones.
            ASSERT_EQ(at(x, y) == kWhite, want == kWhite) << text << " at " << x << "," << y;
        }
    // Without this an empty expected strip would match a program that writes no caption.
    EXPECT_GT(white, 0);
}

// The full text of the three prompts for a given bound. Comparing it with the whole output also
// shows that nothing else was printed.
std::string Prompts(int bound)
{
    std::string b = std::to_string(bound);
    return "please input k=? (k should not more than 6, boardsize=2^k ): \n"
           "please input position of the special cell. x=? (not more than "
        + b + "): \nplease input position of the special cell. y=? (not more than " + b + "): \n";
}

TEST_F(TrominoProgram, RefusesAfterAllThreePromptsWithoutGraphics)
{
    struct Case {
        const char* input;
        int bound;
    };
    // The bound is what the prompts show even where k is refused: 7 gives 128 - 1 = 127, while -1,
    // 16 and abc give a board edge of 1 and so 0. In the other cases k = 2 is fine, and a
    // coordinate is outside 0..3, is no number or is missing.
    const Case cases[] = {
        { "7 0 0\n", 127 },
        { "-1 0 0\n", 0 },
        { "16 0 0\n", 0 },
        { "15 0 0\n", 32767 },  // 1 << 15 in 16 bits is -32768
        { "abc 0 0\n", 0 },
        { "2 4 0\n", 3 },
        { "2 0 4\n", 3 },
        { "2 -1 0\n", 3 },
        { "2 1x 0\n", 3 },
        { "2 0 +\n", 3 },
        { "2 65539 0\n", 3 },  // not wrapped to 3
        { "2\n", 3 },          // the input ends
    };
    for (const Case& c : cases) {
        auto result = Run(c.input);
        EXPECT_EQ(result.out, Prompts(c.bound) + "Input invalid!\n") << c.input;
        EXPECT_EQ(result.status, 1) << c.input;
        // The snapshot is absent because the program ends before InitGraph.
        EXPECT_FALSE(std::filesystem::exists(Snapshot())) << c.input;
    }
}

TEST_F(TrominoProgram, DrawsTheBoardAndTheCaptionUntilAKey)
{
    // The snap comes at the first key wait after 100 ms: the board is up by then.
    auto script = m_dir / "key.txt";
    std::ofstream(script) << "wait 100\nsnap waiting.bmp\nkey Space\n";
    auto result = Run("2 3 3\n", { { "DOSDECK_INPUT", script.string() } });
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, Prompts(3));
    auto pixels = dosdeck::testing::read_snapshot(Snapshot());
    ASSERT_TRUE(pixels.has_value());
    // The picture at the key wait and the one at the end must be equal, so nothing is drawn after
    // the key.
    EXPECT_EQ(dosdeck::testing::read_snapshot(m_dir / "waiting.bmp"), pixels);
    auto at = [&](int x, int y) { return (*pixels)[static_cast<size_t>(y * 640 + x)]; };
    // The middle of the cell that spans (50, 50) to (60, 60); the next line checks its left edge.
    EXPECT_EQ(at(55, 55), kRed);       // cell (3, 3)
    EXPECT_EQ(at(50, 55), kLightGray);
    EXPECT_EQ(at(60, 60), kLightGray);  // the board's bottom right corner
    EXPECT_EQ(at(25, 25), kBlack);
    auto regions = Regions(at, 21, 21, 59, 59);
    // A board of 4 has (4^2 - 1) / 3 = 5 tiles, and the red cell is the sixth region.
    EXPECT_EQ(regions.size(), 6u);
    ExpectCaption(at, "size=4, special cell at [ 3, 3 ]");
}

// As the C library's %d reads them: leading zeros and a plus sign are part
// of the number, however many zeros there are.
TEST_F(TrominoProgram, NumbersMayHaveLeadingZerosAndASign)
{
    struct Case {
        const char* input;
        const char* caption;
    };
    const Case cases[] = {
        { "000002 0003 +3\n", "size=4, special cell at [ 3, 3 ]" },
        { "+02 00000000000000000003 03\n", "size=4, special cell at [ 3, 3 ]" },
        { "2 1 -0000\n", "size=4, special cell at [ 1, 0 ]" },
    };
    for (const Case& c : cases) {
        // Removes the snapshot of the case before, which would otherwise pass for this one if the
        // program wrote none.
        std::filesystem::remove(Snapshot());
        auto result = Run(c.input);
        EXPECT_EQ(result.status, 0) << c.input << result.err;
        EXPECT_EQ(result.out, Prompts(3)) << c.input;
        auto pixels = dosdeck::testing::read_snapshot(Snapshot());
        ASSERT_TRUE(pixels.has_value()) << c.input;
        ExpectCaption([&](int x, int y) { return (*pixels)[static_cast<size_t>(y * 640 + x)]; }, c.caption);
    }
}

TEST_F(TrominoProgram, OrderZeroIsTheRedCellAlone)
{
    // With k = 0 the size is 1 and the bound 0, so (0, 0) is the one valid cell, and CoverBoard
    // returns without a tile.
    auto result = Run("0 0 0\n");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, Prompts(0));
    auto pixels = dosdeck::testing::read_snapshot(Snapshot());
    ASSERT_TRUE(pixels.has_value());
    auto at = [&](int x, int y) { return (*pixels)[static_cast<size_t>(y * 640 + x)]; };
    EXPECT_EQ(at(25, 25), kRed);
    // The cell spans 20 to 30 both ways. Inside the outline are 9 x 9 = 81 red pixels, and the
    // outline has 11 x 11 - 81 = 40. The caption is white, so it adds to neither count.
    EXPECT_EQ(std::count(pixels->begin(), pixels->end(), kRed), 81);
    EXPECT_EQ(std::count(pixels->begin(), pixels->end(), kLightGray), 40);  // the outline alone
    ExpectCaption(at, "size=1, special cell at [ 0, 0 ]");
}

}  // namespace
}  // namespace tromino
