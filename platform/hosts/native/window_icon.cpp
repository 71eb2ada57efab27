/*
 * Draws a small icon in memory and hands it to SDL. For each pixel icon_pixel picks the frame's
 * grey or a palette colour, and rgba packs it with full alpha to match the ARGB8888 surface. If no
 * surface can be made, the window keeps the icon it had.
 */
#include "window_icon.h"

#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>

#include "palette.h"

namespace dosdeck {

namespace {

constexpr int kIconSize = 32;
constexpr int kFrame = 2;  // pixels of frame around the colours
// (32 - 4) / 4 = 7 with no remainder, so four squares fill the inside exactly.
constexpr int kSquare = (kIconSize - 2 * kFrame) / 4;
constexpr Rgb kFrameColour { 170, 170, 170 };

uint32_t rgba(const Rgb& colour) { return 0xFF000000u | colour.r << 16 | colour.g << 8 | colour.b; }

uint32_t icon_pixel(int x, int y)
{
    const int inner_x = x - kFrame, inner_y = y - kFrame;
    if (inner_x < 0 || inner_y < 0 || inner_x >= 4 * kSquare || inner_y >= 4 * kSquare)
        return rgba(kFrameColour);
    // Pixel (10, 17) is (8, 15) inside the frame: row 15 / 7 = 2, column 8 / 7 = 1, colour 2 * 4 +
    // 1 = 9.
    return rgba(kVgaPalette[static_cast<size_t>(inner_y / kSquare * 4 + inner_x / kSquare)]);
}

}  // namespace

void set_window_icon(SDL_Window* window)
{
    std::array<uint32_t, kIconSize * kIconSize> pixels;
    for (int y = 0; y < kIconSize; ++y)
        for (int x = 0; x < kIconSize; ++x)
            pixels[static_cast<size_t>(y * kIconSize + x)] = icon_pixel(x, y);
    // SDL copies the icon; the surface only lends it these pixels.
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface(
        SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), kIconSize, kIconSize, 32, kIconSize * 4,
            SDL_PIXELFORMAT_ARGB8888),
        &SDL_FreeSurface);
    if (surface)
        SDL_SetWindowIcon(window, surface.get());
}

}  // namespace dosdeck
