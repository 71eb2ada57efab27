// The mouse driver behind interrupt 0x33: position, buttons and release
// counts, fed by the window or the script, read by the program's calls.
#pragma once

#include <array>
#include <cstdint>

#include "host.h"
#include "dosdeck/dos.h"

namespace dosdeck {

class MouseDriver {
public:
    // Carries out one driver call; false for functions the driver lacks.
    bool call(dos::REGS& regs);

    void move_to(int x, int y);
    void press(MouseButton button);
    void release(MouseButton button);

    // Releases given by a script count as waiting until the program has read
    // them (function 6) and has then let time pass once, so that a click at the
    // end of a script still reaches the program's handlers.
    void mark_release_scripted(MouseButton button);
    bool scripted_release_waiting() const;
    void time_passed() { m_read_since_time_passed = false; }

    bool installed() const { return m_installed; }

private:
    struct Button {
        bool down = false;
        uint16_t releases = 0;
        bool scripted_unread = false;
    };

    void reset();
    void clamp();
    Button& button(MouseButton b) { return m_buttons[static_cast<size_t>(b)]; }

    bool m_installed { false };
    int m_x { 320 };
    int m_y { 240 };
    int m_min_x { 0 }, m_max_x { 639 };
    int m_min_y { 0 }, m_max_y { 479 };
    std::array<Button, 2> m_buttons {};
    bool m_read_since_time_passed { false };
};

}  // namespace dosdeck
