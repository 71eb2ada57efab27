// What a key press in the window means: a BIOS key code for the program, or
// one of the window's own keys, which the program never sees.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace dosdeck {

struct WindowKey {
    enum class Action : uint8_t { None, Key, ToggleFullscreen, Screenshot };

    Action action = Action::None;
    uint16_t bios_code = 0;  // Key only
};

// Key releases, keys the BIOS has no code for and modifier keys on their own
// give Action::None. Letter keys follow the keyboard layout; every other key
// is taken by its position, as on a US keyboard.
WindowKey translate_key(const SDL_KeyboardEvent& event);

}  // namespace dosdeck
