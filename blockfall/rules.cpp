/*
 * Tests, moves and paints one falling block over a grid of settled cells. CanMove and CanRotate
 * both ask Fits, and an accepted change is painted by erasing the block at its old place, altering
 * it and drawing it again. After a landing FillBoardData must run before CheckBoard and before
 * NextBlock replaces curBlock, and CheckBoard must run before PaintBoard, which starts from the
 * TopLine it leaves. All of this state is global.
 */
#include "rules.h"

#include <cstring>

#include "dosdeck/dos.h"
#include "dosdeck/graphics.h"

namespace blockfall {

// Settings.
int16_t CellSize = 18;
int16_t BoardLeft = 30;
int16_t BoardTop = 30;
int16_t NBBoardLeft = 300;
int16_t NBBoardTop = 30;
int16_t NBCellSize = 10;
int16_t BorderColor = gfx::DARKGRAY;
int16_t BkGndColor = gfx::BLACK;

// Game state.
uint8_t Board[kBoardColumns][kBoardRows][2];
Block curBlock;
Block nextBlock;
// CanRotate leaves the turned cells here and RotateBlock copies them out, so nothing may write to
// it in between.
int8_t BufferCells[4][4];
int16_t TotalScore = 100;
int16_t FrameTime = 1300;
int16_t TopLine = 22;

namespace {

constexpr int16_t kFloor = kBoardRows - 1;

struct BoxCell {
    int8_t i;
    int8_t j;
};

struct Shape {
    int8_t name;
    int8_t color;
    int8_t size;
    BoxCell cells[4];
};

// In the order of GenerateBlock's choice.
constexpr Shape kShapes[7] = {
    { 'T', gfx::RED, 3, { { 1, 0 }, { 1, 1 }, { 2, 1 }, { 1, 2 } } },
    { 'L', gfx::YELLOW, 3, { { 1, 0 }, { 1, 1 }, { 1, 2 }, { 2, 2 } } },
    { 'J', gfx::LIGHTGRAY, 3, { { 1, 0 }, { 1, 1 }, { 1, 2 }, { 0, 2 } } },
    { 'z', gfx::CYAN, 3, { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 2, 1 } } },
    { '5', gfx::LIGHTBLUE, 3, { { 1, 0 }, { 2, 0 }, { 0, 1 }, { 1, 1 } } },
    { 'o', gfx::BLUE, 2, { { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 1 } } },
    { 'I', gfx::GREEN, 4, { { 1, 0 }, { 1, 1 }, { 1, 2 }, { 1, 3 } } },
};

// The cells that turn the bar in box column 1 into the bar in box row 1 and
// back; the two bars share (1, 1).
constexpr BoxCell kBarSwap[6] = { { 1, 0 }, { 1, 2 }, { 1, 3 }, { 0, 1 }, { 2, 1 }, { 3, 1 } };

// The fit test of both CanMove and CanRotate: cells above row 0 are never
// in the way, so a block may pass over a stack that reaches row 0.
int16_t Fits(const int8_t cells[4][4], int8_t size, int16_t x, int16_t y)
{
    for (int16_t i = 0; i < size; ++i) {
        for (int16_t j = 0; j < size; ++j) {
            if (!cells[i][j])
                continue;
            int16_t X = x + i, Y = y + j;
            // The column test keeps the index into Board in range and applies above row 0 too, so
            // the walls already hold a block that is still entering.
            if (X < 0 || X >= kBoardColumns || Y > kFloor)
                return 0;
            if (Y >= 0 && Board[X][Y][0] != 0)
                return 0;
        }
    }
    return 1;
}

void PaintCells(const Block* block, int16_t bdLeft, int16_t bdTop, int16_t cellSize, int16_t color)
{
    gfx::setfillstyle(gfx::SOLID_FILL, color);
    for (int16_t i = 0; i < block->size; ++i) {
        for (int16_t j = 0; j < block->size; ++j) {
            if (!block->c[i][j] || block->y + j < 0)
                continue;
            // The seed is the middle of the cell: board column 2 gives 30 + 2 * 18 + 9 = 75.
            gfx::floodfill(bdLeft + (block->x + i) * cellSize + cellSize / 2,
                bdTop + (block->y + j) * cellSize + cellSize / 2, BorderColor);
        }
    }
}

int16_t CellsInRow(int16_t y)
{
    int16_t sum = 0;
    for (int16_t x = 0; x < kBoardColumns; ++x)
        sum += Board[x][y][0];
    return sum;
}

// Row y takes both bytes of every cell of the row above it.
void MoveRowDown(int16_t y)
{
    // Reads row y - 1, so y must be at least 1; CheckBoard goes no higher than topy + 1, which
    // meets this.
    for (int16_t x = 0; x < kBoardColumns; ++x) {
        Board[x][y][0] = Board[x][y - 1][0];
        Board[x][y][1] = Board[x][y - 1][1];
    }
}

void ClearRow(int16_t y)
{
    for (int16_t x = 0; x < kBoardColumns; ++x)
        Board[x][y][0] = Board[x][y][1] = 0;
}

// One row above the lowest empty row, or 0 once the stack reaches row 1: row
// 0 is never counted.
int16_t StackTop()
{
    // With only row 22 occupied, topy goes to 21, then the empty row 21 takes it to 20. An empty
    // board gives 21.
    int16_t topy = kFloor, sum;
    do {
        sum = CellsInRow(topy);
        topy -= 1;
    } while (sum > 0 && topy > 0);
    return topy;
}

}  // namespace

