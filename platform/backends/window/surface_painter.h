// Paints the screen's colour numbers into an SDL surface in the VGA colours,
// scaled into the surface's letterbox. The colours go through a 16-entry
// table in the surface's own pixel format, so nothing is converted twice.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <vector>

#include "frame_changes.h"
#include "framebuffer.h"
#include "letterbox.h"

namespace dosdeck {

class SurfacePainter {
public:
    // Takes the colours and the letterbox from the surface; call again
    // whenever the window's surface is replaced. Throws std::runtime_error
    // for a pixel format other than 16 or 32 bits.
    void prepare(const SDL_Surface& surface);

    const Letterbox& letterbox() const { return m_box; }

    // The screen in the letterbox and black around it.
    void paint_all(SDL_Surface& surface, const Framebuffer& frame) const;

    // Repaints the given parts of the screen and returns the rectangles of the
    // surface that changed.
    std::vector<SDL_Rect> paint_areas(SDL_Surface& surface, const Framebuffer& frame,
        const std::vector<ScreenRect>& areas) const;

private:
    template <typename Pixel>
    void paint_enlarged(SDL_Surface& surface, const Framebuffer& frame, const ScreenRect& area) const;

    bool paint_screen(SDL_Surface& surface, const Framebuffer& frame, const ScreenRect& area) const;
    // The part of a screen area that the window shows.
    ScreenRect shown_part(const ScreenRect& area) const;
    void paint_border(SDL_Surface& surface) const;
    SDL_Rect surface_rect(const ScreenRect& area) const;

    std::array<uint32_t, 16> m_colors {};
    uint32_t m_black = 0;
    int m_bytes_per_pixel = 0;
    Letterbox m_box;
};

}  // namespace dosdeck
