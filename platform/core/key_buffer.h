// The BIOS keyboard buffer: key codes in the order they came, read by
// bioskey, getch and kbhit. Like the BIOS it drops keys when full.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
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
        if (code != 0 && m_keys.size() < kCapacity)
            m_keys.push_back(code);
    }
    std::optional<uint16_t> peek() const
    {
        if (m_keys.empty())
            return std::nullopt;
        return m_keys.front();
    }
    std::optional<uint16_t> pop()
    {
        auto code = peek();
        if (code)
            m_keys.pop_front();
        return code;
    }
    bool empty() const { return m_keys.empty(); }

private:
    std::deque<uint16_t> m_keys;
};

}  // namespace dosdeck
