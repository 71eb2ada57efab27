// What a key pressed on the page means to the program: the page reports the
// key's place (KeyboardEvent.code, which names the USB HID usages) and the
// letter it types, and the one key table gives the BIOS code.
#pragma once

#include <cstdint>
#include <string_view>

#include "keys.h"

namespace dosdeck {

// The BIOS code, 0 when the key gives none. Letter keys follow the user's
// layout through the letter typed (a-z or A-Z, else 0); every other key is
// taken by its place, as on a US keyboard.
uint16_t web_key_code(std::string_view code, char letter, const Modifiers& mods);

}  // namespace dosdeck
