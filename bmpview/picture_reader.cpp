/*
 * Decodes a BMP file into pixels handed one by one to a callback. A single result record travels
 * through the steps: the header fields go in first, a series of refusals narrows down what may
 * follow, then the colour table or masks are loaded and the rows measured against the file size.
 * Only after that is a row buffer allocated and drawn from. The later arithmetic and array
 * indexing depend on the earlier refusals, so the order of the checks matters.
 */
#include "picture_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

#include "allocation.h"

namespace bmpview {

namespace {

constexpr uint16_t kBmpMark = 0x4D42;  // "BM", little-endian
constexpr int kFileHeaderBytes = 14;
constexpr uint32_t kCoreHeaderBytes = 12;
constexpr uint32_t kInfoHeaderBytes = 40;
constexpr int32_t kRgb = 0;
constexpr int32_t kBitFields = 3;
constexpr int32_t kAlphaBitFields = 6;

// Works in uint32_t because a bare byte would promote to int, and Little32 shifts the upper half
// by 16 more, into what would be the sign bit.
uint32_t Little16(const uint8_t* bytes) { return uint32_t { bytes[0] } | uint32_t { bytes[1] } << 8; }

uint32_t Little32(const uint8_t* bytes) { return Little16(bytes) | Little16(bytes + 2) << 16; }

struct Rgb {
    uint8_t red = 0, green = 0, blue = 0;
};

// One colour channel of a 16- or 32-bit pixel, scaled to 0-255.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t largest = 1;

    // For the mask 0x07E0 the shift is 5 and the largest value 63. A zero mask keeps the default
    // of 1, so the division still works and the channel comes out as 0.
    explicit Channel(uint32_t m = 0) : mask(m)
    {
        if (mask != 0) {
            shift = std::countr_zero(mask);
            largest = mask >> shift;
        }
    }

