// The picture clock: an analog clock of twelve picture discs on a blue ring,
// with polygon hands, a red marker on the current second's dot and a
// digital display built from digit pictures, until a key is pressed.
#pragma once

#include <cstdint>

#include "bitmap_bytes.h"
#include "dosdeck/program.h"

namespace picdial {

using bitmap::bytes::HBITMAP;

// The glyph now shown in each cell of the digital display; -1 before the
// first drawing.
extern int8_t TimeInfo[8];
// Screen positions of the 60 minute dots, from 12 o'clock clockwise.
extern int16_t Dots[60][2];
// The five vertices of each hand as last drawn.
extern int16_t PosHour[5][2];
extern int16_t PosMin[5][2];

// delay(200) ends each pass of the clock loop: at 100 us a unit that is
// 20 ms, so the display follows the second within 20 ms and the loop wakes
// 50 times a second.
inline constexpr dosdeck::DelayUnit kDelayUnit { 100'000 };

void DrawClockCenter();                        // the yellow cap on the centre
void InitClock(HBITMAP hBitmap);               // graphics mode and the whole face
void DrawPointer(int16_t r, double a, int16_t isHour, int16_t p[5][2]);  // computes, outlines, fills
void ErasePointer(int16_t p[5][2], int16_t isHour);                      // the hand drawn black
void DrawSecond(int16_t second, int16_t isDrawOrErase);                  // marks or unmarks a dot
void DrawNumber(HBITMAP hBitmap, int8_t index, int16_t xpos, int16_t ypos);  // one 12 x 12 glyph
void DrawTime(HBITMAP hBitmap, int16_t xpos, int16_t ypos, int16_t hour, int16_t min, int16_t sec);  // changed glyphs
void main();                                   // the clock until a key waits

}  // namespace picdial
