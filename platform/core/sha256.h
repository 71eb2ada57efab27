// SHA-256 (FIPS 180-4), for the screen hash that lets a native run and a
// browser run of the same session be compared without shipping pictures.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace dosdeck {

class Sha256 {
public:
    Sha256();

    void update(std::span<const uint8_t> bytes);
    // The digest of everything given; the object is spent afterwards.
    std::array<uint8_t, 32> finish();

private:
    void compress(const uint8_t* block);

    std::array<uint32_t, 8> m_state;
    std::array<uint8_t, 64> m_block {};
    size_t m_filled { 0 };
    uint64_t m_total_bytes { 0 };
};

// The digest in lower-case hexadecimal.
std::string sha256_hex(std::span<const uint8_t> bytes);

}  // namespace dosdeck
