/*
 * Reads a size, refuses one above kLargestSize, and prints the diamond row by row.
 */
#include "starpat.h"

#include <cstdio>
#include <cstdlib>

#include "console_number.h"
#include "dosdeck/dos.h"

namespace starpat {

void PrintRow(int16_t n, int16_t i)
{
    // For n = 2, row 0 has indent 2 and one star; row 2 has indent 0 and five.
    int16_t indent = static_cast<int16_t>(std::abs(i - n));
    for (int16_t j = 0; j < indent; ++j)
        std::printf(" ");
    for (int16_t j = 0; j < 2 * (n - indent) + 1; ++j)
        std::printf("*");
    std::printf("\n");
}

void main()
{
    std::printf("n=?\n");
    int16_t n = common::read_int16("starpat");
    if (n > kLargestSize) {
        std::fprintf(stderr, "starpat: %d is too large; the largest size is %d\n", n, kLargestSize);
        dos::exit(1);
    }
    // A negative n makes the bound negative, so no row is printed.
    for (int16_t i = 0; i < 2 * n + 1; ++i)
        PrintRow(n, i);
    dos::getch();
}

}  // namespace starpat
