#include "bmpview.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <optional>
#include <string>

#include "dosdeck/conio.h"
#include "dosdeck/dos.h"
#include "dosdeck/graphics.h"
#include "picture_reader.h"
#include "screen_capture.h"

namespace bmpview {

namespace {

constexpr int16_t kPictureLeft = 100;
constexpr int16_t kPictureTop = 100;
constexpr int16_t kFrameColor = 63;  // the screen keeps the low four bits: white
constexpr uint32_t kFarthest = 3 * 255 * 255;
constexpr uint32_t kCloseEnough = 623;

// A coordinate worked out in 32 bits, kept to what the 16-bit drawing calls
// take, so a huge picture's axes run off the screen instead of wrapping
// back onto it.
int16_t Screen(int32_t value) { return static_cast<int16_t>(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX)); }

void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) { gfx::line(Screen(x1), Screen(y1), Screen(x2), Screen(y2)); }

void Text(int32_t x, int32_t y, const char* text) { gfx::outtextxy(Screen(x), Screen(y), text); }

void DrawTicks(int16_t width, int16_t height)
{
    char label[8];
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

void ReportUnshown(const PictureRead& read, const char* filename)
{
    switch (read.outcome) {
    case PictureOutcome::NotDecoded:
        std::printf("\"%s\" is not an uncompressed BMP picture of 1, 4, 8, 16, 24 or 32 bits: the picture is not "
                    "shown.\n",
            filename);
        break;
    case PictureOutcome::FileTooShort:
        std::printf("\"%s\" holds %" PRId64 " bytes, fewer than the %" PRId64
                    " its header describes: the picture is not shown.\n",
            filename, read.fileBytes, read.neededBytes);
        break;
    case PictureOutcome::Unreadable:
        std::printf("\"%s\" cannot be read: the picture is not shown.\n", filename);
        break;
    case PictureOutcome::NoRowBuffer:
        std::printf("no memory for a row of %" PRId32 " bytes: the picture is not shown.\n", read.stride);
        break;
    case PictureOutcome::Drawn:
    case PictureOutcome::NoArea:
        break;
    }
}

// The picture's pixels, its top row at y = 101 (the frame's top edge is at
// 100); the header's fields, zero where the file lacks them.
PictureHeader ShowPicture(std::FILE* file, const char* filename)
{
    PictureRead read = ReadPicture(file, [](int16_t column, int16_t row, uint8_t red, uint8_t green, uint8_t blue) {
        gfx::putpixel(static_cast<int16_t>(kPictureLeft + column), static_cast<int16_t>(kPictureTop + 1 + row),
            GetColor(red, green, blue));
    });
    ReportUnshown(read, filename);
    return read.header;
}

}  // namespace

int16_t GetColor(uint16_t red, uint16_t green, uint16_t blue)
{
    uint32_t best = kFarthest;
    int16_t index = 0;
    for (int16_t i = 0; i < 16; ++i) {
        int32_t dr = COLORS[i][0] - red, dg = COLORS[i][1] - green, db = COLORS[i][2] - blue;
        uint32_t d = static_cast<uint32_t>(dr * dr) + static_cast<uint32_t>(dg * dg) + static_cast<uint32_t>(db * db);
        if (d < best) {
            best = d;
            index = i;
        }
        if (best < kCloseEnough)
            return index;
    }
    return index;
}

void DrawAxes(int16_t width, int16_t height)
{
    gfx::setcolor(gfx::WHITE);
    Line(kPictureLeft, kPictureTop, width + 150, kPictureTop);
    Line(width + 150, kPictureTop, width + 145, 97);
    Line(width + 150, kPictureTop, width + 145, 103);
    Text(width + 154, 95, "X");
    Line(kPictureLeft, kPictureTop, kPictureLeft, height + 150);
    Line(kPictureLeft, height + 150, 97, height + 145);
    Line(kPictureLeft, height + 150, 103, height + 145);
    Text(95, height + 154, "Y");
    DrawTicks(width, height);
    char sizeLine[48];
    std::snprintf(sizeLine, sizeof sizeLine, "ImageSize: %d * %d pixels", width, height);
    gfx::setcolor(gfx::GREEN);
    gfx::outtextxy(100, 50, sizeLine);
}

void ReadImage(const char* filename)
{
    std::FILE* file = dos::fopen(filename, "rb");
    if (!file) {
        gfx::closegraph();
        std::printf("open file error!\n");
        dos::exit(1);
    }
    PictureHeader header = ShowPicture(file, filename);
    std::fclose(file);
    gfx::setcolor(kFrameColor);
    gfx::rectangle(kPictureLeft, kPictureTop, Screen(kPictureLeft + header.width), Screen(kPictureTop + header.height));
    DrawAxes(header.width, header.height);
    std::string fileLine = "FileName:\"" + std::string(filename) + "\" bpp=" + std::to_string(header.bpp);
    gfx::setcolor(gfx::CYAN);
    gfx::outtextxy(100, 30, fileLine.c_str());
    gfx::outtextxy(200, 460, "press any key to save screen to a bitmap.");
    dos::getch();
    CopyScreen("c:\\tc\\SCREEN.BMP", 0, 0, static_cast<int16_t>(header.width + 199),
        static_cast<int16_t>(header.height + 199));
}

void main()
{
    std::printf("input the filename of bitmap file:\n");
    std::string filename = dos::read_word().value_or("");
    int16_t gdriver = gfx::DETECT, gmode = 0;
    gfx::initgraph(&gdriver, &gmode, "c:\\tc\\");
    ReadImage(filename.c_str());
    dos::getch();
    gfx::closegraph();
}

}  // namespace bmpview
