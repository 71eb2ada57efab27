#include "frame_changes.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace dosdeck {

namespace {

constexpr int kMergeGapRows = 16;

struct RowChange {
    int first;  // first and last differing column
    int last;
};

uint64_t load_word(const uint8_t* bytes)
{
    uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// Compares eight pixels at a step, then finds the pixel within the word that
// differs; the row is known to differ somewhere.
RowChange row_change(const uint8_t* before, const uint8_t* after)
{
    static_assert(std::endian::native == std::endian::little && kScreenWidth % 8 == 0);
    int first = 0;
    uint64_t diff = 0;
    while ((diff = load_word(before + first) ^ load_word(after + first)) == 0)
        first += 8;
    first += std::countr_zero(diff) / 8;
    int last = kScreenWidth - 8;
    while ((diff = load_word(before + last) ^ load_word(after + last)) == 0)
        last -= 8;
    last += 7 - std::countl_zero(diff) / 8;
    return { first, last };
}

// Changed rows gathered into one rectangle.
struct Band {
    int top;
    int bottom;
    int left;
    int right;

    void add(int y, const RowChange& change)
    {
        bottom = y;
        left = std::min(left, change.first);
        right = std::max(right, change.last);
    }

    ScreenRect rect() const { return { left, top, right - left + 1, bottom - top + 1 }; }
};

}  // namespace

std::vector<ScreenRect> changed_areas(const Framebuffer& before, const Framebuffer& after)
{
    std::vector<ScreenRect> areas;
    bool open = false;
    Band band {};
    for (int y = 0; y < kScreenHeight; ++y) {
        if (std::memcmp(before.row(y), after.row(y), kScreenWidth) == 0)
            continue;
        RowChange change = row_change(before.row(y), after.row(y));
        if (open && y - band.bottom <= kMergeGapRows) {
            band.add(y, change);
            continue;
        }
        if (open)
            areas.push_back(band.rect());
        band = { y, y, change.first, change.last };
        open = true;
    }
    if (open)
        areas.push_back(band.rect());
    return areas;
}

}  // namespace dosdeck
