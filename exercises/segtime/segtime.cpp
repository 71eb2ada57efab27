/*
 * Draws text as seven-segment characters and uses that for a running clock. A character selects a
 * row of LCDCODES and a segment number a column; HorLine and VerLine start from a blank line and
 * set the lit segments in it, and the Print functions write those lines from top to bottom. main
 * polls the clock between short delays and redraws in the same place only when the second differs
 * from the last one drawn.
 */
#include "segtime.h"

#include <cstdio>
#include <cstring>

#include "dosdeck/conio.h"
#include "dosdeck/dos.h"
#include "dosdeck/graphics.h"

namespace segtime {

const int16_t LCDCODES[12][7] = {
    { 1, 1, 1, 0, 1, 1, 1 },  // 0
    { 0, 0, 1, 0, 0, 1, 0 },  // 1
    { 1, 0, 1, 1, 1, 0, 1 },  // 2
    { 1, 0, 1, 1, 0, 1, 1 },  // 3
    { 0, 1, 1, 1, 0, 1, 0 },  // 4
    { 1, 1, 0, 1, 0, 1, 1 },  // 5
    { 1, 1, 0, 1, 1, 1, 1 },  // 6
    { 1, 0, 1, 0, 0, 1, 0 },  // 7
    { 1, 1, 1, 1, 1, 1, 1 },  // 8
    { 1, 1, 1, 1, 0, 1, 1 },  // 9
    { 0, 0, 0, 1, 0, 0, 0 },  // :
    { 0, 0, 0, 0, 0, 0, 0 },  // ;
};
const char c_ver = '$';
const char c_hor = '=';

namespace {

// Characters outside the table, such as the space before a one-digit hour,
// light nothing.
bool IsLit(char character, int16_t section)
{
    // The characters '0' to ';' follow one another, so ':' gives row 10. A space gives -16 and is
    // refused before the table is read.
    int16_t row = static_cast<int16_t>(character - '0');
    return row >= 0 && row < 12 && LCDCODES[row][section] == 1;
}

// Spaces for every character's n + 3 columns, less the gap after the last.
std::string BlankLine(int16_t n, const char* numbers)
{
    // A character takes a left column, n middle columns, a right column and a gap. Eight
    // characters at n = 2 give 40, less one, 39. Empty text must not reach the subtraction, which
    // would wrap.
    size_t len = std::strlen(numbers) * static_cast<size_t>(n + 3);
    return std::string(len > 0 ? len - 1 : 0, ' ');
}

}  // namespace

std::string HorLine(int16_t n, int16_t section, const char* numbers)
{
    std::string line = BlankLine(n, numbers);
    for (size_t i = 0; numbers[i] != '\0'; ++i) {
        // The bar starts one past the left column and fills the n columns between the verticals.
        if (IsLit(numbers[i], section))
            line.replace((n + 3) * i + 1, static_cast<size_t>(n), static_cast<size_t>(n), c_hor);
    }
    return line;
}

std::string VerLine(int16_t n, int16_t section, const char* numbers)
{
    std::string line = BlankLine(n, numbers);
    for (size_t i = 0; numbers[i] != '\0'; ++i) {
        size_t left = (n + 3) * i;
        if (IsLit(numbers[i], section))
            line[left] = c_ver;
        // The right-hand segment is numbered one after the left-hand one and stands n + 1 columns
        // further on.
        if (IsLit(numbers[i], static_cast<int16_t>(section + 1)))
            line[left + n + 1] = c_ver;
    }
    return line;
}

void PrintHor(int16_t n, int16_t section, const char* numbers)
{
    std::printf("%s\n", HorLine(n, section, numbers).c_str());
}

void PrintVer(int16_t n, int16_t section, const char* numbers)
{
    std::string line = VerLine(n, section, numbers);
    for (int16_t k = 0; k < n; ++k)
        std::printf("%s\n", line.c_str());
}

void PrintNumbers(int16_t n, const char* numbers)
{
    // Segments 2 and 5 are not named here because PrintVer draws them along with 1 and 4.
    PrintHor(n, 0, numbers);
    PrintVer(n, 1, numbers);
    PrintHor(n, 3, numbers);
    PrintVer(n, 4, numbers);
    PrintHor(n, 6, numbers);
}

void main()
{
    dos::textbackground(gfx::BLACK);
    dos::textcolor(gfx::WHITE);
    dos::clrscr();
    dos::time curTime {};
    // No second is -1, so the first pass draws at once.
    int16_t lastSec = -1;
    char buffer[12];  // room for any byte the fields could hold
    // The key that ends the loop is left unread.
    while (!dos::kbhit()) {
        dos::gettime(&curTime);
        if (curTime.ti_sec != lastSec) {
            std::snprintf(buffer, sizeof buffer, "%2d:%02d:%02d", curTime.ti_hour, curTime.ti_min, curTime.ti_sec);
            // Going back to the same row lets the new digits cover the old ones. The padded fields
            // keep a time at eight characters, so nothing of the old text is left over.
            dos::gotoxy(1, 2);
            PrintNumbers(2, buffer);
            lastSec = curTime.ti_sec;
        }
        dos::delay(200);
    }
}

}  // namespace segtime
