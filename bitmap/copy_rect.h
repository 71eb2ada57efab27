// The walk shared by the copies of both variants: the part of a source
// rectangle that lies inside the picture, rows outer and columns inner, so
// the positions outside it cost nothing however large the rectangle is.
#pragma once

#include <algorithm>
#include <cstdint>

#include "dosdeck/graphics.h"

namespace bitmap {

// The offsets k of 0 .. count - 1 for which start + k lies in 0 .. size - 1.
struct Span {
    int32_t first;
    int32_t end;
};

inline Span Inside(int16_t start, int16_t count, uint16_t size)
{
    return Span { std::max<int32_t>(0, -start), std::min<int32_t>(count, size - start) };
}

// Calls draw(colour) for every picture position inside the rectangle that
// keep(colour) accepts; colourAt(x, y) reads the picture. Screen positions
// wrap in 16 bits, as the screen's coordinates do, and putpixel clips.
template <class ColourAt, class Keep>
void CopyRect(uint16_t width, uint16_t height, int16_t nXDest, int16_t nYDest, int16_t nWidth,
    int16_t nHeight, int16_t nXSrc, int16_t nYSrc, ColourAt colourAt, Keep keep)
{
    const Span rows = Inside(nYSrc, nHeight, height);
    const Span columns = Inside(nXSrc, nWidth, width);
    for (int32_t j = rows.first; j < rows.end; ++j) {
        for (int32_t i = columns.first; i < columns.end; ++i) {
            const uint8_t colour = colourAt(nXSrc + i, nYSrc + j);
            if (keep(colour))
                gfx::putpixel(static_cast<int16_t>(nXDest + i), static_cast<int16_t>(nYDest + j), colour);
        }
    }
}

}  // namespace bitmap
