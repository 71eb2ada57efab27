#include "picdial.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <numbers>

#include "dosdeck/dos.h"
#include "dosdeck/graphics.h"
#include "session_fixture.h"

namespace picdial {
namespace {

using namespace std::chrono_literals;
using dosdeck::testing::HeadlessSession;

constexpr int kBlack = 0, kBlue = 1, kCyan = 3, kRed = 4, kLightGray = 7, kDarkGray = 8, kLightBlue = 9,
              kYellow = 14, kWhite = 15;
const std::filesystem::path kPictures = DOSDECK_SOURCE_DIR "/pictures";

// A picture file's colour numbers as the library loads them.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> colours;
    int at(int x, int y) const { return colours[static_cast<size_t>(y * width + x)]; }
};

Picture LoadPicture(const std::string& name)
{
    Picture picture;
    HeadlessSession run({ .script = "wait 10\n" });
    run.run([&] {
        HBITMAP h = bitmap::bytes::LoadBitmap((kPictures / name).c_str());
        ASSERT_NE(h, nullptr);
        bitmap::BMSIZE size {};
        bitmap::bytes::GetBitmapSize(h, &size);
        picture.width = size.cx;
        picture.height = size.cy;
        for (int y = 0; y < size.cy; ++y)
            for (int x = 0; x < size.cx; ++x)
                picture.colours.push_back(bitmap::bytes::GetPixel(h, int16_t(x), int16_t(y)));
        bitmap::bytes::DeleteBitmap(h);
    });
    return picture;
}

// Loaded once, before any session of a test starts.
const Picture& Glyphs()
{
    static const Picture glyphs = LoadPicture("number.bmp");
    return glyphs;
}

const Picture& Cells()
{
    static const Picture cells = LoadPicture("CELLS12.bmp");
    return cells;
}

class PictureFiles : public ::testing::Environment {
public:
    void SetUp() override
    {
        Glyphs();
        Cells();
    }
};

const auto* const kPictureFiles = ::testing::AddGlobalTestEnvironment(new PictureFiles);

using ScreenAt = std::function<int(int, int)>;

// Whether the w x h block at (left, top) shows the picture's block at (px, py).
bool ShowsBlock(const ScreenAt& screen, int left, int top, const Picture& picture, int px, int py, int w, int h)
{
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (screen(left + x, top + y) != picture.at(px + x, py + y))
                return false;
    return true;
}

// Glyph g in cell i of the display at (272, 10).
bool ShowsGlyph(const ScreenAt& screen, int i, int g)
{
    return ShowsBlock(screen, 272 + 12 * i, 10, Glyphs(), 12 * g, 0, 12, 12);
}

bool BlockIs(const ScreenAt& screen, int left, int top, int w, int h, int colour)
{
    for (int y = top; y < top + h; ++y)
        for (int x = left; x < left + w; ++x)
            if (screen(x, y) != colour)
                return false;
    return true;
}

// Red pixels on the ring of minute dots, leaving out the dot at (x, y).
int RedDotPixels(const ScreenAt& screen, int x = -100, int y = -100)
{
    int red = 0;
    for (int py = 100; py < 380; ++py)
        for (int px = 180; px < 460; ++px) {
            const int r2 = (px - 320) * (px - 320) + (py - 240) * (py - 240);
            const bool near = std::abs(px - x) <= 6 && std::abs(py - y) <= 6;
            red += r2 >= 118 * 118 && r2 <= 132 * 132 && !near && screen(px, py) == kRed;
        }
    return red;
}

ScreenAt Live() { return [](int x, int y) { return gfx::getpixel(int16_t(x), int16_t(y)); }; }

void ResetDisplay() { std::memset(TimeInfo, -1, sizeof TimeInfo); }

void InClock(const std::function<void()>& body)
{
    HeadlessSession run({ .script = "wait 10\n", .delay_unit = kDelayUnit });
    run.run([&] {
        ResetDisplay();
        InitClock(nullptr);
        body();
    });
}

TEST(Picdial, DelayOfAPassIsWithinFiftyMilliseconds) { EXPECT_LE(200 * kDelayUnit, 50ms); }

TEST(Picdial, FaceDotsAndTitle)
{
    InClock([] {
        const std::pair<int, int> quarters[] = { { 320, 115 }, { 445, 240 }, { 320, 365 }, { 195, 240 } };
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(Dots[15 * k][0], quarters[k].first);
            EXPECT_EQ(Dots[15 * k][1], quarters[k].second);
            EXPECT_EQ(gfx::getpixel(int16_t(quarters[k].first), int16_t(quarters[k].second)), kYellow);
        }
        // dot 5 at P(125, -pi/3) = (320 + 62, 240 - 108), dot 7 at P(125, -48 degrees)
        EXPECT_EQ(Dots[5][0], 382);
        EXPECT_EQ(Dots[5][1], 132);
        EXPECT_EQ(Dots[7][0], 403);
        EXPECT_EQ(Dots[7][1], 148);
        EXPECT_EQ(gfx::getpixel(403, 148), kBlack);
        EXPECT_EQ(gfx::getpixel(405, 148), kDarkGray);
        EXPECT_EQ(gfx::getpixel(490, 240), kBlue);  // the ring, with no discs on it
        EXPECT_EQ(gfx::getpixel(320, 240 - 140), kBlue);
        EXPECT_EQ(gfx::getpixel(320 + 135, 240), kDarkGray);
        EXPECT_EQ(gfx::getpixel(320 + 205, 240), kDarkGray);
        EXPECT_EQ(gfx::getpixel(326, 240), kYellow);  // the cap
        EXPECT_EQ(gfx::getpixel(320, 240), kBlack);
        EXPECT_EQ(gfx::getpixel(328, 240), kDarkGray);
        int light = 0, dark = 0;
        for (int y = 459; y < 468; ++y)
            for (int x = 400; x < 400 + 29 * 8; ++x) {
                light += gfx::getpixel(int16_t(x), int16_t(y)) == kLightGray;
                dark += gfx::getpixel(int16_t(x), int16_t(y)) == kDarkGray;
            }
        EXPECT_GT(light, 0);  // the light copy shows above the dark one
        EXPECT_GT(dark, light);
    });
}

