// Standard input as the programs see it: typed words for the console reads
// and, when no window or script gives the keys, bytes turned into BIOS key
// codes. Both share one buffer, so nothing typed is lost between them.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "backend.h"
#include "terminal.h"

namespace dosdeck {

// One key from the front of the bytes: ESC alone is Esc, a line feed or
// carriage return is Enter, the terminal's arrow and function sequences are
// those keys. With `complete` false an ESC that may still begin a sequence is
// left for later. Removes what it decodes; nothing when no key is ready.
std::optional<uint16_t> decode_terminal_key(std::deque<uint8_t>& bytes, bool complete);

// Where standard input's bytes come from, and the terminal that types them.
class StdinDevice {
public:
    virtual ~StdinDevice() = default;

    // Appends what has arrived, waiting until the deadline at most (a
    // deadline in the past only looks); false once the input has ended.
    virtual bool read(std::deque<uint8_t>& bytes, RealClock::time_point deadline) = 0;

    // Raw: every key as it is typed, without echo, for the key reads. Not
    // raw: typed lines, echoed and edited as the terminal does, for the
    // console reads.
    virtual void set_raw(bool raw) = 0;
};

// A file descriptor, and the terminal behind it when there is one.
class FdStdin final : public StdinDevice {
public:
    explicit FdStdin(int fd = 0) : m_fd(fd) {}

    bool read(std::deque<uint8_t>& bytes, RealClock::time_point deadline) override;
    void set_raw(bool raw) override;

private:
    int m_fd;
    TerminalMode m_terminal;
};

class StdinSource {
public:
    explicit StdinSource(std::unique_ptr<StdinDevice> device);

    // Reads what has arrived for the key reads, waiting until the deadline
    // at most; a deadline in the past only looks.
    void fill(RealClock::time_point deadline);
    bool at_end() const { return m_end && m_bytes.empty(); }
    bool has_bytes() const { return !m_bytes.empty(); }

    std::optional<uint16_t> take_key();
    // Blocks for typed text; nothing at the end of input.
    std::optional<std::string> read_word();

    // Gives the terminal back as it was.
    void restore() { m_device->set_raw(false); }

private:
    void read_bytes(RealClock::time_point deadline);
    void drop_rest_of_blank_line();

    std::unique_ptr<StdinDevice> m_device;
    std::deque<uint8_t> m_bytes;
    bool m_end { false };
    RealClock::time_point m_escape_seen {};
};

// Defined beside the backends: the device that standard input comes from.
std::unique_ptr<StdinDevice> make_stdin_device();

}  // namespace dosdeck
