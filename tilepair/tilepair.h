// The tile-pairing game: 26 pairs of picture tiles on a 10 x 8 board; two
// tiles with the same picture vanish when a line of at most three straight
// segments joins them through empty cells (the ring just outside the board
// counts as empty). All pairs must go within 120 seconds.
#pragma once

#include <cstdint>

#include "bitmap_packed.h"
#include "cell.h"
#include "dosdeck/program.h"

namespace tilepair {

using bitmap::HBITMAP;
using common::CELL;

// Board settings.
extern int16_t BoardX;
extern int16_t BoardY;
extern int16_t BoardWidth;
extern int16_t BoardHeight;
extern int16_t CellSize;
extern int16_t ImgSize;
extern int16_t ImgCount;
extern int16_t CellColor;
extern int16_t SelColor;
extern int16_t CurColor;
extern int16_t LineColor;
extern int16_t BkGndColor;

// Timer settings; PbValue is the percentage now shown.
extern int32_t TotalTime;
extern int16_t PbY;
extern int16_t PbHeight;
extern int16_t PbValue;
extern int16_t PbColor;
extern int16_t BorderColor;

// Game state. Board[x][y][0] is 1 for a tile, Board[x][y][1] its picture.
extern uint8_t Board[10][8][2];
extern CELL curCell;
extern CELL selCell;        // (-1, -1) when nothing is selected
extern int16_t PairsCount;
extern HBITMAP hBitmap;     // the picture strip, only while the board is filled
extern int32_t StartTime;   // minutes * 60 + seconds of the time of day at the start
extern char PbText[10];     // the percentage text now on the screen

// A path stays on the screen for delay(12000): 0.4 s, long enough to follow
// the line and short enough that removing all 26 pairs costs barely more
// than 10 of the 120 seconds.
inline constexpr dosdeck::DelayUnit kDelayUnit { 33'333 };

void FillBoard();                                            // 26 pairs at random cells
void DrawCell(int16_t key, int16_t x, int16_t y, int16_t color);  // frame and picture
void EraseCell(int16_t x, int16_t y);                        // the tile and the inner border ring
void DrawBorderRect(CELL* c, int16_t color);                 // the cell's three border rings
void DrawPath(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3, int16_t x4,
    int16_t y4, int16_t color);                              // lines through four cell centres
int16_t ClickCell(int16_t i, int16_t j);                     // selects, pairs or ignores curCell
int16_t SearchPath(const CELL* c1, const CELL* c2, CELL path[4]);  // 1 and the four cells, or 0
int16_t FindPath(CELL* c1, CELL* c2);                        // searches, shows and erases the path

void InitGame(const char* driverPath, const char* imgPath);  // pictures, graphics, board, mouse
void InitProgressBar();                                      // the frame and the full bar
void UpdateProgressBar(int16_t percent);                     // shrinks the bar, replaces the text
void PlayGame();                                             // the play loop and its end box
void DrawGameOver(const char* info);                         // the box with the text
void OnLButtonDown(int16_t x, int16_t y);                    // a click on a cell
void OnRButtonDown(int16_t x, int16_t y);                    // a white ring below the bar
void QuitGame();                                             // leaves graphics mode
void main();                                                 // one game, then a key to end

}  // namespace tilepair
