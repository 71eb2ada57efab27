// The one table of PC keys. It gives the 16-bit BIOS code of every key with
// every modifier, and from it come the window's key map (by USB HID usage,
// which is also SDL's scancode), the page's (by KeyboardEvent.code), the
// terminal's escape sequences, the names a script may use and the README's
// key list.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace dosdeck {

struct PcKey {
    std::string_view name;  // as a script writes it: "Esc", "F1", "a", "1"
    uint16_t hid;           // USB HID usage of the key
    uint16_t plain;         // BIOS codes: unmodified, with Shift, Ctrl, Alt
    uint16_t shift;         // 0 where the BIOS gives nothing
    uint16_t ctrl;
    uint16_t alt;
    bool letter;            // Caps Lock swaps plain and shift
    bool keypad;            // Num Lock gives the shifted code
    std::string_view page_code;  // the browser's KeyboardEvent.code: "Escape", "KeyA"
};

struct Modifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool caps_lock = false;
    bool num_lock = false;
};

std::span<const PcKey> pc_keys();

const PcKey* find_key_by_hid(uint16_t hid);
const PcKey* find_key_by_page_code(std::string_view code);

// The key that types this character on a US layout, with whether Shift is
// needed; null for characters no key types.
const PcKey* find_key_by_char(char c, bool* needs_shift);

// The code the BIOS puts in its buffer for the key; 0 when the combination
// gives none.
uint16_t bios_code(const PcKey& key, const Modifiers& mods);

// A script's key: a name from the table ("Esc", "PgUp", "F10"), optionally
// prefixed by "Shift+", "Ctrl+" or "Alt+", one printable character, or 0xHHHH.
std::optional<uint16_t> parse_key(std::string_view text);

// The name parse_key reads back as the code: the character a key types
// ("a", "A", "%"), a key's name with its modifiers ("Up", "Alt+x"), or
// 0xHHHH for a code no key gives.
std::string key_name(uint16_t code);

// What a terminal sends for a key that types no character: ESC, then these
// bytes. A key may have several; the first is the one the page sends.
struct TerminalSequence {
    std::string_view bytes;  // after ESC
    std::string_view key;    // as a script names it
};

std::span<const TerminalSequence> terminal_sequences();

// The bytes a terminal sends for the key a script names without modifiers:
// an escape sequence, a control character or the character itself; empty
// for a key it sends nothing of its own for (the keypad's).
std::string terminal_bytes(std::string_view key);

}  // namespace dosdeck
