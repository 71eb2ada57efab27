#include "bmpview.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "dosdeck/conio.h"
#include "dosdeck/dos.h"
#include "dosdeck/graphics.h"
#include "dosdeck/shown.h"
#include "picture_reader.h"
#include "screen_capture.h"

namespace bmpview {

namespace {

constexpr int16_t kPictureLeft = 100;
constexpr int16_t kPictureTop = 100;
constexpr int16_t kFrameColor = 63;  // the screen keeps the low four bits: white
// The squared distance from black to white, 195075, which no pair of 8-bit colours exceeds.
constexpr uint32_t kFarthest = 3 * 255 * 255;
constexpr uint32_t kCloseEnough = 623;
constexpr int16_t kWarningColor = gfx::LIGHTRED;
constexpr int16_t kWarningLeft = kPictureLeft + 4;  // clear of the Y axis, which may run up through x = 100
constexpr int32_t kScreenRight = 639;
constexpr int32_t kScreenBottom = 479;
constexpr const char* kCaptureName = "c:\\tc\\SCREEN.BMP";

// A coordinate worked out in 32 bits, kept to what the 16-bit drawing calls
// take, so a huge picture's axes run off the screen instead of wrapping
// back onto it.
int16_t Screen(int32_t value) { return static_cast<int16_t>(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX)); }

void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) { gfx::line(Screen(x1), Screen(y1), Screen(x2), Screen(y2)); }

void Text(int32_t x, int32_t y, const char* text) { gfx::outtextxy(Screen(x), Screen(y), text); }

void DrawTicks(int16_t width, int16_t height)
{
    char label[8];
    // Ticks run 20 pixels past the picture: width 100 gives ticks from 0 to 120 and labels at 0,
    // 50 and 100. The counter has 32 bits because width + 20 can pass 32767; below a width of -20
    // there are no ticks.
    for (int32_t i = 0; i <= width + 20; i += 10) {
        Line(kPictureLeft + i, 97, kPictureLeft + i, 100);
        if (i % 50 == 0) {
            Line(kPictureLeft + i, 94, kPictureLeft + i, 97);
            std::snprintf(label, sizeof label, "%d", static_cast<int>(i));
            Text(95 + i, 85, label);
        }
    }
    for (int32_t j = 0; j <= height + 20; j += 10) {
        Line(97, kPictureTop + j, 100, kPictureTop + j);
        if (j % 50 == 0) {
            Line(94, kPictureTop + j, 97, kPictureTop + j);
            std::snprintf(label, sizeof label, "%d", static_cast<int>(j));
            Text(70, 98 + j, label);
        }
    }
}

template <typename... Values>
std::string Formatted(const char* format, Values... values)
{
    char text[128];
    // Text beyond 127 characters is cut off. The values reach snprintf unchecked, so their types
    // must match the format.
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

// Why the picture is not shown, short enough for one line of the screen;
// empty when it is shown.
std::string Unshown(const PictureRead& read)
{
    const PictureHeader& header = read.header;
    // A new outcome needs its own case here: one that reaches the last return gives an empty
    // string, and ReportUnshown then says nothing.
    switch (read.outcome) {
    case PictureOutcome::Drawn:
        return "";
    case PictureOutcome::Unreadable:
        return "the file cannot be read";
    case PictureOutcome::NotBmp:
        return "not a BMP file (it does not start with BM)";
    case PictureOutcome::NoArea:
        return Formatted("no pixels in %d x %d", header.width, header.height);
    case PictureOutcome::TooLarge:
        // The sizes as the file states them, since the 16-bit ones have lost the value by now:
        // 70000 would read 4464.
        return Formatted("%" PRId32 " x %" PRId32 " does not fit in 16 bits", header.fileWidth, header.fileHeight);
    case PictureOutcome::TopDown:
        return Formatted("rows stored top down (height %" PRId32 ")", header.fileHeight);
    case PictureOutcome::NotDecoded:
        return "not an uncompressed BMP of 1, 4, 8, 16, 24 or 32 bits";
    case PictureOutcome::FileTooShort:
        return Formatted(
            "the file holds %" PRId64 " of the %" PRId64 " bytes it describes", read.fileBytes, read.neededBytes);
    case PictureOutcome::NoRowBuffer:
        return Formatted("no memory for a row of %" PRId32 " bytes", read.stride);
    }
    return "";
}

// A line on the screen, in the colour of warnings, and on standard error.
void Warn(int16_t x, int16_t y, const std::string& shown, const std::string& logged)
{
    // The warning colour stays set afterwards, so whatever draws next has to choose its own.
    gfx::setcolor(kWarningColor);
    gfx::outtextxy(x, y, shown.c_str());
    std::fprintf(stderr, "bmpview: %s\n", logged.c_str());
}

// False when the picture was not shown.
bool ReportUnshown(const PictureRead& read, const char* filename)
{
    std::string reason = Unshown(read);
    if (!reason.empty())
        Warn(kWarningLeft, 10, "Not shown: " + reason, "picture \"" + dosdeck::shown(filename) + "\" not shown: " + reason);
    return reason.empty();
}

// The capture holds the picture and 199 pixels right of and below its
// corner at (0, 0), as far as the screen reaches; worked out in 32 bits, as
// a wide picture's right edge passes 16 bits.
bool SaveScreen(const PictureHeader& header)
{
    const int32_t right = int32_t { header.width } + 199;
    const int32_t bottom = int32_t { header.height } + 199;
    if (right < 0 || bottom < 0) {
        Warn(200, 470, "No capture written: its area lies off the screen.",
            Formatted("no capture written to %s: its area (0, 0)-(%" PRId32 ", %" PRId32 ") lies off the screen",
                kCaptureName, right, bottom));
        return true;
    }
    if (!CopyScreen(kCaptureName, 0, 0, static_cast<int16_t>(std::min(right, kScreenRight)),
            static_cast<int16_t>(std::min(bottom, kScreenBottom))))
        return false;
    std::fprintf(stderr, "bmpview: the screen is saved as %s, that is %s\n", kCaptureName,
        dosdeck::shown(dos::native_name(kCaptureName)).c_str());
    return true;
}

// The picture's pixels, its top row at y = 101 (the frame's top edge is at
// 100); the header's fields, zero where the file lacks them. `shown` says
// whether the picture was.
PictureHeader ShowPicture(std::FILE* file, const char* filename, bool& shown)
{
    PictureRead read = ReadPicture(file, [](int16_t column, int16_t row, uint8_t red, uint8_t green, uint8_t blue) {
        gfx::putpixel(static_cast<int16_t>(kPictureLeft + column), static_cast<int16_t>(kPictureTop + 1 + row),
            GetColor(red, green, blue));
    });
    shown = ReportUnshown(read, filename);
    return read.header;
}

}  // namespace

