/*
 * Checks the BMP viewer at three levels: its colour choice, the screen drawing inside a headless
 * session, and the built program run as a process. The first calls GetColor directly. The second
 * makes a BMP file, lets ReadImage draw it and save the capture, then inspects copies of the
 * screen, the console text and the capture file. The third feeds the program a typed name and a
 * script of keys, and judges it by its exit status, its output and the files it leaves. Both kinds
 * of run map drive C: to the folder c under m_dir, so a test can put an older capture, a folder or
 * a FIFO in the capture's place beforehand.
 */
#include "bmpview.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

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

// Colour numbers as the screen stores them. A picture pixel of kColors[n] is drawn as number n, so
// kColors[4] comes out as kRed, while warnings use kLightRed; a count of kRed therefore finds
// picture pixels and not the warning text.
constexpr int kBlack = 0, kRed = 4, kLightRed = 12, kWhite = 15;

// The 16 colours' red, green and blue, in colour-number order.
const std::vector<Rgb> kColors = { { 0, 0, 0 }, { 0, 0, 255 }, { 0, 128, 0 }, { 0, 255, 255 }, { 255, 0, 0 },
    { 255, 0, 255 }, { 165, 42, 42 }, { 211, 211, 211 }, { 169, 169, 169 }, { 173, 216, 230 }, { 144, 238, 144 },
    { 144, 238, 238 }, { 238, 144, 144 }, { 238, 144, 238 }, { 255, 255, 0 }, { 255, 255, 255 } };

// The table is compared with values written out here, because the other tests use kColors both to
// make pictures and to read captures back.
TEST(BmpviewColors, AreTheBitmapLibrarysTable)
{
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(COLORS[i][c], kColors[static_cast<size_t>(i)][static_cast<size_t>(c)]) << i;
}

// GetColor returns the first entry nearer than 623 in squared distance and takes the nearest of
// all 16 only when none is. An exact entry gives its own number only as long as no earlier entry
// lies that near to it, so a changed table can break the first loop.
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
    // The tie at 1323 goes to the lower number because GetColor replaces its best only on a
    // strictly smaller distance.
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
    // Starts at -1 so that a session that never set it cannot pass for one that ended with status
    // 0.
    int status = -1;
    bool done = false;  // ReadImage's answer: the picture shown and the screen saved
    std::string out;
    std::string err;
    std::vector<uint8_t> screen;
    // Where the capture belongs on the host; set whether or not a file was written there.
    std::filesystem::path capture;

    // The screen is 640 pixels wide and stored row by row, so (101, 102) is element 102 * 640 +
    // 101. The coordinates are not checked.
    int at(int x, int y) const { return screen[static_cast<size_t>(y * 640 + x)]; }
    long count(int color) const { return std::count(screen.begin(), screen.end(), color); }
    // What standard error says of a capture written: where it went.
    std::string saved_note() const
    {
        return "bmpview: the screen is saved as c:\\tc\\SCREEN.BMP, that is " + capture.string() + "\n";
    }
};

