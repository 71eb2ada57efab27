// Shows the screen on the host at its refresh rate and sleeps in real time
// in between: a screen that has changed is shown at the next refresh, even
// in the middle of a sleep, and the screen's input ends a sleep at once.
#pragma once

#include <cstdint>
#include <vector>

#include "framebuffer.h"
#include "host.h"
#include "pacer.h"

namespace dosdeck {

class Presenter {
public:
    Presenter(Host& host, Framebuffer& screen, Pacer& pacer) : m_host(host), m_screen(screen), m_pacer(pacer) {}

    // A screen just opened shows the frame at once.
    void screen_opened()
    {
        m_next_present = m_host.now();
        m_polls_to_clock = 0;
    }
    void present_if_due();

    // One sleep, until the deadline or sooner, for a frame due or for input.
    void sleep_once(RealClock::time_point deadline);
    // Sleeps until the deadline, showing frames meanwhile; returns sooner,
    // with the screen's input appended to `events`, when some arrives, and
    // when a stop signal is pending.
    void sleep_until(RealClock::time_point deadline, std::vector<InputEvent>& events);

private:
    RealClock::time_point next_wake(RealClock::time_point deadline) const;

    Host& m_host;
    Framebuffer& m_screen;
    Pacer& m_pacer;  // told of every frame shown
    RealClock::time_point m_next_present {};
    uint32_t m_polls_to_clock { 0 };  // at full speed, until the clock is read again
};

}  // namespace dosdeck
