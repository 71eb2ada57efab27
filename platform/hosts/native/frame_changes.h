// Finds what changed between two frames, so that a present converts and sends
// only those parts: a game step usually touches a few cells of the screen.
#pragma once

#include <vector>

#include "framebuffer.h"

namespace dosdeck {

struct ScreenRect {
    int x;
    int y;
    int width;
    int height;

    bool operator==(const ScreenRect&) const = default;
};

// Rectangles covering every pixel that differs, in screen coordinates, top to
// bottom. Changed rows closer than a few rows apart share one rectangle: a
// rectangle more costs more than repainting the short gap.
std::vector<ScreenRect> changed_areas(const Framebuffer& before, const Framebuffer& after);

}  // namespace dosdeck
