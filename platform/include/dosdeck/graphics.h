// The graphics services the programs draw with: a 640x480 screen of colour
// numbers 0-15, a current colour and position, lines, rectangles, circles,
// flood fill, 8x8 text and screen images. Everything clips at the screen edge.
#pragma once

#include <cstdint>

namespace gfx {

enum Colors : int16_t {
    BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, LIGHTGRAY,
    DARKGRAY, LIGHTBLUE, LIGHTGREEN, LIGHTCYAN, LIGHTRED, LIGHTMAGENTA, YELLOW, WHITE
};

constexpr int16_t DETECT = 0;
constexpr int16_t VGA = 9;
constexpr int16_t VGAHI = 2;

constexpr int16_t SOLID_LINE = 0;
constexpr int16_t NORM_WIDTH = 1;
constexpr int16_t THICK_WIDTH = 3;

constexpr int16_t EMPTY_FILL = 0;
constexpr int16_t SOLID_FILL = 1;

constexpr int16_t DEFAULT_FONT = 0;
constexpr int16_t HORIZ_DIR = 0;
constexpr int16_t LEFT_TEXT = 0;
constexpr int16_t CENTER_TEXT = 1;
constexpr int16_t RIGHT_TEXT = 2;
constexpr int16_t BOTTOM_TEXT = 0;
constexpr int16_t TOP_TEXT = 2;

constexpr int16_t COPY_PUT = 0;

struct textsettingstype {
    int16_t font;
    int16_t direction;
    int16_t charsize;
    int16_t horiz;
    int16_t vert;
};

// Mode. The window (or the headless screen) exists from initgraph to closegraph.
int16_t registerdriver();
void initgraph(int16_t* graphdriver, int16_t* graphmode, const char* pathtodriver);
void closegraph();

// Colour, line and fill settings. Only the low four bits of a colour count.
void setcolor(int16_t color);
int16_t getcolor();
void setlinestyle(int16_t linestyle, uint16_t upattern, int16_t thickness);
void setfillstyle(int16_t pattern, int16_t color);

// Drawing.
void putpixel(int16_t x, int16_t y, int16_t color);
int16_t getpixel(int16_t x, int16_t y);
void line(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void moveto(int16_t x, int16_t y);
void lineto(int16_t x, int16_t y);
void rectangle(int16_t left, int16_t top, int16_t right, int16_t bottom);
void circle(int16_t x, int16_t y, int16_t radius);
void floodfill(int16_t x, int16_t y, int16_t border);

// Text in the built-in 8x8 font.
void outtextxy(int16_t x, int16_t y, const char* textstring);
void settextjustify(int16_t horiz, int16_t vert);
void gettextsettings(textsettingstype* texttypeinfo);

// Screen images: a header of width-1 and height-1 (16 bits each), then one
// byte per pixel, row by row.
uint16_t imagesize(int16_t left, int16_t top, int16_t right, int16_t bottom);
void getimage(int16_t left, int16_t top, int16_t right, int16_t bottom, void* bitmap);
void putimage(int16_t left, int16_t top, const void* bitmap, int16_t op);

}  // namespace gfx
