#include "picdial.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "dosdeck/dos.h"
#include "dosdeck/graphics.h"

namespace picdial {

using namespace bitmap::bytes;

int8_t TimeInfo[8] = { -1, -1, -1, -1, -1, -1, -1, -1 };
int16_t Dots[60][2];
int16_t PosHour[5][2];
int16_t PosMin[5][2];

namespace {

constexpr int16_t kCentreX = 320;
constexpr int16_t kCentreY = 240;
constexpr double kPi6 = std::numbers::pi / 6;
constexpr double kPi30 = std::numbers::pi / 30;
constexpr double kPi2 = std::numbers::pi / 2;
constexpr int16_t kDisplayX = 272;
constexpr int16_t kDisplayY = 10;
constexpr int16_t kSeparator = 10;
const char kTitle[] = "PICTURE DIAL -- by bramblecot";

// P(R, theta): each product cut toward zero before the centre is added.
void Polar(double r, double theta, int16_t point[2])
{
    point[0] = static_cast<int16_t>(kCentreX + static_cast<int16_t>(r * std::cos(theta)));
    point[1] = static_cast<int16_t>(kCentreY + static_cast<int16_t>(r * std::sin(theta)));
}

void DrawOutline(int16_t p[5][2])
{
    for (int k = 0; k < 5; ++k)
        gfx::line(p[k][0], p[k][1], p[(k + 1) % 5][0], p[(k + 1) % 5][1]);
}

int16_t OutlineColor(int16_t isHour) { return isHour ? gfx::DARKGRAY : gfx::LIGHTGRAY; }

// The twelve discs, picture 0 at 3 o'clock.
void DrawDiscs(HBITMAP hBitmap)
{
    gfx::setfillstyle(gfx::SOLID_FILL, gfx::WHITE);
    for (int16_t i = 0; i < 12; ++i) {
        int16_t p[2];
        Polar(170, i * kPi6, p);
        gfx::setcolor(gfx::CYAN);
        gfx::circle(p[0], p[1], 30);
        gfx::floodfill(static_cast<int16_t>(p[0] + 3), static_cast<int16_t>(p[1] + 3), gfx::CYAN);
        gfx::circle(p[0], p[1], 28);
        BitBlt(hBitmap, static_cast<int16_t>(p[0] - 20), static_cast<int16_t>(p[1] - 20), 40, 40,
            static_cast<int16_t>(40 * i), 0);
    }
}

// Sixty dots from 12 o'clock, every fifth a larger yellow one.
void DrawDots()
{
    gfx::setcolor(gfx::DARKGRAY);
    gfx::setfillstyle(gfx::SOLID_FILL, gfx::YELLOW);
    for (int16_t i = 0; i < 60; ++i) {
        Polar(125, i * kPi30 - kPi2, Dots[i]);
        if (i % 5 == 0) {
            gfx::circle(Dots[i][0], Dots[i][1], 5);
            gfx::floodfill(Dots[i][0], Dots[i][1], gfx::DARKGRAY);
        } else {
            gfx::circle(Dots[i][0], Dots[i][1], 2);
        }
    }
}

// Drawn twice, the dark copy one pixel below the light one.
void DrawTitle()
{
    gfx::setcolor(gfx::LIGHTGRAY);
    gfx::outtextxy(400, 459, kTitle);
    gfx::setcolor(gfx::DARKGRAY);
    gfx::outtextxy(400, 460, kTitle);
}

void DrawHands(int16_t hour, int16_t minute)
{
    DrawPointer(90, ((hour % 12) + minute * 1.0 / 60) * kPi6 - kPi2, 1, PosHour);
    DrawPointer(110, minute * kPi30 - kPi2, 0, PosMin);
}

void DrawFrame(int16_t xpos, int16_t ypos)
{
    gfx::setcolor(gfx::BLUE);
    gfx::rectangle(xpos - 3, ypos - 3, xpos + 98, ypos + 14);
    gfx::rectangle(xpos - 5, ypos - 5, xpos + 100, ypos + 16);
    gfx::setcolor(gfx::CYAN);
    gfx::rectangle(xpos - 4, ypos - 4, xpos + 99, ypos + 15);
}

// The picture's full name in the current folder, or an empty name (no
// picture) when it would not fit the 256 characters.
void NameInCurrentFolder(char (&path)[256], const char* name)
{
    char folder[256];
    if (!dos::getcwd(folder, sizeof folder)
        || std::snprintf(path, sizeof path, "%s%s", folder, name) >= static_cast<int>(sizeof path))
        path[0] = '\0';
}

// Redraws what the new reading changed: the hands once a minute (the
// minute hand erased first and drawn last, on top), the marker and the
// display once a second.
void FollowTime(const dos::time& curTime, int16_t& lastH, int16_t& lastM, int16_t& lastS, HBITMAP hBitmapNums)
{
    if (curTime.ti_min != lastM) {
        ErasePointer(PosMin, 0);
        ErasePointer(PosHour, 1);
        lastM = curTime.ti_min;
        lastH = curTime.ti_hour;
        DrawHands(lastH, lastM);
    }
    if (curTime.ti_sec != lastS) {
        DrawSecond(lastS, 0);
        lastS = curTime.ti_sec;
        DrawSecond(lastS, 1);
        DrawTime(hBitmapNums, kDisplayX, kDisplayY, lastH, lastM, lastS);
    }
}

// Holds a picture to the end of main, however main ends: returning after a
// key, or unwound by the platform when a script's input is used up.
class OwnedPicture {
public:
    explicit OwnedPicture(HBITMAP hBitmap) : m_hBitmap(hBitmap) {}
    ~OwnedPicture() { DeleteBitmap(m_hBitmap); }
    OwnedPicture(const OwnedPicture&) = delete;
    OwnedPicture& operator=(const OwnedPicture&) = delete;

