// A grid position, as the snake and the tile-pairing games keep it.
#pragma once

#include <cstdint>

namespace common {

struct tagCELL {
    int8_t x;  // column
    int8_t y;  // row
};
using CELL = tagCELL;

}  // namespace common
