// The bitmap library, packed variant: pictures of up to 65,535 bytes at two
// pixels a byte, loaded from 24-bit BMP files and copied to the screen
// opaque, with a transparent colour, or with one colour only.
#pragma once

#include <cstdint>

#include "bitmap.h"

namespace bitmap::packed {

using bitmap::BMSIZE;
using bitmap::GetNearestColor;
using bitmap::HBITMAP;
using bitmap::PBMSIZE;

// Row 0 is the top row. Pixel (x, y) is in byte y * stride + x / 2: an even x
// in the high four bits, an odd x in the low four. An odd width leaves the
// low four bits of each row's last byte as filler.
typedef struct _BITMAP_PRIVATE_DATA {
    uint8_t* pPixels;
    uint16_t width;
    uint16_t height;
    uint16_t stride;  // (width + 1) / 2
} BITMAP_PRIVATE_DATA, *PBITMAP_PRIVATE_DATA;

// Null when the file cannot be read correctly or memory runs out; nothing
// stays allocated or open then.
HBITMAP LoadBitmap(const char* filename);
// 1 when freed, 0 for the null handle.
int16_t DeleteBitmap(HBITMAP hBitmap);

// Copy the picture's rectangle at (nXSrc, nYSrc) to the screen at (nXDest,
// nYDest); positions outside the picture are skipped. 1, or 0 for the null handle.
int16_t BitBlt(HBITMAP hBitmap, int16_t nXDest, int16_t nYDest, int16_t nWidth, int16_t nHeight,
    int16_t nXSrc, int16_t nYSrc);
// As BitBlt, leaving out the pixels of transparentColor.
int16_t BitBlt2(HBITMAP hBitmap, int16_t nXDest, int16_t nYDest, int16_t nWidth, int16_t nHeight,
    int16_t nXSrc, int16_t nYSrc, int16_t transparentColor);
// As BitBlt, drawing only the pixels of outputColor.
int16_t BitBlt3(HBITMAP hBitmap, int16_t nXDest, int16_t nYDest, int16_t nWidth, int16_t nHeight,
    int16_t nXSrc, int16_t nYSrc, int16_t outputColor);

// Width and height into *sz; nothing when either pointer is null.
void GetBitmapSize(HBITMAP hBitmap, PBMSIZE sz);
// The colour number, or 255 for the null handle or a position outside.
uint8_t GetPixel(HBITMAP hBitmap, int16_t nXPos, int16_t nYPos);
// Writes color (meant to be 0-15; not masked) into the pixel's four bits;
// 1 when written, 0 for the null handle or a position outside.
int16_t SetPixel(HBITMAP hBitmap, int16_t nXPos, int16_t nYPos, uint8_t color);

}  // namespace bitmap::packed
