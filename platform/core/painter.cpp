#include "painter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <tuple>
#include <utility>

#include "dosdeck/graphics.h"
#include "flood_fill.h"
#include "font.h"

namespace dosdeck {

namespace {

constexpr int kImageHeaderBytes = 4;
constexpr int kMaxImageBytes = 0xFFFF;
constexpr int kMaxImagePixels = kMaxImageBytes - kImageHeaderBytes;

void put_octants(Framebuffer& frame, int cx, int cy, int dx, int dy, int color)
{
    frame.set(cx + dx, cy + dy, color);
    frame.set(cx - dx, cy + dy, color);
    frame.set(cx + dx, cy - dy, color);
    frame.set(cx - dx, cy - dy, color);
    frame.set(cx + dy, cy + dx, color);
    frame.set(cx - dy, cy + dx, color);
    frame.set(cx + dy, cy - dx, color);
    frame.set(cx - dy, cy - dx, color);
}

void draw_glyph(
    Framebuffer& frame, int left, int top, std::span<const uint8_t, kGlyphHeightPx> rows, int color)
{
    for (int row = 0; row < kGlyphHeightPx; ++row) {
        for (int column = 0; column < kGlyphWidthPx; ++column) {
            if (rows[row] & (0x80 >> column))
                frame.set(left + column, top + row, color);
        }
    }
}

// How far left of the given point a text of this width starts.
int text_left_offset(int16_t horiz, int width)
{
    switch (horiz) {
    case gfx::CENTER_TEXT:
        return width / 2;
    case gfx::RIGHT_TEXT:
        return width;
    default:
        return 0;
    }
}

// How far above the given point the text's top row is.
int text_top_offset(int16_t vert)
{
    switch (vert) {
    case gfx::CENTER_TEXT:
        return kGlyphHeightPx / 2;
    case gfx::BOTTOM_TEXT:
        return kGlyphHeightPx - 1;
    default:
        return 0;
    }
}

void order_corners(int& left, int& top, int& right, int& bottom)
{
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
}

// The largest dx >= 0 with 4 (dx^2 + dy^2) < limit, or -1 when even dx = 0
// is too far: how far a row at height dy reaches inside a disc.
int half_width(int64_t limit, int dy)
{
    const int64_t room = limit - 4 * int64_t { dy } * dy;
    if (room <= 0)
        return -1;
    auto dx = static_cast<int64_t>(std::sqrt(static_cast<double>(room) / 4));
    while (4 * dx * dx >= room)
        --dx;
    while (4 * (dx + 1) * (dx + 1) < room)
        ++dx;
    return static_cast<int>(dx);
}

void write_u16(uint8_t* bytes, int value)
{
    bytes[0] = static_cast<uint8_t>(value & 0xFF);
    bytes[1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

int read_u16(const uint8_t* bytes) { return bytes[0] | (bytes[1] << 8); }

}  // namespace

void Painter::reset()
{
    m_color = gfx::WHITE;
    m_fill_color = gfx::WHITE;
    m_thick = false;
    m_cp_x = 0;
    m_cp_y = 0;
    m_text = {};
    m_frame.clear();
}

void Painter::line(int x1, int y1, int x2, int y2)
{
    if (!m_thick) {
        thin_line(x1, y1, x2, y2);
        return;
    }
    const bool steep = std::abs(y2 - y1) > std::abs(x2 - x1);
    for (int offset = -1; offset <= 1; ++offset) {
        const int dx = steep ? offset : 0;
        const int dy = steep ? 0 : offset;
        thin_line(x1 + dx, y1 + dy, x2 + dx, y2 + dy);
    }
}

void Painter::move_to(int x, int y)
{
    m_cp_x = x;
    m_cp_y = y;
}

void Painter::line_to(int x, int y)
{
    line(m_cp_x, m_cp_y, x, y);
    move_to(x, y);
}

void Painter::rectangle(int left, int top, int right, int bottom)
{
    order_corners(left, top, right, bottom);
    line(left, top, right, top);
    line(right, top, right, bottom);
    line(left, bottom, right, bottom);
    line(left, top, left, bottom);
}

void Painter::circle(int x, int y, int radius)
{
    if (m_thick)
        thick_circle(x, y, radius);
    else
        thin_circle(x, y, radius);
}

void Painter::flood_fill(int x, int y, int border)
{
    dosdeck::flood_fill(m_frame, x, y, static_cast<uint8_t>(border & 0x0F),
        static_cast<uint8_t>(m_fill_color));
}

void Painter::set_text_justify(int16_t horiz, int16_t vert)
{
    const bool valid_horiz = horiz >= gfx::LEFT_TEXT && horiz <= gfx::RIGHT_TEXT;
    const bool valid_vert = vert >= gfx::BOTTOM_TEXT && vert <= gfx::TOP_TEXT;
    if (!valid_horiz || !valid_vert)
        return;
    m_text.horiz = horiz;
    m_text.vert = vert;
}

void Painter::out_text(int x, int y, const char* text)
{
    if (text == nullptr)
        return;
    const int length = static_cast<int>(std::strlen(text));
    const int left = x - text_left_offset(m_text.horiz, length * kGlyphWidthPx);
    const int top = y - text_top_offset(m_text.vert);
    for (int index = 0; index < length; ++index)
        draw_glyph(m_frame, left + index * kGlyphWidthPx, top, glyph(text[index]), m_color);
}

uint16_t Painter::image_size(int left, int top, int right, int bottom)
{
    order_corners(left, top, right, bottom);
    const int64_t pixels = int64_t { right - left + 1 } * (bottom - top + 1);
    return static_cast<uint16_t>(std::min<int64_t>(kImageHeaderBytes + pixels, kMaxImageBytes));
}

// The size caps what an image can hold: a rectangle beyond it keeps as many
// whole rows from its top as fit (or the start of its top row, if even one
// row does not), and the header says what was kept.
void Painter::get_image(int left, int top, int right, int bottom, void* buffer) const
{
    if (buffer == nullptr)
        return;
    order_corners(left, top, right, bottom);
    const int width = std::min(right - left + 1, kMaxImagePixels);
    const int height = std::min(bottom - top + 1, kMaxImagePixels / width);
    auto* bytes = static_cast<uint8_t*>(buffer);
    write_u16(bytes, width - 1);
    write_u16(bytes + 2, height - 1);
    uint8_t* pixel = bytes + kImageHeaderBytes;
    for (int y = top; y < top + height; ++y) {
        for (int x = left; x < left + width; ++x)
            *pixel++ = m_frame.at(x, y);
    }
}

void Painter::put_image(int left, int top, const void* buffer)
{
    if (buffer == nullptr)
        return;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    const int width = read_u16(bytes) + 1;
    const int height = read_u16(bytes + 2) + 1;
    const uint8_t* pixel = bytes + kImageHeaderBytes;
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column)
            m_frame.set(left + column, top + row, *pixel++);
    }
}

// Bresenham, always from the lesser end (by x, then y), so a line and its
// reverse come out pixel for pixel the same: where the ideal line passes
// exactly between two pixels, the one nearer that end is taken.
void Painter::thin_line(int x1, int y1, int x2, int y2)
{
    if (std::tie(x2, y2) < std::tie(x1, y1)) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const int step_y = y2 < y1 ? -1 : 1;
    const int dx = x2 - x1;
    const int dy = std::abs(y2 - y1);
    const bool steep = dy > dx;
    const int major = steep ? dy : dx;
    const int minor = steep ? dx : dy;
    const int along_x = steep ? 0 : 1;
    const int along_y = steep ? step_y : 0;
    int error = 2 * minor - major;
    int x = x1;
    int y = y1;
    for (int step = 0; step <= major; ++step) {
        m_frame.set(x, y, m_color);
        if (error > 0) {
            x += 1 - along_x;
            y += step_y - along_y;
            error -= 2 * major;
        }
        error += 2 * minor;
        x += along_x;
        y += along_y;
    }
}

// Every pixel whose distance from the centre rounds to radius - 1, radius
// or radius + 1: a band with no gaps, so a fill on either side stops at it.
// Distances never fall on a half (their squares are whole), so rounding to
// r + 1 or less means 4 d^2 < (2r + 3)^2, and to r - 1 or more, for r - 1 >
// 0, means 4 d^2 > (2r - 3)^2.
void Painter::thick_circle(int x, int y, int radius)
{
    if (radius < -1)
        return;
    const int64_t outer = (2 * int64_t { radius } + 3) * (2 * int64_t { radius } + 3);
    const int64_t inner = radius >= 2 ? (2 * int64_t { radius } - 3) * (2 * int64_t { radius } - 3) : 0;
    const int top = std::max(y - radius - 1, 0);
    const int bottom = std::min(y + radius + 1, kScreenHeight - 1);
    for (int row = top; row <= bottom; ++row) {
        const int reach = half_width(outer, row - y);
        const int hole = half_width(inner, row - y);
        paint_row(row, x + hole + 1, x + reach);
        paint_row(row, x - reach, x - hole - 1);
    }
}

void Painter::paint_row(int y, int left, int right)
{
    left = std::max(left, 0);
    right = std::min(right, kScreenWidth - 1);
    if (left > right)
        return;
    std::memset(m_frame.row(y) + left, m_color, static_cast<size_t>(right - left + 1));
    m_frame.mark_dirty();
}

// Midpoint circle over one octant, mirrored eight ways, so the outline is
// the same in every direction and exactly round on square pixels.
void Painter::thin_circle(int x, int y, int radius)
{
    int dx = radius;
    int dy = 0;
    int decision = 1 - radius;
    while (dx >= dy) {
        put_octants(m_frame, x, y, dx, dy, m_color);
        ++dy;
        if (decision < 0) {
            decision += 2 * dy + 1;
        } else {
            --dx;
            decision += 2 * (dy - dx) + 1;
        }
    }
}

}  // namespace dosdeck
