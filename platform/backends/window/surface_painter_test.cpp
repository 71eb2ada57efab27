/*
 * Checks the painter on surfaces held in memory, without opening a window. The painting tests fill
 * a Framebuffer with colour numbers, call prepare() first because it takes the colours and the
 * letterbox from the surface, then paint and read single pixels back. Expected positions follow
 * from the letterbox: its offset plus the screen position times the factor.
 */
#include "surface_painter.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace dosdeck {
namespace {

// Frees the surface even when a failed ASSERT leaves a test early.
struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// A window-like surface, filled with white so that unpainted parts show.
SurfacePtr make_surface(int width, int height, uint32_t format = SDL_PIXELFORMAT_RGB888)
{
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, format));
    // White is mapped through the surface's own format, so the fill suits 16-bit pixels too.
    SDL_FillRect(surface.get(), nullptr, SDL_MapRGB(surface->format, 255, 255, 255));
    return surface;
}

uint32_t raw_pixel(const SDL_Surface& surface, int x, int y)
{
    // The pitch counts bytes and may include padding, so the row is found in bytes before the cast
    // to a pixel type.
    const auto* row = static_cast<const uint8_t*>(surface.pixels) + y * surface.pitch;
    if (surface.format->BytesPerPixel == 2)
        return reinterpret_cast<const uint16_t*>(row)[x];
    return reinterpret_cast<const uint32_t*>(row)[x];
}

// Holds ints because a stream would print uint8_t values as characters in a failure message.
struct Colour {
    int r, g, b;
    bool operator==(const Colour&) const = default;
};

void PrintTo(const Colour& c, std::ostream* out) { *out << "(" << c.r << ", " << c.g << ", " << c.b << ")"; }

Colour colour_at(const SDL_Surface& surface, int x, int y)
{
    uint8_t r, g, b;
    SDL_GetRGB(raw_pixel(surface, x, y), surface.format, &r, &g, &b);
    return { r, g, b };
}

// Expected colours for the numbers the tests draw: 0 black, 4 red, 2 green, 9 light blue, 12 light
// red, 14 yellow.
constexpr Colour kBlack { 0, 0, 0 };
constexpr Colour kRed { 170, 0, 0 };
constexpr Colour kGreen { 0, 170, 0 };
constexpr Colour kLightBlue { 85, 85, 255 };
constexpr Colour kLightRed { 255, 85, 85 };
constexpr Colour kYellow { 255, 255, 85 };

TEST(SurfacePainterTest, EnlargesIntoTheLetterboxWithABlackBorder)
{
    SurfacePtr surface = make_surface(1300, 1000);  // factor 2 at (10, 20)
    Framebuffer frame;
    frame.set(0, 0, 4);
    frame.set(320, 240, 9);
    frame.set(639, 479, 14);
    SurfacePainter painter;
    painter.prepare(*surface);
    painter.paint_all(*surface, frame);

    EXPECT_EQ(colour_at(*surface, 10, 20), kRed);
    EXPECT_EQ(colour_at(*surface, 11, 21), kRed);
    EXPECT_EQ(colour_at(*surface, 12, 20), kBlack);
    // Screen pixel (320, 240) starts at 10 + 2 * 320 = 650 and 20 + 2 * 240 = 500, and covers two
    // columns and two rows.
    EXPECT_EQ(colour_at(*surface, 650, 500), kLightBlue);
    EXPECT_EQ(colour_at(*surface, 651, 501), kLightBlue);
    EXPECT_EQ(colour_at(*surface, 649, 500), kBlack);
    EXPECT_EQ(colour_at(*surface, 1288, 978), kYellow);
    EXPECT_EQ(colour_at(*surface, 1289, 979), kYellow);
    // Columns 9 and 1290 and rows 19 and 980 lie just outside the enlarged screen, which spans
    // 10-1289 and 20-979.
    for (auto [x, y] : { std::pair { 0, 0 }, { 9, 500 }, { 1290, 500 }, { 650, 19 }, { 650, 980 }, { 1299, 999 } })
        EXPECT_EQ(colour_at(*surface, x, y), kBlack) << "border at " << x << ", " << y;
}

