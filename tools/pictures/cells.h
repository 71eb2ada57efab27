// The twelve 40 x 40 tile pictures, side by side in one 480 x 40 strip:
// apple, sun, fish, fir tree, heart, carrot, moon, cat, butterfly, flower,
// mushroom, penguin. Each has its own main colour and shape, so a tile is
// known at a glance.
#pragma once

#include "canvas.h"

namespace pictures {

inline constexpr int kCellSide = 40;
inline constexpr int kCellCount = 12;

Canvas draw_cells();

}  // namespace pictures
