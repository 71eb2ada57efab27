#include "letterbox.h"

#include <algorithm>
#include <utility>

#include "framebuffer.h"

namespace dosdeck {

namespace {

// The first screen column or row that a window of window_size shows, and how
// many, when the screen starts at offset in it; only a window smaller than
// the screen, and so at factor 1, cuts any off.
std::pair<int, int> shown_span(int offset, int window_size, int screen_size)
{
    const int first = std::clamp(-offset, 0, screen_size);
    const int end = std::clamp(window_size - offset, first, screen_size);
    return { first, end - first };
}

}  // namespace

int whole_factor_fitting(int width, int height)
{
    return std::max(1, std::min(width / kScreenWidth, height / kScreenHeight));
}

Letterbox::Letterbox(int window_width, int window_height)
    : m_factor(whole_factor_fitting(window_width, window_height))
{
    m_width = kScreenWidth * m_factor;
    m_height = kScreenHeight * m_factor;
    m_x = (window_width - m_width) / 2;
    m_y = (window_height - m_height) / 2;
    auto [left, columns] = shown_span(m_x, window_width, kScreenWidth);
    auto [top, rows] = shown_span(m_y, window_height, kScreenHeight);
    m_visible = { left, top, columns, rows };
}

ScreenPoint Letterbox::to_screen(int window_x, int window_y) const
{
    auto on_screen = [this](int offset, int size) {
        return static_cast<int16_t>(std::clamp(offset / m_factor, 0, size - 1));
    };
    return { on_screen(window_x - m_x, kScreenWidth), on_screen(window_y - m_y, kScreenHeight) };
}

}  // namespace dosdeck
