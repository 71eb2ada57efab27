// The window library's entry points, which the native host finds by name.
#include <SDL.h>

#include "sdl_window.h"
#include "window_process.h"

namespace {

dosdeck::Window* open_sdl_window(const std::string& title, bool pointer_shown)
{
    return new dosdeck::SdlWindow(title, pointer_shown, -1);
}

// SDL's queue takes events from any thread, and an event ends its wait.
void wake_sdl_window()
{
    SDL_Event wake {};
    wake.type = SDL_USEREVENT;
    SDL_PushEvent(&wake);
}

}  // namespace

extern "C" dosdeck::Window* dosdeck_open_window(const char* title, bool pointer_shown, int signal_wake_fd,
    std::string* error)
{
    try {
        return new dosdeck::SdlWindow(title, pointer_shown, signal_wake_fd);
    } catch (const dosdeck::NoDisplayError& no_display) {
        *error = no_display.what();
        return nullptr;
    }
}

extern "C" int dosdeck_run_window_process(const dosdeck::WindowProcessSetup* setup)
{
    return dosdeck::run_window_process(*setup, { open_sdl_window, wake_sdl_window });
}
