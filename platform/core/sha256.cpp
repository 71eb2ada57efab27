/*
 * Computes SHA-256 in portable C++, and under Emscripten builds sha256_hex and Sha256Stream on top
 * of it. Sha256::update cuts the input into 64-byte blocks and hands each to compress, which folds
 * it into the eight words of m_state; a shorter remainder waits in m_block for the next call.
 * finish sends the padding and the message length through update too, then writes m_state out as
 * bytes.
 */
#include "sha256.h"

#include <algorithm>
#include <cstring>

namespace dosdeck {

namespace {

constexpr std::array<uint32_t, 64> kRound {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

constexpr std::array<uint32_t, 8> kInitial {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};

// n must lie between 1 and 31, since shifting a 32-bit value by 32 is undefined; the callers here
// use 2 to 25.
constexpr uint32_t rotr(uint32_t x, int n) { return x >> n | x << (32 - n); }

uint32_t load_be32(const uint8_t* p)
{
    // The first byte is the highest whatever the host's byte order: 61 62 63 80 loads as
    // 0x61626380.
    return uint32_t { p[0] } << 24 | uint32_t { p[1] } << 16 | uint32_t { p[2] } << 8 | p[3];
}

// One round, written so that the eight working variables never move: the
// caller turns the roles round instead, eight rounds at a time.
inline void sha_round(uint32_t a, uint32_t b, uint32_t c, uint32_t& d, uint32_t e, uint32_t f, uint32_t g,
    uint32_t& h, uint32_t round_and_word)
{
    // The middle term takes f's bit where e has a 1 and g's where it has a 0. d must take h after
    // this sum but before the last line adds the part made from a, b and c.
    h += (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + (g ^ (e & (f ^ g))) + round_and_word;
    d += h;
    h += (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) | (c & (a | b)));
}

// The message schedule in sixteen words, each replaced by the one sixteen on.
inline uint32_t next_word(std::array<uint32_t, 16>& w, size_t t)
{
    // For t = 16 this reads slots 1, 14 and 9 and adds to slot 0, which still holds word 0. So
    // each t must be asked for once, in rising order.
    const uint32_t w15 = w[(t - 15) & 15];
    const uint32_t w2 = w[(t - 2) & 15];
    const uint32_t s0 = rotr(w15, 7) ^ rotr(w15, 18) ^ (w15 >> 3);
    const uint32_t s1 = rotr(w2, 17) ^ rotr(w2, 19) ^ (w2 >> 10);
    return w[t & 15] += s0 + w[(t - 7) & 15] + s1;
}

}  // namespace

Sha256::Sha256() : m_state(kInitial) {}

void Sha256::update(std::span<const uint8_t> bytes)
{
    m_total_bytes += bytes.size();
    size_t i = 0;
    // Tops up a waiting partial block first: with 60 bytes held and 10 given, 4 complete the block
    // and 6 are left for the code below.
    if (m_filled != 0) {
        i = std::min(bytes.size(), m_block.size() - m_filled);
        std::memcpy(m_block.data() + m_filled, bytes.data(), i);
        m_filled += i;
        if (m_filled < m_block.size())
            return;
        compress(m_block.data());
        m_filled = 0;
    }
    for (; bytes.size() - i >= m_block.size(); i += m_block.size())
        compress(bytes.data() + i);
    m_filled = bytes.size() - i;
    if (m_filled != 0)
        std::memcpy(m_block.data(), bytes.data() + i, m_filled);
}

Sha256Digest Sha256::finish()
{
    // Taken before the padding, because update counts padding bytes in m_total_bytes as well.
    const uint64_t bits = m_total_bytes * 8;
    // A one bit, zeros up to 8 bytes short of a block, then the length.
    const uint8_t one = 0x80;
    update({ &one, 1 });
    const uint8_t zero = 0;
    // A 55-byte message is at 56 already and needs no zeros; a 56-byte one is at 57, so 7 zeros
    // finish that block and 56 more start another.
    while (m_filled != 56)
        update({ &zero, 1 });
    std::array<uint8_t, 8> length;
    for (int i = 0; i < 8; ++i)
        length[static_cast<size_t>(i)] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    // Fills bytes 56 to 63, so update compresses the last block and m_state is final.
    update(length);
    Sha256Digest digest;
    for (size_t i = 0; i < 8; ++i) {
        for (size_t b = 0; b < 4; ++b)
            digest[i * 4 + b] = static_cast<uint8_t>(m_state[i] >> (24 - 8 * b));
    }
    return digest;
}

void Sha256::compress(const uint8_t* block)
{
    std::array<uint32_t, 16> w;
    for (size_t t = 0; t < 16; ++t)
        w[t] = load_be32(block + 4 * t);
    auto [a, b, c, d, e, f, g, h] = m_state;
    for (size_t t = 0; t < 64; t += 8) {
        auto word = [&](size_t i) { return kRound[t + i] + (t < 16 ? w[t + i] : next_word(w, t + i)); };
        // Each call leaves the new a in its h argument and the new e in its d, so the next call
        // shifts the names one place; after eight they are back in their own roles.
        sha_round(a, b, c, d, e, f, g, h, word(0));
        sha_round(h, a, b, c, d, e, f, g, word(1));
        sha_round(g, h, a, b, c, d, e, f, word(2));
        sha_round(f, g, h, a, b, c, d, e, word(3));
        sha_round(e, f, g, h, a, b, c, d, word(4));
        sha_round(d, e, f, g, h, a, b, c, word(5));
        sha_round(c, d, e, f, g, h, a, b, word(6));
        sha_round(b, c, d, e, f, g, h, a, word(7));
    }
    const std::array<uint32_t, 8> add { a, b, c, d, e, f, g, h };
    for (size_t i = 0; i < 8; ++i)
        m_state[i] += add[i];
}

std::string to_hex(const Sha256Digest& digest)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (uint8_t byte : digest) {
        hex.push_back(kDigits[byte >> 4]);
        hex.push_back(kDigits[byte & 0x0F]);
    }
    return hex;
}

std::string portable_sha256_hex(std::span<const uint8_t> bytes)
{
    Sha256 hash;
    hash.update(bytes);
    return to_hex(hash.finish());
}

#ifdef __EMSCRIPTEN__
std::string sha256_hex(std::span<const uint8_t> bytes) { return portable_sha256_hex(bytes); }

struct Sha256Stream::State {
    Sha256 hash;
};

Sha256Stream::Sha256Stream() : m_state(std::make_unique<State>()) {}
Sha256Stream::~Sha256Stream() = default;
Sha256Stream::Sha256Stream(const Sha256Stream& other) : m_state(std::make_unique<State>(*other.m_state)) {}

Sha256Stream& Sha256Stream::operator=(const Sha256Stream& other)
{
    *m_state = *other.m_state;
    return *this;
}

void Sha256Stream::update(std::span<const uint8_t> bytes) { m_state->hash.update(bytes); }

std::string Sha256Stream::hex() const
{
    // finish pads the object it runs on, so a copy is finished and the stream can take more.
    Sha256 rest = m_state->hash;
    return to_hex(rest.finish());
}
#endif

}  // namespace dosdeck
