/*
 * Reads a size, refuses one above the limit before the loops start, and prints the square row by
 * row, asking IsStar about each cell.
 */
#include "rhombus.h"

#include <cstdio>

#include "console_number.h"
#include "dosdeck/dos.h"

namespace rhombus {

bool IsStar(int16_t n, int16_t i, int16_t j)
{
    // The sums bound two slanting sides and the differences the other two. For n = 2, cell (0, 1)
    // has sum 1 and stays blank; (1, 1) has sum 2 and difference 0, a star.
    return n <= i + j && i + j <= 3 * n && -n <= i - j && i - j <= n;
}

void main()
{
    int16_t n = common::read_int16("rhombus");
    if (n > kLargestSize) {
        std::fprintf(stderr, "rhombus: %d is too large; the largest size is %d\n", n, kLargestSize);
        dos::exit(1);
    }
    for (int16_t i = 0; i < 2 * n + 1; ++i) {
        for (int16_t j = 0; j < 2 * n + 1; ++j)
            std::printf(IsStar(n, i, j) ? "*" : " ");
        std::printf("\n");
    }
}

}  // namespace rhombus
