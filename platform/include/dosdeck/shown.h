// Text from outside the program (a typed word, a file name) as a message may
// show it: every control byte, C0, DEL and C1 alike, and every byte that is
// not part of well-formed UTF-8, as \xHH, so that nothing in it reaches the
// terminal as a control sequence.
#pragma once

#include <string>
#include <string_view>

namespace dosdeck {

std::string shown(std::string_view text);

}  // namespace dosdeck
