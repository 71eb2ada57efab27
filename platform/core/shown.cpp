/*
 * Makes text fit to show on a terminal or in a message: printable UTF-8 passes through unchanged
 * and each other byte comes out as \xNN. The loop asks printable_sequence for the length of the
 * next good character and copies that many bytes; on 0 it escapes one byte and tries again from
 * the next.
 */
#include "dosdeck/shown.h"

#include <cstdint>

namespace dosdeck {

namespace {

// The length of the well-formed UTF-8 sequence at the start of text that
// stands for a character other than a control, else 0.
size_t printable_sequence(std::string_view text)
{
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(0);
    if (lead >= 0x20 && lead < 0x7F)
        return 1;
    size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (length == 0 || text.size() < length)
        return 0;
    // The mask keeps the lead byte's payload bits: C3 A9 has length 2, so C3 & 1F gives 3, and 3
    // << 6 | 29 gives E9.
    uint32_t code = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (byte(i) & 0x3F);
    }
    // Indexed by length, the smallest code that needs so many bytes; E0 80 AF decodes to 2F, below
    // 0x800, and is refused as overlong.
    const uint32_t least[] = { 0, 0, 0x80, 0x800, 0x10000 };
    const bool c1 = code >= 0x80 && code <= 0x9F;
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    if (code < least[length] || code > 0x10FFFF || c1 || surrogate)
        return 0;
    return length;
}

}  // namespace

std::string shown(std::string_view text)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string result;
    result.reserve(text.size());
    while (!text.empty()) {
        if (const size_t length = printable_sequence(text)) {
            result.append(text.substr(0, length));
            text.remove_prefix(length);
        } else {
            const auto byte = static_cast<uint8_t>(text.front());
            result += { '\\', 'x', kDigits[byte >> 4], kDigits[byte & 0x0F] };
            text.remove_prefix(1);
        }
    }
    return result;
}

}  // namespace dosdeck
