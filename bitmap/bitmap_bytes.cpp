/*
 * Plugs a one-pixel-a-byte layout into PictureStore and offers the result as functions on a
 * picture handle. Most calls pass straight to the store; the opaque and transparent copies share
 * Store::Copy and differ only in the filter they hand it. SetPixel has the store find the picture,
 * then writes through the layout itself.
 */
#include "bitmap_bytes.h"

#include "picture_store.h"

namespace bitmap::bytes {

namespace {

// One pixel a byte: pixel (x, y) is byte y * width + x.
struct ByteLayout {
    using Data = BITMAP_PRIVATE_DATA;

    // StoreRow reads exactly 3 * width bytes, so nothing is needed behind a row's pixels.
    static constexpr uint32_t kSpareBytes = 0;

    static void Arrange(Data&) {}

    static uint16_t RowBytes(const Data& data) { return data.width; }

    // For width 5, pixel (3, 1) is byte 1 * 5 + 3 = 8. Nothing is checked here: x and y must
    // already lie inside the picture.
    static uint8_t& ByteAt(const Data& data, int32_t x, int32_t y) { return data.pPixels[y * data.width + x]; }

    static uint8_t ColourAt(const Data& data, int32_t x, int32_t y) { return ByteAt(data, x, y); }

    // Blue, green, red.
    static void StoreRow(const uint8_t* row, uint16_t width, uint8_t* out)
    {
        for (int32_t x = 0; x < width; ++x)
            out[x] = GetNearestColor(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    }
};

using Store = PictureStore<ByteLayout>;

}  // namespace

HBITMAP LoadBitmap(const char* filename) { return Store::Load(filename); }

int16_t DeleteBitmap(HBITMAP hBitmap) { return Store::Delete(hBitmap); }

int16_t BitBlt(HBITMAP hBitmap, int16_t nXDest, int16_t nYDest, int16_t nWidth, int16_t nHeight,
    int16_t nXSrc, int16_t nYSrc)
{
    return Store::Copy(hBitmap, nXDest, nYDest, nWidth, nHeight, nXSrc, nYSrc, KeepAll {});
}

int16_t BitBlt2(HBITMAP hBitmap, int16_t nXDest, int16_t nYDest, int16_t nWidth, int16_t nHeight,
    int16_t nXSrc, int16_t nYSrc, int16_t transparentColor)
{
    return Store::Copy(hBitmap, nXDest, nYDest, nWidth, nHeight, nXSrc, nYSrc, LeaveOut { transparentColor });
}

void GetBitmapSize(HBITMAP hBitmap, PBMSIZE sz) { Store::Size(hBitmap, sz); }

uint8_t GetPixel(HBITMAP hBitmap, int16_t nXPos, int16_t nYPos) { return Store::Pixel(hBitmap, nXPos, nYPos); }

int16_t SetPixel(HBITMAP hBitmap, int16_t nXPos, int16_t nYPos, uint8_t color)
{
    const BITMAP_PRIVATE_DATA* data = Store::Holding(hBitmap, nXPos, nYPos);
    if (!data)
        return 0;
    ByteLayout::ByteAt(*data, nXPos, nYPos) = color;
    return 1;
}

}  // namespace bitmap::bytes
