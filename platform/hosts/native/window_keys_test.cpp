/*
 * Checks translate_key with SDL key events built by hand, so no window or keyboard is needed. The
 * parameterised suite turns each KeyCase into a press and compares the BIOS code; the plain tests
 * after it cover events that give no code, held keys and the window's own keys. Scancode and
 * keycode are passed separately, because letters are looked up by what they type and other keys by
 * where they sit.
 */
#include "window_keys.h"

#include <gtest/gtest.h>

namespace dosdeck {
namespace {

// The modifiers go into the event itself, which is where translate_key reads them, so a case for
// Shift+p has to pass KMOD_LSHIFT. Fields not set here stay zero.
SDL_KeyboardEvent press(SDL_Scancode scancode, SDL_Keycode sym, uint16_t mod = KMOD_NONE, bool repeat = false)
{
    SDL_KeyboardEvent event {};
    event.type = SDL_KEYDOWN;
    event.state = SDL_PRESSED;
    event.repeat = repeat ? 1 : 0;
    event.keysym.scancode = scancode;
    event.keysym.sym = sym;
    event.keysym.mod = mod;
    return event;
}

// For a letter sym alone picks the key, and stays lower case even with Shift held; for other keys
// scancode alone does. expected cannot be 0, since translate_key turns a code of 0 into
// Action::None.
struct KeyCase {
    const char* what;
    SDL_Scancode scancode;
    SDL_Keycode sym;
    uint16_t mod;
    uint16_t expected;
};

// GoogleTest finds this by argument-dependent lookup and names the case in its messages; without
// it the struct would be printed as raw bytes.
void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.what; }

class BiosCodeTest : public testing::TestWithParam<KeyCase> {};

// Shift+p must give 0x1950, scan code 0x19 and character 0x50 for P. With Caps Lock on as well the
// two cancel out, and the character is 0x70 for p again.
TEST_P(BiosCodeTest, GivesTheBiosCode)
{
    const KeyCase& c = GetParam();
    WindowKey key = translate_key(press(c.scancode, c.sym, c.mod));
    EXPECT_EQ(key.action, WindowKey::Action::Key) << c.what;
    EXPECT_EQ(key.bios_code, c.expected) << c.what << " gave 0x" << std::hex << key.bios_code;
}

// Codes as a PC BIOS puts them in its keyboard buffer: scan code << 8 | character.
INSTANTIATE_TEST_SUITE_P(PcKeys, BiosCodeTest,
    testing::Values(
        KeyCase { "p", SDL_SCANCODE_P, SDLK_p, KMOD_NONE, 0x1970 },
        KeyCase { "Shift+p", SDL_SCANCODE_P, SDLK_p, KMOD_LSHIFT, 0x1950 },
        KeyCase { "Caps Lock p", SDL_SCANCODE_P, SDLK_p, KMOD_CAPS, 0x1950 },
        KeyCase { "Caps Lock Shift+p", SDL_SCANCODE_P, SDLK_p, KMOD_CAPS | KMOD_RSHIFT, 0x1970 },
        KeyCase { "Ctrl+c", SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL, 0x2E03 },
        KeyCase { "Alt+x", SDL_SCANCODE_X, SDLK_x, KMOD_LALT, 0x2D00 },
        KeyCase { "right Alt+x", SDL_SCANCODE_X, SDLK_x, KMOD_RALT, 0x2D00 },
        KeyCase { "Left", SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_NONE, 0x4B00 },
        KeyCase { "Right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, KMOD_NONE, 0x4D00 },
        KeyCase { "Up", SDL_SCANCODE_UP, SDLK_UP, KMOD_NONE, 0x4800 },
        KeyCase { "Down", SDL_SCANCODE_DOWN, SDLK_DOWN, KMOD_NONE, 0x5000 },
        KeyCase { "Esc", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE, 0x011B },
        KeyCase { "Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE, 0x1C0D },
        KeyCase { "Space", SDL_SCANCODE_SPACE, SDLK_SPACE, KMOD_NONE, 0x3920 },
        KeyCase { "F1", SDL_SCANCODE_F1, SDLK_F1, KMOD_NONE, 0x3B00 },
        KeyCase { "Shift+F1", SDL_SCANCODE_F1, SDLK_F1, KMOD_LSHIFT, 0x5400 },
        KeyCase { "Shift+1", SDL_SCANCODE_1, SDLK_1, KMOD_LSHIFT, 0x0221 },
        KeyCase { "keypad 4, Num Lock off", SDL_SCANCODE_KP_4, SDLK_KP_4, KMOD_NONE, 0x4B00 },
        KeyCase { "keypad 4, Num Lock on", SDL_SCANCODE_KP_4, SDLK_KP_4, KMOD_NUM, 0x4B34 },
        KeyCase { "keypad 8, Num Lock off", SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NONE, 0x4800 },
        KeyCase { "keypad 8, Num Lock on", SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM, 0x4838 },
        KeyCase { "keypad Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NUM, 0x1C0D },
        // The letter follows the layout: the key where a US keyboard has q
        // types a on a French one, and the program sees the a key.
        KeyCase { "a typed on the q key", SDL_SCANCODE_Q, SDLK_a, KMOD_NONE, 0x1E61 },
        KeyCase { "q typed on the a key", SDL_SCANCODE_A, SDLK_q, KMOD_NONE, 0x1071 },
        KeyCase { "Shift+z typed on the y key", SDL_SCANCODE_Y, SDLK_z, KMOD_LSHIFT, 0x2C5A },
        // Other keys keep their place: the French 1 key types & unshifted.
        KeyCase { "& on the 1 key", SDL_SCANCODE_1, SDLK_AMPERSAND, KMOD_NONE, 0x0231 }));

// translate_key gives the same empty result whether no key is found or the key has no code with
// these modifiers, so this test does not tell the two apart. The modifier keys carry their own bit
// in mod, as SDL reports them once they are down.
TEST(WindowKeysTest, KeysWithoutACodeGiveNothing)
{
    const SDL_KeyboardEvent presses[] = {
        press(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT),
        press(SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_RCTRL),
        press(SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT),
        press(SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, KMOD_CAPS),
        press(SDL_SCANCODE_NUMLOCKCLEAR, SDLK_NUMLOCKCLEAR, KMOD_NUM),
        press(SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN),
        press(SDL_SCANCODE_1, SDLK_1, KMOD_LCTRL),  // the BIOS has no Ctrl+1
    };
    for (const SDL_KeyboardEvent& event : presses) {
        WindowKey key = translate_key(event);
        EXPECT_EQ(key.action, WindowKey::Action::None) << SDL_GetScancodeName(event.keysym.scancode);
        EXPECT_EQ(key.bios_code, 0) << SDL_GetScancodeName(event.keysym.scancode);
    }
}

TEST(WindowKeysTest, ReleasesGiveNothing)
{
    // A press of this key would give a code, so the event type alone makes the difference.
    SDL_KeyboardEvent release = press(SDL_SCANCODE_P, SDLK_p);
    release.type = SDL_KEYUP;
    release.state = SDL_RELEASED;
    EXPECT_EQ(translate_key(release).action, WindowKey::Action::None);
}

// Repeats are dropped just for the window's own keys; the program gets a code for each repeat of
// any other key.
TEST(WindowKeysTest, HeldKeysRepeat)
{
    WindowKey key = translate_key(press(SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_NONE, true));
    EXPECT_EQ(key.action, WindowKey::Action::Key);
    EXPECT_EQ(key.bios_code, 0x4B00);
}

// Either Alt key counts. The toggle is tested before the BIOS lookup, and a repeat gives None
// instead of falling through to it, so the program never sees Alt+Enter even while it is held.
TEST(WindowKeysTest, AltEnterTogglesFullscreenOncePerPress)
{
    EXPECT_EQ(translate_key(press(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT)).action,
        WindowKey::Action::ToggleFullscreen);
    EXPECT_EQ(translate_key(press(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_RALT)).action,
        WindowKey::Action::ToggleFullscreen);
    EXPECT_EQ(translate_key(press(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT, true)).action,
        WindowKey::Action::None);
}

TEST(WindowKeysTest, F12TakesAScreenshotOncePerPress)
{
    EXPECT_EQ(translate_key(press(SDL_SCANCODE_F12, SDLK_F12)).action, WindowKey::Action::Screenshot);
    // Modifiers are not looked at for F12, so with Shift it is still the window's key.
    EXPECT_EQ(translate_key(press(SDL_SCANCODE_F12, SDLK_F12, KMOD_LSHIFT)).action, WindowKey::Action::Screenshot);
    EXPECT_EQ(translate_key(press(SDL_SCANCODE_F12, SDLK_F12, KMOD_NONE, true)).action, WindowKey::Action::None);
}

}  // namespace
}  // namespace dosdeck
