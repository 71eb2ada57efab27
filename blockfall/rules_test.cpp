/*
 * Checks the rules by placing a board and a block by hand, calling a rule and comparing cells,
 * counters and screen pixels. Boards are written as pictures, one string for each row from the
 * top: SetBoard puts a picture into Board, and BoardRows reads it back from a given row down.
 * Tests that touch the screen or the board run inside InGame, and tables of boards enter it once
 * for each case, so InitGame runs again before the case sets its own state.
 */
#include "rules.h"

#include <cstring>
#include <gtest/gtest.h>

#include "dosdeck/dos.h"
#include "dosdeck/graphics.h"
#include "test_support.h"

namespace blockfall {
namespace {

using namespace test_support;

// Colour numbers as getpixel returns them. kDarkGray is the grid colour at which every fill stops.
constexpr int kBlack = 0, kBlue = 1, kRed = 4, kMagenta = 5, kDarkGray = 8;

// The game's screen with its grid; the body sets up and tests the rules.
void InGame(const std::function<void()>& body)
{
    // InitGame runs before the body because cells are painted by filling a grid that must already
    // be there. Bodies that set no board also rely on the empty one it leaves.
    Outcome o = RunHeadless("", [&] {
        InitGame();
        body();
    });
    EXPECT_EQ(o.status, 0);
}

// Board cell (x, y) is the square 31 + 18x ... 47 + 18x, seeded at its centre.
int BoardCell(int x, int y) { return gfx::getpixel(39 + 18 * x, 39 + 18 * y); }
// Looks at two opposite corners as well as the centre, so a fill that does not reach across the
// square fails.
bool BoardCellIs(int x, int y, int color)
{
    return gfx::getpixel(31 + 18 * x, 31 + 18 * y) == color && gfx::getpixel(47 + 18 * x, 47 + 18 * y) == color
        && BoardCell(x, y) == color;
}
// The preview block's cell (i, j), its box at (1, 0) in the 10-pixel grid.
int PreviewCell(int i, int j) { return gfx::getpixel(315 + 10 * i, 35 + 10 * j); }

// Sets only the state and paints nothing, so a test that looks at pixels has to call DrawBlock
// first.
void Fall(char name, int16_t x, int16_t y) { curBlock = MakeBlock(name, x, y); }

// A whole board from its lowest rows, the rows above them empty.
Picture Bottom(Picture rows)
{
    // Two rows given here become rows 21 and 22 under 21 empty ones, and an empty list gives an
    // empty board. More than 23 rows must not be passed, as the unsigned difference would wrap.
    rows.insert(rows.begin(), kBoardRows - rows.size(), "............");
    return rows;
}

// A whole board with only row 0 given.
Picture RowZero(const char* row)
{
    Picture rows(kBoardRows, "............");
    rows[0] = row;
    return rows;
}

// Pads to the full 4 x 4 box so the result can be compared with CellsOf: two rows of XX become
// XX.. twice, followed by two rows of dots.
Picture Rows(std::initializer_list<const char*> rows)
{
    Picture picture(rows.begin(), rows.end());
    for (std::string& row : picture)
        row.resize(4, '.');
    picture.resize(4, "....");
    return picture;
}

TEST(Rules, EachShapeComesFromFourRandCalls)
{
    InGame([] {
        bool seen[7] = {};
        // The same seed goes to a separate StandardRand, whose four numbers give the expected
        // shape through NextShape, and to the generator that GenerateBlock draws from.
        for (uint16_t seed = 1; seed < 200; ++seed) {
            StandardRand rand { seed };
            int key = NextShape(rand);
            dos::srand(seed);
            Block block = MakeBlock('I', 7, -9);
            // Every cell starts at 1, so the comparison of cells below fails if GenerateBlock sets
            // the new shape without clearing the old one. The odd position 7, -9 shows in the same
            // way that x and y are left alone.
            std::memset(block.c, 1, sizeof block.c);
            GenerateBlock(&block);
            const ShapeCase& shape = kShapeCases[key];
            EXPECT_EQ(block.name, shape.name) << seed;
            EXPECT_EQ(block.color, shape.color) << seed;
            EXPECT_EQ(block.size, static_cast<int>(shape.picture.size())) << seed;
            EXPECT_EQ(CellsOf(block), CellsOf(MakeBlock(shape.name, 0, 0))) << shape.name;
            EXPECT_EQ(block.x, 7);
            EXPECT_EQ(block.y, -9);
            // Both generators started from one seed, so their next numbers agree only if they have
            // advanced equally far.
            EXPECT_EQ(dos::rand(), rand()) << "exactly four numbers drawn";
            seen[key] = true;
        }
        // Guards the loop above: it would prove little about a shape that none of the 199 seeds
        // produced.
        for (int key = 0; key < 7; ++key)
            EXPECT_TRUE(seen[key]) << key;
    });
}

TEST(Rules, ANewBlockStartsAboveTheBoardAndTheNextOneIsShown)
{
    InGame([] {
        // Takes the preview left by InitGame off the screen before nextBlock is replaced, because
        // erasing follows the cells that nextBlock holds.
        EraseBlock(&nextBlock, 300, 30, 10);
        for (const ShapeCase& shape : kShapeCases) {
            nextBlock = MakeBlock(shape.name, 1, 0);
            // The preview is really drawn here, so the pixel checks below also show that NextBlock
            // erased it: a cell of the old shape that the new one does not cover must be black.
            DrawBlock(&nextBlock, 300, 30, 10);
            dos::srand(77);
            StandardRand rand { 77 };
            const ShapeCase& following = kShapeCases[NextShape(rand)];
            NextBlock();
            int size = static_cast<int>(shape.picture.size());
            EXPECT_EQ(curBlock.x, 4);
            EXPECT_EQ(curBlock.y, -size);
            EXPECT_EQ(curBlock.size, size);
            EXPECT_EQ(curBlock.color, shape.color);
            EXPECT_EQ(CellsOf(curBlock), CellsOf(MakeBlock(shape.name, 0, 0)));
            EXPECT_EQ(nextBlock.name, following.name);
            EXPECT_EQ(nextBlock.x, 1);
            EXPECT_EQ(nextBlock.y, 0);
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 3; ++i) {
                    // A picture has only as many rows and columns as its box, so both sizes are
                    // tested before the character is read. Anything outside the box counts as
                    // empty.
                    bool cell = j < static_cast<int>(following.picture.size())
                        && i < static_cast<int>(following.picture[j].size()) && following.picture[j][i] == 'X';
                    EXPECT_EQ(PreviewCell(i, j), cell ? following.color : kBlack) << shape.name << i << j;
                }
        }
        // The falling block is still wholly above the board: nothing painted.
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ(BoardCell(x, 0), kBlack);
    });
}

TEST(Rules, OneTurnOfEachShape)
{
    // The turn is counter-clockwise: the T's right arm goes to the top, its foot to the right and
    // its top to the left, which leaves the bottom empty.
    const struct {
        char name;
        Picture turned;
    } cases[] = {
        { 'T', Rows({ ".X.", "XXX", "..." }) },
        { 'L', Rows({ "..X", "XXX", "..." }) },
        { 'J', Rows({ "...", "XXX", "..X" }) },
        { 'z', Rows({ ".X.", "XX.", "X.." }) },
        { '5', Rows({ "X..", "XX.", ".X." }) },
        { 'o', Rows({ "XX", "XX" }) },
        { 'I', Rows({ "....", "XXXX", "....", "...." }) },
    };
    for (const auto& c : cases) {
        Block block = MakeBlock(c.name, 0, 0);
        RotateCells(block.c, block.size);
        EXPECT_EQ(CellsOf(block), c.turned) << c.name;
    }
}

TEST(Rules, FourTurnsRestoreEveryShape)
{
    for (const ShapeCase& shape : kShapeCases) {
        Block block = MakeBlock(shape.name, 0, 0);
        Picture start = CellsOf(block);
        for (int turn = 1; turn <= 4; ++turn) {
            RotateCells(block.c, block.size);
            // the o never changes, the I's two bars take turns
            bool back = shape.name == 'o' || turn == 4 || (shape.name == 'I' && turn == 2);
            // Compares both ways, so a turn that changes nothing fails as well. After two turns
            // the z has its first outline again but lies one row lower in the box, so it still
            // counts as different.
            EXPECT_EQ(CellsOf(block) == start, back) << shape.name << turn;
        }
    }
}

TEST(Rules, TurnsThatDoNotFitAreRefused)
{
    const Picture empty = Bottom({});
    const struct {
        const char* what;
        char name;
        bool lying;  // an I turned once
        int16_t x, y;
        Picture board;
        int16_t fits;
    } cases[] = {
        { "T against the left wall, box x -1", 'T', false, -1, 5, empty, 0 },
        { "L against the left wall, box x -1", 'L', false, -1, 5, empty, 0 },
        { "I against the left wall, box x -1", 'I', false, -1, 5, empty, 0 },
        { "T one column off the wall", 'T', false, 0, 5, empty, 1 },
        { "J against the right wall", 'J', false, 10, 5, empty, 0 },
        { "J one column off the right wall", 'J', false, 9, 5, empty, 1 },
        { "I lying just high enough", 'I', true, 4, 19, empty, 1 },
        { "I lying too low to stand up", 'I', true, 4, 20, empty, 0 },
        { "T beside the stack", 'T', false, 4, 18,
            Bottom({ "....#.......", "....#.......", "....##......", ".###########" }), 0 },
        { "T beside a gap in the stack", 'T', false, 4, 18,
            Bottom({ "............", "....#.......", "....##......", ".###########" }), 1 },
        { "T turning into rows above the board", 'T', false, 4, -2, RowZero("#####.######"), 1 },
    };
    for (const auto& c : cases) {
        InGame([&] {
            SetBoard(c.board);
            Fall(c.name, c.x, c.y);
            if (c.lying)
                RotateCells(curBlock.c, 4);
            // Keeps the block as it was, because a refused turn must leave the cells untouched and
            // an accepted one must equal a plain RotateCells of them.
            Block before = curBlock;
            EXPECT_EQ(CanRotate(), c.fits) << c.what;
            EXPECT_EQ(RotateBlock(&curBlock), c.fits) << c.what;
            Block expected = before;
            if (c.fits)
                RotateCells(expected.c, expected.size);
            EXPECT_EQ(CellsOf(curBlock), CellsOf(expected)) << c.what;
            EXPECT_EQ(curBlock.x, c.x);
            EXPECT_EQ(curBlock.y, c.y);
        });
    }
}

TEST(Rules, AnAcceptedTurnRepaintsOnlyTheBlock)
{
    InGame([] {
        Fall('T', 4, 10);
        DrawBlock(&curBlock, 30, 30, 18);
        EXPECT_TRUE(BoardCellIs(5, 12, kRed));
        EXPECT_EQ(RotateBlock(&curBlock), 1);
        // .X. / .XX / .X. becomes .X. / XXX / ... at box (4, 10)
        EXPECT_TRUE(BoardCellIs(5, 10, kRed));
        EXPECT_TRUE(BoardCellIs(4, 11, kRed));
        EXPECT_TRUE(BoardCellIs(5, 11, kRed));
        EXPECT_TRUE(BoardCellIs(6, 11, kRed));
        EXPECT_TRUE(BoardCellIs(5, 12, kBlack));
        // Pixel (48, 228) is on the line between columns 0 and 1, as 30 + 18 = 48.
        EXPECT_EQ(gfx::getpixel(48, 30 + 18 * 11), kDarkGray);  // the grid stays
    });
}

TEST(Rules, TheOBlockTurnsWithoutChangingAndAlwaysSucceeds)
{
    InGame([] {
        // The block fills columns 10 and 11 of rows 20 and 21, closed in by the wall and the
        // stack, and the turn must still report success.
        SetBoard(Bottom({ "##########..", "##########.#" }));
        Fall('o', 10, 20);
        DrawBlock(&curBlock, 30, 30, 18);
        // The value 7 is a marker that cell data never holds. CanRotate would overwrite it with
        // the block's cells.
        std::memset(BufferCells, 7, sizeof BufferCells);
        EXPECT_EQ(RotateBlock(&curBlock), 1);
        EXPECT_EQ(CellsOf(curBlock), Rows({ "XX", "XX" }));
        EXPECT_EQ(BufferCells[0][0], 7);  // not even the fit test ran
        EXPECT_TRUE(BoardCellIs(10, 20, kBlue));
        EXPECT_TRUE(BoardCellIs(11, 21, kBlue));
    });
}

TEST(Rules, MovesStopAtTheWallsTheFloorAndTheStack)
{
    const Picture empty = Bottom({});
    // Box x -1 is reachable only for shapes whose first box column is empty, such as T and I; the
    // z is stopped at 0. The L at y 17 steps down so that its foot rests in row 20 on the stack in
    // row 21, and from y 18 the same step is refused. Over a full row 0 the z may move while its
    // cells stay in rows -2 and -1, but not once its second row would enter row 0.
    const struct {
        const char* what;
        char name;
        int16_t x, y, dx, dy;
        Picture board;
        int16_t fits;
    } cases[] = {
        { "T to box x -1", 'T', 0, 5, -1, 0, empty, 1 },
        { "T past the left wall", 'T', -1, 5, -1, 0, empty, 0 },
        { "I to box x -1", 'I', 0, 5, -1, 0, empty, 1 },
        { "z whose first column is full", 'z', 0, 5, -1, 0, empty, 0 },
        { "J to the right wall", 'J', 9, 5, 1, 0, empty, 1 },
        { "J past the right wall", 'J', 10, 5, 1, 0, empty, 0 },
        { "o onto the floor", 'o', 0, 20, 0, 1, empty, 1 },
        { "o through the floor", 'o', 0, 21, 0, 1, empty, 0 },
        { "L onto the stack", 'L', 0, 17, 0, 1, Bottom({ "..#.........", "..#........." }), 1 },
        { "L into the stack", 'L', 0, 18, 0, 1, Bottom({ "..#.........", "..#........." }), 0 },
        { "L beside the stack", 'L', 1, 19, -1, 0, Bottom({ "#...........", "#..........." }), 1 },
        { "L into the stack sideways", 'L', 0, 19, -1, 0, Bottom({ "#...........", "#..........." }), 0 },
        { "z above the board over a full row 0", 'z', 4, -3, 1, 1, RowZero("############"), 1 },
        { "z into a full row 0", 'z', 4, -2, 0, 1, RowZero("############"), 0 },
    };
    for (const auto& c : cases) {
        InGame([&] {
            SetBoard(c.board);
            Fall(c.name, c.x, c.y);
            EXPECT_EQ(CanMove(c.dx, c.dy), c.fits) << c.what;
            EXPECT_EQ(MoveBlock(&curBlock, c.dx, c.dy), c.fits) << c.what;
            EXPECT_EQ(curBlock.x, c.fits ? c.x + c.dx : c.x) << c.what;
            EXPECT_EQ(curBlock.y, c.fits ? c.y + c.dy : c.y) << c.what;
            // A move must never settle anything, whether it is accepted or refused.
            EXPECT_EQ(BoardRows(0), c.board) << c.what;
        });
    }
}

TEST(Rules, AMoveErasesTheOldCellsAndPaintsTheNew)
{
    InGame([] {
        Fall('T', 0, 5);
        DrawBlock(&curBlock, 30, 30, 18);
        EXPECT_TRUE(BoardCellIs(1, 5, kRed));
        EXPECT_TRUE(BoardCellIs(2, 6, kRed));
        EXPECT_EQ(MoveBlock(&curBlock, -1, 0), 1);
        EXPECT_TRUE(BoardCellIs(0, 5, kRed));
        EXPECT_TRUE(BoardCellIs(0, 6, kRed));
        // This cell belongs to both the old and the new position, so it is red only if the erasing
        // came before the drawing.
        EXPECT_TRUE(BoardCellIs(1, 6, kRed));
        EXPECT_TRUE(BoardCellIs(0, 7, kRed));
        EXPECT_TRUE(BoardCellIs(1, 5, kBlack));
        EXPECT_TRUE(BoardCellIs(2, 6, kBlack));
        EXPECT_TRUE(BoardCellIs(1, 7, kBlack));
        EXPECT_EQ(gfx::getpixel(26, 100), kDarkGray);  // the frame is not painted over
        EXPECT_EQ(gfx::getpixel(28, 100), kBlack);
    });
}

TEST(Rules, CellsAboveTheBoardAreNotPainted)
{
    InGame([] {
        Fall('I', 4, -2);  // cells in rows -2, -1, 0 and 1 of column 5
        DrawBlock(&curBlock, 30, 30, 18);
        EXPECT_TRUE(BoardCellIs(5, 0, 2));
        EXPECT_TRUE(BoardCellIs(5, 1, 2));
        EXPECT_TRUE(BoardCellIs(5, 2, kBlack));
        // A cell in row -1 would be seeded at y 21 and one in row -2 at y 3, both above the grid,
        // so this strip of column 5 must stay black.
        for (int y = 0; y < 26; ++y)
            EXPECT_EQ(gfx::getpixel(39 + 18 * 5, y), kBlack) << y;
        // A fill begun outside the grid has nothing near it to stop at and could spread across the
        // screen, so a far corner is checked too.
        EXPECT_EQ(gfx::getpixel(600, 470), kBlack);
    });
}

TEST(Rules, ADroppedBlockRestsUnsettledAndCanStillBeMoved)
{
    InGame([] {
        // A ledge of two cells in row 20 over a gap in columns 0 and 1.
        SetBoard(Bottom({ "..##........", "..##........", "..##........" }));
        Fall('o', 2, 0);
        EXPECT_EQ(DropBlock(&curBlock), 0);
        // The stack begins in row 20, so the two rows of the o rest in rows 18 and 19.
        EXPECT_EQ(curBlock.y, 18);
        EXPECT_TRUE(BoardCellIs(2, 18, kBlue));
        EXPECT_TRUE(BoardCellIs(3, 19, kBlue));
        EXPECT_TRUE(BoardCellIs(2, 0, kBlack));
        // Only the ledge is in Board. The dropped block is on the screen but not settled, which is
        // why the moves that follow can slide it off.
        EXPECT_EQ(BoardRows(18), Picture({ "............", "............", "..##........", "..##........", "..##........" }));
        EXPECT_EQ(MoveBlock(&curBlock, -1, 0), 1);  // half over the gap, still held
        EXPECT_EQ(CanMove(0, 1), 0);
        EXPECT_EQ(MoveBlock(&curBlock, -1, 0), 1);  // wholly over the gap
        EXPECT_EQ(MoveBlock(&curBlock, -1, 0), 0);
        EXPECT_EQ(MoveBlock(&curBlock, 0, 1), 1);
        EXPECT_EQ(DropBlock(&curBlock), 0);
        EXPECT_EQ(curBlock.x, 0);
        // One step down from 18 and a second drop take it to the floor, where its cells lie in
        // rows 21 and 22.
        EXPECT_EQ(curBlock.y, 21);
    });
}

TEST(Rules, SettlingKeepsOnlyTheCellsOnTheBoard)
{
    InGame([] {
        SetBoard(Bottom({ "....#......." }));
        Fall('I', 3, -2);  // column 4, rows -2 ... 1
        // Rows -2 and -1 are lost and only the two lower cells of the bar are stored. The mark
        // placed in row 22 shows in the last check that settling leaves other cells alone.
        FillBoardData();
        EXPECT_EQ(BoardRows(0)[0], "....I.......");
        EXPECT_EQ(BoardRows(0)[1], "....I.......");
        EXPECT_EQ(BoardRows(0)[2], "............");
        Fall('5', 9, 21);  // .XX / XX. with its empty last row below the floor
        FillBoardData();
        EXPECT_EQ(BoardRows(21), Picture({ "..........55", "....#....55." }));
    });
}

TEST(Rules, FullRowsGoWithTheirPoints)
{
    // Rows taken together earn 10, 20, 40 and 80, hence 10, 30, 70 and 150 in all, and a landing
    // without a full row earns 1. In the case of two rows apart, the stack fills rows 19 to 22, so
    // the search gives 17 and two removals make it 19. The row with the gap sinks to row 22 and
    // stays.
    const struct {
        const char* what;
        Picture before;
        Picture after;
        int points;
        int top_line;
    } cases[] = {
        { "no row", { "....T.......", "L.zzz.JJJJJ." }, { "....T.......", "L.zzz.JJJJJ." }, 1, 19 },
        { "one row", { "....T.......", "LLzzzIJJJJJJ" }, { "............", "....T......." }, 10, 20 },
        { "two rows", { "I...........", "TTTTTTTTTTTT", "LLLLLLLLLLLL" },
            { "............", "............", "I..........." }, 30, 20 },
        { "three rows", { "..5.........", "TTTTTTTTTTTT", "zzzzzzzzzzzz", "LLLLLLLLLLLL" },
            { "............", "............", "............", "..5........." }, 70, 20 },
        { "four rows", { "o.o.........", "TTTTTTTTTTTT", "zzzzzzzzzzzz", "555555555555", "LLLLLLLLLLLL" },
            { "............", "............", "............", "............", "o.o........." }, 150, 20 },
        { "two rows apart", { "JJ..........", "TTTTTTTTTTTT", "LLLLL.LLLLLL", "zzzzzzzzzzzz" },
            { "............", "............", "JJ..........", "LLLLL.LLLLLL" }, 30, 19 },
        { "the whole stack", { "TTTTTTTTTTTT" }, { "............" }, 10, 21 },
    };
    for (const auto& c : cases) {
        InGame([&] {
            SetBoard(Bottom(c.before));
            TotalScore = 100;
            CheckBoard();
            EXPECT_EQ(BoardRows(0), Bottom(c.after)) << c.what;
            EXPECT_EQ(TotalScore, 100 + c.points) << c.what;
            EXPECT_EQ(TopLine, c.top_line) << c.what;
        });
    }
}

// Rows 1 to 21 hold one cell each, in column 0; row 0 and row 22 as given.
void StackToRowZero(const char* row0, const char* row22)
{
    // No row from 1 to 22 may be empty, or the search for the top would stop there instead of
    // running up to 0.
    Picture board(23, "#...........");
    board[0] = row0;
    board[22] = row22;
    SetBoard(board);
}

TEST(Rules, RowZeroIsNeverExamined)
{
    InGame([] {
        StackToRowZero("oooooooooooo", "#...........");
        // The scan covers rows 22 to 1 and stops before row 0, so the full row there stays and the
        // top is 0.
        CheckBoard();
        EXPECT_EQ(BoardRows(0)[0], "oooooooooooo");
        EXPECT_EQ(TopLine, 0);

        StackToRowZero("oooooooooooo", "IIIIIIIIIIII");
        TotalScore = 100;
        // Removing row 22 shifts everything down by one and raises topy from 0 to 1. The scan now
        // ends after row 2, so the full row that has arrived in row 1 is not looked at and only 10
        // points are added.
        CheckBoard();
        EXPECT_EQ(TotalScore, 110);
        EXPECT_EQ(BoardRows(0)[0], "............");
        EXPECT_EQ(BoardRows(0)[1], "oooooooooooo");  // moved down, still full
        EXPECT_EQ(BoardRows(0)[22], "#...........");
        EXPECT_EQ(TopLine, 1);
    });
}

TEST(Rules, SpeedFollowsTheScoreBeforeTheLandingPoint)
{
    // The cases sit on both sides of a step. 199 without a row is timed as 199 and gives 1200,
    // although the score then becomes 200; 190 with a row is timed as 200 and gives 1100. At 5000
    // the formula alone would give 1200 - 2500 = -1300, so the limit of 400 applies.
    const struct {
        int16_t score;
        bool one_row;
        int16_t score_after;
        int16_t frame_time;
    } cases[] = {
        { 100, false, 101, 1200 },
        { 199, false, 200, 1200 },
        { 200, false, 201, 1100 },
        { 190, true, 200, 1100 },
        { 399, false, 400, 1100 },
        { 1390, true, 1400, 500 },
        { 1599, false, 1600, 500 },
        { 1600, false, 1601, 400 },
        { 1590, true, 1600, 400 },
        { 5000, false, 5001, 400 },
    };
    for (const auto& c : cases) {
        InGame([&] {
            SetBoard(Bottom({ c.one_row ? "TTTTTTTTTTTT" : "T..........." }));
            TotalScore = c.score;
            CheckBoard();
            EXPECT_EQ(TotalScore, c.score_after) << c.score;
            EXPECT_EQ(FrameTime, c.frame_time) << c.score;
        });
    }
}

TEST(Rules, TheBoardIsRepaintedFromFourRowsAboveTheTopLine)
{
    for (int16_t top_line : { 10, 3 }) {
        InGame([&] {
            for (int y = 0; y < 23; ++y)
                for (int x = 0; x < 12; ++x) {
                    // Every cell is first filled with a colour that no shape uses, so the rows
                    // PaintBoard leaves alone can be told from those it painted black.
                    gfx::setfillstyle(gfx::SOLID_FILL, kMagenta);
                    gfx::floodfill(39 + 18 * x, 39 + 18 * y, kDarkGray);
                }
            SetBoard(Bottom({ "T..........o" }));
            // Set by hand instead of through CheckBoard: 10 makes the repaint begin at row 6,
            // while 3 would give -1 and begins at row 0.
            TopLine = top_line;
            PaintBoard();
            int first = top_line - 4 > 0 ? top_line - 4 : 0;
            for (int y = 0; y < 23; ++y) {
                int color = y < first ? kMagenta : kBlack;
                EXPECT_TRUE(BoardCellIs(3, y, color)) << top_line << " row " << y;
            }
            EXPECT_TRUE(BoardCellIs(0, 22, kRed));
            EXPECT_TRUE(BoardCellIs(11, 22, kBlue));
        });
    }
}

TEST(Rules, AGameEndsWhenTheNewBlocksLastRowMeetsRowZero)
{
    const struct {
        char name;
        const char* row0;
        int16_t fits;
    } cases[] = {
        { 'T', ".....#......", 0 },
        { 'T', "....#.#.....", 1 },
        { 'L', "......#.....", 0 },
        { 'L', "....#.......", 1 },
        { 'J', "....#.......", 0 },
        { 'J', "......#.....", 1 },
        { 'o', "....#.......", 0 },
        { 'o', "......#.....", 1 },
        { 'I', ".....#......", 0 },
        { 'I', "....#.##....", 1 },
        { 'z', "############", 1 },
        { '5', "############", 1 },
    };
    for (const auto& c : cases) {
        InGame([&] {
            StackToRowZero(c.row0, "#...........");
            // The shape goes in as the preview, so that NextBlock itself gives it the starting
            // position being tested.
            nextBlock = MakeBlock(c.name, 1, 0);
            NextBlock();
            EXPECT_EQ(CanMove(0, 1), c.fits) << c.name << " " << c.row0;
        });
    }
}

}  // namespace
}  // namespace blockfall
