#include "surface_painter.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "palette.h"

namespace dosdeck {

namespace {

constexpr ScreenRect kWholeScreen { 0, 0, kScreenWidth, kScreenHeight };

template <typename Pixel>
Pixel* pixel_at(SDL_Surface& surface, int x, int y)
{
    auto* row = static_cast<uint8_t*>(surface.pixels) + static_cast<ptrdiff_t>(y) * surface.pitch;
    return reinterpret_cast<Pixel*>(row) + x;
}

// Row access skips the framebuffer's clipping, so a stray high nibble must
// not index past the colour table.
uint8_t color_number(uint8_t value) { return value & 0x0F; }

template <typename Pixel>
using ColorTable = std::array<Pixel, 16>;

// Painting from a local table: the surface's pixels could alias a member
// one, which would then be reloaded for every pixel.
template <typename Pixel>
ColorTable<Pixel> narrowed(const std::array<uint32_t, 16>& colors)
{
    ColorTable<Pixel> table {};
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<Pixel>(colors[i]);
    return table;
}

// Writes each screen pixel `factor` times; a factor known at compile time
// lets the compiler unroll the copies, which halves the cost of a frame.
template <typename Pixel, int kFactor>
void widen_row_by(Pixel* out, const uint8_t* source, int count, int factor, const ColorTable<Pixel>& colors)
{
    const int copies = kFactor > 0 ? kFactor : factor;
    for (int x = 0; x < count; ++x) {
        const Pixel color = colors[color_number(source[x])];
        for (int i = 0; i < copies; ++i)
            *out++ = color;
    }
}

// Twice as wide in 32 bits, the usual window: both copies of a pixel in one
// 64-bit store from a table of pairs.
void widen_row_twice(uint32_t* out, const uint8_t* source, int count, const std::array<uint64_t, 16>& pairs)
{
    for (int x = 0; x < count; ++x)
        std::memcpy(out + 2 * x, &pairs[color_number(source[x])], sizeof(uint64_t));
}

template <typename Pixel>
void widen_row(Pixel* out, const uint8_t* source, int count, int factor, const ColorTable<Pixel>& colors)
{
    if constexpr (sizeof(Pixel) == 4) {
        if (factor == 2) {
            std::array<uint64_t, 16> pairs;
            for (size_t i = 0; i < pairs.size(); ++i)
                pairs[i] = uint64_t { colors[i] } << 32 | colors[i];
            widen_row_twice(out, source, count, pairs);
            return;
        }
    }
    switch (factor) {
    case 1:
        widen_row_by<Pixel, 1>(out, source, count, factor, colors);
        break;
    case 2:
        widen_row_by<Pixel, 2>(out, source, count, factor, colors);
        break;
    case 3:
        widen_row_by<Pixel, 3>(out, source, count, factor, colors);
        break;
    default:
        widen_row_by<Pixel, 0>(out, source, count, factor, colors);
        break;
    }
}

}  // namespace

void SurfacePainter::prepare(const SDL_Surface& surface)
{
    m_bytes_per_pixel = surface.format->BytesPerPixel;
    if (m_bytes_per_pixel != 2 && m_bytes_per_pixel != 4)
        throw std::runtime_error("the window's pixel format has " + std::to_string(m_bytes_per_pixel * 8)
            + " bits per pixel; only 16 and 32 are supported");
    for (size_t i = 0; i < m_colors.size(); ++i)
        m_colors[i] = SDL_MapRGB(surface.format, kVgaPalette[i].r, kVgaPalette[i].g, kVgaPalette[i].b);
    m_black = SDL_MapRGB(surface.format, 0, 0, 0);
    m_box = Letterbox(surface.w, surface.h);
}

void SurfacePainter::paint_all(SDL_Surface& surface, const Framebuffer& frame) const
{
    paint_border(surface);
    paint_screen(surface, frame, kWholeScreen);
}

std::vector<SDL_Rect> SurfacePainter::paint_areas(SDL_Surface& surface, const Framebuffer& frame,
    const std::vector<ScreenRect>& areas) const
{
    std::vector<SDL_Rect> rects;
    rects.reserve(areas.size());
    for (const ScreenRect& area : areas) {
        if (paint_screen(surface, frame, area))
            rects.push_back(surface_rect(shown_part(area)));
    }
    return rects;
}

// False when none of the area is in the window.
bool SurfacePainter::paint_screen(SDL_Surface& surface, const Framebuffer& frame, const ScreenRect& area) const
{
    const ScreenRect shown = shown_part(area);
    if (shown.width <= 0 || shown.height <= 0)
        return false;
    if (m_bytes_per_pixel == 4)
        paint_enlarged<uint32_t>(surface, frame, shown);
    else
        paint_enlarged<uint16_t>(surface, frame, shown);
    return true;
}

ScreenRect SurfacePainter::shown_part(const ScreenRect& area) const
{
    const ScreenRect visible = m_box.visible();
    const int left = std::max(area.x, visible.x);
    const int top = std::max(area.y, visible.y);
    const int right = std::min(area.x + area.width, visible.x + visible.width);
    const int bottom = std::min(area.y + area.height, visible.y + visible.height);
    return { left, top, right - left, bottom - top };
}

// Each screen row is converted once into the surface and then copied down
// for the other rows of its scale.
template <typename Pixel>
void SurfacePainter::paint_enlarged(SDL_Surface& surface, const Framebuffer& frame, const ScreenRect& area) const
{
    const ColorTable<Pixel> colors = narrowed<Pixel>(m_colors);
    const int factor = m_box.factor();
    const size_t row_bytes = static_cast<size_t>(area.width) * factor * sizeof(Pixel);
    for (int y = area.y; y < area.y + area.height; ++y) {
        Pixel* first = pixel_at<Pixel>(surface, m_box.x() + area.x * factor, m_box.y() + y * factor);
        widen_row(first, frame.row(y) + area.x, area.width, factor, colors);
        auto* first_bytes = reinterpret_cast<uint8_t*>(first);
        for (int i = 1; i < factor; ++i)
            std::memcpy(first_bytes + static_cast<ptrdiff_t>(i) * surface.pitch, first, row_bytes);
    }
}

void SurfacePainter::paint_border(SDL_Surface& surface) const
{
    const int right = m_box.x() + m_box.width();
    const int bottom = m_box.y() + m_box.height();
    const SDL_Rect border[] = {
        { 0, 0, surface.w, m_box.y() },
        { 0, bottom, surface.w, surface.h - bottom },
        { 0, m_box.y(), m_box.x(), m_box.height() },
        { right, m_box.y(), surface.w - right, m_box.height() },
    };
    SDL_FillRects(&surface, border, 4, m_black);
}

SDL_Rect SurfacePainter::surface_rect(const ScreenRect& area) const
{
    const int factor = m_box.factor();
    return { m_box.x() + area.x * factor, m_box.y() + area.y * factor, area.width * factor,
        area.height * factor };
}

}  // namespace dosdeck