void GenerateBlock(Block* block)
{
    // Four separate statements: the order of the rand calls decides the shape.
    int16_t r1 = dos::rand() % 13;
    int16_t r2 = dos::rand() % 17;
    int16_t r3 = dos::rand() % 1000;
    int16_t r4 = dos::rand() % 3000;
    const Shape& shape = kShapes[(r1 * r2 + r3 + r4) % 7];
    // Clears all 16 cells, since those of the previous shape would otherwise stay beside the new
    // ones.
    std::memset(block->c, 0, sizeof block->c);
    for (const BoxCell& cell : shape.cells)
        block->c[cell.i][cell.j] = 1;
    block->name = shape.name;
    block->color = shape.color;
    block->size = shape.size;
}

void NextBlock()
{
    curBlock.size = nextBlock.size;
    curBlock.color = nextBlock.color;
    curBlock.name = nextBlock.name;
    std::memcpy(curBlock.c, nextBlock.c, sizeof curBlock.c);
    curBlock.x = 4;
    // The box ends at row -1, so the first step down brings its last row to row 0.
    curBlock.y = -curBlock.size;
    // The old preview must be erased while nextBlock still holds its cells; after GenerateBlock
    // they could no longer be found.
    EraseBlock(&nextBlock, NBBoardLeft, NBBoardTop, NBCellSize);
    GenerateBlock(&nextBlock);
    nextBlock.x = 1;
    nextBlock.y = 0;
    DrawBlock(&nextBlock, NBBoardLeft, NBBoardTop, NBCellSize);
}

void RotateCells(int8_t c[4][4], int8_t blockSize)
{
    if (blockSize == 3) {
        // Counter-clockwise on the screen about (1, 1): each value moves one
        // place along its ring.
        int8_t corner = c[0][0];
        c[0][0] = c[2][0];
        c[2][0] = c[2][2];
        c[2][2] = c[0][2];
        c[0][2] = corner;
        int8_t edge = c[1][0];
        c[1][0] = c[2][1];
        c[2][1] = c[1][2];
        c[1][2] = c[0][1];
        c[0][1] = edge;
    } else if (blockSize == 4) {
        // Flipping works because exactly one bar is present: the upright one loses rows 0, 2 and 3
        // of column 1 and gains columns 0, 2 and 3 of row 1.
        for (const BoxCell& cell : kBarSwap)
            c[cell.i][cell.j] = c[cell.i][cell.j] ? 0 : 1;
    }
}

int16_t CanMove(int16_t dx, int16_t dy) { return Fits(curBlock.c, curBlock.size, curBlock.x + dx, curBlock.y + dy); }

int16_t CanRotate()
{
    std::memcpy(BufferCells, curBlock.c, sizeof BufferCells);
    RotateCells(BufferCells, curBlock.size);
    return Fits(BufferCells, curBlock.size, curBlock.x, curBlock.y);
}

