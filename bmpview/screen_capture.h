// The screen capture: a rectangle of the graphics screen written as an
// uncompressed 4-bit BMP file whose palette is bmpview's COLORS.
#pragma once

#include <cstdint>

namespace bmpview {

// Writes the inclusive rectangle (left, top)-(right, bottom); screen pixels
// outside 640x480 are 0. A failure is printed on the console, with the file
// and the reason on standard error, and gives false; an empty rectangle
// writes nothing.
bool CopyScreen(const char* filename, int16_t left, int16_t top, int16_t right, int16_t bottom);

}  // namespace bmpview
