/*
 * Checks how typed bytes become BIOS key codes, how much StdinSource holds on to, and how
 * KeyBuffer behaves when full or wrapped. The decoding tests call decode_terminal_key on a plain
 * deque, while the StdinSource tests type through a FakeHost and so need no terminal.
 */
#include "stdin_source.h"

#include "fake_host.h"
#include "key_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dosdeck {
namespace {

std::deque<uint8_t> bytes_of(const std::string& text) { return { text.begin(), text.end() }; }

// Every key the bytes give, decoding as if no more input were to come.
std::vector<uint16_t> all_keys(const std::string& text)
{
    std::deque<uint8_t> bytes = bytes_of(text);
    std::vector<uint16_t> keys;
    // With complete set, an unfinished ESC is decoded rather than held, so the loop stops only
    // when no bytes are left.
    while (auto code = decode_terminal_key(bytes, true))
        keys.push_back(*code);
    EXPECT_TRUE(bytes.empty()) << "left undecoded: " << bytes.size() << " bytes";
    return keys;
}

// Each expected code has the scan code in its high byte and the character in its low one: 0x1E61
// is scan code 0x1E with 'a', 0x61.
struct Decoded {
    std::string bytes;
    std::vector<uint16_t> keys;
};

TEST(DecodeTerminalKey, BytesAndSequencesBecomeBiosCodes)
{
    const Decoded cases[] = {
        { "a", { 0x1E61 } },
        { "A", { 0x1E41 } },
        { "\n", { 0x1C0D } },
        { "\r", { 0x1C0D } },
        { "\x7f", { 0x0E08 } },
        { "\t", { 0x0F09 } },
        { "\x03", { 0x2E03 } },  // Ctrl+C
        { "\x1b", { 0x011B } },
        { "\x1b[A\x1bOB", { 0x4800, 0x5000 } },
        { "\x1b[5~", { 0x4900 } },
        { "\x1b[24~", { 0x8600 } },
        // An ESC that begins no known sequence is Esc, and what follows is typed.
        { "\x1b[Z", { 0x011B, 0x1A5B, 0x2C5A } },
        // NUL is what a terminal sends for Ctrl+@, Ctrl+2 and Ctrl+Space: the
        // BIOS code of Ctrl+2, never the 0 that a poll answers for no key.
        { std::string("\0\x1b", 2), { 0x0300, 0x011B } },
        { "\xe9", { 0x00E9 } },
    };
    for (const Decoded& c : cases)
        EXPECT_EQ(all_keys(c.bytes), c.keys) << ::testing::PrintToString(c.bytes);
}

TEST(DecodeTerminalKey, AnEscapeThatMayBeginASequenceWaitsForMore)
{
    std::deque<uint8_t> bytes = bytes_of("\x1b[");
    // ESC [ is the start of known sequences but none in full, so nothing is decoded and both bytes
    // must stay for the next call.
    EXPECT_EQ(decode_terminal_key(bytes, false), std::nullopt);
    EXPECT_EQ(bytes.size(), 2u);
    bytes.push_back('1');
    bytes.push_back('5');
    EXPECT_EQ(decode_terminal_key(bytes, false), std::nullopt);
    bytes.push_back('~');
    // The tilde completes the sequence, and all five bytes go at once for a single key.
    EXPECT_EQ(decode_terminal_key(bytes, false), 0x3F00);  // F5
    EXPECT_TRUE(bytes.empty());
}

}  // namespace
}  // namespace dosdeck

namespace dosdeck {
namespace {

using FakeHost = dosdeck::testing::FakeHost;

TEST(StdinSource, HoldsABoundedAmountHoweverMuchComes)
{
    FakeHost host;
    // Three times the bound arrives, 12288 bytes; fill cuts the buffer back to its first 4096, and
    // each 'y' left is one key.
    host.type(std::chrono::milliseconds(0), std::string(3 * StdinSource::kHeldKeyBytes, 'y'));
    StdinSource source(host);
    source.fill(host.now());
    int keys = 0;
    while (source.take_key())
        ++keys;
    EXPECT_EQ(keys, static_cast<int>(StdinSource::kHeldKeyBytes)) << "typed ahead beyond the bound is dropped";
}

TEST(StdinSource, AWordIsCutAtItsLongest)
{
    FakeHost host;
    // The ten characters past the limit are read and thrown away with their word; were they left
    // in the buffer, the second read would return them instead of "next".
    std::string typed(StdinSource::kLongestWord + 10, 'w');
    typed.append(" next\n");
    host.type(std::chrono::milliseconds(0), typed);
    StdinSource source(host);
    EXPECT_EQ(source.read_word(), std::string(StdinSource::kLongestWord, 'w'));
    EXPECT_EQ(source.read_word(), "next");
}

TEST(KeyBuffer, KeepsItsFirstKeysAndDropsTheRestWhenFull)
{
    KeyBuffer keys;
    // Five more than fit: codes 1 to kCapacity must survive, and the newest are the ones lost.
    for (uint16_t code = 1; code <= KeyBuffer::kCapacity + 5; ++code)
        keys.push(code);
    for (uint16_t code = 1; code <= KeyBuffer::kCapacity; ++code)
        EXPECT_EQ(keys.pop(), code);
    EXPECT_TRUE(keys.empty());
    keys.push(7);  // room again
    EXPECT_EQ(keys.peek(), 7);
}

TEST(KeyBuffer, KeysWrittenAcrossTheEndOfTheRingComeOutInOrder)
{
    KeyBuffer keys;
    for (uint16_t code = 1; code <= KeyBuffer::kCapacity; ++code)
        keys.push(code);
    // Taking three keys from the full buffer makes room for exactly the three pushed next.
    for (int i = 0; i < 3; ++i)
        keys.pop();
    for (uint16_t code = 100; code < 103; ++code)
        keys.push(code);
    // Codes 1 to 3 are gone, so the older keys resume at 4 and must all come out before 100 to
    // 102.
    for (uint16_t code = 4; code <= KeyBuffer::kCapacity; ++code)
        EXPECT_EQ(keys.pop(), code);
    for (uint16_t code = 100; code < 103; ++code)
        EXPECT_EQ(keys.pop(), code);
    EXPECT_TRUE(keys.empty());
}

}  // namespace
}  // namespace dosdeck
