// Test pictures for the bitmap library: RGB pictures written as 24-bit BMP
// files by hand or by ImageMagick, the colour numbers they should load as,
// and checks that a load left nothing open.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace bitmap::testing {

struct Rgb {
    uint8_t r, g, b;
};

struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;  // row by row from the top

    Rgb at(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

// A picture whose pixels run through colours near and far from the 16.
RgbPicture MakeTestPicture(int width, int height);

// The colour number a file colour loads as, worked out from all sixteen
// distances at once: the first one below 623, else the first smallest.
uint8_t ExpectedColour(Rgb colour);

// A bottom-up, uncompressed 24-bit BMP file with a 40-byte info header and
// gapBytes of zeros between the headers and the pixels.
std::vector<uint8_t> Encode24(const RgbPicture& picture, int32_t gapBytes = 0);

// Little-endian writes into a file's bytes.
void Poke16(std::vector<uint8_t>& bytes, size_t at, int16_t value);
void Poke32(std::vector<uint8_t>& bytes, size_t at, int32_t value);

void WriteFile(const std::filesystem::path& file, const std::vector<uint8_t>& bytes);

// Writes the picture through ImageMagick as a 24-bit BMP; false on failure.
bool WriteWithImageMagick(const RgbPicture& picture, const std::filesystem::path& file);

// Entries in /proc/self/fd: what the process has open.
int OpenDescriptors();

// Allocations made through operator new and not yet freed, and the largest
// single request since the last reset; counted for the whole test program.
long LiveAllocations();
size_t LargestAllocation();
void ResetLargestAllocation();

}  // namespace bitmap::testing
