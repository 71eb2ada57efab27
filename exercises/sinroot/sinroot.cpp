#include "sinroot.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "dosdeck/dos.h"

namespace sinroot {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTolerance = 0.00001;
constexpr int16_t kStepLimit = 1000;

}  // namespace

double NewtonStep(double a, double x) { return a * (x * std::cos(x) - std::sin(x)) / (a * std::cos(x) - 1); }

double f(double a)
{
    // temp starts far from pi, so the first test never stops before a step.
    double x = kPi;
    double temp = 0;
    int16_t times = 0;
    while (std::fabs(x - temp) > kTolerance && ++times < kStepLimit) {
        temp = x;
        x = NewtonStep(a, x);
    }
    return x;
}

void main()
{
    double a = 4.5;
    double x = f(a);
    std::printf("\nx=%f, asinx=%f", x, a * std::sin(x));
    dos::getch();
}

}  // namespace sinroot
