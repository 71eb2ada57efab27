/*
 * Builds RGB pictures, works out the colour numbers they should load as, and writes them as 24-bit
 * BMP files, either byte by byte or through an ImageMagick command. It also replaces the global
 * new and delete operators, which feed two shared counters: the blocks still live and the largest
 * request. The largest request only grows, so ResetLargestAllocation has to come before the step
 * being measured.
 */
#include "test_files.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <new>

#include "colors.h"
#include "image_magick.h"

namespace bitmap::testing {

namespace {

std::atomic<long> g_live { 0 };
std::atomic<size_t> g_largest { 0 };

void* Allocate(size_t size, bool throwing)
{
    // malloc(0) may return null, which would look like memory running out, so a request for 0
    // bytes takes 1.
    void* block = std::malloc(size ? size : 1);
    if (!block) {
        if (throwing)
            throw std::bad_alloc();
        return nullptr;
    }
    ++g_live;
    size_t largest = g_largest.load();
    // A failed exchange reloads largest, so the loop ends once size is stored or another thread's
    // value is at least as large.
    while (size > largest && !g_largest.compare_exchange_weak(largest, size)) {
    }
    return block;
}

void Release(void* block)
{
    // Deleting null is allowed and was never counted, so it must not lower g_live.
    if (!block)
        return;
    --g_live;
    std::free(block);
}

}  // namespace

RgbPicture MakeTestPicture(int width, int height)
{
    RgbPicture picture { width, height, {} };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // One step to the right adds 7 to k, which modulo 256 moves r by 3, g by 125 and b by
            // 141, so neighbours differ clearly.
            const int k = x * 7 + y * 13;
            const uint8_t r = static_cast<uint8_t>(k * 37), g = static_cast<uint8_t>(k * 91 + y * 5);
            const uint8_t b = static_cast<uint8_t>(255 - k * 53);
            picture.pixels.push_back(Rgb { r, g, b });
        }
    }
    return picture;
}

uint8_t ExpectedColour(Rgb colour)
{
    std::array<long, 16> distances {};
    for (size_t i = 0; i < 16; ++i) {
        const long dr = BMCOLORS[i][0] - colour.r, dg = BMCOLORS[i][1] - colour.g, db = BMCOLORS[i][2] - colour.b;
        distances[i] = dr * dr + dg * dg + db * db;
    }
    auto close = std::find_if(distances.begin(), distances.end(), [](long d) { return d < 623; });
    auto chosen = close != distances.end() ? close : std::min_element(distances.begin(), distances.end());
    return static_cast<uint8_t>(chosen - distances.begin());
}

void Poke16(std::vector<uint8_t>& bytes, size_t at, int16_t value)
{
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8);
}

void Poke32(std::vector<uint8_t>& bytes, size_t at, int32_t value)
{
    for (size_t k = 0; k < 4; ++k)
        bytes[at + k] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * k));
}

std::vector<uint8_t> Encode24(const RgbPicture& picture, int32_t gapBytes)
{
    // Rows are padded to a multiple of 4 bytes: width 5 needs 15 and takes 16.
    const int32_t rowBytes = (picture.width * 3 + 3) / 4 * 4;
    const int32_t offbits = 54 + gapBytes;
    // Zero-filled, so the gap, the row padding and the header fields not set below, compression
    // among them, stay 0.
    std::vector<uint8_t> bytes(static_cast<size_t>(offbits + rowBytes * picture.height));
    bytes[0] = 'B';
    bytes[1] = 'M';
    Poke32(bytes, 2, static_cast<int32_t>(bytes.size()));
    Poke32(bytes, 10, offbits);
    Poke32(bytes, 14, 40);
    Poke32(bytes, 18, picture.width);
    Poke32(bytes, 22, picture.height);
    Poke16(bytes, 26, 1);
    Poke16(bytes, 28, 24);
    Poke32(bytes, 34, rowBytes * picture.height);
    for (int y = 0; y < picture.height; ++y) {
        uint8_t* row = &bytes[static_cast<size_t>(offbits + rowBytes * (picture.height - 1 - y))];
        for (int x = 0; x < picture.width; ++x) {
            const Rgb c = picture.at(x, y);
            row[3 * x] = c.b;
            row[3 * x + 1] = c.g;
            row[3 * x + 2] = c.r;
        }
    }
    return bytes;
}

void WriteFile(const std::filesystem::path& file, const std::vector<uint8_t>& bytes)
{
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
        static_cast<std::streamsize>(bytes.size()));
}

bool WriteWithImageMagick(const RgbPicture& picture, const std::filesystem::path& file)
{
    const auto ppm = std::filesystem::path(file).replace_extension(".ppm");
    {
        // The inner block closes the stream, so the whole picture is written out before
        // ImageMagick reads it.
        std::ofstream out(ppm, std::ios::binary);
        out << "P6\n" << picture.width << ' ' << picture.height << "\n255\n";
        for (const Rgb& c : picture.pixels)
            out << c.r << c.g << c.b;
    }
    // TrueColor keeps a picture of few colours from being written with a palette.
    const std::string command = dosdeck::testing::image_magick("convert") + " '" + ppm.string()
        + "' -type TrueColor 'BMP3:" + file.string() + "'";
    const bool written = std::system(command.c_str()) == 0;
    std::filesystem::remove(ppm);
    return written;
}

int OpenDescriptors()
{
    int count = 0;
    // The iterator's own descriptor is among the entries, so use the difference between two calls,
    // not the count itself.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

long LiveAllocations() { return g_live.load(); }
size_t LargestAllocation() { return g_largest.load(); }
void ResetLargestAllocation() { g_largest = 0; }

}  // namespace bitmap::testing

// Each form goes through Allocate or Release, since a counted new paired with an uncounted delete
// would upset g_live. The nothrow forms pass false because an exception leaving a noexcept
// function ends the program.
void* operator new(size_t size) { return bitmap::testing::Allocate(size, true); }
void* operator new[](size_t size) { return bitmap::testing::Allocate(size, true); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return bitmap::testing::Allocate(size, false); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return bitmap::testing::Allocate(size, false); }
void operator delete(void* block) noexcept { bitmap::testing::Release(block); }
void operator delete[](void* block) noexcept { bitmap::testing::Release(block); }
void operator delete(void* block, size_t) noexcept { bitmap::testing::Release(block); }
void operator delete[](void* block, size_t) noexcept { bitmap::testing::Release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { bitmap::testing::Release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { bitmap::testing::Release(block); }
