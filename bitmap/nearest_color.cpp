/*
 * Scans the 16 colours in number order and returns the first whose squared distance is below 623,
 * or, if none is that close, the nearest.
 */
#include "bitmap.h"

#include "colors.h"

namespace bitmap {

namespace {

// Close enough to stop looking: no later colour number can take over.
constexpr uint32_t kCloseEnough = 623;
constexpr uint32_t kFarthest = 3 * 255 * 255;

uint32_t Square(int32_t difference)
{
    const auto magnitude = static_cast<uint32_t>(difference < 0 ? -difference : difference);
    return magnitude * magnitude;
}

}  // namespace

uint8_t GetNearestColor(uint16_t red, uint16_t green, uint16_t blue)
{
    uint8_t best = 0;
    uint32_t bestDistance = kFarthest;
    for (uint8_t i = 0; i < 16; ++i) {
        const uint32_t d = Square(BMCOLORS[i][0] - red) + Square(BMCOLORS[i][1] - green)
            + Square(BMCOLORS[i][2] - blue);
        // Strict, so a tie keeps the lower number: 190,190,190 is 1323 from both 7 and 8 and gives
        // 7.
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
        if (bestDistance < kCloseEnough)
            return best;
    }
    return best;
}

}  // namespace bitmap
