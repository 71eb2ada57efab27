/*
 * Looks a key up by the letter typed, else by its place, for its BIOS code.
 */
#include "web_keys.h"

#include <cctype>

namespace dosdeck {

uint16_t web_key_code(std::string_view code, char letter, const Modifiers& mods)
{
    const PcKey* key = nullptr;
    if (std::isalpha(static_cast<unsigned char>(letter))) {
        bool needs_shift = false;
        // 'P' looks up 'p'; only mods carry the shift.
        key = find_key_by_char(static_cast<char>(std::tolower(static_cast<unsigned char>(letter))), &needs_shift);
    } else {
        key = find_key_by_page_code(code);
    }
    return key ? bios_code(*key, mods) : 0;
}

}  // namespace dosdeck