    uint8_t operator()(uint32_t pixel) const
    {
        // A 5-bit value of 16 gives 16 * 255 / 31 = 131. The product needs 64 bits, since a mask
        // from the file can be up to 32 bits wide.
        return static_cast<uint8_t>(uint64_t { (pixel & mask) >> shift } * 255 / largest);
    }
};

// How the pixels of one file decode.
struct Format {
    int16_t bpp = 0;
    std::array<Rgb, 256> table {};  // 1, 4 and 8 bits; entries the file lacks are black
    Channel red, green, blue;       // 16 and 32 bits
};

bool ReadAt(std::FILE* file, int64_t offset, uint8_t* bytes, size_t count)
{
    // Where long has 32 bits, the cast below would cut a larger offset down to a wrong place in
    // the file.
    if (offset > std::numeric_limits<long>::max())
        return false;
    // A short read counts as failure. A count of 0 succeeds if the seek does.
    return std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0 && std::fread(bytes, 1, count, file) == count;
}

int64_t FileSize(std::FILE* file)
{
    if (std::fseek(file, 0, SEEK_END) != 0)
        return 0;
    long size = std::ftell(file);
    return size < 0 ? 0 : size;
}

void SetSize(PictureHeader& header, int32_t width, int32_t height)
{
    header.fileWidth = width;
    header.fileHeight = height;
    // The cast keeps the low 16 bits, so 70000 becomes 4464. The narrow pair equals the real size
    // only once Read has passed both values through FitsSixteenBits.
    header.width = static_cast<int16_t>(width);
    header.height = static_cast<int16_t>(height);
}

bool FitsSixteenBits(int32_t value) { return value >= INT16_MIN && value <= INT16_MAX; }

// The headers' fields, zero where the file ends first; false when bytes
// the file holds cannot be read.
bool ReadHeader(std::FILE* file, int64_t fileBytes, PictureHeader& header)
{
    uint8_t bytes[kFileHeaderBytes + kInfoHeaderBytes] = {};
    auto available = static_cast<size_t>(std::min<int64_t>(fileBytes, sizeof bytes));
    if (!ReadAt(file, 0, bytes, available))
        return false;
    const uint8_t* info = bytes + kFileHeaderBytes;
    header.type = static_cast<uint16_t>(Little16(bytes));
    header.offbits = Little32(bytes + 10);
    header.infoSize = Little32(info);
    if (header.infoSize == kCoreHeaderBytes) {
        // The core header's sizes are unsigned 16-bit numbers, so they never come out negative. It
        // has no compression or colour count, and those fields keep their 0.
        SetSize(header, static_cast<int32_t>(Little16(info + 4)), static_cast<int32_t>(Little16(info + 6)));
        header.bpp = static_cast<int16_t>(Little16(info + 10));
        return true;
    }
    SetSize(header, static_cast<int32_t>(Little32(info + 4)), static_cast<int32_t>(Little32(info + 8)));
    header.bpp = static_cast<int16_t>(Little16(info + 14));
    header.compression = static_cast<int32_t>(Little32(info + 16));
    header.colors = static_cast<int32_t>(Little32(info + 32));
    return true;
}

int64_t HeaderBytes(const PictureHeader& header)
{
    // Counts only the fields ReadHeader uses: 26 bytes with the core header, 54 otherwise, even
    // when infoSize says 124.
    return kFileHeaderBytes + (header.infoSize == kCoreHeaderBytes ? kCoreHeaderBytes : kInfoHeaderBytes);
}

// Only the depths 1, 4, 8, 16, 24 and 32 get past this, which the shift in ReadTable and the
// indexing in DecodePixel rely on.
bool IsDecoded(const PictureHeader& header)
{
    int16_t bpp = header.bpp;
    bool indexed = bpp == 1 || bpp == 4 || bpp == 8;
    if (header.infoSize == kCoreHeaderBytes)
        return indexed || bpp == 24;
    if (header.infoSize < kInfoHeaderBytes)
        return false;
    if (header.compression == kRgb)
        return indexed || bpp == 16 || bpp == 24 || bpp == 32;
    bool bitFields = header.compression == kBitFields || header.compression == kAlphaBitFields;
    return bitFields && (bpp == 16 || bpp == 32);
}

// The colour table follows the info header, whatever its size; the core
// header's entries are 3 bytes, the others' 4. False when the file ends first.
bool ReadTable(std::FILE* file, const PictureHeader& header, Format& format, int64_t& end)
{
    bool core = header.infoSize == kCoreHeaderBytes;
    int64_t entries = int64_t { 1 } << header.bpp;
    // A count of 0, or one beyond what the depth can index, means the full table. That caps it at
    // 256 entries, the size of both arrays here.
    if (!core && header.colors > 0 && header.colors < entries)
        entries = header.colors;
    int entryBytes = core ? 3 : 4;
    int64_t offset = int64_t { kFileHeaderBytes } + header.infoSize;
    // Set before the read, so that FitsTheFile can report where the table would have ended when
    // the read fails.
    end = offset + entries * entryBytes;
    std::array<uint8_t, 256 * 4> bytes {};
    if (!ReadAt(file, offset, bytes.data(), static_cast<size_t>(entries * entryBytes)))
        return false;
    for (int64_t i = 0; i < entries; ++i) {
        const uint8_t* entry = &bytes[static_cast<size_t>(i * entryBytes)];
        // The file stores each entry as blue, green, red.
        format.table[static_cast<size_t>(i)] = Rgb { entry[2], entry[1], entry[0] };
    }
    return true;
}

// Bit-field masks lie right after the 40 bytes of the info header, inside
// the longer headers or after the 40-byte one; without them the layout is
// 5-5-5 for 16 bits and 8-8-8 for 32.
bool ReadMasks(std::FILE* file, const PictureHeader& header, Format& format, int64_t& end)
{
    std::array<uint32_t, 3> masks = header.bpp == 16 ? std::array<uint32_t, 3> { 0x7C00, 0x03E0, 0x001F }
                                                     : std::array<uint32_t, 3> { 0xFF0000, 0xFF00, 0xFF };
    // Without masks in the file, 0 leaves the end of the rows to decide how many bytes are needed.
    end = 0;
    if (header.compression != kRgb) {
        uint8_t bytes[12];
        end = kFileHeaderBytes + kInfoHeaderBytes + sizeof bytes;
        if (!ReadAt(file, kFileHeaderBytes + kInfoHeaderBytes, bytes, sizeof bytes))
            return false;
        masks = { Little32(bytes), Little32(bytes + 4), Little32(bytes + 8) };
    }
    format.red = Channel(masks[0]);
    format.green = Channel(masks[1]);
    format.blue = Channel(masks[2]);
    return true;
}

// Expects i below the picture's width and a row of a full stride, and does no bounds check itself.
Rgb DecodePixel(const uint8_t* row, int32_t i, const Format& format)
{
    switch (format.bpp) {
    case 24:
        return Rgb { row[3 * i + 2], row[3 * i + 1], row[3 * i] };
    case 16:
    case 32: {
        uint32_t pixel = format.bpp == 16 ? Little16(row + 2 * i) : Little32(row + 4 * i);
        return Rgb { format.red(pixel), format.green(pixel), format.blue(pixel) };
    }
    default: {
        int32_t bit = i * format.bpp;
        // The leftmost pixel sits in the highest bits. At 4 bits, pixel 3 starts at bit 12: byte
        // 1, shifted by 8 - 4 - 4 = 0, so its low half is the index.
        int index = row[bit / 8] >> (8 - format.bpp - bit % 8) & ((1 << format.bpp) - 1);
        return format.table[static_cast<size_t>(index)];
    }
    }
}

PictureOutcome DrawRows(std::FILE* file, const PictureRead& read, const Format& format, const PixelSink& sink)
{
    const PictureHeader& header = read.header;
    Buffer row = AllocateBuffer(static_cast<size_t>(read.stride));
    if (!row)
        return PictureOutcome::NoRowBuffer;
    for (int16_t j = static_cast<int16_t>(header.height - 1); j >= 0; --j) {
        // The last row may lack its padding; what a read misses stays zero.
        std::memset(row.get(), 0, static_cast<size_t>(read.stride));
        int64_t offset = int64_t { header.offbits } + int64_t { j } * read.stride;
        // The cast to long loses nothing: FitsTheFile has put the end of the last row within a
        // file size that ftell returned as a long.
        if (std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0)
            (void)std::fread(row.get(), 1, static_cast<size_t>(read.stride), file);
        for (int16_t i = 0; i < header.width; ++i) {
            Rgb pixel = DecodePixel(row.get(), i, format);
            sink(i, static_cast<int16_t>(header.height - 1 - j), pixel.red, pixel.green, pixel.blue);
        }
    }
    return PictureOutcome::Drawn;
}

// Reads the colour table or the masks and works out the rows; false when
// the file ends before what the header describes.
bool FitsTheFile(std::FILE* file, PictureRead& read, Format& format)
{
    const PictureHeader& header = read.header;
    format.bpp = header.bpp;
    int64_t partsEnd = 0;
    bool partsRead = header.bpp <= 8 ? ReadTable(file, header, format, partsEnd)
                                     : ReadMasks(file, header, format, partsEnd);
    int64_t bits = int64_t { header.width } * header.bpp;
    // Rounds the row up to whole 4-byte units: 9 pixels of 24 bits are 216 bits, 7 units, 28
    // bytes.
    read.stride = static_cast<int32_t>((bits + 31) / 32 * 4);
    // Every row but the last counts with its padding. A 9 x 4 picture of 24 bits with its rows at
    // 54 ends at 54 + 3 * 28 + 27 = 165.
    int64_t rowsEnd = int64_t { header.offbits } + int64_t { header.height - 1 } * read.stride + (bits + 7) / 8;
    if (partsRead && rowsEnd <= read.fileBytes)
        return true;
    read.neededBytes = std::max(partsEnd, rowsEnd);
    return false;
}

PictureOutcome Read(std::FILE* file, PictureRead& read, const PixelSink& sink)
{
    PictureHeader& header = read.header;
    read.fileBytes = FileSize(file);
    if (!ReadHeader(file, read.fileBytes, header))
        return PictureOutcome::Unreadable;
    // A file of fewer than 2 bytes has no mark to judge by, so it falls through and is reported as
    // too short.
    if (read.fileBytes >= 2 && header.type != kBmpMark)
        return PictureOutcome::NotBmp;
    if (read.fileBytes < HeaderBytes(header)) {
        read.neededBytes = HeaderBytes(header);
        return PictureOutcome::FileTooShort;
    }
    // Has to precede the tests below, which trust the narrow sizes; it also makes a height of
    // -40000 too large rather than top-down.
    if (!FitsSixteenBits(header.fileWidth) || !FitsSixteenBits(header.fileHeight))
        return PictureOutcome::TooLarge;
    if (header.fileHeight < 0)
        return PictureOutcome::TopDown;
    if (header.width <= 0 || header.height == 0)
        return PictureOutcome::NoArea;
    if (!IsDecoded(header))
        return PictureOutcome::NotDecoded;
    Format format;
    if (!FitsTheFile(file, read, format))
        return PictureOutcome::FileTooShort;
    return DrawRows(file, read, format, sink);
}

}  // namespace

PictureRead ReadPicture(std::FILE* file, const PixelSink& sink)
{
    PictureRead read;
    // Read fills the same record it is given, so the header fields stay available to the caller
    // even when the picture is refused.
    read.outcome = Read(file, read, sink);
    return read;
}

}  // namespace bmpview
