// The BMP viewer: shows a BMP file reduced to the 16 colours, with measuring
// axes, its name, depth and size, then saves the screen area around it as a
// 4-bit BMP file.
#pragma once

#include <cstdint>

#include "colors.h"
#include "dosdeck/program.h"

namespace bmpview {

// The red, green and blue of each colour number: the bitmap library's table.
inline constexpr const int16_t (&COLORS)[16][3] = bitmap::BMCOLORS;

// bmpview never calls delay(); the unit is the nominal millisecond.
inline constexpr dosdeck::DelayUnit kDelayUnit { 1'000'000 };

int16_t GetColor(uint16_t red, uint16_t green, uint16_t blue);  // the colour number for a file colour
void DrawAxes(int16_t width, int16_t height);                   // axes, ticks, labels, the size line
bool ReadImage(const char* filename);                           // picture, captions, key, capture; false if either failed
void main();                                                    // the dialogue

}  // namespace bmpview
