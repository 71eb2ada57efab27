/*
 * Plugs a layout of two pixels a byte into PictureStore and offers the result as functions on a
 * picture handle. The three copies share Store::Copy and differ only in the filter: all pixels,
 * all but one colour, or one colour only. SetPixel has the store find the picture and then changes
 * half a byte through the layout.
 */
#include "bitmap_packed.h"

#include "picture_store.h"

namespace bitmap::packed {

namespace {

// Two pixels a byte: pixel (x, y) is in byte y * stride + x / 2, an even x in
// the high four bits.
struct PackedLayout {
    using Data = BITMAP_PRIVATE_DATA;

    // Past an odd-width row's last pixel the buffer holds the filler "pixel"
    // that shares that pixel's byte.
    static constexpr uint32_t kSpareBytes = 3;

    // Rounds up so that an odd last pixel gets a byte: width 5 gives 3. The width must be set
    // before this runs, and this must run before RowBytes or ByteAt, which rely on the stride.
    static void Arrange(Data& data) { data.stride = static_cast<uint16_t>((data.width + 1) / 2); }

    static uint16_t RowBytes(const Data& data) { return data.stride; }

    static uint8_t& ByteAt(const Data& data, int32_t x, int32_t y) { return data.pPixels[y * data.stride + x / 2]; }

    static uint8_t ColourAt(const Data& data, int32_t x, int32_t y)
    {
        const uint8_t byte = ByteAt(data, x, y);
        return x % 2 ? byte & 0x0F : byte >> 4;
    }

    // Blue, green, red, two pixels at a time.
    static void StoreRow(const uint8_t* row, uint16_t width, uint8_t* out)
    {
        // With an odd width the last step reads a pair of which only the first pixel exists. For
        // width 5, x = 4 reads bytes 12-17, but the padded row ends at byte 15; kSpareBytes covers
        // the rest. Whatever is read there ends up in the filler bits.
        for (int32_t x = 0; x < width; x += 2) {
            const uint8_t* pair = row + 3 * x;
            const uint8_t high = GetNearestColor(pair[2], pair[1], pair[0]);
            const uint8_t low = GetNearestColor(pair[5], pair[4], pair[3]);
            out[x / 2] = static_cast<uint8_t>(high << 4 | low);
        }
    }
};

using Store = PictureStore<PackedLayout>;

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

int16_t BitBlt3(HBITMAP hBitmap, int16_t nXDest, int16_t nYDest, int16_t nWidth, int16_t nHeight,
    int16_t nXSrc, int16_t nYSrc, int16_t outputColor)
{
    return Store::Copy(hBitmap, nXDest, nYDest, nWidth, nHeight, nXSrc, nYSrc, KeepOnly { outputColor });
}

void GetBitmapSize(HBITMAP hBitmap, PBMSIZE sz) { Store::Size(hBitmap, sz); }

uint8_t GetPixel(HBITMAP hBitmap, int16_t nXPos, int16_t nYPos) { return Store::Pixel(hBitmap, nXPos, nYPos); }

int16_t SetPixel(HBITMAP hBitmap, int16_t nXPos, int16_t nYPos, uint8_t color)
{
    const BITMAP_PRIVATE_DATA* data = Store::Holding(hBitmap, nXPos, nYPos);
    if (!data)
        return 0;
    uint8_t& byte = PackedLayout::ByteAt(*data, nXPos, nYPos);
    // The pixel's own four bits are cleared before adding, so the other pixel stays. For an even x
    // the product is cut to 8 bits first: 0x1C * 16 = 0x1C0 becomes 0xC0, and with a low half of
    // 0x0A the byte is 0xCA.
    if (nXPos % 2)
        byte = static_cast<uint8_t>((byte & 0xF0) + color);
    else
        byte = static_cast<uint8_t>(static_cast<uint8_t>(color * 16) + (byte & 0x0F));
    return 1;
}

}  // namespace bitmap::packed
