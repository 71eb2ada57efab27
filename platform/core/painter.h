// Drawing state and primitives over one framebuffer: what the gfx:: calls do,
// without knowing where the frame goes.
#pragma once

#include <cstdint>

#include "framebuffer.h"

namespace dosdeck {

struct TextSettings {
    int16_t font = 0;
    int16_t direction = 0;
    int16_t charsize = 1;
    int16_t horiz = 0;  // LEFT_TEXT
    int16_t vert = 2;   // TOP_TEXT
};

class Painter {
public:
    explicit Painter(Framebuffer& frame) : m_frame(frame) {}

    // Back to the state of a freshly entered graphics mode; clears the screen.
    void reset();

    void set_color(int16_t color) { m_color = color & 0x0F; }
    int16_t color() const { return m_color; }
    void set_thickness(int16_t thickness) { m_thick = thickness == 3; }
    void set_fill_color(int16_t color) { m_fill_color = color & 0x0F; }

    void put_pixel(int x, int y, int color) { m_frame.set(x, y, color); }
    int get_pixel(int x, int y) const { return m_frame.at(x, y); }

    // Lines, rectangles and circles use the current colour and thickness.
    void line(int x1, int y1, int x2, int y2);
    void move_to(int x, int y);
    void line_to(int x, int y);
    void rectangle(int left, int top, int right, int bottom);
    void circle(int x, int y, int radius);

    // Paints, in the fill colour, every pixel 4-connected to (x, y) through
    // pixels that are not the border colour.
    void flood_fill(int x, int y, int border);

    void set_text_justify(int16_t horiz, int16_t vert);
    const TextSettings& text_settings() const { return m_text; }
    void out_text(int x, int y, const char* text);

    // An image is a 4-byte header (width and height less one) and a byte a
    // pixel, at most 65,535 bytes: get_image never writes more than
    // image_size gives, and put_image reads what the header describes.
    static uint16_t image_size(int left, int top, int right, int bottom);
    void get_image(int left, int top, int right, int bottom, void* buffer) const;
    void put_image(int left, int top, const void* buffer);

private:
    void thin_line(int x1, int y1, int x2, int y2);
    void thin_circle(int x, int y, int radius);
    void thick_circle(int x, int y, int radius);
    void paint_row(int y, int left, int right);

    Framebuffer& m_frame;
    int16_t m_color { 15 };
    int16_t m_fill_color { 15 };
    bool m_thick { false };
    int m_cp_x { 0 };
    int m_cp_y { 0 };
    TextSettings m_text {};
};

}  // namespace dosdeck
