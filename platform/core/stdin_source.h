// Standard input as the programs see it: typed words for the console reads
// and, when no window or script gives the keys, bytes turned into BIOS key
// codes. Both share one buffer, so nothing typed is lost between them.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "host.h"

namespace dosdeck {

// One key from the front of the bytes: ESC alone is Esc, a line feed or
// carriage return is Enter, the terminal's arrow and function sequences are
// those keys. With `complete` false an ESC that may still begin a sequence is
// left for later. Removes what it decodes; nothing when no key is ready.
std::optional<uint16_t> decode_terminal_key(std::deque<uint8_t>& bytes, bool complete);

// However much comes in, it holds a bounded amount: bytes for the key reads
// beyond kHeldKeyBytes are dropped, as keys typed into the BIOS's full
// buffer are, and a word is cut after kLongestWord characters.
class StdinSource {
public:
    static constexpr size_t kHeldKeyBytes = 4096;
    // As long as the longest native path.
    static constexpr size_t kLongestWord = 4096;

    explicit StdinSource(Host& host) : m_host(host) {}

    // Reads what has arrived for the key reads, waiting until the deadline
    // at most; a deadline in the past only looks.
    void fill(RealClock::time_point deadline);
    bool at_end() const { return m_end && m_bytes.empty(); }
    bool has_bytes() const { return !m_bytes.empty(); }

    std::optional<uint16_t> take_key();
    // Blocks for typed text; nothing at the end of input.
    std::optional<std::string> read_word();

    // Gives the terminal back as it was.
    void restore() { m_host.set_stdin_raw(false); }

private:
    void read_bytes(RealClock::time_point deadline);
    void drop_rest_of_blank_line();

    Host& m_host;
    std::deque<uint8_t> m_bytes;
    bool m_end { false };
    RealClock::time_point m_escape_seen {};
};

}  // namespace dosdeck
