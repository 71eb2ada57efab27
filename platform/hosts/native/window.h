// The native host's window. It lives in a library of its own, with SDL
// behind it, that the host loads only when a program opens a window, so
// that console programs start without loading the window system.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host.h"

namespace dosdeck {

class Window {
public:
    virtual ~Window() = default;

    virtual void present(const Framebuffer& frame) = 0;
    virtual RealClock::duration refresh_interval() const = 0;
    // Throws std::runtime_error, saying so, once the window system is gone.
    virtual void poll(std::vector<InputEvent>& events) = 0;
    // Until the deadline or the window's next event, whichever is first;
    // never returns before the deadline for want of finer waits.
    virtual void wait(RealClock::time_point deadline) = 0;
    virtual void show_system_pointer(bool shown) = 0;
};

// The window library's one entry point, found by name: a new open window,
// or null with the reason in `error`. Its waits also end once
// `signal_wake_fd` (-1 for none) is readable.
using OpenWindowFunction = Window* (*)(const char* title, bool pointer_shown, int signal_wake_fd, std::string* error);
inline constexpr const char* kOpenWindowSymbol = "dosdeck_open_window";

}  // namespace dosdeck
