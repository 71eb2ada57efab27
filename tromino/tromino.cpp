/*
 * Reads the board order and the special cell, computes the covering and draws it. main checks the
 * three numbers together, then PutCell paints the special cell and ChessBoard lets CoverBoard
 * collect the tiles before PutBlock outlines them one by one. Drawing uses the current graphics
 * colour, so InitGraph has to run before the drawing functions.
 */
#include "tromino.h"

#include <cstdio>
#include <optional>
#include <string>

#include "common/console_number.h"
#include "dosdeck/conio.h"
#include "dosdeck/dos.h"
#include "dosdeck/graphics.h"

namespace tromino {

// Settings.
int16_t CellSize = 10;
// Also the colour at which PutCell's flood fill stops, so lines and fill limit stay the same
// colour.
int16_t BorderColor = gfx::LIGHTGRAY;

namespace {

constexpr int16_t kBoardLeft = 20;
constexpr int16_t kBoardTop = 20;
constexpr int16_t kLargestK = 6;
constexpr int16_t kWidestShift = 15;  // 1 << k still fits the 16-bit int

// Turns a cell number into the pixel of the cell's left edge: with CellSize 10, cell 2 starts at
// 20 + 2 * 10 = 40.
int16_t GridX(int16_t cx) { return static_cast<int16_t>(kBoardLeft + cx * CellSize); }
int16_t GridY(int16_t cy) { return static_cast<int16_t>(kBoardTop + cy * CellSize); }

// The next word as a 16-bit number, read as %d reads it; anything else,
// and the end of input, is no number.
std::optional<int16_t> ReadNumber()
{
    std::optional<std::string> word = dos::read_word();
    if (!word)
        return std::nullopt;
    common::ParsedNumber parsed = common::parse_int16(*word);
    // A number too large for 16 bits is refused, not wrapped: 65539 does not become 3.
    if (!parsed.is_number || !parsed.in_range)
        return std::nullopt;
    return parsed.value;
}

// 2^k in 16 bits; where the shift would be undefined (no k, or k outside
// 0-15) the board edge is 1, so the prompts show the bound 0.
int16_t BoardSize(std::optional<int16_t> k)
{
    if (!k || *k < 0 || *k > kWidestShift)
        return 1;
    return static_cast<int16_t>(1 << *k);
}

bool InRange(std::optional<int16_t> value, int16_t lowest, int16_t highest)
{
    return value && *value >= lowest && *value <= highest;
}

}  // namespace

// Splits the board into four quadrants and gives each one occupied cell: the quadrant with (x, y)
// keeps it, the other three take their cell at the centre. Those three cells are what this level's
// tile covers. The size must be a power of two and (x, y) must lie in the sub-board.
void CoverBoard(int16_t left, int16_t top, int16_t x, int16_t y, int16_t size, std::vector<Tile>& tiles)
{
    if (size <= 1)
        return;
    int16_t s = static_cast<int16_t>(size / 2);
    int16_t middleX = static_cast<int16_t>(left + s);
    int16_t middleY = static_cast<int16_t>(top + s);
    int16_t pos = 0;
    for (int16_t quadrant = 1; quadrant <= 4; ++quadrant) {
        bool rightHalf = quadrant == 2 || quadrant == 4;
        bool lowerHalf = quadrant >= 3;
        int16_t quadrantLeft = rightHalf ? middleX : left;
        int16_t quadrantTop = lowerHalf ? middleY : top;
        // True for exactly one quadrant. On a board of 4 at (0, 0), the cell (3, 0) is right of
        // the middle and above it, which is quadrant 2.
        if ((x >= middleX) == rightHalf && (y >= middleY) == lowerHalf) {
            CoverBoard(quadrantLeft, quadrantTop, x, y, s, tiles);
            pos = quadrant;
        } else {
            // the quadrant's cell next to the centre
            int16_t nextX = rightHalf ? middleX : static_cast<int16_t>(middleX - 1);
            int16_t nextY = lowerHalf ? middleY : static_cast<int16_t>(middleY - 1);
            CoverBoard(quadrantLeft, quadrantTop, nextX, nextY, s, tiles);
        }
    }
    // The push comes after the four calls, so the smaller tiles stand before the one that joins
    // them.
    tiles.push_back(Tile { middleX, middleY, pos });
}

void PutCell(int16_t x, int16_t y, int16_t color)
{
    gfx::setfillstyle(gfx::SOLID_FILL, color);
    gfx::rectangle(GridX(x), GridY(y), GridX(static_cast<int16_t>(x + 1)), GridY(static_cast<int16_t>(y + 1)));
    // The fill spreads from the cell's middle to BorderColor, so the rectangle must already be
    // drawn, and in that colour.
    gfx::floodfill(static_cast<int16_t>(GridX(x) + CellSize / 2), static_cast<int16_t>(GridY(y) + CellSize / 2),
        BorderColor);
}

void PutBlock(int16_t cx, int16_t cy, int16_t pos)
{
    const int16_t X = GridX(cx), Y = GridY(cy), t = CellSize;
    // The five corners after (X, Y) as steps of t, one row a pos.
    static const int8_t kCorners[4][5][2] = {
        { { 0, -1 }, { 1, -1 }, { 1, 1 }, { -1, 1 }, { -1, 0 } },
        { { 1, 0 }, { 1, 1 }, { -1, 1 }, { -1, -1 }, { 0, -1 } },
        { { -1, 0 }, { -1, -1 }, { 1, -1 }, { 1, 1 }, { 0, 1 } },
        { { 0, 1 }, { -1, 1 }, { -1, -1 }, { 1, -1 }, { 1, 0 } },
    };
    // Keeps the table index in 0..3; any other pos draws nothing.
    if (pos < 1 || pos > 4)
        return;
    gfx::moveto(X, Y);
    for (const auto& corner : kCorners[pos - 1])
        gfx::lineto(static_cast<int16_t>(X + corner[0] * t), static_cast<int16_t>(Y + corner[1] * t));
    gfx::lineto(X, Y);
}

void ChessBoard(int16_t left, int16_t top, int16_t x, int16_t y, int16_t size)
{
    std::vector<Tile> tiles;
    CoverBoard(left, top, x, y, size, tiles);
    for (const Tile& tile : tiles)
        PutBlock(tile.cx, tile.cy, tile.pos);
}

void InitGraph()
{
    int16_t gdriver = gfx::DETECT, gmode = 0;
    gfx::initgraph(&gdriver, &gmode, "");
    // Set after initgraph, which puts the drawing colour back to its default.
    gfx::setcolor(BorderColor);
}

void CloseGraph() { gfx::closegraph(); }

void main()
{
    std::printf("please input k=? (k should not more than 6, boardsize=2^k ): \n");
    std::optional<int16_t> k = ReadNumber();
    int16_t size = BoardSize(k);
    // For k = 15 the size is -32768 in 16 bits, and one less wraps round to 32767, the bound shown
    // in the prompts.
    int16_t bound = static_cast<int16_t>(size - 1);
    std::printf("please input position of the special cell. x=? (not more than %d): \n", bound);
    std::optional<int16_t> x = ReadNumber();
    std::printf("please input position of the special cell. y=? (not more than %d): \n", bound);
    std::optional<int16_t> y = ReadNumber();
    // Checked after all three prompts, so a bad k is reported last. InRange also refuses a missing
    // number, and the uses of *x and *y below rely on dos::exit ending the run.
    if (!InRange(k, 0, kLargestK) || !InRange(x, 0, bound) || !InRange(y, 0, bound)) {
        std::printf("Input invalid!\n");
        dos::exit(1);
    }
    char text[100];
    std::snprintf(text, sizeof text, "size=%d, special cell at [ %d, %d ]", size, *x, *y);
    InitGraph();
    PutCell(*x, *y, gfx::RED);
    ChessBoard(0, 0, *x, *y, size);
    // Changed after the board is drawn, since PutBlock draws in the current colour.
    gfx::setcolor(gfx::WHITE);
    gfx::outtextxy(20, 6, text);
    dos::getch();
    CloseGraph();
}

}  // namespace tromino
