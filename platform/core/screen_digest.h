// The hash of a screen that changes a little at a time: a check a second of
// a game redraws a few cells, and the rows above the first change need not
// be hashed again. The hash's state is kept at the start of each band of
// rows, with the rows it was given, and a later screen is hashed again only
// from the first band that differs.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "framebuffer.h"
#include "sha256.h"

namespace dosdeck {

class ScreenDigest {
public:
    // The SHA-256 of the screen's pixels, in hexadecimal.
    const std::string& of(const Framebuffer& screen);
    // What the last of() gave.
    const std::string& last() const { return m_hex; }

private:
    static constexpr int kBandRows = 8;  // 5,120 bytes, a whole number of the hash's blocks
    static constexpr int kBands = kScreenHeight / kBandRows;
    static constexpr size_t kBandBytes = size_t { kBandRows } * kScreenWidth;

    int first_band_changed(const Framebuffer& screen) const;

    std::vector<uint8_t> m_hashed;        // the pixels last hashed; empty before the first
    std::vector<Sha256Stream> m_before;   // the hash's state at the start of each band
    std::string m_hex;
};

}  // namespace dosdeck
