#include "window_keys.h"

#include "keys.h"

namespace dosdeck {

namespace {

Modifiers modifiers_of(uint16_t sdl_mod)
{
    Modifiers mods;
    mods.shift = (sdl_mod & KMOD_SHIFT) != 0;
    mods.ctrl = (sdl_mod & KMOD_CTRL) != 0;
    mods.alt = (sdl_mod & KMOD_ALT) != 0;
    mods.caps_lock = (sdl_mod & KMOD_CAPS) != 0;
    mods.num_lock = (sdl_mod & KMOD_NUM) != 0;
    return mods;
}

// SDL scancodes are USB HID usages, so every key but a letter is found by
// where it sits. A letter is found by what it types, so that the programs'
// letter keys stay where the user's layout puts them.
const PcKey* pc_key_of(const SDL_Keysym& keysym)
{
    if (keysym.sym >= SDLK_a && keysym.sym <= SDLK_z) {
        bool needs_shift = false;
        return find_key_by_char(static_cast<char>(keysym.sym), &needs_shift);
    }
    return find_key_by_hid(static_cast<uint16_t>(keysym.scancode));
}

bool is_fullscreen_toggle(const SDL_Keysym& keysym)
{
    return keysym.scancode == SDL_SCANCODE_RETURN && (keysym.mod & KMOD_ALT) != 0;
}

}  // namespace

WindowKey translate_key(const SDL_KeyboardEvent& event)
{
    if (event.type != SDL_KEYDOWN)
        return {};
    const SDL_Keysym& keysym = event.keysym;
    // A held Alt+Enter or F12 must not flip the window or fill the disk.
    if (is_fullscreen_toggle(keysym))
        return { event.repeat ? WindowKey::Action::None : WindowKey::Action::ToggleFullscreen };
    if (keysym.scancode == SDL_SCANCODE_F12)
        return { event.repeat ? WindowKey::Action::None : WindowKey::Action::Screenshot };

    const PcKey* key = pc_key_of(keysym);
    if (!key)
        return {};
    uint16_t code = bios_code(*key, modifiers_of(keysym.mod));
    if (code == 0)
        return {};
    return { WindowKey::Action::Key, code };
}

}  // namespace dosdeck
