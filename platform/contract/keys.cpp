/*
 * Turns key names, characters, USB HID usages and browser codes into table entries and BIOS codes,
 * and codes back into names, by scanning one constant table. A script's text goes through
 * parse_key: the hex form first, then modifiers are stripped, then a lookup by name or by
 * character, and bios_code picks the column. key_name runs the other way and tests each candidate
 * with parse_key, so the two must change together. Table order matters, since scans return the
 * first match and several keys share codes. The pointers returned point into the table, which
 * lasts as long as the program.
 */
#include "keys.h"

#include <array>
#include <cctype>
#include <charconv>
#include <string>
#include <utility>

namespace dosdeck {

namespace {

// Scan codes and characters as a PC BIOS reports them (US layout).
constexpr PcKey kKeys[] = {
    { "Esc", 41, 0x011B, 0x011B, 0x011B, 0x0100, false, false, "Escape" },
    { "1", 30, 0x0231, 0x0221, 0x0000, 0x7800, false, false, "Digit1" },
    { "2", 31, 0x0332, 0x0340, 0x0300, 0x7900, false, false, "Digit2" },
    { "3", 32, 0x0433, 0x0423, 0x0000, 0x7A00, false, false, "Digit3" },
    { "4", 33, 0x0534, 0x0524, 0x0000, 0x7B00, false, false, "Digit4" },
    { "5", 34, 0x0635, 0x0625, 0x0000, 0x7C00, false, false, "Digit5" },
    { "6", 35, 0x0736, 0x075E, 0x071E, 0x7D00, false, false, "Digit6" },
    { "7", 36, 0x0837, 0x0826, 0x0000, 0x7E00, false, false, "Digit7" },
    { "8", 37, 0x0938, 0x092A, 0x0000, 0x7F00, false, false, "Digit8" },
    { "9", 38, 0x0A39, 0x0A28, 0x0000, 0x8000, false, false, "Digit9" },
    { "0", 39, 0x0B30, 0x0B29, 0x0000, 0x8100, false, false, "Digit0" },
    { "-", 45, 0x0C2D, 0x0C5F, 0x0C1F, 0x8200, false, false, "Minus" },
    { "=", 46, 0x0D3D, 0x0D2B, 0x0000, 0x8300, false, false, "Equal" },
    { "Backspace", 42, 0x0E08, 0x0E08, 0x0E7F, 0x0E00, false, false, "Backspace" },
    { "Tab", 43, 0x0F09, 0x0F00, 0x9400, 0xA500, false, false, "Tab" },
    { "q", 20, 0x1071, 0x1051, 0x1011, 0x1000, true, false, "KeyQ" },
    { "w", 26, 0x1177, 0x1157, 0x1117, 0x1100, true, false, "KeyW" },
    { "e", 8, 0x1265, 0x1245, 0x1205, 0x1200, true, false, "KeyE" },
    { "r", 21, 0x1372, 0x1352, 0x1312, 0x1300, true, false, "KeyR" },
    { "t", 23, 0x1474, 0x1454, 0x1414, 0x1400, true, false, "KeyT" },
    { "y", 28, 0x1579, 0x1559, 0x1519, 0x1500, true, false, "KeyY" },
    { "u", 24, 0x1675, 0x1655, 0x1615, 0x1600, true, false, "KeyU" },
    { "i", 12, 0x1769, 0x1749, 0x1709, 0x1700, true, false, "KeyI" },
    { "o", 18, 0x186F, 0x184F, 0x180F, 0x1800, true, false, "KeyO" },
    { "p", 19, 0x1970, 0x1950, 0x1910, 0x1900, true, false, "KeyP" },
    { "[", 47, 0x1A5B, 0x1A7B, 0x1A1B, 0x1A00, false, false, "BracketLeft" },
    { "]", 48, 0x1B5D, 0x1B7D, 0x1B1D, 0x1B00, false, false, "BracketRight" },
    { "Enter", 40, 0x1C0D, 0x1C0D, 0x1C0A, 0x1C00, false, false, "Enter" },
    { "a", 4, 0x1E61, 0x1E41, 0x1E01, 0x1E00, true, false, "KeyA" },
    { "s", 22, 0x1F73, 0x1F53, 0x1F13, 0x1F00, true, false, "KeyS" },
    { "d", 7, 0x2064, 0x2044, 0x2004, 0x2000, true, false, "KeyD" },
    { "f", 9, 0x2166, 0x2146, 0x2106, 0x2100, true, false, "KeyF" },
    { "g", 10, 0x2267, 0x2247, 0x2207, 0x2200, true, false, "KeyG" },
    { "h", 11, 0x2368, 0x2348, 0x2308, 0x2300, true, false, "KeyH" },
    { "j", 13, 0x246A, 0x244A, 0x240A, 0x2400, true, false, "KeyJ" },
    { "k", 14, 0x256B, 0x254B, 0x250B, 0x2500, true, false, "KeyK" },
    { "l", 15, 0x266C, 0x264C, 0x260C, 0x2600, true, false, "KeyL" },
    { ";", 51, 0x273B, 0x273A, 0x0000, 0x2700, false, false, "Semicolon" },
    { "'", 52, 0x2827, 0x2822, 0x0000, 0x2800, false, false, "Quote" },
    { "`", 53, 0x2960, 0x297E, 0x0000, 0x2900, false, false, "Backquote" },
    { "\\", 49, 0x2B5C, 0x2B7C, 0x2B1C, 0x2B00, false, false, "Backslash" },
    { "z", 29, 0x2C7A, 0x2C5A, 0x2C1A, 0x2C00, true, false, "KeyZ" },
    { "x", 27, 0x2D78, 0x2D58, 0x2D18, 0x2D00, true, false, "KeyX" },
    { "c", 6, 0x2E63, 0x2E43, 0x2E03, 0x2E00, true, false, "KeyC" },
    { "v", 25, 0x2F76, 0x2F56, 0x2F16, 0x2F00, true, false, "KeyV" },
    { "b", 5, 0x3062, 0x3042, 0x3002, 0x3000, true, false, "KeyB" },
    { "n", 17, 0x316E, 0x314E, 0x310E, 0x3100, true, false, "KeyN" },
    { "m", 16, 0x326D, 0x324D, 0x320D, 0x3200, true, false, "KeyM" },
    { ",", 54, 0x332C, 0x333C, 0x0000, 0x3300, false, false, "Comma" },
    { ".", 55, 0x342E, 0x343E, 0x0000, 0x3400, false, false, "Period" },
    { "/", 56, 0x352F, 0x353F, 0x0000, 0x3500, false, false, "Slash" },
    { "Space", 44, 0x3920, 0x3920, 0x3920, 0x3920, false, false, "Space" },
    { "F1", 58, 0x3B00, 0x5400, 0x5E00, 0x6800, false, false, "F1" },
    { "F2", 59, 0x3C00, 0x5500, 0x5F00, 0x6900, false, false, "F2" },
    { "F3", 60, 0x3D00, 0x5600, 0x6000, 0x6A00, false, false, "F3" },
    { "F4", 61, 0x3E00, 0x5700, 0x6100, 0x6B00, false, false, "F4" },
    { "F5", 62, 0x3F00, 0x5800, 0x6200, 0x6C00, false, false, "F5" },
    { "F6", 63, 0x4000, 0x5900, 0x6300, 0x6D00, false, false, "F6" },
    { "F7", 64, 0x4100, 0x5A00, 0x6400, 0x6E00, false, false, "F7" },
    { "F8", 65, 0x4200, 0x5B00, 0x6500, 0x6F00, false, false, "F8" },
    { "F9", 66, 0x4300, 0x5C00, 0x6600, 0x7000, false, false, "F9" },
    { "F10", 67, 0x4400, 0x5D00, 0x6700, 0x7100, false, false, "F10" },
    { "F11", 68, 0x8500, 0x8700, 0x8900, 0x8B00, false, false, "F11" },
    { "F12", 69, 0x8600, 0x8800, 0x8A00, 0x8C00, false, false, "F12" },
    { "Ins", 73, 0x5200, 0x5200, 0x9200, 0xA200, false, false, "Insert" },
    { "Home", 74, 0x4700, 0x4700, 0x7700, 0x9700, false, false, "Home" },
    { "PgUp", 75, 0x4900, 0x4900, 0x8400, 0x9900, false, false, "PageUp" },
    { "Del", 76, 0x5300, 0x5300, 0x9300, 0xA300, false, false, "Delete" },
    { "End", 77, 0x4F00, 0x4F00, 0x7500, 0x9F00, false, false, "End" },
    { "PgDn", 78, 0x5100, 0x5100, 0x7600, 0xA100, false, false, "PageDown" },
    { "Right", 79, 0x4D00, 0x4D00, 0x7400, 0x9D00, false, false, "ArrowRight" },
    { "Left", 80, 0x4B00, 0x4B00, 0x7300, 0x9B00, false, false, "ArrowLeft" },
    { "Down", 81, 0x5000, 0x5000, 0x9100, 0xA000, false, false, "ArrowDown" },
    { "Up", 82, 0x4800, 0x4800, 0x8D00, 0x9800, false, false, "ArrowUp" },
    { "KP/", 84, 0x352F, 0x352F, 0x9500, 0xA400, false, false, "NumpadDivide" },
    { "KP*", 85, 0x372A, 0x372A, 0x9600, 0x3700, false, false, "NumpadMultiply" },
    { "KP-", 86, 0x4A2D, 0x4A2D, 0x8E00, 0x4A00, false, false, "NumpadSubtract" },
    { "KP+", 87, 0x4E2B, 0x4E2B, 0x9000, 0x4E00, false, false, "NumpadAdd" },
    { "KPEnter", 88, 0x1C0D, 0x1C0D, 0x1C0A, 0xA600, false, false, "NumpadEnter" },
    { "KP1", 89, 0x4F00, 0x4F31, 0x7500, 0x0000, false, true, "Numpad1" },
    { "KP2", 90, 0x5000, 0x5032, 0x9100, 0x0000, false, true, "Numpad2" },
    { "KP3", 91, 0x5100, 0x5133, 0x7600, 0x0000, false, true, "Numpad3" },
    { "KP4", 92, 0x4B00, 0x4B34, 0x7300, 0x0000, false, true, "Numpad4" },
    { "KP5", 93, 0x4C00, 0x4C35, 0x8F00, 0x0000, false, true, "Numpad5" },
    { "KP6", 94, 0x4D00, 0x4D36, 0x7400, 0x0000, false, true, "Numpad6" },
    { "KP7", 95, 0x4700, 0x4737, 0x7700, 0x0000, false, true, "Numpad7" },
    { "KP8", 96, 0x4800, 0x4838, 0x8D00, 0x0000, false, true, "Numpad8" },
    { "KP9", 97, 0x4900, 0x4939, 0x8400, 0x0000, false, true, "Numpad9" },
    { "KP0", 98, 0x5200, 0x5230, 0x9200, 0x0000, false, true, "Numpad0" },
    { "KP.", 99, 0x5300, 0x532E, 0x9300, 0x0000, false, true, "NumpadDecimal" },
};

bool equal_ignoring_case(std::string_view a, std::string_view b)
{
    // Sizes must match first, so that "Es" does not pass for "Esc" and b[i] stays in range.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // std::tolower is defined only for unsigned char values and EOF, so a char that may be
        // negative is cast first.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// Compares only names longer than one character, ignoring case. Single characters are left to
// find_key_by_char, where "p" and "P" must stay apart: 0x1970 and 0x1950.
const PcKey* find_named_key(std::string_view name)
{
    for (const PcKey& key : kKeys) {
        if (key.name.size() > 1 && equal_ignoring_case(key.name, name))
            return &key;
    }
    return nullptr;
}

// Takes exactly 0x and four hex digits, so the value always fits in 16 bits; "0x12" and "0x12345"
// are refused.
std::optional<uint16_t> parse_hex_code(std::string_view text)
{
    if (text.size() != 6 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
        return std::nullopt;
    uint16_t code = 0;
    // from_chars does not take the 0x prefix, hence the + 2. It stops at the first bad character
    // without an error, so the end is checked too: "0x12G4" would otherwise read as 0x12.
    auto [end, error] = std::from_chars(text.data() + 2, text.data() + text.size(), code, 16);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return code;
}

// "Shift+", "Ctrl+" and "Alt+" prefixes, in any order.
std::string_view strip_modifiers(std::string_view text, Modifiers& mods)
{
    for (;;) {
        size_t plus = text.find('+');
        // A plus at the very end belongs to the key's name, so "KP+" comes back whole and
        // "Shift++" leaves "+". "Alt+" also comes back whole, and then matches no key.
        if (plus == std::string_view::npos || plus + 1 >= text.size())
            return text;
        std::string_view prefix = text.substr(0, plus);
        if (equal_ignoring_case(prefix, "Shift"))
            mods.shift = true;
        else if (equal_ignoring_case(prefix, "Ctrl"))
            mods.ctrl = true;
        else if (equal_ignoring_case(prefix, "Alt"))
            mods.alt = true;
        else
            return text;
        // Drops the prefix and its plus, so the text shrinks with each pass and the loop ends. An
        // unknown prefix stays on the text, as in "Hyper+a", and makes the later lookup fail.
        text.remove_prefix(plus + 1);
    }
}

// Order counts: terminal_bytes sends the first entry for a key, so Up goes out as ESC [A, while
// ESC OA is listed as another form of it.
constexpr TerminalSequence kSequences[] = {
    { "[A", "Up" }, { "[B", "Down" }, { "[C", "Right" }, { "[D", "Left" },
    { "OA", "Up" }, { "OB", "Down" }, { "OC", "Right" }, { "OD", "Left" },
    { "[H", "Home" }, { "[F", "End" }, { "OH", "Home" }, { "OF", "End" },
    { "[1~", "Home" }, { "[2~", "Ins" }, { "[3~", "Del" }, { "[4~", "End" },
    { "[5~", "PgUp" }, { "[6~", "PgDn" },
    { "OP", "F1" }, { "OQ", "F2" }, { "OR", "F3" }, { "OS", "F4" },
    { "[15~", "F5" }, { "[17~", "F6" }, { "[18~", "F7" }, { "[19~", "F8" },
    { "[20~", "F9" }, { "[21~", "F10" }, { "[23~", "F11" }, { "[24~", "F12" },
};

// Keys a terminal sends as one control character.
constexpr std::pair<std::string_view, std::string_view> kControlBytes[] = {
    { "Enter", "\r" }, { "Esc", "\x1b" }, { "Tab", "\t" }, { "Backspace", "\x7f" }, { "Space", " " },
};

}  // namespace

std::span<const PcKey> pc_keys() { return kKeys; }

std::span<const TerminalSequence> terminal_sequences() { return kSequences; }

// Names are compared exactly, case included, unlike in parse_key: "Up" has a sequence, "up" gives
// an empty string.
std::string terminal_bytes(std::string_view key)
{
    for (const TerminalSequence& s : kSequences) {
        if (s.key == key)
            return "\x1b" + std::string(s.bytes);
    }
    for (const auto& [name, bytes] : kControlBytes) {
        if (name == key)
            return std::string(bytes);
    }
    bool shift = false;
    // Asks only whether some key types the character. The shift result goes unused, because the
    // character already carries it: "A" is sent as "A".
    if (key.size() == 1 && find_key_by_char(key[0], &shift))
        return std::string(key);
    return {};
}

// Null for a usage that is not in the table. Usages are distinct, so the first match is the only
// one.
const PcKey* find_key_by_hid(uint16_t hid)
{
    for (const PcKey& key : kKeys) {
        if (key.hid == hid)
            return &key;
    }
    return nullptr;
}

// An exact match, case included: "KeyA" is found, "Keya" gives null.
const PcKey* find_key_by_page_code(std::string_view code)
{
    for (const PcKey& key : kKeys) {
        if (key.page_code == code)
            return &key;
    }
    return nullptr;
}

// Writes *needs_shift only when it finds a key; on null the caller's value stays as it was.
const PcKey* find_key_by_char(char c, bool* needs_shift)
{
    for (const PcKey& key : kKeys) {
        // These keys hold digits and the point in their Shift codes (KP1's 0x4F31 ends in '1'),
        // but the character must lead to the main block's key, here 0x0231.
        if (key.keypad)
            continue;
        // The low byte of a code is its character. Keys that type none have 0 there, and Enter or
        // Esc a control code, so c > ' ' keeps a NUL from finding F1. Plain is tried before Shift:
        // '5' matches 0x0635, '%' only 0x0625.
        if ((key.plain & 0xFF) == static_cast<unsigned char>(c) && c > ' ') {
            *needs_shift = false;
            return &key;
        }
        if ((key.shift & 0xFF) == static_cast<unsigned char>(c) && c > ' ') {
            *needs_shift = true;
            return &key;
        }
    }
    // The tests above leave the space out, so it is looked up by name; its code is 0x3920 with or
    // without Shift.
    if (c == ' ') {
        *needs_shift = false;
        return find_named_key("Space");
    }
    return nullptr;
}

// Alt wins over Ctrl, and Ctrl over Shift and the locks. The result is 0 where the table has no
// code, as for Ctrl+1, and callers must check for it.
uint16_t bios_code(const PcKey& key, const Modifiers& mods)
{
    if (mods.alt)
        return key.alt;
    if (mods.ctrl)
        return key.ctrl;
    bool shifted = mods.shift;
    // A lock reverses Shift instead of setting it: with Caps Lock, a gives 0x1E41 and Shift+a
    // gives 0x1E61 again. Num Lock does the same for the keypad's digits.
    if ((key.letter && mods.caps_lock) || (key.keypad && mods.num_lock))
        shifted = !shifted;
    return shifted ? key.shift : key.plain;
}

std::optional<uint16_t> parse_key(std::string_view text)
{
    // A hex code is the whole text and takes no modifiers: "Alt+0x1234" is no hex form here and
    // matches no key below.
    if (auto code = parse_hex_code(text))
        return *code ? code : std::nullopt;  // 0 is what an empty poll gives
    // The lock flags stay false, so a script's keys do not depend on them: "KP5" gives 0x4C00 and
    // "Shift+KP5" 0x4C35.
    Modifiers mods;
    std::string_view base = strip_modifiers(text, mods);
    const PcKey* key = find_named_key(base);
    if (!key && base.size() == 1) {
        bool needs_shift = false;
        key = find_key_by_char(base[0], &needs_shift);
        // A character that needs Shift brings it along: "%" finds the 5 key and becomes 0x0625.
        // With Ctrl or Alt the case makes no difference, so "Ctrl+C" and "Ctrl+c" both give
        // 0x2E03.
        if (key && needs_shift && !mods.ctrl && !mods.alt)
            mods.shift = true;
    }
    if (!key)
        return std::nullopt;
    uint16_t code = bios_code(*key, mods);
    // The key exists but the combination gives no code, as with "Ctrl+1", so the text is refused
    // like an unknown name.
    if (code == 0)
        return std::nullopt;
    return code;
}

namespace {

// A code as one key with one modifier would name it; empty when the key does
// not give the code so.
std::string name_with_modifier(const PcKey& key, uint16_t code)
{
    // Plain comes first so that a code shared between columns gets the shortest name: 0x1C0D is
    // "Enter", not "Shift+Enter".
    if (code == key.plain)
        return std::string(key.name);
    if (code == key.shift) {
        const char typed = static_cast<char>(key.shift & 0xFF);
        // A printable character names itself, so 0x0625 is "%". Otherwise the key is named: 0x5400
        // has the low byte 0 and becomes "Shift+F1".
        if (typed > ' ' && typed < 0x7F)
            return std::string(1, typed);
        return "Shift+" + std::string(key.name);
    }
    if (code == key.ctrl)
        return "Ctrl+" + std::string(key.name);
    if (code == key.alt)
        return "Alt+" + std::string(key.name);
    return {};
}

}  // namespace

std::string key_name(uint16_t code)
{
    // In the table 0 marks a combination without a code, so it must not be matched against the
    // columns; it comes out as "0x0000", which parse_key refuses.
    if (code != 0) {
        for (const PcKey& key : kKeys) {
            std::string name = name_with_modifier(key, code);
            // A name counts only if it reads back as the same code. For 0x4F31, KP1 offers "1",
            // but that parses as 0x0231, so the search goes on and ends in "0x4F31".
            if (!name.empty() && parse_key(name) == code)
                return name;
        }
    }
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex = "0x";
    // Takes four bits at a time from the top, always giving four digits, the length parse_hex_code
    // demands.
    for (int shift = 12; shift >= 0; shift -= 4)
        hex.push_back(kDigits[(code >> shift) & 0x0F]);
    return hex;
}

}  // namespace dosdeck
