// The time of day in large seven-segment digits on the text screen, redrawn
// whenever the second changes, until a key is pressed.
#pragma once

#include <cstdint>
#include <string>

#include "dosdeck/program.h"

namespace segtime {

// delay(200) lasts 50 ms, so a new second is on the screen within 50 ms.
inline constexpr dosdeck::DelayUnit kDelayUnit { 250'000 };

// One row of segments 0-6 (top, upper left, upper right, middle, lower
// left, lower right, bottom) for each character from '0' to ';'.
extern const int16_t LCDCODES[12][7];
extern const char c_ver;  // the vertical segments
extern const char c_hor;  // the horizontal segments

// The text line of horizontal segment `section` (0, 3 or 6) of every
// character, each n + 3 columns wide, the last one's gap column dropped.
std::string HorLine(int16_t n, int16_t section, const char* numbers);
// The text line of vertical segments `section` (1 or 4) and `section` + 1.
std::string VerLine(int16_t n, int16_t section, const char* numbers);

void PrintHor(int16_t n, int16_t section, const char* numbers);  // one line
void PrintVer(int16_t n, int16_t section, const char* numbers);  // n equal lines
void PrintNumbers(int16_t n, const char* numbers);               // 2n + 3 lines
void main();

}  // namespace segtime
