// Canvases as 24-bit uncompressed BMP files, each colour number written as
// its row of the colour table, so loading maps every pixel back to itself.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "canvas.h"

namespace pictures {

std::vector<uint8_t> encode_bmp24(const Canvas& canvas);

// False when the file cannot be written.
bool write_bmp24(const Canvas& canvas, const std::filesystem::path& file);

}  // namespace pictures
