// The eleven 12 x 12 glyphs of the digital display, side by side in one
// 132 x 12 strip: the digits 0-9, then the separator between hours,
// minutes and seconds. Bold two-pixel strokes on black, as on the screen.
#pragma once

#include "canvas.h"

namespace pictures {

inline constexpr int kGlyphSide = 12;
inline constexpr int kGlyphCount = 11;

Canvas draw_numbers();

}  // namespace pictures
