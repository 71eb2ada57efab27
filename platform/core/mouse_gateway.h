// Between the mouse driver and the rest of the run: the mouse input the
// window or a script gives, the passing of time the driver counts releases
// by, and the system pointer, which a program hides by resetting the
// driver, as it then draws its own.
#pragma once

#include "dosdeck/dos.h"
#include "host.h"
#include "mouse_driver.h"
#include "script.h"

namespace dosdeck {

class MouseGateway {
public:
    explicit MouseGateway(Host& host) : m_host(host) {}

    // A reset is answered before the input given for its moment, which
    // then lands on the fresh driver (a script's opening "mouse X Y").
    static bool resets(const dos::REGS& regs) { return regs.x.ax == 0; }
    // Reading the buttons is where a script's last click has been seen.
    static bool reads_buttons(const dos::REGS& regs) { return regs.x.ax == 3; }
    bool call(dos::REGS& regs);

    // A mouse move, press, release or click.
    void give(const ScriptEvent& event);
    void time_passed() { m_driver.time_passed(); }
    bool release_unread() const { return m_driver.scripted_release_waiting(); }

    // A screen just opened shows the system pointer unless it was hidden.
    void screen_opened() { m_host.show_system_pointer(!m_pointer_hidden); }

private:
    Host& m_host;
    MouseDriver m_driver;
    bool m_pointer_hidden { false };
};

}  // namespace dosdeck
