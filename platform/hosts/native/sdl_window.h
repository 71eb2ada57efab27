// The SDL2 window: shows the screen enlarged with sharp pixels, turns SDL's
// keyboard, mouse and window events into the core's input events, and sleeps
// on SDL's event queue while the program has nothing to do.
#pragma once

#include <memory>
#include <optional>

#include "gamepad.h"
#include "letterbox.h"
#include "window.h"

union SDL_Event;
struct SDL_KeyboardEvent;
struct SDL_WindowEvent;

namespace dosdeck {

class SdlWindow final : public Window {
public:
    // Throws NoDisplayError when there is no display to show it on. Its
    // waits end when `signal_wake_fd` (-1 for none) becomes readable.
    SdlWindow(std::string_view title, bool pointer_shown, int signal_wake_fd);
    ~SdlWindow() override;
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    void present(const Framebuffer& frame) override;
    RealClock::duration refresh_interval() const override;

    void poll(std::vector<InputEvent>& events) override;
    void wait(RealClock::time_point deadline) override;

    void show_system_pointer(bool shown) override;

private:
    class Shown;  // SDL's video, the window, its surface and the frame on it

    void handle_event(const SDL_Event& event, std::vector<InputEvent>& events);
    void handle_key(const SDL_KeyboardEvent& key, std::vector<InputEvent>& events);
    void handle_window_event(const SDL_WindowEvent& window, std::vector<InputEvent>& events);
    void report_pointer(int window_x, int window_y, std::vector<InputEvent>& events);
    void report_quit(std::vector<InputEvent>& events);

    std::unique_ptr<Shown> m_window;
    std::optional<ScreenPoint> m_pointer;  // as last reported
    Gamepads m_pads;
};

}  // namespace dosdeck
