// The bitmap library, byte variant: pictures of up to 65,535 pixels at one
// pixel a byte, loaded from 24-bit BMP files and copied to the screen opaque
// or with a transparent colour. It draws what the packed variant draws for
// the same file and calls.
#pragma once

#include <cstdint>

#include "bitmap.h"

namespace bitmap::bytes {

using bitmap::BMSIZE;
using bitmap::GetNearestColor;
using bitmap::HBITMAP;
using bitmap::PBMSIZE;

// Row 0 is the top row; pixel (x, y) is byte y * width + x.
typedef struct _BITMAP_PRIVATE_DATA {
    uint8_t* pPixels;
    uint16_t width;
    uint16_t height;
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

// Width and height into *sz; nothing when either pointer is null.
void GetBitmapSize(HBITMAP hBitmap, PBMSIZE sz);
// The colour number, or 255 for the null handle or a position outside.
uint8_t GetPixel(HBITMAP hBitmap, int16_t nXPos, int16_t nYPos);
// Writes color (meant to be 0-15; not masked) into the pixel's byte; 1 when
// written, 0 for the null handle or a position outside.
int16_t SetPixel(HBITMAP hBitmap, int16_t nXPos, int16_t nYPos, uint8_t color);

}  // namespace bitmap::bytes
