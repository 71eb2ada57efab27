// Reading the pixel rows of a BMP file, for the loaders of both variants.
// Only files they read correctly are opened: 24 bits a pixel, uncompressed,
// rows bottom-up, width and height 1-65,535, and pixel rows that start after
// the two headers. Whether the rows are all there shows as they are read.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>

namespace bitmap {

// The largest allocation the loaders make: the store and the row buffer are
// sized in 16 bits, and one data space of 64 KB holds them all.
inline constexpr uint32_t kAllocationLimitBytes = 65535;

class BmpFile {
public:
    // Nothing when the file cannot be opened, its headers cannot be read or
    // they describe pixels the loaders would not read correctly. The file's
    // type mark is not looked at.
    static std::optional<BmpFile> open(const char* filename);

    uint16_t width() const { return m_width; }
    uint16_t height() const { return m_height; }

    // Bytes of one file row, padded to a multiple of four.
    uint32_t row_size() const { return m_row_size; }

    // Reads file row j (0 is the picture's bottom row) into the buffer, which
    // holds at least row_size() bytes. False when the file ends before the
    // row's pixels do; a missing row padding does not matter.
    bool read_row(uint16_t j, uint8_t* buffer);

private:
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    BmpFile(std::FILE* file, int32_t offbits, uint16_t width, uint16_t height);

    std::unique_ptr<std::FILE, Closer> m_file;
    int64_t m_offbits;
    uint16_t m_width;
    uint16_t m_height;
    uint32_t m_row_size;
};

}  // namespace bitmap
