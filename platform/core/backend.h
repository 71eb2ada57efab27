// The seam between the platform core and where pixels and keys go. The core
// owns the clock, the key buffer, the mouse driver and the script player; a
// backend only shows frames, reports input and waits.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "framebuffer.h"

namespace dosdeck {

using RealClock = std::chrono::steady_clock;

enum class MouseButton : uint8_t { Left, Right };

struct InputEvent {
    // Screenshot asks the core to save the screen; Quit ends the program.
    enum class Kind : uint8_t { Key, MouseMove, MouseButton, Screenshot, Quit };

    Kind kind {};
    uint16_t bios_code {};  // Key: scan code << 8 | character
    int16_t x {};           // MouseMove: screen coordinates
    int16_t y {};
    MouseButton button {};  // MouseButton
    bool pressed {};
};

// Raised by open() when there is no display to show a window on.
class NoDisplayError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Backend {
public:
    virtual ~Backend() = default;

    // True when program time is paced to real time (a window), false when it
    // runs as fast as the machine allows (headless).
    virtual bool realtime() const = 0;

    virtual void open(std::string_view title) = 0;
    virtual void close() = 0;
    virtual bool is_open() const = 0;

    // Shows the frame; called only when it changed, at most once a refresh.
    virtual void present(const Framebuffer& frame) = 0;
    virtual RealClock::duration refresh_interval() const = 0;

    // Appends the input that arrived since the last call, without waiting.
    virtual void poll(std::vector<InputEvent>& events) = 0;

    // Sleeps until the deadline or until input arrives, whichever is first;
    // also while the backend is not open, for console programs.
    virtual void wait(RealClock::time_point deadline) = 0;

    // The system's own pointer over the window; the programs draw their own.
    virtual void show_system_pointer(bool shown) = 0;
};

enum class VideoMode : uint8_t { Window, Headless };

// Defined beside the backends, so that the core never includes one.
std::unique_ptr<Backend> make_backend(VideoMode mode, std::string program_name);

}  // namespace dosdeck