int16_t RotateBlock(Block* block)
{
    if (block->size == 2)
        return 1;
    int16_t fits = CanRotate();
    if (fits) {
        EraseBlock(block, BoardLeft, BoardTop, CellSize);
        std::memcpy(block->c, BufferCells, sizeof block->c);
        DrawBlock(block, BoardLeft, BoardTop, CellSize);
    }
    return fits;
}

// The test reads curBlock but the change goes to block, so block must point to curBlock.
// RotateBlock and DropBlock need the same.
int16_t MoveBlock(Block* block, int16_t dx, int16_t dy)
{
    int16_t fits = CanMove(dx, dy);
    if (fits) {
        // Erasing must come first: done after the move, it would paint over the new cells and
        // leave the old ones.
        EraseBlock(block, BoardLeft, BoardTop, CellSize);
        block->x += dx;
        block->y += dy;
        DrawBlock(block, BoardLeft, BoardTop, CellSize);
    }
    return fits;
}

int16_t DropBlock(Block* block)
{
    EraseBlock(block, BoardLeft, BoardTop, CellSize);
    while (CanMove(0, 1))
        block->y += 1;
    DrawBlock(block, BoardLeft, BoardTop, CellSize);
    return 0;
}

void DrawBlock(Block* block, int16_t bdLeft, int16_t bdTop, int16_t cellSize)
{
    PaintCells(block, bdLeft, bdTop, cellSize, block->color);
}

void EraseBlock(Block* block, int16_t bdLeft, int16_t bdTop, int16_t cellSize)
{
    PaintCells(block, bdLeft, bdTop, cellSize, BkGndColor);
}

void FillBoardData()
{
    for (int16_t i = 0; i < curBlock.size; ++i) {
        for (int16_t j = 0; j < curBlock.size; ++j) {
            // Cells above row 0 have no place in Board and are lost. The block must stand where
            // Fits accepts it, which keeps the other indexes in range.
            if (!curBlock.c[i][j] || curBlock.y + j < 0)
                continue;
            Board[curBlock.x + i][curBlock.y + j][0] = 1;
            Board[curBlock.x + i][curBlock.y + j][1] = static_cast<uint8_t>(curBlock.color);
        }
    }
}

void CheckBoard()
{
    int16_t score = 10, lines = 0, sum;
    int16_t topy = StackTop();
    int16_t j = kFloor;
    do {
        sum = CellsInRow(j);
        // The copy below runs from the full row upwards, so each row is read before it is
        // overwritten.
        if (sum == kBoardColumns) {
            // j stays: the row that moved into it is examined next.
            for (int16_t k = j; k >= topy + 1; --k)
                MoveRowDown(k);
            ClearRow(topy);
            topy += 1;
            lines += 1;
            TotalScore += score;
            // Rows removed together are worth 10, 20, 40 and 80, so four give 150.
            score *= 2;
        } else {
            j -= 1;
        }
    } while (sum > 0 && j > topy && lines < 4);
    // Row points count here but the landing point below does not: 199 gives 1200 and 200 gives
    // 1100. From 1600 on the limit of 400 holds.
    int16_t frameTime = 1200 - 100 * (TotalScore / 200);
    FrameTime = frameTime > 400 ? frameTime : 400;
    TopLine = topy;
    if (lines == 0)
        TotalScore += 1;
}

void PaintBoard()
{
    // CheckBoard lowers TopLine by one for each row removed, at most four. A top of 16 becomes 20
    // after four rows, and 20 - 4 reaches the old top again.
    int16_t first = TopLine - 4 > 0 ? TopLine - 4 : 0;
    for (int16_t j = first; j <= kFloor; ++j) {
        for (int16_t i = 0; i < kBoardColumns; ++i) {
            gfx::setfillstyle(gfx::SOLID_FILL, Board[i][j][0] ? Board[i][j][1] : BkGndColor);
            gfx::floodfill(BoardLeft + i * CellSize + CellSize / 2, BoardTop + j * CellSize + CellSize / 2,
                BorderColor);
        }
    }
}

}  // namespace blockfall
