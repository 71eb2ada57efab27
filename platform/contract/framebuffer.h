// The graphics screen: 640x480 colour numbers, one byte each, row by row.
// Writes outside the screen are dropped and reads outside it give 0, so every
// drawing operation clips at the edge by going through at() and set().
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace dosdeck {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;
inline constexpr int kScreenPixels = kScreenWidth * kScreenHeight;

class Framebuffer {
public:
    static constexpr bool contains(int x, int y)
    {
        return x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight;
    }

    uint8_t at(int x, int y) const { return contains(x, y) ? m_pixels[index(x, y)] : 0; }

    void set(int x, int y, int color)
    {
        if (!contains(x, y))
            return;
        m_pixels[index(x, y)] = static_cast<uint8_t>(color & 0x0F);
        mark_dirty();
    }

    // Direct row access for span operations; the caller marks the frame dirty.
    uint8_t* row(int y) { return &m_pixels[index(0, y)]; }
    const uint8_t* row(int y) const { return &m_pixels[index(0, y)]; }

    std::span<const uint8_t, kScreenPixels> pixels() const { return m_pixels; }

    void clear()
    {
        m_pixels.fill(0);
        mark_dirty();
    }

    void mark_dirty() { ++m_changes; }
    // Changed since it was last shown.
    bool dirty() const { return m_changes != m_presented; }
    void mark_presented() { m_presented = m_changes; }
    // Counts the changes, so that a copy or a hash of the frame can tell
    // whether it still holds.
    uint64_t changes() const { return m_changes; }

private:
    static constexpr int index(int x, int y) { return y * kScreenWidth + x; }

    std::array<uint8_t, kScreenPixels> m_pixels {};
    uint64_t m_changes { 1 };  // a new frame is yet to be shown
    uint64_t m_presented { 0 };
};

}  // namespace dosdeck
