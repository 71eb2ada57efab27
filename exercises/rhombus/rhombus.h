// A filled diamond of stars, found by testing every cell of the
// (2n + 1) x (2n + 1) square; it ends as soon as it is printed.
#pragma once

#include <cstdint>

#include "dosdeck/program.h"

namespace rhombus {

// The program never waits on the clock; delay(1) keeps its nominal millisecond.
inline constexpr dosdeck::DelayUnit kDelayUnit { 1'000'000 };

// The largest n whose sums i + j, up to 4n, stay within 16 bits.
inline constexpr int16_t kLargestSize = 8191;

// Whether cell (i, j) of the square of n holds a star.
bool IsStar(int16_t n, int16_t i, int16_t j);
void main();

}  // namespace rhombus
