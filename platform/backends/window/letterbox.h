// Where the 640x480 screen sits in a window of any size: enlarged by the
// largest whole factor that fits, at least 1, so that every screen pixel
// becomes an equal square, and centred with black around it. A window
// smaller than the screen (the window's minimum size keeps it from that, but
// a window manager or a small display may not) shows the middle of the
// screen unscaled: a screen shrunk by dropping rows and columns would break
// one-pixel outlines and make text unreadable.
#pragma once

#include <cstdint>

#include "frame_changes.h"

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

    // The enlarged screen in window coordinates; negative where it is cut.
    int x() const { return m_x; }
    int y() const { return m_y; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    int factor() const { return m_factor; }

    // The part of the screen that the window shows.
    ScreenRect visible() const { return m_visible; }
    bool empty() const { return m_visible.width == 0 || m_visible.height == 0; }

    // The screen pixel under a window position, clamped to the screen, so that
    // a pointer over the black border reports the nearest edge.
    ScreenPoint to_screen(int window_x, int window_y) const;

private:
    int m_x = 0;
    int m_y = 0;
    int m_width = 0;
    int m_height = 0;
    int m_factor = 1;
    ScreenRect m_visible {};
};

}  // namespace dosdeck
