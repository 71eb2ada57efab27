#include "bmpview.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

#include "allocation.h"
#include "dosdeck/graphics.h"
#include "image_magick.h"
#include "session_fixture.h"
#include "test_pictures.h"

namespace bmpview {
namespace {

using namespace bmpview::testing;
using dosdeck::testing::HeadlessSession;
using dosdeck::testing::image_magick;

constexpr int kBlack = 0, kRed = 4, kWhite = 15;

// The 16 colours' red, green and blue, in colour-number order.
const std::vector<Rgb> kColors = { { 0, 0, 0 }, { 0, 0, 255 }, { 0, 128, 0 }, { 0, 255, 255 }, { 255, 0, 0 },
    { 255, 0, 255 }, { 165, 42, 42 }, { 211, 211, 211 }, { 169, 169, 169 }, { 173, 216, 230 }, { 144, 238, 144 },
    { 144, 238, 238 }, { 238, 144, 144 }, { 238, 144, 238 }, { 255, 255, 0 }, { 255, 255, 255 } };

TEST(BmpviewColors, AreTheBitmapLibrarysTable)
{
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(COLORS[i][c], kColors[static_cast<size_t>(i)][static_cast<size_t>(c)]) << i;
}

TEST(BmpviewGetColor, ExactEntriesAndTheFirstCloseEnoughWin)
{
    for (int16_t i = 0; i < 16; ++i) {
        const Rgb& c = kColors[static_cast<size_t>(i)];
        EXPECT_EQ(GetColor(c[0], c[1], c[2]), i);
    }
    struct Case {
        uint16_t red, green, blue;
        int16_t color;
    };
    const Case cases[] = {
        { 200, 200, 200, 7 },  // 3 x 11^2 = 363 from LIGHTGRAY
        { 158, 228, 234, 9 },  // LIGHTBLUE at 385 comes before LIGHTCYAN at 312
        { 190, 190, 190, 7 },  // LIGHTGRAY and DARKGRAY both at 1323: the lower number
        { 14, 0, 0, 0 },       // 196 from BLACK
        { 128, 128, 128, 8 },  // nothing below 623: the nearest, DARKGRAY at 5043
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetColor(c.red, c.green, c.blue), c.color) << c.red << "," << c.green << "," << c.blue;
}

// The screen of ReadImage, drawn in a headless session whose one key is
// the key the capture waits for.
struct Shown {
    int status = -1;
    std::string printed;
    std::vector<uint8_t> screen;
    std::filesystem::path capture;