    HBITMAP get() const { return m_hBitmap; }

private:
    HBITMAP m_hBitmap;
};

}  // namespace

// The cap is the one-pixel gap between the 3-pixel bands of radius 4 and 8.
// The two bands touch corner to corner in eight places, cutting the gap in
// pieces no fill from one seed goes round, so the yellow band of radius 6
// goes down first and the grey bands leave its middle: a closed ring.
void DrawClockCenter()
{
    gfx::setcolor(gfx::YELLOW);
    gfx::circle(kCentreX, kCentreY, 6);
    gfx::setcolor(gfx::DARKGRAY);
    gfx::circle(kCentreX, kCentreY, 8);
    gfx::circle(kCentreX, kCentreY, 4);
}

void InitClock(HBITMAP hBitmap)
{
    int16_t gdriver = gfx::DETECT, gmode = 0;
    gfx::registerdriver();
    gfx::initgraph(&gdriver, &gmode, "");
    gfx::setcolor(gfx::DARKGRAY);
    gfx::setlinestyle(gfx::SOLID_LINE, 0, gfx::THICK_WIDTH);
    gfx::circle(kCentreX, kCentreY, 205);
    gfx::circle(kCentreX, kCentreY, 135);
    gfx::setfillstyle(gfx::SOLID_FILL, gfx::BLUE);
    gfx::floodfill(490, 240, gfx::DARKGRAY);
    DrawClockCenter();
    if (hBitmap)
        DrawDiscs(hBitmap);
    DrawDots();
    DrawTitle();
}

void DrawPointer(int16_t r, double a, int16_t isHour, int16_t p[5][2])
{
    const int16_t r1 = static_cast<int16_t>((4 * r) / 5);
    const double d = isHour ? 0.12 : 0.05;
    Polar(9, a - d, p[0]);
    Polar(r1, a - d, p[1]);
    Polar(r, a, p[2]);
    Polar(r1, a + d, p[3]);
    Polar(9, a + d, p[4]);
    gfx::setcolor(OutlineColor(isHour));
    DrawOutline(p);
    gfx::setfillstyle(gfx::SOLID_FILL, gfx::LIGHTBLUE);
    gfx::floodfill(static_cast<int16_t>((7 * p[2][0] + kCentreX) / 8), static_cast<int16_t>((7 * p[2][1] + kCentreY) / 8),
        OutlineColor(isHour));
}

void ErasePointer(int16_t p[5][2], int16_t isHour)
{
    if (isHour) {
        gfx::setcolor(gfx::DARKGRAY);
        DrawOutline(p);
    }
    gfx::setfillstyle(gfx::SOLID_FILL, gfx::BLACK);
    gfx::floodfill(static_cast<int16_t>((p[2][0] + kCentreX) / 2), static_cast<int16_t>((p[2][1] + kCentreY) / 2),
        OutlineColor(isHour));
    gfx::setcolor(gfx::BLACK);
    DrawOutline(p);
}

void DrawSecond(int16_t second, int16_t isDrawOrErase)
{
    if (second < 0 || second >= 60)
        return;
    const int16_t unmarked = second % 5 == 0 ? gfx::YELLOW : gfx::BLACK;
    gfx::setfillstyle(gfx::SOLID_FILL, isDrawOrErase ? static_cast<int16_t>(gfx::RED) : unmarked);
    gfx::floodfill(Dots[second][0], Dots[second][1], gfx::DARKGRAY);
}

void DrawNumber(HBITMAP hBitmap, int8_t index, int16_t xpos, int16_t ypos)
{
    BitBlt(hBitmap, xpos, ypos, 12, 12, static_cast<int16_t>(index * 12), 0);
}

void DrawTime(HBITMAP hBitmap, int16_t xpos, int16_t ypos, int16_t hour, int16_t min, int16_t sec)
{
    const int8_t glyphs[8] = { static_cast<int8_t>(hour / 10), static_cast<int8_t>(hour % 10), kSeparator,
        static_cast<int8_t>(min / 10), static_cast<int8_t>(min % 10), kSeparator, static_cast<int8_t>(sec / 10),
        static_cast<int8_t>(sec % 10) };
    int16_t matched = 0;
    for (int16_t i = 0; i < 8; ++i) {
        if (TimeInfo[i] == glyphs[i]) {
            ++matched;
            continue;
        }
        TimeInfo[i] = glyphs[i];
        DrawNumber(hBitmap, glyphs[i], static_cast<int16_t>(xpos + 12 * i), ypos);
    }
    if (matched == 0)
        DrawFrame(xpos, ypos);
}

void main()
{
    int16_t lastH = -1, lastM = -1, lastS = 0;
    char pathCells[256], pathNum[256];
    NameInCurrentFolder(pathCells, "\\CELLS12.bmp");
    NameInCurrentFolder(pathNum, "\\number.bmp");

    HBITMAP hBitmapHeads = LoadBitmap(pathCells);
    InitClock(hBitmapHeads);
    DeleteBitmap(hBitmapHeads);
    const OwnedPicture hBitmapNums(LoadBitmap(pathNum));  // freed after closegraph

    dos::time curTime;
    dos::gettime(&curTime);
    lastM = curTime.ti_min;
    lastH = curTime.ti_hour;
    DrawHands(lastH, lastM);
    while (!dos::kbhit()) {
        dos::gettime(&curTime);
        FollowTime(curTime, lastH, lastM, lastS, hBitmapNums.get());
        dos::delay(200);
    }
    gfx::closegraph();
}

}  // namespace picdial
