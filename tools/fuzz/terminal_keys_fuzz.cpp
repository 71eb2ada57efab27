// Fuzzes the standard-input key decoder and the reader that shares its bytes
// with the typed-word reads. The first byte chooses, bit by bit, whether each
// step takes a key or a word; the rest arrives in chunks of up to 7 bytes.
// No key is ever code 0 (which a poll answers for no key), a decoded key
// always takes bytes, and a decoder told that no more input comes decodes
// everything; an ESC is held back only while it may begin a sequence.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "stdin_source.h"

namespace {

void Check(bool holds)
{
    if (!holds)
        std::abort();
}

// The longest sequence the terminal sends, ESC included ("\x1b[24~").
constexpr size_t kLongestSequence = 5;

void CheckDecoder(const uint8_t* data, size_t size)
{
    std::deque<uint8_t> bytes(data, data + size);
    while (!bytes.empty()) {
        const size_t before = bytes.size();
        auto held = dosdeck::decode_terminal_key(bytes, false);
        if (!held) {
            Check(bytes.size() == before && bytes.front() == 0x1B && bytes.size() < kLongestSequence);
            held = dosdeck::decode_terminal_key(bytes, true);
        }
        Check(held.has_value() && *held != 0 && bytes.size() < before);
    }
}

// Hands out the bytes a chunk at a time, then ends; it has no screen.
class ChunkedInput final : public dosdeck::Host {
public:
    using TimePoint = dosdeck::RealClock::time_point;

    ChunkedInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    bool read_stdin(std::deque<uint8_t>& bytes, TimePoint) override
    {
        if (m_next >= m_size)
            return false;
        const size_t chunk = std::min<size_t>(1 + m_data[m_next] % 7, m_size - m_next);
        bytes.insert(bytes.end(), m_data + m_next, m_data + m_next + chunk);
        m_next += chunk;
        return true;
    }
    void set_stdin_raw(bool) override { }

    bool paced() const override { return false; }
    TimePoint now() const override { return {}; }
    std::chrono::nanoseconds local_time_of_day() const override { return {}; }
    void sleep_until(TimePoint) override { }
    void open_screen(std::string_view) override { }
    void close_screen() override { }
    bool screen_open() const override { return false; }
    bool present(const dosdeck::Framebuffer&) override { return false; }
    dosdeck::RealClock::duration refresh_interval() const override { return {}; }
    void show_system_pointer(bool) override { }
    void poll_events(std::vector<dosdeck::InputEvent>&) override { }
    bool stdout_is_terminal() const override { return false; }
    void set_stdout_colored(bool) override { }
    void start_over(const std::string&) override
    {
        throw std::runtime_error("this host cannot start a program afresh");
    }
    int stop_signal() const override { return 0; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_next = 0;
};

void CheckSource(uint8_t choices, const uint8_t* data, size_t size)
{
    ChunkedInput input(data, size);
    dosdeck::StdinSource source(input);
    for (size_t step = 0; step < 4 * size + 16 && !source.at_end(); ++step) {
        if (choices >> (step % 8) & 1) {
            if (auto word = source.read_word())
                Check(!word->empty());
        } else {
            source.fill(dosdeck::RealClock::time_point {});
            if (auto key = source.take_key())
                Check(*key != 0);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    CheckDecoder(data + 1, size - 1);
    CheckSource(data[0], data + 1, size - 1);
    return 0;
}
