// The browser page: the screen on the page's canvas in the VGA palette, keys
// and the mouse from the page, and waits that hand the browser its thread
// back until the deadline or the page's next input. Paced, program time
// follows real time as in a window; unpaced (a script played as headless
// plays it), it runs as fast as it can, letting the page draw now and then.
#pragma once

#include <array>

#include "host.h"

namespace dosdeck {

class WebBackend final {
public:
    explicit WebBackend(bool paced);

    bool paced() const { return m_paced; }

    void open(std::string_view title);
    void close();
    bool is_open() const { return m_open; }

    void present(const Framebuffer& frame);
    RealClock::duration refresh_interval() const;

    void poll(std::vector<InputEvent>& events);
    void wait(RealClock::time_point deadline);

    void show_system_pointer(bool shown);

private:
    void let_page_run();

    bool m_paced;
    bool m_open { false };
    std::array<uint32_t, kScreenPixels> m_rgba {};
    RealClock::time_point m_last_turn;
};

}  // namespace dosdeck