// Runs ReadImage alone, without the dialogue of main, and gathers what it left on the screen, on
// the console and on drive C:.
class BmpviewScreen : public PictureFiles {
protected:
    Shown Show(const std::filesystem::path& file)
    {
        Shown shown;
        // The same folder on each call, so a file a test puts at c/tc/SCREEN.BMP is the one the
        // capture meets.
        auto drive_c = m_dir / "c";
        // ReadImage waits for one key before it saves, and the script supplies just that one. The
        // second key wait is in main, which is not run here.
        HeadlessSession run({ .script = "key Space\nwait 1000\n", .delay_unit = kDelayUnit, .drive_c = drive_c });
        // The capture of the console encloses the whole session, so it also holds what ReadImage
        // prints before it ends the program through dos::exit.
        Console console = Captured([&] {
            shown.status = run.run([&] {
                int16_t driver = gfx::DETECT, mode = 0;
                gfx::initgraph(&driver, &mode, "c:\\tc\\");
                // Stays false when ReadImage does not return, as when the file cannot be opened;
                // status then tells how the session ended.
                shown.done = ReadImage(file.c_str());
            });
        });
        shown.out = console.out;
        shown.err = console.err;
        // Copied, because the session and its screen go away when this function returns.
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
    // Becomes shade 16, the one shade that is no exact table entry, so the picture also exercises
    // the nearest-colour search.
    shades.push_back({ 200, 200, 200 });
    return shades;
}

// The colour number the pattern shows at (x, y). One step right changes the shade by 1 and one
// step down by 3, modulo 17, so a picture drawn a pixel off differs everywhere. Pixel (4, 4) has
// shade 4 + 12 = 16, which is (200, 200, 200) and shows as 7.
int ShadeNumber(int x, int y)
{
    int shade = (x + 3 * y) % 17;
    return shade < 16 ? shade : 7;
}

// The screen the 100 x 50 picture of Shades must give, drawn here from the
// hand-worked positions: picture, frame, axes, ticks, labels, captions.
std::vector<uint8_t> ExpectedScreenOf100By50(const std::string& fileLine)
{
    // No key is scripted, since the body only draws and never waits for one.
    HeadlessSession run({ .script = "wait 1000\n" });
    run.run([&] {
        int16_t driver = gfx::DETECT, mode = 0;
        gfx::initgraph(&driver, &mode, "");
        // The picture comes first because the frame is drawn over it: column 0 falls on x = 100
        // and row 49 on y = 150, which are the frame's left and bottom edges. The top and right
        // edges, y = 100 and x = 200, lie outside the picture.
        for (int16_t y = 0; y < 50; ++y)
            for (int16_t x = 0; x < 100; ++x)
                gfx::putpixel(static_cast<int16_t>(100 + x), static_cast<int16_t>(101 + y),
                    static_cast<int16_t>(ShadeNumber(x, y)));
        gfx::setcolor(kWhite);
        gfx::rectangle(100, 100, 200, 150);
        // The X axis ends at width + 150 = 250 and the Y axis at height + 150 = 200. Each letter
        // stands 4 pixels past its end, at 254 and 204.
        gfx::line(100, 100, 250, 100);
        gfx::line(250, 100, 245, 97);
        gfx::line(250, 100, 245, 103);
        gfx::outtextxy(254, 95, "X");
        gfx::line(100, 100, 100, 200);
        gfx::line(100, 200, 97, 195);
        gfx::line(100, 200, 103, 195);
        gfx::outtextxy(95, 204, "Y");
        // Ticks run to 20 past the picture's size, so to 120 across and to 70 down. Multiples of
        // 50 get a longer tick and a label: 0, 50 and 100 across, 0 and 50 down.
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
        // Only a line that yields all five numbers is a pixel; the heading of the text format
        // yields none and is passed over. A failed command leaves the map empty, which the
        // caller's check of its size catches.
        if (std::sscanf(line.c_str(), "%d,%d: (%d,%d,%d", &x, &y, &r, &g, &b) == 5)
            pixels[{ x, y }] = Rgb { static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b) };
    }
    return pixels;
}

// The full path at once: the picture is compared pixel by pixel with the screen drawn
// independently above, then the capture with the screen it was taken from.
TEST_F(BmpviewScreen, TheHundredByFiftyPictureWithItsAxesAndCapture)
{
    auto file = Make(Pattern(100, 50, Shades()), "-type truecolor", "bmp3:picture.bmp");
    Shown shown = Show(file);
    EXPECT_EQ(shown.status, 0);
    EXPECT_TRUE(shown.done);
    EXPECT_EQ(shown.out, "");
    EXPECT_EQ(shown.err, shown.saved_note());
    std::string fileLine = "FileName:\"" + file.string() + "\" bpp=24";
    std::vector<uint8_t> expected = ExpectedScreenOf100By50(fileLine);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            ASSERT_EQ(shown.at(x, y), expected[static_cast<size_t>(y * 640 + x)]) << x << "," << y;

    ASSERT_TRUE(std::filesystem::exists(shown.capture));
    // The capture reaches from (0, 0) to (100 + 199, 50 + 199), both ends included, which makes
    // 300 x 250.
    EXPECT_EQ(CommandOutput(image_magick("identify") + " -format '%m %wx%h %z' '" + shown.capture.string() + "'"),
        "BMP3 300x250 4");
    auto pixels = PixelsByImageMagick(shown.capture);
    // Must come before the loop: indexing the map with a missing position would insert an entry
    // instead of failing.
    ASSERT_EQ(pixels.size(), 300u * 250u);
    for (int y = 0; y < 250; ++y)
        for (int x = 0; x < 300; ++x)
            ASSERT_EQ((pixels[{ x, y }]), kColors[static_cast<size_t>(shown.at(x, y))]) << x << "," << y;
}

// Three pixels of 24 bits take 9 bytes, and BMP rows are padded to a multiple of 4, here 12. The
// bottom row is stored first, so the top row checked here is read after that padding, and its
// colours would come out wrong if the 3 bytes were taken for pixels.
TEST_F(BmpviewScreen, AThreePixelWidePictureSkipsItsRowPadding)
{
    Picture picture { 3, 2, { kColors[4], kColors[2], kColors[1], kColors[14], kColors[5], kColors[3] } };
    Shown shown = Show(Make(picture, "-type truecolor", "bmp3:three.bmp"));
    // column 0 lies under the frame's left edge, row 1 under its bottom edge
    EXPECT_EQ(shown.at(101, 101), 2);
    // The top row is red, green, blue in the file. Red lies at x = 100 under the frame, which is
    // why no kRed is left, and green and blue show at 101 and 102; x = 103 is the frame's right
    // edge.
    EXPECT_EQ(shown.at(102, 101), 1);
    EXPECT_EQ(shown.at(100, 101), kWhite);
    EXPECT_EQ(shown.at(103, 101), kWhite);
    EXPECT_EQ(shown.at(101, 102), kWhite);
    EXPECT_EQ(shown.count(kRed), 0);
    // Offset 18 of a BMP file holds its width: columns 0 to 3 + 199 make 203.
    EXPECT_EQ(Get32(ReadBytes(shown.capture), 18), 203u);
}

// Whether the text's 8-pixel cells at (x, y) show exactly it, in the colour
// of warnings.
bool ShowsWarning(const Shown& shown, int x, int y, const std::string& text)
{
    // The text is drawn alone on a second screen and the two are compared over its cells,
    // background included, so an axis or frame line crossing the warning fails the check too.
    HeadlessSession run({ .script = "wait 10\n" });
    run.run([&] {
        int16_t driver = gfx::DETECT, mode = 0;
        gfx::initgraph(&driver, &mode, "");
        gfx::setcolor(kLightRed);
        gfx::outtextxy(static_cast<int16_t>(x), static_cast<int16_t>(y), text.c_str());
    });
    // Cells beyond x = 639 are left out, as text is cut at the screen's edge. From x = 104 there
    // is room for 67 characters.
    for (int row = y; row < y + 8; ++row)
        for (int column = x; column < std::min<int>(x + 8 * static_cast<int>(text.size()), 640); ++column)
            if (shown.at(column, row) != run.screen().at(column, row))
                return false;
    return true;
}

std::string NotShown(const std::filesystem::path& file, const std::string& reason)
{
    return "bmpview: picture \"" + file.string() + "\" not shown: " + reason + "\n";
}

// A picture that is not shown says why on the screen and on standard error,
// and the capture holds the area its header gives, as far as the screen
// goes; where none of that area is on the screen no capture is written and
// the user is told so. The program could not do its work, and ends with
// status 1.
TEST_F(BmpviewScreen, RefusedPicturesSayWhyAndAreCapturedOnTheScreen)
{
    struct Case {
        const char* label;
        int32_t width, height;  // put in the header of a 100 x 2 picture
        size_t fileBytes;       // cut to this, or kept whole
        std::string reason;
        int32_t captureWidth, captureHeight;  // 0: none written
    };
    // The capture's size follows from the header's 16-bit width and height plus 200, cut to 640 x
    // 480. A height of -2 gives 198 rows. A width of 40000 becomes -25536 in 16 bits, so the right
    // edge is -25337 and nothing is written; 70000 becomes 4464, which still fills the screen's
    // width. For 32700 x 2 the file would need 54 + 2 * 98100 = 196254 bytes, but holds 54 + 2 *
    // 300 = 654.
    const Case cases[] = {
        { "no rows", 100, 0, 0, "no pixels in 100 x 0", 300, 200 },
        { "top-down", 100, -2, 0, "rows stored top down (height -2)", 300, 198 },
        { "a header of 30000 x 30000 alone", 30000, 30000, 54,
            "the file holds 54 of the 2700000054 bytes it describes", 640, 480 },
        { "32700 wide", 32700, 2, 0, "the file holds 654 of the 196254 bytes it describes", 640, 202 },
        { "70000 wide", 70000, 2, 0, "70000 x 2 does not fit in 16 bits", 640, 202 },
        { "40000 wide", 40000, 2, 0, "40000 x 2 does not fit in 16 bits", 0, 0 },
        // 400 wide, so the frame's right edge, which runs up the screen, passes right of the warning
        { "top-down, 300 rows", 400, -300, 0, "rows stored top down (height -300)", 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto file = Make(Pattern(100, 2, { kColors[4] }), "-type truecolor", "bmp3:refused.bmp", [&](auto& bytes) {
            // Offsets 18 and 22 are the width and height in the BMP header; a negative height is
            // stored as its two's complement, which marks rows stored top down.
            Put32(bytes, 18, static_cast<uint32_t>(c.width));
            Put32(bytes, 22, static_cast<uint32_t>(c.height));
            if (c.fileBytes)
                bytes.resize(c.fileBytes);
        });
        std::filesystem::create_directories(m_dir / "c" / "tc");
        // An older capture with a known size and content tells a capture that was replaced from
        // one that was left alone.
        const std::vector<uint8_t> older(1000, 7);
        WriteBytes(m_dir / "c" / "tc" / "SCREEN.BMP", older);

        Shown shown = Show(file);
        EXPECT_FALSE(shown.done);
        EXPECT_EQ(shown.out, "");
        // The whole picture is in kColors[4], so a single pixel drawn from it would show up here.
        EXPECT_EQ(shown.count(kRed), 0);
        EXPECT_TRUE(ShowsWarning(shown, 104, 10, "Not shown: " + c.reason));
        auto capture = ReadBytes(shown.capture);
        if (c.captureWidth == 0) {
            EXPECT_EQ(capture, older);
            EXPECT_TRUE(ShowsWarning(shown, 200, 470, "No capture written: its area lies off the screen."));
            // 199 is added after the narrowing to 16 bits, the same order SaveScreen sees: 40000
            // gives -25337, not 40199.
            const std::string area = "(0, 0)-(" + std::to_string(static_cast<int16_t>(c.width) + 199) + ", "
                + std::to_string(static_cast<int16_t>(c.height) + 199) + ")";
            EXPECT_EQ(shown.err,
                NotShown(file, c.reason) + "bmpview: no capture written to c:\\tc\\SCREEN.BMP: its area " + area
                    + " lies off the screen\n");
        } else {
            // Guards the reads at offsets 18 and 22 that follow; 54 bytes are the two BMP headers
            // together.
            ASSERT_GE(capture.size(), 54u);
            EXPECT_EQ(Get32(capture, 18), static_cast<uint32_t>(c.captureWidth));
            EXPECT_EQ(Get32(capture, 22), static_cast<uint32_t>(c.captureHeight));
            // 54 bytes of headers and 16 palette entries of 4 bytes make 118. A row holds 4 bits a
            // pixel, rounded up to 4 bytes: 300 pixels take 307 / 8 * 4 = 152 bytes.
            EXPECT_EQ(capture.size(), 118u + (c.captureWidth + 7) / 8 * 4 * static_cast<size_t>(c.captureHeight));
            EXPECT_EQ(shown.err, NotShown(file, c.reason) + shown.saved_note());
        }
    }
}

TEST_F(BmpviewScreen, UnreadablePicturesLeaveTheAxesAndSayWhy)
{
    struct Case {
        const char* label;
        const char* options;
        std::function<void(std::vector<uint8_t>&)> patch;
        bool failAllocation;
        std::string reason;
    };
    // The 100 x 50 picture has rows of 300 bytes, which need no padding, so a whole file is 54 +
    // 50 * 300 = 15054 bytes.
    const Case cases[] = {
        { "run-length", "-type palette -compress rle", {}, false,
            "not an uncompressed BMP of 1, 4, 8, 16, 24 or 32 bits" },
        { "cut short", "-type truecolor", [](auto& bytes) { bytes.resize(1000); }, false,
            "the file holds 1000 of the 15054 bytes it describes" },
        { "no row buffer", "-type truecolor", {}, true, "no memory for a row of 300 bytes" },
        { "not a BMP", "-type truecolor", [](auto& bytes) { bytes[0] = 'r', bytes[1] = 'o'; }, false,
            "not a BMP file (it does not start with BM)" },
    };
    for (const Case& c : cases) {
        auto file = Make(Pattern(100, 50, { kColors[4], kColors[1] }), c.options, "bmp3:unread.bmp", c.patch);
        // Refuses only requests of exactly 300 bytes, the size of this picture's row. Other
        // requests go through, as the capture is still expected in this case.
        if (c.failAllocation)
            Allocate = [](size_t bytes) -> void* { return bytes == 300 ? nullptr : std::malloc(bytes); };
        Shown shown = Show(file);
        // Allocate is shared by the whole process, so it is put back before anything is checked
        // and before the next case runs.
        Allocate = std::malloc;
        EXPECT_FALSE(shown.done) << c.label;
        EXPECT_EQ(shown.out, "") << c.label;
        EXPECT_EQ(shown.err, NotShown(file, c.reason) + shown.saved_note()) << c.label;
        EXPECT_TRUE(ShowsWarning(shown, 104, 10, "Not shown: " + c.reason)) << c.label;
        EXPECT_EQ(shown.count(kRed), 0) << c.label;
        EXPECT_GT(shown.count(gfx::GREEN), 0) << c.label;  // the size line still shows
        EXPECT_EQ(shown.at(200, 125), kWhite) << c.label;  // the frame
        EXPECT_EQ(shown.at(150, 120), kBlack) << c.label;  // and nothing inside
        // 118 + 250 * 152, the size of a 300 x 250 capture. Even the file that does not start with
        // BM gives it, since its width and height are still taken from the header.
        EXPECT_EQ(ReadBytes(shown.capture).size(), 38118u) << c.label;
    }
}

// As on DOS, a folder does not open as a file.
TEST_F(BmpviewScreen, AFolderFailsToOpen)
{
    Shown shown = Show(m_dir);
    // The status comes from dos::exit inside ReadImage, which ends the session before any drawing
    // of axes, key wait or capture.
    EXPECT_EQ(shown.status, 1);
    EXPECT_EQ(shown.out, "open file error!\n");
    EXPECT_EQ(shown.err, "bmpview: could not open \"" + m_dir.string() + "\" (Is a directory)\n");
    EXPECT_FALSE(std::filesystem::exists(shown.capture));
}

// The built program as a user runs it, in a folder of its own.
class BmpviewProgram : public BmpviewScreen {
protected:
    dosdeck::testing::ProcessResult Run(const std::string& typed, const std::filesystem::path& working_dir)
    {
        auto script = m_dir / "keys.txt";
        // The first Space answers ReadImage's wait and starts the save, the second answers the
        // last wait in main. The snapshots between them show the screen before and after the save.
        // The stream is a temporary, so the script is written out and closed before the program
        // starts.
        std::ofstream(script) << "wait 100\nsnap " << (m_dir / "shown.bmp").string() << "\nkey Space\nwait 100\nsnap "
                              << Saved().string() << "\nkey Space\n";
        return dosdeck::testing::run_process(DOSDECK_BIN_DIR "/bmpview",
            { { "DOSDECK_INPUT", script.string() }, { "DOSDECK_SNAPSHOT", Snapshot().string() },
                { "DOSDECK_DRIVE_C", DriveC().string() } },
            typed + "\n", working_dir);
    }

    // The screen at the program's end, which is blank once closegraph has been called.
    std::filesystem::path Snapshot() const { return m_dir / "end.bmp"; }
    std::filesystem::path Saved() const { return m_dir / "saved.bmp"; }  // the screen after the save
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
    // Longer than the 38118 bytes of the new capture, so writing over it without cutting it short
    // would show in the size.
    WriteBytes(Capture(), std::vector<uint8_t>(50000, 1));  // an older capture
    // A path of more than 300 characters, to show that the length of a typed name is not bound to
    // that of a DOS path.
    auto longer = m_dir / std::string(200, 'a') / std::string(100, 'b');
    std::filesystem::create_directories(longer);
    std::filesystem::copy_file(folder / "Red.bmp", longer / "red.bmp");

    // The file is work/Pics/Red.bmp and the program runs in work, so the first three names need
    // case to be ignored, and the first also needs a backslash taken as a separator.
    const std::string typings[] = { "pics\\RED.BMP", "Pics/Red.bmp", "./pics/red.bmp", (folder / "Red.bmp").string(),
        (longer / "red.bmp").string() };
    for (const std::string& typed : typings) {
        // Removed before each run, so that finding it afterwards proves this run reached its end.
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

// The save's own message, then the file and the reason on standard error;
// the final key is still waited for, and the program ends with status 1.
TEST_F(BmpviewProgram, AFailedSaveEndsWithStatusOne)
{
    struct Case {
        const char* label;
        std::function<void()> arrange;
        std::string out;
        std::string reason;
    };
    // Each case stops the save elsewhere: no folder can be made under a drive that is a file,
    // writes to /dev/full fail for lack of space, and a folder stands where the file should go.
    const Case cases[] = {
        { "drive C: is a file", [this] { WriteBytes(DriveC(), { 1, 2, 3 }); }, "open file fail!\n", "Not a directory" },
        { "SCREEN.BMP is a link to a full device",
            [this] {
                std::filesystem::create_directories(DriveC() / "tc");
                std::filesystem::create_symlink("/dev/full", Capture());
            },
            "write file fail!\n", "No space left on device" },
        { "SCREEN.BMP is a folder", [this] { std::filesystem::create_directories(Capture() / "inside"); },
            "write file fail!\n", "Is a directory" },
    };
    auto picture = Make(Pattern(100, 50, { kColors[4] }), "-type truecolor", "bmp3:red.bmp");
    for (const Case& c : cases) {
        // Clears what the previous case arranged. The link to the device is removed itself and not
        // followed.
        std::filesystem::remove_all(DriveC());
        std::filesystem::remove(Saved());
        c.arrange();
        auto result = Run(picture.string(), m_dir);
        EXPECT_EQ(result.status, 1) << c.label;
        EXPECT_EQ(result.out, "input the filename of bitmap file:\n" + c.out) << c.label;
        EXPECT_EQ(result.err, "bmpview: could not write c:\\tc\\SCREEN.BMP (" + c.reason + ")\n") << c.label;
        // This snapshot is taken after the first key, so it shows that the program outlived the
        // failed save and went on to its last key wait.
        EXPECT_TRUE(std::filesystem::exists(Saved())) << c.label;
        EXPECT_TRUE(std::filesystem::exists(Snapshot())) << c.label;
    }
    // Holds only while the folder case is the last one, as each round begins by emptying drive C:.
    // The entry inside shows that the save did not clear the folder away.
    EXPECT_TRUE(std::filesystem::is_directory(Capture() / "inside"));
}

// Nothing can take a FIFO's place: the capture is written into it.
TEST_F(BmpviewProgram, ACaptureToAFifoIsWrittenAsItIs)
{
    std::filesystem::create_directories(DriveC() / "tc");
    ASSERT_EQ(mkfifo(Capture().c_str(), 0644), 0);
    std::vector<uint8_t> read;
    // Opening a FIFO blocks until the other end is opened too, so the reader needs its own thread
    // and must be started before the program.
    std::thread reader([&] { read = ReadBytes(Capture()); });
    auto picture = Make(Pattern(100, 50, { kColors[4] }), "-type truecolor", "bmp3:red.bmp");
    auto result = Run(picture.string(), m_dir);
    // Where nothing was written, the reader still waits for a writer.
    const int unblock = open(Capture().c_str(), O_WRONLY | O_NONBLOCK);
    // The open fails when no reader is left, which is the normal case. If the reader is still
    // waiting, opening and closing ends its wait with no bytes, and the size check fails instead
    // of the test hanging.
    if (unblock >= 0)
        close(unblock);
    // Joined before read is looked at, and before an ASSERT can leave the function, since
    // destroying a joinable thread ends the process.
    reader.join();
    EXPECT_EQ(result.status, 0) << result.err;
    ASSERT_EQ(read.size(), 38118u);
    EXPECT_EQ(read[0], 'B');
    EXPECT_EQ(read[1], 'M');
    EXPECT_EQ(std::filesystem::status(Capture()).type(), std::filesystem::file_type::fifo);
    // The FIFO must be the only entry, so the save left no file of its own beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(DriveC() / "tc"), {}), 1);
}

// The original's words on the console, the name and the reason on standard
// error.
TEST_F(BmpviewProgram, AFileThatCannotBeOpenedEndsWithStatusOne)
{
    auto result = Run("missing.bmp", m_dir);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.out, "input the filename of bitmap file:\nopen file error!\n");
    EXPECT_EQ(result.err, "bmpview: could not open \"missing.bmp\" (No such file or directory)\n");
    auto screen = dosdeck::testing::read_snapshot(Snapshot());  // graphics was left
    ASSERT_TRUE(screen.has_value());
    EXPECT_EQ(std::count(screen->begin(), screen->end(), kBlack), 640 * 480);
    EXPECT_FALSE(std::filesystem::exists(Capture()));

    // With no input to read, the program still ends in the open error, before any key wait, so no
    // key script is given.
    auto nothing = dosdeck::testing::run_process(DOSDECK_BIN_DIR "/bmpview",
        { { "DOSDECK_DRIVE_C", DriveC().string() } }, "", m_dir);
    EXPECT_EQ(nothing.status, 1);
    EXPECT_EQ(nothing.out, "input the filename of bitmap file:\nopen file error!\n");
}

// A file bmpview cannot show ends the program with status 1, once the
// screen is saved and the last key read.
TEST_F(BmpviewProgram, APictureNotShownEndsWithStatusOne)
{
    auto renamed = Make(Pattern(100, 50, { kColors[4] }), "-type truecolor", "bmp3:renamed.bmp",
        [](auto& bytes) { bytes[0] = 'r', bytes[1] = 'o'; });
    auto result = Run(renamed.string(), m_dir);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find("not shown: not a BMP file"), std::string::npos) << result.err;
    // ReadImage saves first and only then combines the result with whether the picture was shown,
    // so a refused picture still leaves a full capture.
    EXPECT_EQ(ReadBytes(Capture()).size(), 38118u);
    EXPECT_TRUE(std::filesystem::exists(Saved()));
}

}  // namespace
}  // namespace bmpview
