// A filled diamond of stars, 2n + 1 rows high, built row by row from a count
// of leading spaces and a count of stars; then a key ends the program.
#pragma once

#include <cstdint>

#include "dosdeck/program.h"

namespace starpat {

// The program never waits on the clock; delay(1) keeps its nominal millisecond.
inline constexpr dosdeck::DelayUnit kDelayUnit { 1'000'000 };

// The largest n whose 2n + 1 rows a 16-bit count still holds.
inline constexpr int16_t kLargestSize = 16383;

// Row i of the diamond of n: |i - n| spaces, the stars, a line end.
void PrintRow(int16_t n, int16_t i);
void main();

}  // namespace starpat
