// The rules of the falling-blocks game: the 12 x 23 board, the seven shapes
// and how the next one is chosen, moving, turning and dropping the falling
// block, settling it, removing full rows with their points, and the speed.
// Cells are painted by flood-filling the inside of a grid drawn beforehand
// in BorderColor, so the screen must show that grid before any block moves.
#pragma once

#include <cstdint>

namespace blockfall {

// Settings the cell painting shares with the screen.
extern int16_t CellSize;
extern int16_t BoardLeft;
extern int16_t BoardTop;
extern int16_t NBBoardLeft;
extern int16_t NBBoardTop;
extern int16_t NBCellSize;
extern int16_t BorderColor;
extern int16_t BkGndColor;

// The board's size is fixed: the walls and the floor are the bounds x < 0,
// x > 11 and y > 22 of the fit test, and nothing bounds it at the top.
inline constexpr int16_t kBoardColumns = 12;
inline constexpr int16_t kBoardRows = 23;

// c[i][j] is 1 where the shape has a cell in box column i, box row j. x can
// be -1 when the box's first column is empty, y is negative while the box
// reaches above the board; cells above row 0 are neither tested nor drawn.
struct tagBlock {
    int8_t c[4][4];
    int16_t x;
    int16_t y;
    int8_t color;
    int8_t size;  // side of the box: 2, 3 or 4
    int8_t name;  // T, L, J, z, 5, o or I
};
using Block = tagBlock;

// Game state. Board[x][y][0] is 1 where a settled cell lies, Board[x][y][1]
// its colour (0 when empty).
extern uint8_t Board[kBoardColumns][kBoardRows][2];
extern Block curBlock;
extern Block nextBlock;
extern int8_t BufferCells[4][4];
extern int16_t TotalScore;
extern int16_t FrameTime;  // idle polls between two fall steps
extern int16_t TopLine;    // top of the stack after the last landing

void GenerateBlock(Block* block);                   // a random shape; x and y stay
void NextBlock();                                   // preview to curBlock, a new preview
void RotateCells(int8_t c[4][4], int8_t blockSize);  // a quarter turn by the size's rule
int16_t CanMove(int16_t dx, int16_t dy);            // 1 if curBlock fits shifted
int16_t CanRotate();                                // 1 if curBlock fits turned
int16_t RotateBlock(Block* block);                  // turns it on the board if it fits
int16_t MoveBlock(Block* block, int16_t dx, int16_t dy);  // shifts it if it fits
int16_t DropBlock(Block* block);                    // down as far as it fits; 0
void DrawBlock(Block* block, int16_t bdLeft, int16_t bdTop, int16_t cellSize);   // in its colour
void EraseBlock(Block* block, int16_t bdLeft, int16_t bdTop, int16_t cellSize);  // in BkGndColor
void FillBoardData();                               // settles curBlock into Board
void CheckBoard();                                  // full rows, points, speed, TopLine
void PaintBoard();                                  // repaints from TopLine - 4 down

}  // namespace blockfall
