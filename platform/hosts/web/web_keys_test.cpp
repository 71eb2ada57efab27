/*
 * Checks web_key_code against a table of presses: letters, places, modifiers and keys that give no
 * code.
 */
#include "web_keys.h"

#include <gtest/gtest.h>

namespace dosdeck {
namespace {

// A letter of 0 sends the lookup to code instead.
struct Pressed {
    const char* code;
    char letter;
    Modifiers mods;
    uint16_t bios;
};

TEST(WebKeys, KeysGiveTheCodesAPcGives)
{
    // The high byte stands for the key, the low byte for its character: P stays 0x19 while 0x70
    // becomes 0x50 under Shift or Caps Lock, and Alt with X leaves 0x00.
    const Pressed cases[] = {
        { "Escape", 0, {}, 0x011B },
        { "ArrowLeft", 0, {}, 0x4B00 },
        { "KeyP", 'p', {}, 0x1970 },
        { "KeyP", 'P', { .shift = true }, 0x1950 },
        { "KeyP", 'P', { .caps_lock = true }, 0x1950 },
        { "KeyQ", 'a', {}, 0x1E61 },  // an AZERTY a types a, wherever it sits
        { "KeyX", 'x', { .alt = true }, 0x2D00 },
        { "Digit5", 0, { .shift = true }, 0x0625 },
        { "Enter", 0, {}, 0x1C0D },
        { "Space", 0, {}, 0x3920 },
        { "F1", 0, { .shift = true }, 0x5400 },
        { "Numpad8", 0, {}, 0x4800 },
        { "Numpad8", 0, { .num_lock = true }, 0x4838 },
        { "Digit3", 0, { .ctrl = true }, 0 },
        { "MetaLeft", 0, {}, 0 },
        { "Numpad10", 0, {}, 0 },
        { "", 0, {}, 0 },
    };
    for (const Pressed& p : cases)
        EXPECT_EQ(web_key_code(p.code, p.letter, p.mods), p.bios) << p.code << " " << p.letter;
}

}  // namespace
}  // namespace dosdeck
