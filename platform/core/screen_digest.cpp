/*
 * Resumes the SHA-256 from the state saved at the first differing band, renewing the saved pixels
 * and states from there down.
 */
#include "screen_digest.h"

#include <cstring>

namespace dosdeck {

// Rows left over below the last band would be neither compared nor hashed.
static_assert(kScreenHeight % 8 == 0 && 8 * kScreenWidth % 64 == 0, "bands of whole blocks");

int ScreenDigest::first_band_changed(const Framebuffer& screen) const
{
    if (m_hashed.empty())
        return 0;
    const uint8_t* now = screen.pixels().data();
    for (int band = 0; band < kBands; ++band) {
        const size_t at = static_cast<size_t>(band) * kBandBytes;
        if (std::memcmp(now + at, m_hashed.data() + at, kBandBytes) != 0)
            return band;
    }
    return kBands;
}

const std::string& ScreenDigest::of(const Framebuffer& screen)
{
    const int first = first_band_changed(screen);
    if (first == kBands)
        return m_hex;
    if (m_hashed.empty()) {
        m_hashed.resize(kScreenPixels);
        m_before.resize(kBands);
    }
    // If row 8 is the first changed, band 1's state already covers rows 0 to 7; the first screen
    // starts from a fresh state.
    Sha256Stream hash = m_before[static_cast<size_t>(first)];
    const uint8_t* now = screen.pixels().data();
    for (int band = first; band < kBands; ++band) {
        const size_t at = static_cast<size_t>(band) * kBandBytes;
        // Saved before the update, so it covers only the bands above.
        m_before[static_cast<size_t>(band)] = hash;
        hash.update({ now + at, kBandBytes });
        std::memcpy(m_hashed.data() + at, now + at, kBandBytes);
    }
    m_hex = hash.hex();
    return m_hex;
}

}  // namespace dosdeck
