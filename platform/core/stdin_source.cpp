#include "stdin_source.h"

#include <cctype>
#include <string_view>

#include "keys.h"

namespace dosdeck {

namespace {

// How long a lone ESC from a terminal may wait for the rest of a sequence.
constexpr auto kEscapeSequenceWait = std::chrono::milliseconds(30);

// The codes come from the key table, as the window's and the scripts' do.
uint16_t code_of(std::string_view key) { return parse_key(key).value_or(0); }

enum class Match { None, Partial, Full };

Match match_sequence(const std::deque<uint8_t>& bytes, const TerminalSequence& s)
{
    size_t available = bytes.size() - 1;
    size_t n = std::min(available, s.bytes.size());
    for (size_t i = 0; i < n; ++i) {
        if (bytes[i + 1] != static_cast<uint8_t>(s.bytes[i]))
            return Match::None;
    }
    return n == s.bytes.size() ? Match::Full : Match::Partial;
}

uint16_t code_for_byte(uint8_t byte)
{
    bool shift = false;
    // A terminal sends NUL for Ctrl+@, Ctrl+2 and Ctrl+Space; as code 0 it
    // would read as no key at all.
    if (byte == 0)
        return find_key_by_char('2', &shift)->ctrl;
    if (byte == '\n' || byte == '\r')
        return code_of("Enter");
    if (byte == 0x7F || byte == 0x08)
        return code_of("Backspace");
    if (byte == '\t')
        return code_of("Tab");
    if (byte <= 26)
        return find_key_by_char(static_cast<char>('a' + byte - 1), &shift)->ctrl;
    if (const PcKey* key = find_key_by_char(static_cast<char>(byte), &shift))
        return shift ? key->shift : key->plain;
    return byte;  // other bytes arrive as characters without a scan code
}

}  // namespace

std::optional<uint16_t> decode_terminal_key(std::deque<uint8_t>& bytes, bool complete)
{
    if (bytes.empty())
        return std::nullopt;
    if (bytes.front() != 0x1B) {
        uint8_t byte = bytes.front();
        bytes.pop_front();
        return code_for_byte(byte);
    }
    bool partial = false;
    for (const TerminalSequence& s : terminal_sequences()) {
        Match m = match_sequence(bytes, s);
        if (m == Match::Full) {
            bytes.erase(bytes.begin(), bytes.begin() + 1 + static_cast<long>(s.bytes.size()));
            return code_of(s.key);
        }
        partial = partial || (m == Match::Partial);
    }
    if (partial && !complete)
        return std::nullopt;
    bytes.pop_front();
    return code_of("Esc");
}

void StdinSource::fill(RealClock::time_point deadline)
{
    m_host.set_stdin_raw(true);
    read_bytes(deadline);
    if (m_bytes.size() > kHeldKeyBytes)
        m_bytes.resize(kHeldKeyBytes);
}

void StdinSource::read_bytes(RealClock::time_point deadline)
{
    if (m_end)
        return;
    if (!m_bytes.empty())
        deadline = std::min(deadline, m_escape_seen + kEscapeSequenceWait);
    const bool escape_waiting = !m_bytes.empty() && m_bytes.front() == 0x1B;
    const size_t before = m_bytes.size();
    m_end = !m_host.read_stdin(m_bytes, deadline);
    if (m_bytes.size() > before && !escape_waiting)
        m_escape_seen = m_host.now();
}

std::optional<uint16_t> StdinSource::take_key()
{
    bool complete = m_end || m_host.now() - m_escape_seen >= kEscapeSequenceWait;
    auto code = decode_terminal_key(m_bytes, complete);
    if (!m_bytes.empty() && m_bytes.front() == 0x1B)
        m_escape_seen = m_host.now();
    return code;
}

std::optional<std::string> StdinSource::read_word()
{
    m_host.set_stdin_raw(false);
    std::string word;
    for (;;) {
        while (!m_bytes.empty()) {
            uint8_t byte = m_bytes.front();
            if (std::isspace(byte)) {
                if (!word.empty()) {
                    drop_rest_of_blank_line();
                    return word;
                }
                m_bytes.pop_front();
                continue;
            }
            if (word.size() < kLongestWord)
                word.push_back(static_cast<char>(byte));
            m_bytes.pop_front();
        }
        if (m_end)
            return word.empty() ? std::nullopt : std::optional<std::string>(word);
        if (m_host.stop_signal())
            return std::nullopt;  // the session ends the program
        read_bytes(m_host.now() + std::chrono::hours(1));
    }
}

// A word typed at the end of its line takes the line end with it, so that a
// key wait after the last answer waits for a new key.
void StdinSource::drop_rest_of_blank_line()
{
    size_t n = 0;
    while (n < m_bytes.size() && (m_bytes[n] == ' ' || m_bytes[n] == '\t' || m_bytes[n] == '\r'))
        ++n;
    if (n < m_bytes.size() && m_bytes[n] == '\n')
        m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<long>(n + 1));
}

}  // namespace dosdeck