// The distance of (x, y) from (cx, cy), rounded: what a thick circle's band
// is made of.
long RoundedDistance(int x, int y, int cx, int cy) { return std::lround(std::hypot(x - cx, y - cy)); }

// Every pixel within rounded distance 210 of the centre, by what it must be:
// the two circles' 3-pixel bands dark grey, all of the ring between them
// blue, nothing blue or grey leaking out.
TEST(Picdial, TheRingIsTwoSolidBandsWithBlueBetween)
{
    InClock([] {
        for (int y = 240 - 211; y <= 240 + 211; ++y)
            for (int x = 320 - 211; x <= 320 + 211; ++x) {
                const long d = RoundedDistance(x, y, 320, 240);
                if (d < 134 || d > 210)
                    continue;
                const bool band = d <= 136 || (d >= 204 && d <= 206);
                const int expected = band ? kDarkGray : d < 204 ? kBlue : kBlack;
                ASSERT_EQ(gfx::getpixel(int16_t(x), int16_t(y)), expected) << x << "," << y << " at " << d;
            }
    });
}

// The cap: every pixel of the gap (rounded distance 6) between the bands of
// the circles of radius 4 and 8 yellow, all the way round.
TEST(Picdial, TheCapIsAClosedYellowRing)
{
    InClock([] {
        for (int y = 240 - 10; y <= 240 + 10; ++y)
            for (int x = 320 - 10; x <= 320 + 10; ++x) {
                const long d = RoundedDistance(x, y, 320, 240);
                const int expected = d == 6 ? kYellow : (d >= 3 && d <= 9) ? kDarkGray : kBlack;
                ASSERT_EQ(gfx::getpixel(int16_t(x), int16_t(y)), expected) << x << "," << y;
            }
    });
}

struct HandCase {
    int16_t hour, minute;
    int hourTipX, hourTipY, minuteTipX, minuteTipY;
};

// Tips worked out by hand: P(90, a) and P(110, a) from the hand angles.
const HandCase kHands[] = {
    { 3, 0, 410, 240, 320, 130 },    // hour at 0, minute at -pi/2
    { 6, 30, 297, 326, 320, 350 },   // hour at 105 degrees: (-23.29, 86.93)
    { 21, 45, 237, 206, 210, 240 },  // hour at 202.5 degrees: (-83.15, -34.44)
    { 12, 0, 320, 150, 320, 130 },
    { 0, 0, 320, 150, 320, 130 },    // hour mod 12: as at 12
};

