// Standard input typed into the page's terminal, or the text the page was
// given for it, which ends the input when used up.
#pragma once

#include <deque>

#include "host.h"

namespace dosdeck {

class PageStdin final {
public:
    bool read(std::deque<uint8_t>& bytes, RealClock::time_point deadline);
    void set_raw(bool raw);

private:
    int m_raw { -1 };  // as last told to the page
};

}  // namespace dosdeck
