// The root of x = a sin x for a = 4.5 by Newton's method from pi, printed
// with the value of a sin x there; then a key ends the program.
#pragma once

#include "dosdeck/program.h"

namespace sinroot {

// The program never waits on the clock; delay(1) keeps its nominal millisecond.
inline constexpr dosdeck::DelayUnit kDelayUnit { 1'000'000 };

// One Newton step x - g(x)/g'(x) for g(x) = x - a sin x.
double NewtonStep(double a, double x);
// The root of x - a sin x = 0 reached from pi, in at most 999 steps.
double f(double a);
void main();

}  // namespace sinroot
