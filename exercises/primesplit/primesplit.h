// The prime factorisation of a number read from standard input, printed as
// n=p * q * ...; the program ends as soon as it is printed.
#pragma once

#include <cstdint>

#include "dosdeck/program.h"

namespace primesplit {

// The program never waits on the clock; delay(1) keeps its nominal millisecond.
inline constexpr dosdeck::DelayUnit kDelayUnit { 1'000'000 };

// "n=" and the factors of n, smallest first, the last one ending the line.
void PrintFactors(int16_t n);
void main();

}  // namespace primesplit