TEST(Picdial, HandsPointWhereTheClockSays)
{
    for (const HandCase& c : kHands) {
        InClock([&] {
            DrawPointer(90, ((c.hour % 12) + c.minute / 60.0) * std::numbers::pi / 6 - std::numbers::pi / 2, 1, PosHour);
            DrawPointer(110, c.minute * std::numbers::pi / 30 - std::numbers::pi / 2, 0, PosMin);
            EXPECT_EQ(PosHour[2][0], c.hourTipX) << c.hour << ":" << c.minute;
            EXPECT_EQ(PosHour[2][1], c.hourTipY) << c.hour << ":" << c.minute;
            EXPECT_EQ(PosMin[2][0], c.minuteTipX) << c.hour << ":" << c.minute;
            EXPECT_EQ(PosMin[2][1], c.minuteTipY) << c.hour << ":" << c.minute;
            EXPECT_EQ(gfx::getpixel(int16_t(c.minuteTipX), int16_t(c.minuteTipY)), kLightGray);
            const int seedX = (7 * c.minuteTipX + 320) / 8, seedY = (7 * c.minuteTipY + 240) / 8;
            EXPECT_EQ(gfx::getpixel(int16_t(seedX), int16_t(seedY)), kLightBlue);
        });
    }
}

TEST(Picdial, HourHandVerticesAtThree)
{
    InClock([] {
        DrawPointer(90, 0, 1, PosHour);
        // P(9, -0.12) = (8.94, -1.08), P(72, -0.12) = (71.48, -8.62), mirrored below
        const int16_t expected[5][2] = { { 328, 239 }, { 391, 232 }, { 410, 240 }, { 391, 248 }, { 328, 241 } };
        for (int k = 0; k < 5; ++k) {
            EXPECT_EQ(PosHour[k][0], expected[k][0]) << k;
            EXPECT_EQ(PosHour[k][1], expected[k][1]) << k;
        }
        EXPECT_EQ(gfx::getpixel(410, 240), kDarkGray);
        EXPECT_EQ(gfx::getpixel(391, 240), kLightBlue);
        EXPECT_EQ(gfx::getpixel(391, 230), kBlack);
    });
}

// Every hand position of twelve hours, drawn and erased as the clock does,
// leaves the face as it was outside the cap, which the erased base lines nick.
TEST(Picdial, ErasingTheHandsRestoresTheFace)
{
    InClock([] {
        std::vector<int> face;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                face.push_back(gfx::getpixel(int16_t(x), int16_t(y)));
        int wrongMinutes = 0;
        for (int16_t m = 0; m < 720; ++m) {
            DrawPointer(90, (m / 60 + (m % 60) / 60.0) * std::numbers::pi / 6 - std::numbers::pi / 2, 1, PosHour);
            DrawPointer(110, (m % 60) * std::numbers::pi / 30 - std::numbers::pi / 2, 0, PosMin);
            ErasePointer(PosMin, 0);
            ErasePointer(PosHour, 1);
            int wrong = 0;
            for (int y = 0; y < 480; ++y)
                for (int x = 0; x < 640; ++x) {
                    const bool cap = (x - 320) * (x - 320) + (y - 240) * (y - 240) <= 12 * 12;
                    wrong += !cap && gfx::getpixel(int16_t(x), int16_t(y)) != face[size_t(y * 640 + x)];
                }
            if (wrong && ++wrongMinutes < 5)
                ADD_FAILURE() << "minute " << m << ": " << wrong << " pixels";
        }
        EXPECT_EQ(wrongMinutes, 0);
    });
}

TEST(Picdial, SecondMarkerAndItsRestore)
{
    InClock([] {
        DrawSecond(5, 1);
        EXPECT_EQ(gfx::getpixel(382, 132), kRed);
        EXPECT_EQ(gfx::getpixel(384, 132), kRed);
        EXPECT_EQ(gfx::getpixel(387, 132), kDarkGray);
        DrawSecond(5, 0);
        EXPECT_EQ(gfx::getpixel(382, 132), kYellow);
        EXPECT_EQ(gfx::getpixel(384, 132), kYellow);
        DrawSecond(7, 1);
        EXPECT_EQ(gfx::getpixel(403, 148), kRed);
        EXPECT_EQ(gfx::getpixel(404, 148), kDarkGray);
        DrawSecond(7, 0);
        EXPECT_EQ(gfx::getpixel(403, 148), kBlack);
        DrawSecond(60, 1);  // no such dot
        DrawSecond(-1, 1);
        EXPECT_EQ(gfx::getpixel(320, 115), kYellow);
    });
}

