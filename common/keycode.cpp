/*
 * Polls the keyboard, peeking before the read that would otherwise wait.
 */
#include "keycode.h"

#include "dosdeck/dos.h"

namespace common {

uint16_t GetKeyCode()
{
    if (dos::bioskey(1))
        return dos::bioskey(0);
    return 0;
}

}  // namespace common
