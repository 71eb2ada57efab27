/*
 * Opens a BMP file, checks its headers and reads single pixel rows on request. open takes both
 * headers as one 54-byte block and yields a BmpFile only if the format and size suit the loaders.
 * read_row then finds a row from the pixel offset and the padded row size, so rows can be read in
 * any order.
 */
#include "bmp_file.h"

#include <array>

#include "dosdeck/dos.h"

namespace bitmap {

namespace {

constexpr size_t kFileHeaderBytes = 14;
constexpr size_t kInfoHeaderBytes = 40;
constexpr size_t kHeaderBytes = kFileHeaderBytes + kInfoHeaderBytes;
constexpr int16_t kBitsPerPixel = 24;
constexpr int32_t kUncompressed = 0;
constexpr int32_t kLargestSide = 65535;

// Offsets in the two headers read as one block.
constexpr size_t kOffbitsAt = 10;
constexpr size_t kWidthAt = 18;
constexpr size_t kHeightAt = 22;
constexpr size_t kBppAt = 28;
constexpr size_t kCompressionAt = 30;

using Headers = std::array<uint8_t, kHeaderBytes>;

uint32_t ReadLittleEndian(const Headers& bytes, size_t at, size_t count)
{
    uint32_t value = 0;
    // Goes from the last byte to the first, as the lowest comes first in the file: 36 00 00 00
    // gives 0x36 = 54.
    for (size_t k = count; k-- > 0;)
        value = value << 8 | bytes[at + k];
    return value;
}

int32_t Int32At(const Headers& bytes, size_t at) { return static_cast<int32_t>(ReadLittleEndian(bytes, at, 4)); }
int16_t Int16At(const Headers& bytes, size_t at) { return static_cast<int16_t>(ReadLittleEndian(bytes, at, 2)); }

bool ValidSide(int32_t side) { return side >= 1 && side <= kLargestSide; }

}  // namespace

std::optional<BmpFile> BmpFile::open(const char* filename)
{
    std::unique_ptr<std::FILE, Closer> file(dos::fopen(filename, "rb"));
    Headers headers;
    // The headers are not initialised, so nothing may use them unless all 54 bytes arrived. The
    // early returns close the file through the unique_ptr.
    if (!file || std::fread(headers.data(), 1, headers.size(), file.get()) != headers.size())
        return std::nullopt;
    const int32_t offbits = Int32At(headers, kOffbitsAt);
    const int32_t width = Int32At(headers, kWidthAt);
    // A top-down file has a negative height and so fails ValidSide.
    const int32_t height = Int32At(headers, kHeightAt);
    if (Int16At(headers, kBppAt) != kBitsPerPixel || Int32At(headers, kCompressionAt) != kUncompressed
        || !ValidSide(width) || !ValidSide(height) || offbits < static_cast<int32_t>(kHeaderBytes))
        return std::nullopt;
    return BmpFile(file.release(), offbits, static_cast<uint16_t>(width), static_cast<uint16_t>(height));
}

// Rounds the row up to whole 32-bit units: for width 5, (120 + 31) / 32 * 4 = 16 bytes, 15 of them
// pixels.
BmpFile::BmpFile(std::FILE* file, int32_t offbits, uint16_t width, uint16_t height)
    : m_file(file)
    , m_offbits(offbits)
    , m_width(width)
    , m_height(height)
    , m_row_size((static_cast<uint32_t>(width) * kBitsPerPixel + 31) / 32 * 4)
{
}

bool BmpFile::read_row(uint16_t j, uint8_t* buffer)
{
    // Computed in 64 bits, since a high row number times a long row exceeds 32.
    const int64_t at = m_offbits + static_cast<int64_t>(j) * m_row_size;
    // Seeking past the end can succeed; the short read below then reports the missing row.
    if (std::fseek(m_file.get(), static_cast<long>(at), SEEK_SET) != 0)
        return false;
    const size_t pixelBytes = static_cast<size_t>(m_width) * 3;
    return std::fread(buffer, 1, m_row_size, m_file.get()) >= pixelBytes;
}

}  // namespace bitmap
