// The SDL2 window: shows the screen enlarged with sharp pixels, turns SDL's
// keyboard, mouse and window events into the core's input events, and sleeps
// on SDL's event queue while the program has nothing to do.
#pragma once

#include <memory>
#include <optional>

#include "backend.h"
#include "letterbox.h"

union SDL_Event;
struct SDL_KeyboardEvent;
struct SDL_WindowEvent;

namespace dosdeck {

class WindowBackend : public Backend {
public:
    WindowBackend();
    ~WindowBackend() override;
    WindowBackend(const WindowBackend&) = delete;
    WindowBackend& operator=(const WindowBackend&) = delete;

    bool realtime() const override { return true; }

    // Starts SDL's video only here, so that console programs never touch it.
    void open(std::string_view title) override;
    void close() override;
    bool is_open() const override { return m_window != nullptr; }

    void present(const Framebuffer& frame) override;
    RealClock::duration refresh_interval() const override;

    void poll(std::vector<InputEvent>& events) override;
    void wait(RealClock::time_point deadline) override;

    void show_system_pointer(bool shown) override;

private:
    class Window;  // SDL's video, the window, its surface and the frame on it

    void handle_event(const SDL_Event& event, std::vector<InputEvent>& events);
    void handle_key(const SDL_KeyboardEvent& key, std::vector<InputEvent>& events);
    void handle_window_event(const SDL_WindowEvent& window, std::vector<InputEvent>& events);
    void report_pointer(int window_x, int window_y, std::vector<InputEvent>& events);
    void report_quit(std::vector<InputEvent>& events);

    std::unique_ptr<Window> m_window;
    std::optional<ScreenPoint> m_pointer;  // as last reported
    bool m_pointer_shown = true;
};

}  // namespace dosdeck
