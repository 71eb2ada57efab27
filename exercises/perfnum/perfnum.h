// The perfect numbers up to 1000, each with its proper divisors; the program
// ends as soon as they are printed.
#pragma once

#include <cstdint>

#include "dosdeck/program.h"

namespace perfnum {

// The program never waits on the clock; delay(1) keeps its nominal millisecond.
inline constexpr dosdeck::DelayUnit kDelayUnit { 1'000'000 };

inline constexpr int16_t kFactorsSize = 16;

// The proper divisors of the number last summed, smallest first; only the
// first kFactorsSize of them are kept.
extern int16_t Factors[kFactorsSize];

// 1 when vector divides num without remainder, else 0.
int16_t isFactor(int16_t num, int16_t vector);
// The sum of target's proper divisors, storing them in Factors; count is
// how many were stored.
int16_t SumFactors(int16_t target, int16_t* count);
void main();

}  // namespace perfnum
