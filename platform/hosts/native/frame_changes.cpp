#include "frame_changes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace dosdeck {

namespace {

constexpr int kTileWidth = 32;
constexpr int kTileHeight = 16;
constexpr int kTilesAcross = kScreenWidth / kTileWidth;
constexpr int kWordBytes = 8;
constexpr int kWordsInTile = kTileWidth / kWordBytes;
static_assert(kScreenWidth % kTileWidth == 0 && std::endian::native == std::endian::little);

uint64_t load_word(const uint8_t* bytes)
{
    uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// The changed pixels of one tile: the bounds of those seen so far.
struct TileChange {
    int left = kScreenWidth;
    int right = -1;
    int top = kScreenHeight;
    int bottom = -1;

    bool changed() const { return right >= 0; }

    void add(int first, int last, int y)
    {
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y;
    }

    void join(const TileChange& other)
    {
        left = std::min(left, other.left);
        right = std::max(right, other.right);
        top = std::min(top, other.top);
        bottom = std::max(bottom, other.bottom);
    }

    ScreenRect rect() const { return { left, top, right - left + 1, bottom - top + 1 }; }
};

using TileRow = std::array<TileChange, kTilesAcross>;

// Notes where one row differs, tile by tile, eight pixels at a step.
void add_row(TileRow& tiles, const uint8_t* before, const uint8_t* after, int y)
{
    for (int tile = 0; tile < kTilesAcross; ++tile) {
        const int x = tile * kTileWidth;
        int first = -1, last = -1;
        for (int word = 0; word < kWordsInTile; ++word) {
            const int at = x + word * kWordBytes;
            if (const uint64_t diff = load_word(before + at) ^ load_word(after + at)) {
                if (first < 0)
                    first = at + std::countr_zero(diff) / 8;
                last = at + 7 - std::countl_zero(diff) / 8;
            }
        }
        if (first >= 0)
            tiles[static_cast<size_t>(tile)].add(first, last, y);
    }
}

// Each run of changed tiles in a row of tiles gives one rectangle; one of the
// same columns as a rectangle of the row of tiles above grows that one.
// `above` holds the rectangles the row above gave or grew, then this row's.
void add_areas(const TileRow& tiles, std::vector<ScreenRect>& areas, std::vector<size_t>& above)
{
    std::vector<size_t> here;
    for (int tile = 0; tile < kTilesAcross;) {
        if (!tiles[static_cast<size_t>(tile)].changed()) {
            ++tile;
            continue;
        }
        TileChange run = tiles[static_cast<size_t>(tile)];
        while (++tile < kTilesAcross && tiles[static_cast<size_t>(tile)].changed())
            run.join(tiles[static_cast<size_t>(tile)]);
        const ScreenRect rect = run.rect();
        auto same_columns = std::find_if(above.begin(), above.end(),
            [&](size_t i) { return areas[i].x == rect.x && areas[i].width == rect.width; });
        if (same_columns != above.end()) {
            areas[*same_columns].height = rect.y + rect.height - areas[*same_columns].y;
            here.push_back(*same_columns);
        } else {
            here.push_back(areas.size());
            areas.push_back(rect);
        }
    }
    above = std::move(here);
}

}  // namespace

std::vector<ScreenRect> changed_areas(const Framebuffer& before, const Framebuffer& after)
{
    std::vector<ScreenRect> areas;
    std::vector<size_t> above;
    for (int top = 0; top < kScreenHeight; top += kTileHeight) {
        TileRow tiles {};
        bool changed = false;
        for (int y = top; y < top + kTileHeight; ++y) {
            if (std::memcmp(before.row(y), after.row(y), kScreenWidth) == 0)
                continue;
            add_row(tiles, before.row(y), after.row(y), y);
            changed = true;
        }
        if (changed)
            add_areas(tiles, areas, above);
        else
            above.clear();
    }
    return areas;
}

}  // namespace dosdeck
