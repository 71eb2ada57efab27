// Standard input typed into the page's terminal, or the text the page was
// given for it, which ends the input when used up.
#pragma once

#include "stdin_source.h"

namespace dosdeck {

class PageStdin final : public StdinDevice {
public:
    bool read(std::deque<uint8_t>& bytes, RealClock::time_point deadline) override;
    void set_raw(bool raw) override;

private:
    int m_raw { -1 };  // as last told to the page
};

}  // namespace dosdeck
