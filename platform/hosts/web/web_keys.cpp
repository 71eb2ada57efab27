#include "web_keys.h"

#include <cctype>
#include <string>

namespace dosdeck {

namespace {

struct CodeUsage {
    std::string_view code;
    uint16_t hid;
};

constexpr CodeUsage kNamedCodes[] = {
    { "Enter", 40 }, { "Escape", 41 }, { "Backspace", 42 }, { "Tab", 43 }, { "Space", 44 },
    { "Minus", 45 }, { "Equal", 46 }, { "BracketLeft", 47 }, { "BracketRight", 48 }, { "Backslash", 49 },
    { "Semicolon", 51 }, { "Quote", 52 }, { "Backquote", 53 }, { "Comma", 54 }, { "Period", 55 },
    { "Slash", 56 }, { "Insert", 73 }, { "Home", 74 }, { "PageUp", 75 }, { "Delete", 76 }, { "End", 77 },
    { "PageDown", 78 }, { "ArrowRight", 79 }, { "ArrowLeft", 80 }, { "ArrowDown", 81 }, { "ArrowUp", 82 },
    { "NumpadDivide", 84 }, { "NumpadMultiply", 85 }, { "NumpadSubtract", 86 }, { "NumpadAdd", 87 },
    { "NumpadEnter", 88 }, { "Numpad0", 98 }, { "NumpadDecimal", 99 },
};

// "KeyA".."KeyZ", "Digit1".."Digit0", "F1".."F12", "Numpad1".."Numpad9":
// runs of usages in the order of their last characters.
uint16_t usage_in_run(std::string_view code)
{
    auto number = [](std::string_view digits) {
        int n = 0;
        for (char c : digits) {
            if (!std::isdigit(static_cast<unsigned char>(c)))
                return -1;
            n = n * 10 + (c - '0');
        }
        return digits.empty() ? -1 : n;
    };
    if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z')
        return static_cast<uint16_t>(4 + (code[3] - 'A'));
    if (code.size() == 6 && code.starts_with("Digit") && std::isdigit(static_cast<unsigned char>(code[5])))
        return static_cast<uint16_t>(code[5] == '0' ? 39 : 30 + (code[5] - '1'));
    if (code.starts_with("F")) {
        int n = number(code.substr(1));
        return n >= 1 && n <= 12 ? static_cast<uint16_t>(57 + n) : 0;
    }
    if (code.starts_with("Numpad")) {
        int n = number(code.substr(6));
        return n >= 1 && n <= 9 ? static_cast<uint16_t>(88 + n) : 0;
    }
    return 0;
}

}  // namespace

uint16_t hid_of_code(std::string_view code)
{
    for (const CodeUsage& named : kNamedCodes) {
        if (named.code == code)
            return named.hid;
    }
    return usage_in_run(code);
}

uint16_t web_key_code(std::string_view code, char letter, const Modifiers& mods)
{
    const PcKey* key = nullptr;
    if (std::isalpha(static_cast<unsigned char>(letter))) {
        bool needs_shift = false;
        key = find_key_by_char(static_cast<char>(std::tolower(static_cast<unsigned char>(letter))), &needs_shift);
    } else if (uint16_t hid = hid_of_code(code)) {
        key = find_key_by_hid(hid);
    }
    return key ? bios_code(*key, mods) : 0;
}

}  // namespace dosdeck
