// The standard VGA 16-colour palette, the colours the window shows and the
// snapshots and screenshots carry.
#pragma once

#include <array>
#include <cstdint>

namespace dosdeck {

struct Rgb {
    uint8_t r, g, b;
};

inline constexpr std::array<Rgb, 16> kVgaPalette { {
    { 0, 0, 0 }, { 0, 0, 170 }, { 0, 170, 0 }, { 0, 170, 170 },
    { 170, 0, 0 }, { 170, 0, 170 }, { 170, 85, 0 }, { 170, 170, 170 },
    { 85, 85, 85 }, { 85, 85, 255 }, { 85, 255, 85 }, { 85, 255, 255 },
    { 255, 85, 85 }, { 255, 85, 255 }, { 255, 255, 85 }, { 255, 255, 255 },
} };

}  // namespace dosdeck
