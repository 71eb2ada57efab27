/*
 * Asks the page for typed bytes and, while there are none, gives the browser its thread until
 * input or the deadline.
 */
#include "page_stdin.h"

#include <array>
#include <cmath>

#include "web_page.h"

namespace dosdeck {

bool PageStdin::read(std::deque<uint8_t>& bytes, RealClock::time_point deadline)
{
    std::array<uint8_t, 256> chunk;
    for (;;) {
        const int got = dosdeck_web_read_stdin(chunk.data(), static_cast<int>(chunk.size()));
        if (got < 0)
            return false;
        if (got > 0) {
            bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
            return true;
        }
        // Checked after the read, so a deadline already passed still takes waiting bytes; true may
        // mean that none came.
        const auto remaining = std::chrono::duration<double, std::milli>(deadline - page_now());
        if (remaining.count() <= 0)
            return true;
        dosdeck_web_wait(std::ceil(remaining.count()));
    }
}

void PageStdin::set_raw(bool raw)
{
    // The initial -1 matches neither mode, so the first call reaches the page.
    if (m_raw == (raw ? 1 : 0))
        return;
    m_raw = raw ? 1 : 0;
    dosdeck_web_set_raw(m_raw);
}

}  // namespace dosdeck
