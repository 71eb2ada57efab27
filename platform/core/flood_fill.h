// Region fill bounded by one colour.
#pragma once

#include <cstdint>

#include "framebuffer.h"

namespace dosdeck {

// Paints `fill` into every pixel 4-connected to (x, y) through pixels that
// are not `border`, whatever colour they have now (pixels already in `fill`
// are passed through, not treated as an edge). A seed off the screen or on a
// border pixel paints nothing. Only the low four bits of the colours count.
void flood_fill(Framebuffer& frame, int x, int y, uint8_t border, uint8_t fill);

}  // namespace dosdeck
