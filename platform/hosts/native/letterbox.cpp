/*
 * Fits the screen into a window and maps window positions back to screen pixels. The constructor
 * settles factor, size and offset once, in whole numbers; the mappings only read them, dividing by
 * the factor or, where it is 0, scaling by the box's size.
 */
#include "letterbox.h"

#include <algorithm>

#include "framebuffer.h"

namespace dosdeck {

int whole_factor_fitting(int width, int height)
{
    return std::max(1, std::min(width / kScreenWidth, height / kScreenHeight));
}

Letterbox::Letterbox(int window_width, int window_height)
{
    m_factor = std::min(window_width / kScreenWidth, window_height / kScreenHeight);
    if (m_factor > 0) {
        m_width = kScreenWidth * m_factor;
        m_height = kScreenHeight * m_factor;
    } else if (window_width * kScreenHeight <= window_height * kScreenWidth) {
        m_width = std::max(window_width, 0);
        // A window 320 wide gets 320 * 480 / 640 = 240 rows.
        m_height = m_width * kScreenHeight / kScreenWidth;
    } else {
        m_height = std::max(window_height, 0);
        m_width = m_height * kScreenWidth / kScreenHeight;
    }
    m_x = (window_width - m_width) / 2;
    m_y = (window_height - m_height) / 2;
}

int Letterbox::source_x(int box_x) const { return source(box_x, m_width, kScreenWidth); }

int Letterbox::source_y(int box_y) const { return source(box_y, m_height, kScreenHeight); }

// A shrunk screen keeps its first and last columns and rows, where the
// programs draw their frames, and drops evenly between them.
int Letterbox::source(int offset, int box_size, int screen_size) const
{
    int position = 0;
    if (m_factor > 0)
        position = offset / m_factor;
    else if (box_size > 1)
        position = offset * (screen_size - 1) / (box_size - 1);
    // Offsets over the border are negative or past the box: -50 at factor 2 gives -25, clamped to
    // 0. A shrunk box one pixel wide keeps position 0.
    return std::clamp(position, 0, screen_size - 1);
}

ScreenPoint Letterbox::to_screen(int window_x, int window_y) const
{
    return { static_cast<int16_t>(source_x(window_x - m_x)), static_cast<int16_t>(source_y(window_y - m_y)) };
}

}  // namespace dosdeck