    int at(int x, int y) const { return screen[static_cast<size_t>(y * 640 + x)]; }
    long count(int color) const { return std::count(screen.begin(), screen.end(), color); }
};

class BmpviewScreen : public PictureFiles {
protected:
    Shown Show(const std::filesystem::path& file)
    {
        Shown shown;
        auto drive_c = m_dir / "c";
        HeadlessSession run({ .script = "key Space\nwait 1000\n", .delay_unit = kDelayUnit, .drive_c = drive_c });
        shown.printed = Printed([&] {
            shown.status = run.run([&] {
                int16_t driver = gfx::DETECT, mode = 0;
                gfx::initgraph(&driver, &mode, "c:\\tc\\");
                ReadImage(file.c_str());
            });
        });
        auto pixels = run.screen().pixels();
        shown.screen.assign(pixels.begin(), pixels.end());
        shown.capture = drive_c / "tc" / "SCREEN.BMP";
        return shown;
    }
};

// The 16 colours and (200, 200, 200), which shows as LIGHTGRAY: pixel
// (x, y) of the pattern is shade (x + 3 y) % 17.
std::vector<Rgb> Shades()
{
    std::vector<Rgb> shades = kColors;
    shades.push_back({ 200, 200, 200 });
    return shades;
}

int ShadeNumber(int x, int y)
{
    int shade = (x + 3 * y) % 17;
    return shade < 16 ? shade : 7;
}

// The screen the 100 x 50 picture of Shades must give, drawn here from the
// hand-worked positions: picture, frame, axes, ticks, labels, captions.
std::vector<uint8_t> ExpectedScreenOf100By50(const std::string& fileLine)
{
    HeadlessSession run({ .script = "wait 1000\n" });
    run.run([&] {
        int16_t driver = gfx::DETECT, mode = 0;
        gfx::initgraph(&driver, &mode, "");
        for (int16_t y = 0; y < 50; ++y)
            for (int16_t x = 0; x < 100; ++x)
                gfx::putpixel(static_cast<int16_t>(100 + x), static_cast<int16_t>(101 + y),
                    static_cast<int16_t>(ShadeNumber(x, y)));
        gfx::setcolor(kWhite);
        gfx::rectangle(100, 100, 200, 150);
        gfx::line(100, 100, 250, 100);
        gfx::line(250, 100, 245, 97);
        gfx::line(250, 100, 245, 103);
        gfx::outtextxy(254, 95, "X");
        gfx::line(100, 100, 100, 200);
        gfx::line(100, 200, 97, 195);
        gfx::line(100, 200, 103, 195);
        gfx::outtextxy(95, 204, "Y");
        for (int16_t i = 0; i <= 120; i = static_cast<int16_t>(i + 10))
            gfx::line(static_cast<int16_t>(100 + i), 97, static_cast<int16_t>(100 + i), 100);
        for (int16_t i : { 0, 50, 100 })
            gfx::line(static_cast<int16_t>(100 + i), 94, static_cast<int16_t>(100 + i), 97);
        gfx::outtextxy(95, 85, "0");
        gfx::outtextxy(145, 85, "50");
        gfx::outtextxy(195, 85, "100");
        for (int16_t j = 0; j <= 70; j = static_cast<int16_t>(j + 10))
            gfx::line(97, static_cast<int16_t>(100 + j), 100, static_cast<int16_t>(100 + j));
        gfx::line(94, 100, 97, 100);
        gfx::line(94, 150, 97, 150);
        gfx::outtextxy(70, 98, "0");
        gfx::outtextxy(70, 148, "50");
        gfx::setcolor(gfx::GREEN);
        gfx::outtextxy(100, 50, "ImageSize: 100 * 50 pixels");
        gfx::setcolor(gfx::CYAN);
        gfx::outtextxy(100, 30, fileLine.c_str());
        gfx::outtextxy(200, 460, "press any key to save screen to a bitmap.");
    });
    auto pixels = run.screen().pixels();
    return std::vector<uint8_t>(pixels.begin(), pixels.end());
}

// Every pixel of a capture as ImageMagick reads it: "x,y: (r,g,b".
std::map<std::pair<int, int>, Rgb> PixelsByImageMagick(const std::filesystem::path& file)
{
    std::map<std::pair<int, int>, Rgb> pixels;
    std::istringstream text(CommandOutput(image_magick("convert") + " '" + file.string() + "' -depth 8 txt:-"));
    std::string line;
    while (std::getline(text, line)) {
        int x, y, r, g, b;
        if (std::sscanf(line.c_str(), "%d,%d: (%d,%d,%d", &x, &y, &r, &g, &b) == 5)
            pixels[{ x, y }] = Rgb { static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b) };
    }
    return pixels;
}

TEST_F(BmpviewScreen, TheHundredByFiftyPictureWithItsAxesAndCapture)
{
    auto file = Make(Pattern(100, 50, Shades()), "-type truecolor", "bmp3:picture.bmp");
    Shown shown = Show(file);
    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(shown.printed, "");
    std::string fileLine = "FileName:\"" + file.string() + "\" bpp=24";
    std::vector<uint8_t> expected = ExpectedScreenOf100By50(fileLine);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            ASSERT_EQ(shown.at(x, y), expected[static_cast<size_t>(y * 640 + x)]) << x << "," << y;

    ASSERT_TRUE(std::filesystem::exists(shown.capture));
    EXPECT_EQ(CommandOutput(image_magick("identify") + " -format '%m %wx%h %z' '" + shown.capture.string() + "'"),
        "BMP3 300x250 4");
    auto pixels = PixelsByImageMagick(shown.capture);
    ASSERT_EQ(pixels.size(), 300u * 250u);
    for (int y = 0; y < 250; ++y)
        for (int x = 0; x < 300; ++x)
            ASSERT_EQ((pixels[{ x, y }]), kColors[static_cast<size_t>(shown.at(x, y))]) << x << "," << y;
}

TEST_F(BmpviewScreen, AThreePixelWidePictureSkipsItsRowPadding)
{
    Picture picture { 3, 2, { kColors[4], kColors[2], kColors[1], kColors[14], kColors[5], kColors[3] } };
    Shown shown = Show(Make(picture, "-type truecolor", "bmp3:three.bmp"));
    // column 0 lies under the frame's left edge, row 1 under its bottom edge
    EXPECT_EQ(shown.at(101, 101), 2);
    EXPECT_EQ(shown.at(102, 101), 1);
    EXPECT_EQ(shown.at(100, 101), kWhite);
    EXPECT_EQ(shown.at(103, 101), kWhite);
    EXPECT_EQ(shown.at(101, 102), kWhite);
    EXPECT_EQ(shown.count(kRed), 0);
    EXPECT_EQ(Get32(ReadBytes(shown.capture), 18), 203u);
}

TEST_F(BmpviewScreen, NoPictureRowsForZeroOrNegativeHeight)
{
    struct Case {
        int32_t height;
        uint32_t captureRows;
    };
    for (Case c : { Case { 0, 200 }, Case { -2, 198 } }) {
        auto file = Make(Pattern(100, 2, { kColors[4] }), "-type truecolor", "bmp3:flat.bmp",
            [&](auto& bytes) { Put32(bytes, 22, static_cast<uint32_t>(c.height)); });
        Shown shown = Show(file);
        EXPECT_EQ(shown.printed, "") << c.height;
        EXPECT_EQ(shown.count(kRed), 0) << c.height;
        EXPECT_EQ(shown.at(150, 100 + c.height), kWhite) << c.height;  // the frame's bottom edge
        EXPECT_EQ(shown.at(100, 150 + c.height), kWhite) << c.height;  // the Y arrow's tip
        EXPECT_EQ(shown.at(250, 100), kWhite) << c.height;             // the X arrow's tip
        auto capture = ReadBytes(shown.capture);
        ASSERT_GE(capture.size(), 54u) << c.height;
        EXPECT_EQ(Get32(capture, 22), c.captureRows) << c.height;
    }
}

TEST_F(BmpviewScreen, UnreadablePicturesLeaveTheAxesAndSayWhy)
{
    struct Case {
        const char* label;
        const char* options;
        std::function<void(std::vector<uint8_t>&)> patch;
        bool failAllocation;
        std::string message;  // after the quoted file name, or alone
        bool named;
    };
    const Case cases[] = {
        { "run-length", "-type palette -compress rle", {}, false,
            " is not an uncompressed BMP picture of 1, 4, 8, 16, 24 or 32 bits: the picture is not shown.\n", true },
        { "cut short", "-type truecolor", [](auto& bytes) { bytes.resize(1000); }, false,
            " holds 1000 bytes, fewer than the 15054 its header describes: the picture is not shown.\n", true },
        { "no row buffer", "-type truecolor", {}, true, "no memory for a row of 300 bytes: the picture is not shown.\n",
            false },
    };
    for (const Case& c : cases) {
        auto file = Make(Pattern(100, 50, { kColors[4], kColors[1] }), c.options, "bmp3:unread.bmp", c.patch);
        if (c.failAllocation)
            Allocate = [](size_t bytes) -> void* { return bytes == 300 ? nullptr : std::malloc(bytes); };
        Shown shown = Show(file);
        Allocate = std::malloc;
        EXPECT_EQ(shown.status, 0) << c.label;
        EXPECT_EQ(shown.printed, c.named ? "\"" + file.string() + "\"" + c.message : c.message) << c.label;
        EXPECT_EQ(shown.count(kRed), 0) << c.label;
        EXPECT_GT(shown.count(gfx::GREEN), 0) << c.label;  // the size line still shows
        EXPECT_EQ(shown.at(200, 125), kWhite) << c.label;  // the frame
        EXPECT_EQ(shown.at(150, 120), kBlack) << c.label;  // and nothing inside
        EXPECT_EQ(ReadBytes(shown.capture).size(), 38118u) << c.label;
    }
}

// As on DOS, a folder does not open as a file.
TEST_F(BmpviewScreen, AFolderFailsToOpen)
{
    Shown shown = Show(m_dir);
    EXPECT_EQ(shown.status, 1);
    EXPECT_EQ(shown.printed, "open file error!\n");
    EXPECT_FALSE(std::filesystem::exists(shown.capture));
}

// The built program as a user runs it, in a folder of its own.
class BmpviewProgram : public BmpviewScreen {
protected:
    dosdeck::testing::ProcessResult Run(const std::string& typed, const std::filesystem::path& working_dir)
    {
        auto script = m_dir / "keys.txt";
        std::ofstream(script) << "wait 100\nsnap " << (m_dir / "shown.bmp").string()
                              << "\nkey Space\nwait 100\nkey Space\n";
        return dosdeck::testing::run_process(DOSDECK_BIN_DIR "/bmpview",
            { { "DOSDECK_INPUT", script.string() }, { "DOSDECK_SNAPSHOT", Snapshot().string() },
                { "DOSDECK_DRIVE_C", DriveC().string() } },
            typed + "\n", working_dir);
    }

