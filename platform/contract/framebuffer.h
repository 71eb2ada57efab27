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
        m_unseen = kEveryView;
    }

    // Direct row access for span operations; the caller marks the frame dirty.
    uint8_t* row(int y) { return &m_pixels[index(0, y)]; }
    const uint8_t* row(int y) const { return &m_pixels[index(0, y)]; }

    std::span<const uint8_t, kScreenPixels> pixels() const { return m_pixels; }

    void clear()
    {
        m_pixels.fill(0);
        m_unseen = kEveryView;
    }

    // Who looks at the screen only when it has changed since they last did:
    // the window, the recording's copy of it and the recording's checks.
    enum class View : uint8_t { Present = 1, RecordCopy = 2, RecordCheck = 4 };

    void mark_dirty() { m_unseen = kEveryView; }
    bool changed_for(View view) const { return (m_unseen & static_cast<uint8_t>(view)) != 0; }
    void mark_seen(View view) { m_unseen &= static_cast<uint8_t>(~static_cast<uint8_t>(view)); }
    bool dirty() const { return changed_for(View::Present); }
    void mark_presented() { mark_seen(View::Present); }

private:
    static constexpr int index(int x, int y) { return y * kScreenWidth + x; }

    static constexpr uint8_t kEveryView = 7;

    std::array<uint8_t, kScreenPixels> m_pixels {};
    // One bit a view; a single store on every write, as a plain flag would be.
    uint8_t m_unseen { kEveryView };
};

}  // namespace dosdeck
