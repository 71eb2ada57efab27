// The window library's entry point, which the native host finds by name.
#include "sdl_window.h"
#include "window_process.h"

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
    return dosdeck::run_window_process(*setup);
}
