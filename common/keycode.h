// The key poll and the key codes the games share.
#pragma once

#include <cstdint>

namespace common {

// BIOS key codes: scan code << 8 | character.
constexpr uint16_t KEY_ESC = 0x011B;
constexpr uint16_t KEY_ENTER = 0x1C0D;
constexpr uint16_t KEY_SPACE = 0x3920;
constexpr uint16_t KEY_LEFT = 0x4B00;
constexpr uint16_t KEY_RIGHT = 0x4D00;
constexpr uint16_t KEY_UP = 0x4800;
constexpr uint16_t KEY_DOWN = 0x5000;
constexpr uint16_t KEY_P = 0x1970;  // lower-case p only

// The waiting key's code, removed from the buffer; 0 when no key waits.
uint16_t GetKeyCode();

}  // namespace common
