#include "window_icon.h"

#include <SDL.h>

#include <memory>

namespace dosdeck {

void set_window_icon(SDL_Window* window, std::string_view program)
{
    for (const WindowIcon& icon : window_icons()) {
        if (program != icon.program)
            continue;
        // SDL copies the icon; the surface only lends it these pixels.
        std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface(
            SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(icon.pixels), icon.size, icon.size, 32,
                icon.size * 4, SDL_PIXELFORMAT_ARGB8888),
            &SDL_FreeSurface);
        if (surface)
            SDL_SetWindowIcon(window, surface.get());
        return;
    }
}

}  // namespace dosdeck
