/*
 * Checks the key table and its conversions from both sides: fixed names and codes pin down single
 * results, and loops over pc_keys() show that each entry survives the way out and back. The
 * README's list of key names is read from the source tree and compared with the table, so adding
 * or renaming a key means changing both. Terminal bytes are checked through decode_terminal_key,
 * so what terminal_bytes sends and what the decoder reads must agree.
 */
#include "keys.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "stdin_source.h"

namespace dosdeck {
namespace {

// A name and its code, used in both directions: parse_key takes text to code, key_name code to
// text.
struct NamedKey {
    const char* text;
    uint16_t code;
};

// Codes as a PC BIOS reports them.
TEST(Keys, ScriptNamesGiveBiosCodes)
{
    const NamedKey cases[] = {
        { "p", 0x1970 }, { "P", 0x1950 }, { "Esc", 0x011B }, { "Enter", 0x1C0D }, { "Space", 0x3920 },
        { "Tab", 0x0F09 }, { "Backspace", 0x0E08 }, { "Up", 0x4800 }, { "Down", 0x5000 },
        { "Left", 0x4B00 }, { "Right", 0x4D00 }, { "Home", 0x4700 }, { "End", 0x4F00 },
        { "PgUp", 0x4900 }, { "PgDn", 0x5100 }, { "Ins", 0x5200 }, { "Del", 0x5300 },
        { "F1", 0x3B00 }, { "F10", 0x4400 }, { "Shift+F1", 0x5400 }, { "Alt+x", 0x2D00 },
        { "Ctrl+c", 0x2E03 }, { "Ctrl+C", 0x2E03 }, { "5", 0x0635 }, { "%", 0x0625 }, { "#", 0x0423 },
        { "a", 0x1E61 }, { "z", 0x2C7A }, { "/", 0x352F }, { "?", 0x353F }, { "esc", 0x011B },
        { "0x1234", 0x1234 }, { "0xabcd", 0xABCD },
    };
    for (const NamedKey& c : cases) {
        auto code = parse_key(c.text);
        // Stops the test here, since the next line reads the optional's value.
        ASSERT_TRUE(code.has_value()) << c.text;
        EXPECT_EQ(*code, c.code) << c.text;
    }
}

// Recordings name keys the way a person would write the script by hand.
TEST(Keys, CodesGetTheNamesAScriptWouldGiveThem)
{
    const NamedKey cases[] = {
        { "Esc", 0x011B }, { "a", 0x1E61 }, { "A", 0x1E41 }, { "p", 0x1970 }, { "%", 0x0625 },
        { "#", 0x0423 }, { "Space", 0x3920 }, { "Enter", 0x1C0D }, { "Up", 0x4800 }, { "F10", 0x4400 },
        { "Shift+F1", 0x5400 }, { "Shift+Tab", 0x0F00 }, { "Ctrl+a", 0x1E01 }, { "Alt+x", 0x2D00 },
        { "Ctrl+Enter", 0x1C0A }, { "0x1234", 0x1234 }, { "0x0041", 0x0041 },
    };
    for (const NamedKey& c : cases)
        EXPECT_EQ(key_name(c.code), c.text) << std::hex << c.code;
}

// Covers the codes that have no readable name as well: KP1 with Shift, 0x4F31, comes back as hex
// and must still parse to itself.
TEST(Keys, EveryCodeOfTheTableIsNamedSoThatItReadsBack)
{
    for (const PcKey& key : pc_keys()) {
        for (uint16_t code : { key.plain, key.shift, key.ctrl, key.alt }) {
            if (code != 0) {
                EXPECT_EQ(parse_key(key_name(code)), code) << key.name << " " << key_name(code);
            }
        }
    }
}

TEST(Keys, UnknownNamesAreRefused)
{
    // Each text fails for its own reason, among them a wrong hex length, the code 0, a plus with
    // no key after it, an unknown prefix, and a combination whose table entry is 0 (Ctrl+1).
    for (const char* text : { "", "Foo", "0x12", "0x12345", "0x0000", "Alt+", "Hyper+a", "pp", "Ctrl+1" })
        EXPECT_FALSE(parse_key(text).has_value()) << text;
}

TEST(Keys, CapsLockShiftsLettersOnly)
{
    bool shift = false;
    const PcKey* a = find_key_by_char('a', &shift);
    const PcKey* one = find_key_by_char('1', &shift);
    ASSERT_TRUE(a && one);
    EXPECT_EQ(bios_code(*a, { .caps_lock = true }), 0x1E41);
    // Shift and Caps Lock cancel out, which gives the small letter's code.
    EXPECT_EQ(bios_code(*a, { .shift = true, .caps_lock = true }), 0x1E61);
    EXPECT_EQ(bios_code(*one, { .caps_lock = true }), 0x0231);
}

TEST(Keys, EveryKeyHasADistinctUsage)
{
    auto keys = pc_keys();
    for (size_t i = 0; i < keys.size(); ++i) {
        // The lookup returns the first match, so a usage entered twice would give the earlier
        // entry's address and fail at the later one.
        EXPECT_EQ(find_key_by_hid(keys[i].hid), &keys[i]) << keys[i].name;
        EXPECT_NE(keys[i].plain, 0) << keys[i].name;
    }
}

// The page names a key by its place, as the USB HID tables do by number.
TEST(Keys, PageCodesNameTheKeysOfTheirUsages)
{
    const std::pair<const char*, uint16_t> cases[] = {
        { "KeyA", 4 }, { "KeyZ", 29 }, { "Digit1", 30 }, { "Digit0", 39 }, { "Enter", 40 }, { "Escape", 41 },
        { "Space", 44 }, { "Backquote", 53 }, { "F1", 58 }, { "F10", 67 }, { "F12", 69 }, { "ArrowUp", 82 },
        { "ArrowLeft", 80 }, { "Numpad1", 89 }, { "Numpad9", 97 }, { "Numpad0", 98 }, { "NumpadEnter", 88 },
        { "NumpadDecimal", 99 }, { "PageDown", 78 }, { "Insert", 73 },
    };
    for (const auto& [code, hid] : cases) {
        const PcKey* key = find_key_by_page_code(code);
        ASSERT_NE(key, nullptr) << code;
        EXPECT_EQ(key->hid, hid) << code;
    }
    // Near misses: "Keya" differs from a real code only in case, and the modifier keys have no
    // entry in the table.
    for (const char* unknown : { "", "F13", "Key", "Keya", "Numpad10", "MetaLeft", "ShiftLeft" })
        EXPECT_EQ(find_key_by_page_code(unknown), nullptr) << unknown;
    // Comparing addresses also shows that no two entries share a page code.
    for (const PcKey& key : pc_keys())
        EXPECT_EQ(find_key_by_page_code(key.page_code), &key) << key.name;
}

// The README's row of the script's key names, its `NAME`s in order with
// "`F1`…`F12`" spelt out.
std::vector<std::string> readme_key_names()
{
    std::ifstream readme(DOSDECK_SOURCE_DIR "/README.md");
    std::string line;
    // Stops with the wanted row in line. When the file cannot be opened, line stays empty, no
    // names are found, and the caller's check reports it.
    while (std::getline(readme, line) && !line.starts_with("| `key NAME` |")) { }
    std::vector<std::string> names;
    // Starts at the second bar, past the first cell, so that `key NAME` itself is not taken for a
    // key.
    size_t at = line.find('|', 1);
    while ((at = line.find('`', at)) != std::string::npos) {
        size_t end = line.find('`', at + 1);
        std::string name = line.substr(at + 1, end - at - 1);
        // The ellipsis is three bytes in UTF-8, hence at - 3. An earlier name on the line
        // guarantees that many bytes before the backtick.
        if (!names.empty() && line.compare(at - 3, 3, "…") == 0) {
            const std::string first = names.back();
            const size_t digits = first.find_first_of("0123456789");
            // Adds only the names between the two ends: after F1 and before F12 come F2 to F11,
            // and F12 itself is added below. One digit position serves both names, so their
            // prefixes must be equally long.
            for (int n = std::stoi(first.substr(digits)) + 1; n < std::stoi(name.substr(digits)); ++n)
                names.push_back(first.substr(0, digits) + std::to_string(n));
        }
        names.push_back(name);
        // Goes on after the closing backtick, which would otherwise be taken for an opening one.
        at = end + 1;
    }
    return names;
}

TEST(Keys, TheReadmeNamesEveryKeyOfTheTableAndNoOther)
{
    const std::vector<std::string> names = readme_key_names();
    ASSERT_FALSE(names.empty()) << "no `key NAME` row in README.md";
    std::set<std::string> named_keys;
    for (const std::string& name : names) {
        if (name == "0xHHHH")
            continue;  // the form, not a code
        EXPECT_TRUE(parse_key(name).has_value()) << name;
        // Only a plus before the last character marks a modifier: in "Shift+F1" 5 < 7 holds, in
        // "KP+" 2 < 2 does not. Without a plus, find gives npos, which is not less either.
        const bool modified = name.find('+') < name.size() - 1;  // Shift+F1, but not KP+
        // Single characters are left out here and in the table's set below, so both hold only the
        // longer names.
        if (name.size() > 1 && !modified)
            named_keys.insert(name);
    }
    std::set<std::string> table_names;
    for (const PcKey& key : pc_keys()) {
        if (key.name.size() > 1)
            table_names.insert(std::string(key.name));
    }
    // Equal sets catch both a key the README lacks and a name the table lacks.
    EXPECT_EQ(named_keys, table_names);
}

struct TerminalCase {
    const char* bytes;
    // Passed to decode_terminal_key. For ESC [ it decides the result: false gives no key and
    // leaves both bytes, true gives Esc and leaves one.
    bool complete;
    std::optional<uint16_t> code;
    // Bytes that must remain in the queue: "pq" yields p and leaves one for the next call.
    size_t left;
};

TEST(Keys, TerminalBytesBecomeKeys)
{
    const TerminalCase cases[] = {
        { "\x1b[A", false, 0x4800, 0 }, { "\x1bOD", false, 0x4B00, 0 }, { "\x1b[5~", false, 0x4900, 0 },
        { "\x1b", true, 0x011B, 0 }, { "\x1b[", false, std::nullopt, 2 }, { "\x1b[", true, 0x011B, 1 },
        { "\n", false, 0x1C0D, 0 }, { "\r", false, 0x1C0D, 0 }, { "\x7f", false, 0x0E08, 0 },
        { "\x03", false, 0x2E03, 0 }, { "pq", false, 0x1970, 1 }, { "P", false, 0x1950, 0 },
        { "\x1bx", false, 0x011B, 1 },
    };
    for (const TerminalCase& c : cases) {
        std::string text(c.bytes);
        std::deque<uint8_t> bytes(text.begin(), text.end());
        EXPECT_EQ(decode_terminal_key(bytes, c.complete), c.code) << testing::PrintToString(text);
        EXPECT_EQ(bytes.size(), c.left) << testing::PrintToString(text);
    }
}

// What the page types into a terminal for a key reads back as that key.
TEST(Keys, TerminalBytesOfEveryKeyReadBackAsIt)
{
    for (const PcKey& key : pc_keys()) {
        std::string text = terminal_bytes(key.name);
        // Every key but the keypad's has bytes of its own.
        EXPECT_EQ(text.empty(), key.name.starts_with("KP")) << key.name;
        if (text.empty())
            continue;
        std::deque<uint8_t> bytes(text.begin(), text.end());
        // Passes true so that the single ESC byte of the Esc key is decoded as that key.
        EXPECT_EQ(decode_terminal_key(bytes, true), parse_key(key.name)) << key.name;
        EXPECT_TRUE(bytes.empty()) << key.name;
    }
    // Up has two sequences in the table; this fixes which one is sent.
    EXPECT_EQ(terminal_bytes("Up"), "\x1b[A");
    EXPECT_EQ(terminal_bytes("Space"), " ");
    EXPECT_EQ(terminal_bytes("KP5"), "");
}

}  // namespace
}  // namespace dosdeck
