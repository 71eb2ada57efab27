#include "reverse4.h"

#include <cstdio>

namespace reverse4 {

int16_t Reversal(int16_t n)
{
    int16_t thousands = n / 1000;
    int16_t hundreds = n / 100 % 10;
    int16_t tens = n / 10 % 10;
    int16_t units = n % 10;
    return static_cast<int16_t>(units * 1000 + tens * 100 + hundreds * 10 + thousands);
}

void main()
{
    // 4n reaches 39996, past 16 bits, where the program's own int wrapped to
    // a negative value; either way no reversal, which stays below 10000, equals it.
    for (int16_t n = 1; n < 10000; ++n) {
        if (Reversal(n) == 4 * n)
            std::printf("%d", n);
    }
}

}  // namespace reverse4
