// Fuzzes the bitmap library's loader: each input is the whole file that both
// variants load, and every loaded picture is read, drawn and written to the
// edges. The platform's two calls are stood in for here, so the target needs
// only the library: the file comes from memory and the screen is an array.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bitmap_bytes.h"
#include "bitmap_packed.h"
#include "dosdeck/dos.h"
#include "dosdeck/graphics.h"

namespace {

const uint8_t* g_input = nullptr;
size_t g_size = 0;
std::vector<uint8_t> g_file;
uint8_t g_screen[480][640];

}  // namespace

namespace dos {

// An empty input stands for a file that cannot be opened: fmemopen wants a byte.
std::FILE* fopen(const char*, const char* mode)
{
    if (g_size == 0)
        return nullptr;
    g_file.assign(g_input, g_input + g_size);
    return fmemopen(g_file.data(), g_size, mode);
}

}  // namespace dos

namespace gfx {

void putpixel(int16_t x, int16_t y, int16_t color)
{
    if (x < 0 || x >= 640 || y < 0 || y >= 480)
        return;
    g_screen[y][x] = static_cast<uint8_t>(color & 0x0F);
}

}  // namespace gfx

namespace {

// Reads and copies every pixel of a loaded picture and writes its corners.
template <class GetBitmapSize, class GetPixel, class SetPixel, class BitBlt>
void Exercise(void* h, GetBitmapSize size_of, GetPixel get, SetPixel set, BitBlt blit)
{
    bitmap::BMSIZE size {};
    size_of(h, &size);
    for (int32_t y = -1; y <= size.cy; ++y)
        for (int32_t x = -1; x <= size.cx; ++x)
            if (get(h, int16_t(x), int16_t(y)) > 15 && x >= 0 && x < size.cx && y >= 0 && y < size.cy)
                std::abort();
    blit(h, -3, -3, int16_t(size.cx + 6), int16_t(size.cy + 6), -1, -1);
    const int16_t last_x = int16_t(size.cx - 1), last_y = int16_t(size.cy - 1);
    set(h, 0, 0, 15);
    set(h, last_x, last_y, 15);
    if (get(h, last_x, last_y) != 15)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    g_input = data;
    g_size = size;
    void* packed = bitmap::packed::LoadBitmap("fuzz.bmp");
    void* bytes = bitmap::bytes::LoadBitmap("fuzz.bmp");
    if (packed && bytes) {
        bitmap::BMSIZE a {}, b {};
        bitmap::packed::GetBitmapSize(packed, &a);
        bitmap::bytes::GetBitmapSize(bytes, &b);
        if (a.cx != b.cx || a.cy != b.cy)
            std::abort();
        for (int32_t y = 0; y < a.cy; ++y)
            for (int32_t x = 0; x < a.cx; ++x)
                if (bitmap::packed::GetPixel(packed, int16_t(x), int16_t(y)) != bitmap::bytes::GetPixel(bytes, int16_t(x), int16_t(y)))
                    std::abort();
    }
    if (packed)
        Exercise(packed, bitmap::packed::GetBitmapSize, bitmap::packed::GetPixel, bitmap::packed::SetPixel, bitmap::packed::BitBlt);
    if (bytes)
        Exercise(bytes, bitmap::bytes::GetBitmapSize, bitmap::bytes::GetPixel, bitmap::bytes::SetPixel, bitmap::bytes::BitBlt);
    bitmap::packed::DeleteBitmap(packed);
    bitmap::bytes::DeleteBitmap(bytes);
    return 0;
}
