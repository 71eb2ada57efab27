/*
 * Answers a program's mouse calls from state that move_to, press and release change: AX picks the
 * function, and results go back in the same registers. New positions and new limits both pass
 * through clamp, so the reported point stays in range.
 */
#include "mouse_driver.h"

#include <algorithm>
#include <utility>

namespace dosdeck {

namespace {

constexpr uint16_t kDriverInstalled = 0xFFFF;
constexpr uint16_t kButtonCount = 2;

}  // namespace

bool MouseDriver::call(dos::REGS& regs)
{
    switch (regs.x.ax) {
    case 0:
        reset();
        regs.x.ax = kDriverInstalled;
        regs.x.bx = kButtonCount;
        return true;
    case 3:
        // Bit 0 is the first button and bit 1 the second, so both held down give 3.
        regs.x.bx = static_cast<uint16_t>((m_buttons[0].down ? 1 : 0) | (m_buttons[1].down ? 2 : 0));
        regs.x.cx = static_cast<uint16_t>(m_x);
        regs.x.dx = static_cast<uint16_t>(m_y);
        return true;
    case 6: {
        // An index past the two buttons leaves the registers untouched, yet the call still counts
        // as handled.
        if (regs.x.bx > 1)
            return true;
        Button& b = m_buttons[regs.x.bx];
        regs.x.ax = b.down ? 1 : 0;
        regs.x.bx = b.releases;
        regs.x.cx = static_cast<uint16_t>(m_x);
        regs.x.dx = static_cast<uint16_t>(m_y);
        b.releases = 0;
        // Reading clears the button's own flag, so the driver-wide one takes over and keeps
        // scripted_release_waiting true until time_passed.
        if (std::exchange(b.scripted_unread, false))
            m_read_since_time_passed = true;
        return true;
    }
    case 7:
        // The limits may come in either order, as signed values: CX 639 with DX 0 gives 0 to 639.
        // std::clamp requires the low bound not to exceed the high one.
        m_min_x = std::min<int16_t>(regs.x.cx, regs.x.dx);
        m_max_x = std::max<int16_t>(regs.x.cx, regs.x.dx);
        clamp();
        return true;
    case 8:
        m_min_y = std::min<int16_t>(regs.x.cx, regs.x.dx);
        m_max_y = std::max<int16_t>(regs.x.cx, regs.x.dx);
        clamp();
        return true;
    default:
        return false;
    }
}

void MouseDriver::reset()
{
    m_installed = true;
    m_x = 320;
    m_y = 240;
    m_min_x = 0;
    m_max_x = 639;
    m_min_y = 0;
    m_max_y = 479;
    for (Button& b : m_buttons)
        b = Button {};
}

void MouseDriver::clamp()
{
    m_x = std::clamp(m_x, m_min_x, m_max_x);
    m_y = std::clamp(m_y, m_min_y, m_max_y);
}

void MouseDriver::move_to(int x, int y)
{
    m_x = x;
    m_y = y;
    clamp();
}

void MouseDriver::press(MouseButton b) { button(b).down = true; }

void MouseDriver::release(MouseButton b)
{
    Button& state = button(b);
    state.down = false;
    ++state.releases;
}

void MouseDriver::mark_release_scripted(MouseButton b) { button(b).scripted_unread = true; }

bool MouseDriver::scripted_release_waiting() const
{
    if (!m_installed)
        return false;
    return m_read_since_time_passed || m_buttons[0].scripted_unread || m_buttons[1].scripted_unread;
}

}  // namespace dosdeck
