#include "frame_changes.h"

#include <algorithm>
#include <cstring>

namespace dosdeck {

namespace {

constexpr int kMergeGapRows = 16;

struct RowChange {
    int first;  // first and last differing column
    int last;
};

RowChange row_change(const uint8_t* before, const uint8_t* after)
{
    int first = 0;
    while (before[first] == after[first])
        ++first;
    int last = kScreenWidth - 1;
    while (before[last] == after[last])
        --last;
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
