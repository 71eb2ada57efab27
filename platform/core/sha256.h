// SHA-256 (FIPS 180-4), for the screen hash that lets a native run and a
// browser run of the same session be compared without shipping pictures.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace dosdeck {

using Sha256Digest = std::array<uint8_t, 32>;

// The digest in lower-case hexadecimal, by the quickest means the build has:
// natively the system's crypto library, which uses the CPU's SHA
// instructions where it has them; in the browser Sha256 below.
std::string sha256_hex(std::span<const uint8_t> bytes);

// Our own SHA-256, in portable C++: the browser's, and natively a second
// opinion that the tests hold the library's digests against.
class Sha256 {
public:
    Sha256();

    void update(std::span<const uint8_t> bytes);
    // The digest of everything given; the object is spent afterwards.
    Sha256Digest finish();

private:
    void compress(const uint8_t* block);

    std::array<uint32_t, 8> m_state;
    std::array<uint8_t, 64> m_block {};
    size_t m_filled { 0 };
    uint64_t m_total_bytes { 0 };
};

std::string portable_sha256_hex(std::span<const uint8_t> bytes);

// A SHA-256 under way that can be copied, to go on from the same point more
// than once, by the same means as sha256_hex.
class Sha256Stream {
public:
    Sha256Stream();
    ~Sha256Stream();
    Sha256Stream(const Sha256Stream& other);
    Sha256Stream& operator=(const Sha256Stream& other);

    void update(std::span<const uint8_t> bytes);
    // The digest of everything given so far, in hexadecimal; more may follow.
    std::string hex() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

std::string to_hex(const Sha256Digest& digest);

}  // namespace dosdeck
