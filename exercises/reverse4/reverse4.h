// The numbers below 10000 whose four-digit reversal is four times the
// number, printed back to back; the program ends as soon as they are printed.
#pragma once

#include <cstdint>

#include "dosdeck/program.h"

namespace reverse4 {

// The program never waits on the clock; delay(1) keeps its nominal millisecond.
inline constexpr dosdeck::DelayUnit kDelayUnit { 1'000'000 };

// n's four digits in reverse order, missing leading digits counting as 0.
int16_t Reversal(int16_t n);
void main();

}  // namespace reverse4
