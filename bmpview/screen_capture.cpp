#include "screen_capture.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "allocation.h"
#include "bmpview.h"
#include "dosdeck/dos.h"
#include "dosdeck/graphics.h"

namespace bmpview {

namespace {

constexpr int kHeadersBytes = 14 + 40;
constexpr int kPaletteBytes = 16 * 4;
constexpr uint32_t kPixelsPerMetre = 39;

void PutLittle(uint8_t* bytes, uint32_t value, int count)
{
    for (int i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

// BITMAPFILEHEADER and BITMAPINFOHEADER of a bottom-up 4-bit picture.
void FillHeaders(uint8_t* bytes, int32_t width, int32_t height, int32_t stride)
{
    const uint32_t imageBytes = static_cast<uint32_t>(stride) * static_cast<uint32_t>(height);
    std::memset(bytes, 0, kHeadersBytes);
    PutLittle(bytes + 0, 0x4D42, 2);
    PutLittle(bytes + 2, kHeadersBytes + kPaletteBytes + imageBytes, 4);
    PutLittle(bytes + 10, kHeadersBytes + kPaletteBytes, 4);
    PutLittle(bytes + 14, 40, 4);
    PutLittle(bytes + 18, static_cast<uint32_t>(width), 4);
    PutLittle(bytes + 22, static_cast<uint32_t>(height), 4);
    PutLittle(bytes + 26, 1, 2);
    PutLittle(bytes + 28, 4, 2);
    PutLittle(bytes + 34, imageBytes, 4);
    PutLittle(bytes + 38, kPixelsPerMetre, 4);
    PutLittle(bytes + 42, kPixelsPerMetre, 4);
    PutLittle(bytes + 46, 16, 4);
}

void FillPalette(uint8_t* palette)
{
    for (int i = 0; i < 16; ++i) {
        palette[4 * i] = static_cast<uint8_t>(COLORS[i][2]);
        palette[4 * i + 1] = static_cast<uint8_t>(COLORS[i][1]);
        palette[4 * i + 2] = static_cast<uint8_t>(COLORS[i][0]);
        palette[4 * i + 3] = 0;
    }
}

// The rectangle is not limited to the screen: what lies outside reads as 0.
uint8_t ScreenPixel(int32_t x, int32_t y)
{
    if (x < 0 || x >= 640 || y < 0 || y >= 480)
        return 0;
    return static_cast<uint8_t>(gfx::getpixel(static_cast<int16_t>(x), static_cast<int16_t>(y)) & 0x0F);
}

// An inclusive rectangle of the screen.
struct Area {
    int32_t left, top, right, bottom;
};

// The screen's rows from bottom to top, two pixels a byte, high half first;
// false at the first row that does not reach the file.
bool WriteRows(std::FILE* file, uint8_t* row, int32_t stride, const Area& area)
{
    for (int32_t y = area.bottom; y >= area.top; --y) {
        std::memset(row, 0, static_cast<size_t>(stride));
        for (int32_t x = area.left; x <= area.right; x += 2) {
            uint8_t low = x == area.right ? 0 : ScreenPixel(x + 1, y);
            row[(x - area.left) / 2] = static_cast<uint8_t>(ScreenPixel(x, y) << 4 | low);
        }
        if (std::fwrite(row, 1, static_cast<size_t>(stride), file) != static_cast<size_t>(stride))
            return false;
    }
    return true;
}

struct Failure {
    const char* message = nullptr;  // bmpview's own words; none when all went well
    int error = 0;
};

// Headers, palette and rows into the open file, which is closed here.
Failure WriteCapture(std::FILE* file, const uint8_t* headers, Buffer palette, int32_t stride, const Area& area)
{
    errno = 0;
    bool written = std::fwrite(headers, 1, kHeadersBytes, file) == kHeadersBytes
        && std::fwrite(palette.get(), 1, kPaletteBytes, file) == kPaletteBytes;
    palette.reset();
    Buffer row = AllocateBuffer(static_cast<size_t>(stride));
    if (!row) {
        std::fclose(file);
        return { "malloc for pPixels fail!", ENOMEM };
    }
    written = written && WriteRows(file, row.get(), stride, area);
    written = std::fclose(file) == 0 && written;
    if (!written)
        return { "write file fail!", errno };
    return {};
}

// bmpview's message on the console, the file and the reason on standard error.
bool Fail(const char* filename, const Failure& failure)
{
    std::printf("%s\n", failure.message);
    std::fprintf(stderr, "bmpview: could not write %s (%s)\n", filename,
        std::strerror(failure.error ? failure.error : EIO));
    return false;
}

}  // namespace

// The capture goes to a file of its own beside the one it replaces, under a
// name no other capture has, which takes the place of the old one only once
// it is whole: a capture that fails leaves an older one as it was, and
// captures made at the same moment each leave a whole file. A FIFO or
// device of that name is written as it is.
bool CopyScreen(const char* filename, int16_t left, int16_t top, int16_t right, int16_t bottom)
{
    const int32_t width = int32_t { right } - left + 1;
    const int32_t height = int32_t { bottom } - top + 1;
    if (width <= 0 || height <= 0)
        return true;
    const int32_t stride = (width * 4 + 31) / 32 * 4;
    uint8_t headers[kHeadersBytes];
    FillHeaders(headers, width, height, stride);
    Buffer palette = AllocateBuffer(kPaletteBytes);
    if (!palette)
        return Fail(filename, { "malloc for palette fail!", ENOMEM });
    FillPalette(palette.get());
    std::string partial;
    std::FILE* file = dos::fopen_beside(filename, partial);
    if (!file)
        return Fail(filename, { "open file fail!", errno });
    Failure failure = WriteCapture(file, headers, std::move(palette), stride, { left, top, right, bottom });
    const bool inPlace = partial.empty();  // a FIFO or device
    if (!failure.message && !inPlace && dos::rename(partial.c_str(), filename) != 0)
        failure = { "write file fail!", errno };
    if (!failure.message)
        return true;
    if (!inPlace)
        dos::remove(partial.c_str());
    return Fail(filename, failure);
}

}  // namespace bmpview
