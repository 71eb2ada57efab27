// The board covering: a 2^k x 2^k board with one special cell, covered by
// L-shaped tiles of three cells quadrant by quadrant, and drawn.
#pragma once

#include <cstdint>
#include <vector>

#include "dosdeck/program.h"

namespace tromino {

// Settings.
extern int16_t CellSize;
extern int16_t BorderColor;

// tromino never calls delay(); the unit is the nominal millisecond.
inline constexpr dosdeck::DelayUnit kDelayUnit { 1'000'000 };

// A tile as PutBlock draws it: its corner is the grid point of cell (cx, cy)
// and it leaves out quadrant pos (1 top left, 2 top right, 3 bottom left,
// 4 bottom right) of the 2x2 block around that point.
struct Tile {
    int16_t cx;
    int16_t cy;
    int16_t pos;

    bool operator==(const Tile&) const = default;
};

// The tiles covering the sub-board at (left, top) of edge size around the
// occupied cell (x, y), appended in drawing order (post-order).
void CoverBoard(int16_t left, int16_t top, int16_t x, int16_t y, int16_t size, std::vector<Tile>& tiles);

void PutCell(int16_t x, int16_t y, int16_t color);  // outlined, filled with color
void PutBlock(int16_t cx, int16_t cy, int16_t pos); // the L-tile's outline
void ChessBoard(int16_t left, int16_t top, int16_t x, int16_t y, int16_t size);  // covers and draws
void InitGraph();                                   // graphics mode, colour BorderColor
void CloseGraph();                                  // text mode again
void main();                                        // the dialogue, the board, a key to end

}  // namespace tromino
