// The built-in 8x8 text font: printable ASCII in a bold PC style.
#pragma once

#include <cstdint>
#include <span>

namespace dosdeck {

inline constexpr int kGlyphWidthPx = 8;
inline constexpr int kGlyphHeightPx = 8;

// One byte per row, top row first; bit 7 is the leftmost pixel. Characters
// outside 32..126 get the empty glyph, so they draw nothing but still take
// up a character cell.
std::span<const uint8_t, kGlyphHeightPx> glyph(char c);

}  // namespace dosdeck
