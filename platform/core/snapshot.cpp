/*
 * Builds a 4-bit BMP in memory, headers, then palette, then pixels, and hands it to write_whole in
 * one piece. The headers are appended field by field, so the order of the calls is the file's
 * layout.
 */
#include "snapshot.h"

#include <cerrno>
#include <cstring>

#include "dosdeck/shown.h"
#include "palette.h"
#include "whole_file.h"

namespace dosdeck {

namespace {

constexpr uint32_t kHeaderBytes = 14 + 40 + 16 * 4;
// Two pixels to a byte. BMP rows must fill whole multiples of four bytes and no padding is
// written, so the width has to be a multiple of 8.
constexpr uint32_t kRowBytes = kScreenWidth / 2;

void put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// Low half first, as BMP is little-endian: 0x12345678 is stored as 78 56 34 12.
void put32(std::vector<uint8_t>& out, uint32_t v)
{
    put16(out, static_cast<uint16_t>(v));
    put16(out, static_cast<uint16_t>(v >> 16));
}

}  // namespace

std::vector<uint8_t> encode_bmp4(const Framebuffer& frame)
{
    const uint32_t image_bytes = kRowBytes * kScreenHeight;
    std::vector<uint8_t> out;
    out.reserve(kHeaderBytes + image_bytes);
    out.push_back('B');
    out.push_back('M');
    put32(out, kHeaderBytes + image_bytes);
    put32(out, 0);
    put32(out, kHeaderBytes);
    put32(out, 40);
    put32(out, kScreenWidth);
    put32(out, kScreenHeight);
    put16(out, 1);
    put16(out, 4);
    put32(out, 0);
    put32(out, image_bytes);
    put32(out, 2835);  // 72 dpi
    put32(out, 2835);
    put32(out, 16);
    put32(out, 16);
    for (const Rgb& c : kVgaPalette) {
        out.push_back(c.b);
        out.push_back(c.g);
        out.push_back(c.r);
        out.push_back(0);
    }
    // A positive height in the header means the bottom row comes first.
    for (int y = kScreenHeight - 1; y >= 0; --y) {
        const uint8_t* row = frame.row(y);
        // The left pixel takes the high four bits: colours 1 and 2 give 0x12. A right-hand value
        // above 15 would spill into its neighbour.
        for (int x = 0; x < kScreenWidth; x += 2)
            out.push_back(static_cast<uint8_t>(row[x] << 4 | row[x + 1]));
    }
    return out;
}

std::optional<std::string> write_snapshot(const Framebuffer& frame, const std::filesystem::path& file)
{
    if (auto error = write_whole(file, encode_bmp4(frame)))
        return "cannot write the screen to " + shown(file.string()) + ": " + std::strerror(*error);
    return std::nullopt;
}

}  // namespace dosdeck
