// Where the 640x480 screen sits in a window of any size: enlarged by the
// largest whole factor that fits, so that every screen pixel becomes an equal
// square, and centred with black around it. In a window smaller than the
// screen it is shrunk to fit, keeping its shape.
#pragma once

#include <cstdint>

namespace dosdeck {

struct ScreenPoint {
    int16_t x;
    int16_t y;
};

// The largest whole factor by which the screen fits into width x height;
// at least 1.
int whole_factor_fitting(int width, int height);

class Letterbox {
public:
    Letterbox() = default;
    Letterbox(int window_width, int window_height);

    int x() const { return m_x; }
    int y() const { return m_y; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    bool empty() const { return m_width == 0 || m_height == 0; }

    // 0 when the screen is shrunk.
    int factor() const { return m_factor; }

    // The screen column or row shown at a column or row of the box.
    int source_x(int box_x) const;
    int source_y(int box_y) const;

    // The screen pixel under a window position, clamped to the screen, so that
    // a pointer over the black border reports the nearest edge.
    ScreenPoint to_screen(int window_x, int window_y) const;

private:
    int source(int offset, int box_size, int screen_size) const;

    int m_x = 0;
    int m_y = 0;
    int m_width = 0;
    int m_height = 0;
    int m_factor = 0;
};

}  // namespace dosdeck
