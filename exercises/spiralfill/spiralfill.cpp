/*
 * Reads a size, checks the bytes its table needs, then fills the table ring by ring and prints it.
 * The size check must come before the allocation and the fill, because it also keeps n*n within 16
 * bits: 181 gives 32761.
 */
#include "spiralfill.h"

#include <cstdio>
#include <vector>

#include "console_number.h"
#include "dosdeck/dos.h"

namespace spiralfill {

int64_t TableBytes(int16_t n) { return int64_t { n } * n * 2; }

void FillSpiral(int16_t n, int16_t* buffer)
{
    // For odd n the rings leave the centre empty; for even n one overwrites it.
    buffer[(n / 2) * n + n / 2] = static_cast<int16_t>(n * n);
    int16_t i = 0, j = 0, k = 1;
    // l is the ring's side less one, so each side writes l cells and leaves its last corner to the
    // next side. For n = 5 the rings have l = 4 and 2.
    for (int16_t l = static_cast<int16_t>(n - 1); l > 0; l = static_cast<int16_t>(l - 2)) {
        for (int16_t m = 0; m < l; ++m, ++j)
            buffer[i * n + j] = k++;
        for (int16_t m = 0; m < l; ++m, ++i)
            buffer[i * n + j] = k++;
        for (int16_t m = 0; m < l; ++m, --j)
            buffer[i * n + j] = k++;
        for (int16_t m = 0; m < l; ++m, --i)
            buffer[i * n + j] = k++;
        // The left side ended on the ring's first corner; one step down and right is the next
        // ring's.
        ++i;
        ++j;
    }
}

void PrintMatrix(int16_t n, const int16_t* buffer)
{
    for (int16_t i = 0; i < n; ++i) {
        for (int16_t j = 0; j < n; ++j)
            std::printf("%3d ", buffer[i * n + j]);
        std::printf("\n");
    }
}

void main()
{
    std::printf(" n=? \n");
    int16_t n = common::read_int16("spiralfill");
    int64_t bytes = TableBytes(n);
    // Size 0 ends here without waiting for a key; a negative size goes on and prints no rows.
    if (bytes == 0)
        return;
    if (bytes > kDataSpaceBytes)
        dos::exit(1);
    std::vector<int16_t> buffer(static_cast<size_t>(bytes / 2));
    FillSpiral(n, buffer.data());
    PrintMatrix(n, buffer.data());
    dos::getch();
}

}  // namespace spiralfill
