#include "primesplit.h"

#include <cstdio>

#include "console_number.h"

namespace primesplit {

void PrintFactors(int16_t n)
{
    std::printf("%d=", n);
    // After each factor the search starts again at 2; numbers below 2 have
    // no divisor to try and stand for themselves.
    int16_t i = 2;
    while (i < n) {
        if (n % i != 0) {
            ++i;
        } else {
            n = static_cast<int16_t>(n / i);
            std::printf("%d * ", i);
            i = 2;
        }
    }
    std::printf("%d\n", n);
}

void main() { PrintFactors(common::read_int16("primesplit")); }

}  // namespace primesplit
