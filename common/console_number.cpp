#include "console_number.h"

#include <cstdio>
#include <string>

#include "dosdeck/conio.h"
#include "dosdeck/dos.h"
#include "dosdeck/shown.h"

namespace common {

namespace {

// Past this many characters the word is cut short in the message.
constexpr size_t kShownCharacters = 40;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// What was typed, cut short, safe to write to a terminal.
std::string shown(std::string_view word)
{
    std::string text = dosdeck::shown(word.substr(0, kShownCharacters));
    if (word.size() > kShownCharacters)
        text += "...";
    return text;
}

[[noreturn]] void refuse(const char* program, const std::string& reason)
{
    std::fprintf(stderr, "%s: %s\n", program, reason.c_str());
    dos::exit(1);
}

}  // namespace

ParsedNumber parse_int16(std::string_view word)
{
    ParsedNumber parsed;
    bool negative = !word.empty() && word.front() == '-';
    if (!word.empty() && (word.front() == '-' || word.front() == '+'))
        word.remove_prefix(1);
    if (word.empty())
        return parsed;
    // Stops growing once past the range, so any number of digits is safe.
    int32_t magnitude = 0;
    for (char c : word) {
        if (!is_digit(c))
            return parsed;
        if (magnitude <= 32768)
            magnitude = magnitude * 10 + (c - '0');
    }
    parsed.is_number = true;
    int32_t value = negative ? -magnitude : magnitude;
    parsed.in_range = value >= INT16_MIN && value <= INT16_MAX;
    if (parsed.in_range)
        parsed.value = static_cast<int16_t>(value);
    return parsed;
}

int16_t read_int16(const char* program)
{
    auto word = dos::read_word();
    if (!word)
        refuse(program, "the input ended before a number was given");
    ParsedNumber parsed = parse_int16(*word);
    if (!parsed.is_number)
        refuse(program, "\"" + shown(*word) + "\" is not a whole number");
    if (!parsed.in_range)
        refuse(program, shown(*word) + " is outside the 16-bit range -32768..32767");
    return parsed.value;
}

}  // namespace common
