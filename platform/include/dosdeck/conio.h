// The text screen and console input. Control sequences are written only when
// standard output is a terminal; console reads always take standard input.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace dos {

void clrscr();
void gotoxy(int16_t column, int16_t row);  // both count from 1
void textcolor(int16_t color);
void textbackground(int16_t color);

// One blank-separated word, as scanf's "%s" and "%d" read it; nothing at the
// end of input.
std::optional<std::string> read_word();

}  // namespace dos
