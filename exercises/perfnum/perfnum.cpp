#include "perfnum.h"

#include <cstdio>

namespace perfnum {

int16_t Factors[kFactorsSize];

int16_t isFactor(int16_t num, int16_t vector) { return num % vector == 0 ? 1 : 0; }

// Numbers up to 1000 have up to 31 proper divisors; those past the table
// still count in the sum, which is all that decides a perfect number.
int16_t SumFactors(int16_t target, int16_t* count)
{
    int16_t sum = 0;
    *count = 0;
    for (int16_t i = 1; i <= target / 2; ++i) {
        if (!isFactor(target, i))
            continue;
        sum = static_cast<int16_t>(sum + i);
        if (*count < kFactorsSize)
            Factors[(*count)++] = i;
    }
    return sum;
}

void main()
{
    for (int16_t target = 2; target <= 1000; ++target) {
        int16_t count = 0;
        if (SumFactors(target, &count) != target)
            continue;
        std::printf("%d\t", target);
        std::printf("its factors are:");
        for (int16_t i = 0; i < count; ++i)
            std::printf("%d,", Factors[i]);
        std::printf("\n");
    }
}

}  // namespace perfnum
