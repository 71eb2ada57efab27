// Snapshots and screenshots: the screen as an uncompressed 4-bit BMP file
// whose palette is the standard VGA one, so the colour numbers survive.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "framebuffer.h"

namespace dosdeck {

std::vector<uint8_t> encode_bmp4(const Framebuffer& frame);

// Nothing on success, else a message naming the file and the cause.
std::optional<std::string> write_snapshot(const Framebuffer& frame, const std::filesystem::path& file);

}  // namespace dosdeck