TEST(SurfacePainterTest, PaintsOnlyTheGivenAreas)
{
    SurfacePtr surface = make_surface(1300, 1000);
    SurfacePainter painter;
    painter.prepare(*surface);
    Framebuffer frame;
    // Turns the whole surface black first, so that a later colour can only come from
    // paint_areas().
    painter.paint_all(*surface, frame);
    frame.set(5, 5, 2);
    frame.set(100, 100, 2);

    std::vector<SDL_Rect> rects = painter.paint_areas(*surface, frame, { { 5, 5, 1, 1 } });

    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].x, 20);
    EXPECT_EQ(rects[0].y, 30);
    EXPECT_EQ(rects[0].w, 2);
    EXPECT_EQ(rects[0].h, 2);
    EXPECT_EQ(colour_at(*surface, 21, 31), kGreen);
    // Pixel (100, 100) changed in the frame but was in no given area, so its place at 10 + 200, 20
    // + 200 keeps the old black.
    EXPECT_EQ(colour_at(*surface, 210, 220), kBlack);
}

TEST(SurfacePainterTest, ASmallWindowShowsTheMiddleOfTheScreenUnscaled)
{
    SurfacePtr surface = make_surface(320, 400);  // screen columns 160-479, rows 40-439
    Framebuffer frame;
    frame.set(160, 40, 12);
    frame.set(161, 40, 4);
    frame.set(479, 439, 14);
    SurfacePainter painter;
    painter.prepare(*surface);
    painter.paint_all(*surface, frame);

    EXPECT_EQ(colour_at(*surface, 0, 0), kLightRed);
    EXPECT_EQ(colour_at(*surface, 1, 0), kRed);
    EXPECT_EQ(colour_at(*surface, 0, 1), kBlack);
    EXPECT_EQ(colour_at(*surface, 319, 399), kYellow);

    frame.set(0, 0, 2);
    frame.set(470, 430, 2);
    std::vector<SDL_Rect> rects = painter.paint_areas(*surface, frame, { { 0, 0, 1, 1 }, { 470, 430, 20, 20 } });
    ASSERT_EQ(rects.size(), 1u);  // the first area is not in the window
    // The area is cut to columns 470-479 and rows 430-439, and the offset of -160, -40 puts it at
    // 310, 390.
    EXPECT_EQ(rects[0].x, 310);
    EXPECT_EQ(rects[0].y, 390);
    EXPECT_EQ(rects[0].w, 10);
    EXPECT_EQ(rects[0].h, 10);
    EXPECT_EQ(colour_at(*surface, 310, 390), kGreen);
}

TEST(SurfacePainterTest, SixteenBitSurfaces)
{
    SurfacePtr surface = make_surface(640, 480, SDL_PIXELFORMAT_RGB565);
    Framebuffer frame;
    frame.set(3, 4, 1);   // blue 0, 0, 170: 170 >> 3 = 21 in the low five bits
    frame.set(4, 4, 15);  // white
    SurfacePainter painter;
    painter.prepare(*surface);
    painter.paint_all(*surface, frame);

    // Compares raw values because five bits cannot hold 170 exactly, so converting back would not
    // return it.
    EXPECT_EQ(raw_pixel(*surface, 3, 4), 0x0015u);
    EXPECT_EQ(raw_pixel(*surface, 4, 4), 0xFFFFu);
    EXPECT_EQ(raw_pixel(*surface, 5, 4), 0x0000u);
}

TEST(SurfacePainterTest, RefusesOtherPixelSizes)
{
    // RGB24 takes three bytes a pixel, neither of the two sizes that prepare() accepts.
    SurfacePtr surface = make_surface(640, 480, SDL_PIXELFORMAT_RGB24);
    SurfacePainter painter;
    EXPECT_THROW(painter.prepare(*surface), std::runtime_error);
}

}  // namespace
}  // namespace dosdeck