struct Frame {
    int x, colour;
};
// The frame's three thick rectangles: blue two and six pixels out from the
// cells, cyan between. Its left edge at row 15:
const Frame kFrameLeft[] = { { 271, kBlack }, { 270, kBlue }, { 269, kCyan }, { 267, kCyan }, { 266, kBlue },
    { 265, kBlack } };

bool FrameDrawn(const ScreenAt& screen)
{
    for (const Frame& f : kFrameLeft)
        if (screen(f.x, 15) != f.colour)
            return false;
    return screen(320, 8) == kBlue && screen(320, 6) == kCyan && screen(320, 4) == kBlue && screen(320, 24) == kCyan
        && screen(369, 15) == kBlue && screen(373, 15) == kBlue;
}

TEST(Picdial, FirstDisplayDrawsAllGlyphsAndTheFrameLaterOnlyChanges)
{
    HeadlessSession run({ .script = "wait 10\n", .delay_unit = kDelayUnit });
    run.run([] {
        ResetDisplay();
        InitClock(nullptr);
        HBITMAP glyphs = bitmap::bytes::LoadBitmap((kPictures / "number.bmp").c_str());
        ASSERT_NE(glyphs, nullptr);
        DrawTime(glyphs, 272, 10, 12, 34, 56);
        const int first[8] = { 1, 2, 10, 3, 4, 10, 5, 6 };
        for (int i = 0; i < 8; ++i) {
            EXPECT_TRUE(ShowsGlyph(Live(), i, first[i])) << i;
            EXPECT_EQ(TimeInfo[i], first[i]);
        }
        EXPECT_TRUE(FrameDrawn(Live()));

        // Paint over cell 0 and the frame: a later update must leave them be.
        for (int y = 0; y < 30; ++y)
            for (int x = 260; x < 284; ++x)
                gfx::putpixel(int16_t(x), int16_t(y), 13);
        DrawTime(glyphs, 272, 10, 12, 34, 57);
        EXPECT_TRUE(BlockIs(Live(), 260, 0, 24, 30, 13));
        EXPECT_TRUE(ShowsGlyph(Live(), 7, 7));
        EXPECT_TRUE(ShowsGlyph(Live(), 6, 5));
        EXPECT_EQ(TimeInfo[7], 7);

        DrawTime(glyphs, 272, 10, 12, 40, 0);
        EXPECT_TRUE(BlockIs(Live(), 260, 0, 24, 30, 13));
        for (int i : { 3, 4, 6, 7 })
            EXPECT_TRUE(ShowsGlyph(Live(), i, i == 3 ? 4 : 0)) << i;
        bitmap::bytes::DeleteBitmap(glyphs);
    });
}

TEST(Picdial, WithoutDigitPicturesOnlyTheFrameShows)
{
    InClock([] {
        DrawTime(nullptr, 272, 10, 9, 5, 7);
        EXPECT_TRUE(FrameDrawn(Live()));
        EXPECT_TRUE(BlockIs(Live(), 272, 10, 96, 12, kBlack));
        const int8_t expected[8] = { 0, 9, 10, 0, 5, 10, 0, 7 };
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(TimeInfo[i], expected[i]);
    });
}

// The built program in a folder of its own, as a user starts it.
class PicdialProgram : public ::testing::Test {
protected:
    void SetUp() override { m_dir = dosdeck::testing::make_temp_dir("picdial-test"); }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    void CopyPictures()
    {
        for (const char* name : { "CELLS12.bmp", "number.bmp" })
            std::filesystem::copy_file(kPictures / name, m_dir / name);
    }

    struct Run {
        int status = -1;
        std::vector<uint8_t> end;
        std::map<std::string, std::vector<uint8_t>> snaps;
        ScreenAt at(const std::vector<uint8_t>& screen) const
        {
            return [&screen](int x, int y) { return int(screen[size_t(y * 640 + x)]); };
        }
    };

