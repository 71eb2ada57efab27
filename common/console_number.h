// Whole numbers typed on the console, taken as the programs' 16-bit ints.
#pragma once

#include <cstdint>
#include <string_view>

namespace common {

struct ParsedNumber {
    bool is_number = false;  // an optional sign and decimal digits, nothing else
    bool in_range = false;   // and within -32768..32767
    int16_t value = 0;       // meaningful only when both hold
};

ParsedNumber parse_int16(std::string_view word);

// The next blank-separated word of standard input as a 16-bit int. A word
// that is no such number, or the end of input, is named on standard error
// under the program's name and ends the program with status 1, so that
// nothing goes on with a wrapped or unset value.
int16_t read_int16(const char* program);

}  // namespace common
