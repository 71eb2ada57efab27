/*
 * Passes driver calls and scripted mouse events on to the driver, hiding the system pointer at
 * each reset and marking scripted releases as unread.
 */
#include "mouse_gateway.h"

namespace dosdeck {

bool MouseGateway::call(dos::REGS& regs)
{
    if (resets(regs)) {
        m_pointer_hidden = true;
        m_host.show_system_pointer(false);
    }
    return m_driver.call(regs);
}

void MouseGateway::give(const ScriptEvent& event)
{
    switch (event.kind) {
    case ScriptEvent::Kind::Mouse:
        m_driver.move_to(event.x, event.y);
        break;
    case ScriptEvent::Kind::Down:
        m_driver.press(event.button);
        break;
    case ScriptEvent::Kind::Up:
        m_driver.release(event.button);
        m_driver.mark_release_scripted(event.button);
        break;
    case ScriptEvent::Kind::Click:
        // Down and up fall within one event, so function 3 finds the button up afterwards; the
        // click shows in function 6's release count.
        m_driver.press(event.button);
        m_driver.release(event.button);
        m_driver.mark_release_scripted(event.button);
        break;
    default:
        break;
    }
}

}  // namespace dosdeck
