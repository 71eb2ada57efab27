// What both variants of the bitmap library share: the handle, the size
// record and the matching of file colours to the 16 colour numbers. The
// variants themselves are bitmap_packed.h (two pixels a byte) and
// bitmap_bytes.h (one pixel a byte).
#pragma once

#include <cstdint>

namespace bitmap {

// A loaded picture; null stands for no picture. Only the variant that loaded
// it looks inside.
using PVOID = void*;
using HBITMAP = PVOID;

typedef struct tagBMSIZE {
    uint16_t cx;  // width in pixels
    uint16_t cy;  // height in pixels
} BMSIZE, *PBMSIZE;

// The first colour number closer than sqrt(623) to the colour, else the
// nearest one (the lower number among equals). Components are 0-255.
uint8_t GetNearestColor(uint16_t red, uint16_t green, uint16_t blue);

}  // namespace bitmap