    // Runs picdial from the folder; "snap NAME" lines in the script name
    // snapshots kept in the result.
    Run Start(const std::string& time, const std::string& script, const std::vector<std::string>& snaps = {})
    {
        std::ofstream(m_dir / "script.txt") << script;
        const auto end = m_dir / "end.bmp";
        auto result = dosdeck::testing::run_process(DOSDECK_BIN_DIR "/picdial",
            { { "DOSDECK_INPUT", (m_dir / "script.txt").string() }, { "DOSDECK_TIME", time },
                { "DOSDECK_SNAPSHOT", end.string() }, { "DOSDECK_DRIVE_C", (m_dir / "c").string() } },
            "", m_dir);
        EXPECT_EQ(result.status, 0) << result.err;
        Run run;
        run.status = result.status;
        run.end = dosdeck::testing::read_snapshot(end).value_or(std::vector<uint8_t>(640 * 480, 255));
        for (const std::string& name : snaps)
            run.snaps[name] = dosdeck::testing::read_snapshot(m_dir / name).value_or(std::vector<uint8_t>(640 * 480, 255));
        return run;
    }

    std::filesystem::path m_dir;
};

TEST_F(PicdialProgram, PicturesFromTheCurrentFolder)
{
    CopyPictures();
    Run run = Start("10:09:37", "wait 1500\n");
    const ScreenAt screen = run.at(run.end);
    // picture 0 at 3 o'clock, P(170, 0) = (490, 240); picture 9 at 12, (320, 70)
    EXPECT_TRUE(ShowsBlock(screen, 470, 220, Cells(), 0, 0, 40, 40));
    EXPECT_TRUE(ShowsBlock(screen, 300, 50, Cells(), 9 * 40, 0, 40, 40));
    EXPECT_EQ(screen(490 + 25, 240), kWhite);  // the disc around the picture
    EXPECT_EQ(screen(490 + 30, 240), kCyan);
    const int shown[8] = { 1, 0, 10, 0, 9, 10, 3, 8 };
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(ShowsGlyph(screen, i, shown[i])) << i;
    EXPECT_TRUE(FrameDrawn(screen));
}

// Picture files that are there but hold no picture; missing everywhere, they
// stop the program before it starts (platform/core's start test).
TEST_F(PicdialProgram, BothPicturesUnreadable)
{
    for (const char* name : { "CELLS12.bmp", "number.bmp" })
        std::ofstream(m_dir / name, std::ios::trunc);
    Run run = Start("10:09:44", "wait 1500\n");
    const ScreenAt screen = run.at(run.end);
    EXPECT_TRUE(BlockIs(screen, 470, 220, 40, 40, kBlue));
    EXPECT_TRUE(BlockIs(screen, 300, 50, 40, 40, kBlue));
    EXPECT_TRUE(BlockIs(screen, 272, 10, 96, 12, kBlack));
    EXPECT_TRUE(FrameDrawn(screen));
    EXPECT_EQ(screen(195, 240), kRed);  // dot 45
    EXPECT_EQ(RedDotPixels(screen, 195, 240), 0);
}

TEST_F(PicdialProgram, TheMarkerMovesAndTheDisplayFollowsWithinAPass)
{
    CopyPictures();
    // The second turns 505 ms in; 45 ms later the display shows it.
    Run run = Start("12:00:00", "wait 5\ntime 12:00:04.50\nwait 545\nsnap a.bmp\nwait 2000\nsnap b.bmp\nwait 1000\n",
        { "a.bmp", "b.bmp" });
    const ScreenAt a = run.at(run.snaps["a.bmp"]);
    EXPECT_TRUE(ShowsGlyph(a, 7, 5));
    EXPECT_EQ(a(382, 132), kRed);  // dot 5
    EXPECT_EQ(RedDotPixels(a, 382, 132), 0);
    const ScreenAt b = run.at(run.snaps["b.bmp"]);
    EXPECT_TRUE(ShowsGlyph(b, 7, 7));
    EXPECT_EQ(b(403, 148), kRed);     // dot 7
    EXPECT_EQ(b(382, 132), kYellow);  // dot 5 left behind: a multiple of 5
    EXPECT_EQ(RedDotPixels(b, 403, 148), 0);
    const ScreenAt end = run.at(run.end);
    EXPECT_TRUE(ShowsGlyph(end, 7, 8));
    EXPECT_EQ(end(403, 148), kBlack);  // dot 7 left behind
}

