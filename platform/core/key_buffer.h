// The BIOS keyboard buffer: key codes in the order they came, read by
// bioskey, getch and kbhit. Like the BIOS's it has a fixed size and drops
// the keys that come while it is full.
#pragma once

#include <cstddef>
#include <cstdint>
#include <array>
#include <optional>

namespace dosdeck {

class KeyBuffer {
public:
    // Roomier than the BIOS's 15 keys, so a script may give many keys at once.
    static constexpr size_t kCapacity = 64;

    // Code 0 is what bioskey(1) answers when no key waits: such a key could
    // never be read, and every key behind it would be lost.
    void push(uint16_t code)
    {
        if (code != 0 && m_count < kCapacity)
            m_keys[(m_first + m_count++) % kCapacity] = code;
    }
    std::optional<uint16_t> peek() const
    {
        if (m_count == 0)
            return std::nullopt;
        return m_keys[m_first];
    }
    std::optional<uint16_t> pop()
    {
        auto code = peek();
        if (code) {
            m_first = (m_first + 1) % kCapacity;
            --m_count;
        }
        return code;
    }
    bool empty() const { return m_count == 0; }

private:
    std::array<uint16_t, kCapacity> m_keys {};
    size_t m_first { 0 };
    size_t m_count { 0 };
};

}  // namespace dosdeck
