// The spiral matrix: reads a size n and prints the numbers 1 to n*n laid
// clockwise from the top-left corner inward, then waits for a key.
#pragma once

#include <cstdint>

#include "dosdeck/program.h"

namespace spiralfill {

// The program never waits on the clock; delay(1) keeps its nominal millisecond.
inline constexpr dosdeck::DelayUnit kDelayUnit { 1'000'000 };

// The programs' data space: a table of more bytes than this cannot be had.
inline constexpr int64_t kDataSpaceBytes = 65535;

// The bytes n*n 16-bit cells take, counted without wrapping.
int64_t TableBytes(int16_t n);
// Lays the spiral of n into buffer, n*n cells row by row.
void FillSpiral(int16_t n, int16_t* buffer);
// The rows top to bottom, "%3d " a cell.
void PrintMatrix(int16_t n, const int16_t* buffer);
void main();

}  // namespace spiralfill
