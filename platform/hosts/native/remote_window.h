// The program's side of a window that another process shows (see
// window_process.h): frames and the pointer go to it, its input comes back.
#pragma once

#include <string>

#include "window.h"

namespace dosdeck {

class RemoteWindow final : public Window {
public:
    // Asks the window's process to open the window (unless it is opening it
    // already) and waits for its answer; throws NoDisplayError when it could
    // not. Waits also end once `signal_wake_fd` (-1 for none) is readable.
    RemoteWindow(int from_window, int to_window, int signal_wake_fd, bool ask_to_open);
    ~RemoteWindow() override;
    RemoteWindow(const RemoteWindow&) = delete;
    RemoteWindow& operator=(const RemoteWindow&) = delete;

    void present(const Framebuffer& frame) override;
    RealClock::duration refresh_interval() const override { return m_refresh; }
    void poll(std::vector<InputEvent>& events) override;
    void wait(RealClock::time_point deadline) override;
    void show_system_pointer(bool shown) override;

private:
    int m_from_window;
    int m_to_window;
    int m_signal_wake_fd;
    RealClock::duration m_refresh {};
    bool m_gone { false };  // the window's process has ended
    std::string m_lost;     // why the window system went away, once it has
};

}  // namespace dosdeck
