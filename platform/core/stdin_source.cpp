#include "stdin_source.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <poll.h>
#include <string_view>
#include <unistd.h>

#include "keys.h"
#include "stop_signals.h"

namespace dosdeck {

namespace {

// How long a lone ESC from a terminal may wait for the rest of a sequence.
constexpr auto kEscapeSequenceWait = std::chrono::milliseconds(30);

struct Sequence {
    std::string_view bytes;  // after ESC
    uint16_t code;
};

constexpr Sequence kSequences[] = {
    { "[A", 0x4800 }, { "[B", 0x5000 }, { "[C", 0x4D00 }, { "[D", 0x4B00 },
    { "OA", 0x4800 }, { "OB", 0x5000 }, { "OC", 0x4D00 }, { "OD", 0x4B00 },
    { "[H", 0x4700 }, { "[F", 0x4F00 }, { "OH", 0x4700 }, { "OF", 0x4F00 },
    { "[1~", 0x4700 }, { "[2~", 0x5200 }, { "[3~", 0x5300 }, { "[4~", 0x4F00 },
    { "[5~", 0x4900 }, { "[6~", 0x5100 },
    { "OP", 0x3B00 }, { "OQ", 0x3C00 }, { "OR", 0x3D00 }, { "OS", 0x3E00 },
    { "[15~", 0x3F00 }, { "[17~", 0x4000 }, { "[18~", 0x4100 }, { "[19~", 0x4200 },
    { "[20~", 0x4300 }, { "[21~", 0x4400 }, { "[23~", 0x8500 }, { "[24~", 0x8600 },
};

enum class Match { None, Partial, Full };

Match match_sequence(const std::deque<uint8_t>& bytes, const Sequence& s)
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
        return 0x1C0D;
    if (byte == 0x7F || byte == 0x08)
        return 0x0E08;
    if (byte == '\t')
        return 0x0F09;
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
    for (const Sequence& s : kSequences) {
        Match m = match_sequence(bytes, s);
        if (m == Match::Full) {
            bytes.erase(bytes.begin(), bytes.begin() + 1 + static_cast<long>(s.bytes.size()));
            return s.code;
        }
        partial = partial || (m == Match::Partial);
    }
    if (partial && !complete)
        return std::nullopt;
    bytes.pop_front();
    return 0x011B;
}

bool FdStdin::read(std::deque<uint8_t>& bytes, RealClock::time_point deadline)
{
    auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - RealClock::now());
    int timeout = remaining.count() > 0 ? static_cast<int>(std::min<int64_t>(remaining.count(), 1'000'000)) : 0;
    struct pollfd p[2] = { { m_fd, POLLIN, 0 }, { StopSignals::wake_fd(), POLLIN, 0 } };
    int ready = poll(p, p[1].fd >= 0 ? 2 : 1, timeout);
    if (ready < 0 && errno == EINTR)
        return true;
    if (ready < 0 || (p[0].revents & POLLNVAL))
        return false;
    if (p[0].revents == 0)
        return true;
    std::array<uint8_t, 256> chunk;
    ssize_t got = ::read(m_fd, chunk.data(), chunk.size());
    if (got <= 0)
        return got < 0 && errno == EINTR;
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
    return true;
}

void FdStdin::set_raw(bool raw)
{
    if (raw)
        m_terminal.raw();
    else
        m_terminal.cooked();
}

StdinSource::StdinSource(std::unique_ptr<StdinDevice> device) : m_device(std::move(device)) {}

void StdinSource::fill(RealClock::time_point deadline)
{
    m_device->set_raw(true);
    read_bytes(deadline);
}

void StdinSource::read_bytes(RealClock::time_point deadline)
{
    if (m_end)
        return;
    if (!m_bytes.empty())
        deadline = std::min(deadline, m_escape_seen + kEscapeSequenceWait);
    const bool escape_waiting = !m_bytes.empty() && m_bytes.front() == 0x1B;
    const size_t before = m_bytes.size();
    m_end = !m_device->read(m_bytes, deadline);
    if (m_bytes.size() > before && !escape_waiting)
        m_escape_seen = RealClock::now();
}

std::optional<uint16_t> StdinSource::take_key()
{
    bool complete = m_end || RealClock::now() - m_escape_seen >= kEscapeSequenceWait;
    auto code = decode_terminal_key(m_bytes, complete);
    if (!m_bytes.empty() && m_bytes.front() == 0x1B)
        m_escape_seen = RealClock::now();
    return code;
}

std::optional<std::string> StdinSource::read_word()
{
    m_device->set_raw(false);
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
            word.push_back(static_cast<char>(byte));
            m_bytes.pop_front();
        }
        if (m_end)
            return word.empty() ? std::nullopt : std::optional<std::string>(word);
        if (StopSignals::pending())
            return std::nullopt;  // the session ends the program
        read_bytes(RealClock::now() + std::chrono::hours(1));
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