// Searches the table for the smallest squared distance. The comparison is strict, so of two
// equally near colours the lower number wins.
int16_t GetColor(uint16_t red, uint16_t green, uint16_t blue)
{
    uint32_t best = kFarthest;
    int16_t index = 0;
    for (int16_t i = 0; i < 16; ++i) {
        // The operands are promoted to int before the subtraction, so a difference can be negative
        // although the parameters are unsigned.
        int32_t dr = COLORS[i][0] - red, dg = COLORS[i][1] - green, db = COLORS[i][2] - blue;
        uint32_t d = static_cast<uint32_t>(dr * dr) + static_cast<uint32_t>(dg * dg) + static_cast<uint32_t>(db * db);
        if (d < best) {
            best = d;
            index = i;
        }
        // Stops at the first entry that is close enough, even if a later one is nearer: (155, 230,
        // 234) is 536 from entry 9 and 201 from entry 11, and gives 9. The table's order therefore
        // affects the result.
        if (best < kCloseEnough)
            return index;
    }
    return index;
}

void DrawAxes(int16_t width, int16_t height)
{
    gfx::setcolor(gfx::WHITE);
    // The axis ends 50 pixels past the picture's right edge: for width 100 the edge is at 200 and
    // the arrow's tip at 250.
    Line(kPictureLeft, kPictureTop, width + 150, kPictureTop);
    Line(width + 150, kPictureTop, width + 145, 97);
    Line(width + 150, kPictureTop, width + 145, 103);
    Text(width + 154, 95, "X");
    Line(kPictureLeft, kPictureTop, kPictureLeft, height + 150);
    Line(kPictureLeft, height + 150, 97, height + 145);
    Line(kPictureLeft, height + 150, 103, height + 145);
    Text(95, height + 154, "Y");
    DrawTicks(width, height);
    // The longest line, with both sizes at -32768, takes 33 characters.
    char sizeLine[48];
    std::snprintf(sizeLine, sizeof sizeLine, "ImageSize: %d * %d pixels", width, height);
    gfx::setcolor(gfx::GREEN);
    gfx::outtextxy(100, 50, sizeLine);
}

bool ReadImage(const char* filename)
{
    std::FILE* file = dos::fopen(filename, "rb");
    if (!file) {
        const int error = errno;
        gfx::closegraph();
        std::printf("open file error!\n");
        std::fprintf(stderr, "bmpview: could not open \"%s\" (%s)\n", dosdeck::shown(filename).c_str(),
            std::strerror(error));
        dos::exit(1);
    }
    bool shown = false;
    PictureHeader header = ShowPicture(file, filename, shown);
    std::fclose(file);
    gfx::setcolor(kFrameColor);
    gfx::rectangle(kPictureLeft, kPictureTop, Screen(kPictureLeft + header.width), Screen(kPictureTop + header.height));
    DrawAxes(header.width, header.height);
    std::string fileLine = "FileName:\"" + std::string(filename) + "\" bpp=" + std::to_string(header.bpp);
    gfx::setcolor(gfx::CYAN);
    gfx::outtextxy(100, 30, fileLine.c_str());
    gfx::outtextxy(200, 460, "press any key to save screen to a bitmap.");
    dos::getch();
    return SaveScreen(header) && shown;
}

void main()
{
    std::printf("input the filename of bitmap file:\n");
    // With no word to read, the name is empty and ReadImage ends the program with its open error.
    std::string filename = dos::read_word().value_or("");
    int16_t gdriver = gfx::DETECT, gmode = 0;
    gfx::initgraph(&gdriver, &gmode, "c:\\tc\\");
    bool saved = ReadImage(filename.c_str());
    // A second key, after the one that started the save; it is awaited after a failed save too, so
    // that the screen can still be read.
    dos::getch();
    gfx::closegraph();
    if (!saved)
        dos::exit(1);
}

}  // namespace bmpview
