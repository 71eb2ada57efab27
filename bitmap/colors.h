// The red, green and blue values given to the 16 colour numbers when file
// colours are matched to the screen's colours. The screen's palette itself is
// never changed; these serve only for matching.
#pragma once

#include <cstdint>

namespace bitmap {

inline constexpr int16_t BMCOLORS[16][3] = {
    { 0, 0, 0 },       // BLACK
    { 0, 0, 255 },     // BLUE
    { 0, 128, 0 },     // GREEN
    { 0, 255, 255 },   // CYAN
    { 255, 0, 0 },     // RED
    { 255, 0, 255 },   // MAGENTA
    { 165, 42, 42 },   // BROWN
    { 211, 211, 211 }, // LIGHTGRAY
    { 169, 169, 169 }, // DARKGRAY
    { 173, 216, 230 }, // LIGHTBLUE
    { 144, 238, 144 }, // LIGHTGREEN
    { 144, 238, 238 }, // LIGHTCYAN
    { 238, 144, 144 }, // LIGHTRED
    { 238, 144, 238 }, // LIGHTMAGENTA
    { 255, 255, 0 },   // YELLOW
    { 255, 255, 255 }, // WHITE
};

}  // namespace bitmap