TEST_F(PicdialProgram, StartedAtSecondZeroTheDisplayWaitsForTheNextSecond)
{
    CopyPictures();
    Run run = Start("08:15:00", "wait 900\nsnap a.bmp\nwait 300\n", { "a.bmp" });
    const ScreenAt a = run.at(run.snaps["a.bmp"]);
    EXPECT_TRUE(BlockIs(a, 260, 0, 120, 30, kBlack));
    EXPECT_EQ(RedDotPixels(a), 0);
    const ScreenAt end = run.at(run.end);
    const int shown[8] = { 0, 8, 10, 1, 5, 10, 0, 1 };
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(ShowsGlyph(end, i, shown[i])) << i;
    EXPECT_GT(RedDotPixels(end), 0);
}

TEST_F(PicdialProgram, MidnightRedrawsBothHandsAndSixCells)
{
    CopyPictures();
    Run run = Start("23:59:58", "wait 1500\nsnap before.bmp\nwait 1000\n", { "before.bmp" });
    const ScreenAt before = run.at(run.snaps["before.bmp"]);
    const int old[8] = { 2, 3, 10, 5, 9, 10, 5, 9 };
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(ShowsGlyph(before, i, old[i])) << i;
    // 23:59: the minute hand's tip P(110, 264 degrees) = (309, 131), its seed (310, 144)
    EXPECT_EQ(before(310, 144), kLightBlue);
    const ScreenAt after = run.at(run.end);
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(ShowsGlyph(after, i, i == 2 || i == 5 ? 10 : 0)) << i;
    EXPECT_EQ(after(310, 144), kBlack);
    EXPECT_EQ(after(320, 130), kLightGray);  // both hands at 12, the minute hand on top
    EXPECT_EQ(after(320, 145), kLightBlue);
    EXPECT_EQ(after(320, 115), kRed);  // dot 0, dot 59 left behind
    EXPECT_EQ(RedDotPixels(after, 320, 115), 0);
}

// A folder whose name leaves no room for "\\CELLS12.bmp" in 256 characters:
// the pictures count as missing and nothing runs past the name's buffer.
TEST_F(PicdialProgram, AFolderNameTooLongForThePictureNames)
{
    // 248 characters natively, 250 as "Z:\\..." on DOS
    const auto folder = m_dir / std::string(247 - m_dir.string().size(), 'x');
    ASSERT_EQ(folder.string().size(), 248u);
    std::filesystem::create_directories(folder);
    for (const char* name : { "CELLS12.bmp", "number.bmp" })
        std::filesystem::copy_file(kPictures / name, folder / name);
    std::ofstream(m_dir / "script.txt") << "wait 1500\n";
    const auto end = m_dir / "end.bmp";
    auto result = dosdeck::testing::run_process(DOSDECK_BIN_DIR "/picdial",
        { { "DOSDECK_INPUT", (m_dir / "script.txt").string() }, { "DOSDECK_TIME", "10:09:44" },
            { "DOSDECK_SNAPSHOT", end.string() } },
        "", folder);
    EXPECT_EQ(result.status, 0) << result.err;
    auto pixels = dosdeck::testing::read_snapshot(end);
    ASSERT_TRUE(pixels.has_value());
    const ScreenAt screen = [&](int x, int y) { return int((*pixels)[size_t(y * 640 + x)]); };
    EXPECT_TRUE(BlockIs(screen, 470, 220, 40, 40, kBlue));
    EXPECT_TRUE(BlockIs(screen, 272, 10, 96, 12, kBlack));
    EXPECT_TRUE(FrameDrawn(screen));
}

TEST_F(PicdialProgram, AKeyEndsTheClock)
{
    CopyPictures();
    Run run = Start("12:00:00", "wait 1100\nkey a\nwait 3000\n");
    const int shown[8] = { 1, 2, 10, 0, 0, 10, 0, 1 };
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(ShowsGlyph(run.at(run.end), i, shown[i])) << i;
}

}  // namespace
}  // namespace picdial