    std::filesystem::path Snapshot() const { return m_dir / "end.bmp"; }
    std::filesystem::path DriveC() const { return m_dir / "c"; }
    std::filesystem::path Capture() const { return DriveC() / "tc" / "SCREEN.BMP"; }
};

TEST_F(BmpviewProgram, ShowsTheTypedFileAndSavesTheScreenOnDriveC)
{
    auto folder = m_dir / "work" / "Pics";
    std::filesystem::create_directories(folder);
    auto red = Make(Pattern(100, 50, { kColors[4] }), "-type truecolor", "bmp3:red.bmp");
    std::filesystem::rename(red, folder / "Red.bmp");
    std::filesystem::create_directories(DriveC() / "tc");
    WriteBytes(Capture(), std::vector<uint8_t>(50000, 1));  // an older capture
    auto longer = m_dir / std::string(200, 'a') / std::string(100, 'b');
    std::filesystem::create_directories(longer);
    std::filesystem::copy_file(folder / "Red.bmp", longer / "red.bmp");

    const std::string typings[] = { "pics\\RED.BMP", "Pics/Red.bmp", "./pics/red.bmp", (folder / "Red.bmp").string(),
        (longer / "red.bmp").string() };
    for (const std::string& typed : typings) {
        std::filesystem::remove(Snapshot());
        auto result = Run(typed, m_dir / "work");
        EXPECT_EQ(result.status, 0) << typed << ": " << result.err;
        EXPECT_EQ(result.out, "input the filename of bitmap file:\n") << typed;
        auto shown = dosdeck::testing::read_snapshot(m_dir / "shown.bmp");
        ASSERT_TRUE(shown.has_value()) << typed;
        EXPECT_EQ((*shown)[125 * 640 + 150], kRed) << typed;
        EXPECT_EQ(ReadBytes(Capture()).size(), 38118u) << typed;
        EXPECT_TRUE(std::filesystem::exists(Snapshot())) << typed;
    }
}

TEST_F(BmpviewProgram, AFileThatCannotBeOpenedEndsWithStatusOne)
{
    auto result = Run("missing.bmp", m_dir);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.out, "input the filename of bitmap file:\nopen file error!\n");
    auto screen = dosdeck::testing::read_snapshot(Snapshot());  // graphics was left
    ASSERT_TRUE(screen.has_value());
    EXPECT_EQ(std::count(screen->begin(), screen->end(), kBlack), 640 * 480);
    EXPECT_FALSE(std::filesystem::exists(Capture()));

    auto nothing = dosdeck::testing::run_process(DOSDECK_BIN_DIR "/bmpview",
        { { "DOSDECK_DRIVE_C", DriveC().string() } }, "", m_dir);
    EXPECT_EQ(nothing.status, 1);
    EXPECT_EQ(nothing.out, "input the filename of bitmap file:\nopen file error!\n");
}

}  // namespace
}  // namespace bmpview
