/*
 * Turns a canvas of palette indices into an uncompressed 24-bit BMP: encode_bmp24 builds the whole
 * file in memory, and write_bmp24 saves those bytes.
 */
#include "bmp24.h"

#include <fstream>

#include "colors.h"

namespace pictures {

namespace {

constexpr size_t kHeaderBytes = 54;

// Stores the low byte first, as BMP requires, whatever the host's byte order.
void put16(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

void put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    put16(bytes, at, value & 0xFFFF);
    put16(bytes, at + 2, value >> 16);
}

}  // namespace

std::vector<uint8_t> encode_bmp24(const Canvas& canvas)
{
    // Rows are padded to a multiple of 4 bytes: width 5 needs 15, so 16.
    const size_t row_bytes = (static_cast<size_t>(canvas.width()) * 3 + 3) / 4 * 4;
    const size_t pixel_bytes = row_bytes * static_cast<size_t>(canvas.height());
    // Zero-filled, so padding and the header fields not set below, such as compression, stay 0.
    std::vector<uint8_t> bytes(kHeaderBytes + pixel_bytes);
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(bytes, 2, static_cast<uint32_t>(bytes.size()));
    put32(bytes, 10, kHeaderBytes);
    put32(bytes, 14, 40);
    put32(bytes, 18, static_cast<uint32_t>(canvas.width()));
    put32(bytes, 22, static_cast<uint32_t>(canvas.height()));
    put16(bytes, 26, 1);
    put16(bytes, 28, 24);
    put32(bytes, 34, static_cast<uint32_t>(pixel_bytes));
    // The field counts pixels per metre: 72 / 0.0254 is about 2835.
    put32(bytes, 38, 2835);  // 72 dots an inch
    put32(bytes, 42, 2835);
    for (int y = 0; y < canvas.height(); ++y) {
        // A positive height means bottom-up rows, so canvas row 0 goes last.
        uint8_t* row = &bytes[kHeaderBytes + row_bytes * static_cast<size_t>(canvas.height() - 1 - y)];
        for (int x = 0; x < canvas.width(); ++x) {
            const auto& rgb = bitmap::BMCOLORS[canvas.at(x, y) & 0x0F];
            // BMP stores blue, green, red, so the palette's order is reversed.
            row[3 * x] = static_cast<uint8_t>(rgb[2]);
            row[3 * x + 1] = static_cast<uint8_t>(rgb[1]);
            row[3 * x + 2] = static_cast<uint8_t>(rgb[0]);
        }
    }
    return bytes;
}

bool write_bmp24(const Canvas& canvas, const std::filesystem::path& file)
{
    const std::vector<uint8_t> bytes = encode_bmp24(canvas);
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A file that fails to open also gives false.
    return static_cast<bool>(out);
}

}  // namespace pictures
