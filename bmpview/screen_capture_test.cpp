/*
 * Runs CopyScreen against a headless graphics session and checks the BMP file byte by byte. A test
 * passes a body to the fixture, which paints the screen with a known pattern, runs the body and
 * hands back what was printed; the file is then read from the temporary folder that serves as
 * drive C:. Expected pixels are computed from the same pattern formula, so no reference picture is
 * needed. The failure tests swap the global Allocate or lower the process's file size limit, and
 * both must be put back before later code runs.
 */
#include "screen_capture.h"

#include <algorithm>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "allocation.h"
#include "bmpview.h"
#include "dosdeck/graphics.h"
#include "session_fixture.h"
#include "test_pictures.h"

namespace bmpview {
namespace {

using namespace bmpview::testing;
using dosdeck::testing::HeadlessSession;

// Blue, green, red of the 16 colour numbers, as the palette must hold them.
const uint8_t kPaletteBgr[16][3] = { { 0, 0, 0 }, { 255, 0, 0 }, { 0, 128, 0 }, { 255, 255, 0 }, { 0, 0, 255 },
    { 255, 0, 255 }, { 42, 42, 165 }, { 211, 211, 211 }, { 169, 169, 169 }, { 230, 216, 173 }, { 144, 238, 144 },
    { 238, 238, 144 }, { 144, 144, 238 }, { 238, 144, 238 }, { 0, 255, 255 }, { 255, 255, 255 } };

// 7 and 16 share no factor, so 16 neighbouring pixels of a row show 16 different colours and a
// shift by a pixel or a row is noticed. Pixel (10, 269) gives (70 + 807) % 16 = 13. Both arguments
// must be 0 or more, since % would give a negative result otherwise.
int PatternColor(int x, int y) { return (x * 7 + y * 3) % 16; }

class CopyScreenTest : public ::testing::Test {
protected:
    void SetUp() override { m_drive_c = dosdeck::testing::make_temp_dir("bmpview-capture"); }
    void TearDown() override
    {
        // Allocate outlives the test, so it is reset here as well, where even a test that left
        // early on a failed ASSERT passes through.
        Allocate = std::malloc;
        std::filesystem::remove_all(m_drive_c);
    }

    // Runs the body on a screen holding PatternColor; what it printed.
    Console Capture(const std::function<void()>& body)
    {
        // The session is built before the capturing starts, so only what is printed during the run
        // reaches the returned Console.
        HeadlessSession run({ .script = "wait 1000\n", .drive_c = m_drive_c });
        return Captured([&] {
            run.run([&] {
                int16_t driver = gfx::DETECT, mode = 0;
                gfx::initgraph(&driver, &mode, "");
                for (int16_t y = 0; y < 480; ++y)
                    for (int16_t x = 0; x < 640; ++x)
                        gfx::putpixel(x, y, static_cast<int16_t>(PatternColor(x, y)));
                body();
            });
        });
    }

    std::filesystem::path File() const { return m_drive_c / "cap.bmp"; }

    // What drive C: holds, by name.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        // The order of a directory iteration is unspecified; the sort below makes the list
        // comparable.
        for (const auto& entry : std::filesystem::directory_iterator(m_drive_c))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::filesystem::path m_drive_c;
};

// The DOS spelling of File(), as drive C: is m_drive_c.
constexpr const char* kName = "c:\\cap.bmp";

TEST_F(CopyScreenTest, HeadersAndPaletteOfA300By250Area)
{
    bool saved = false;
    Console console = Capture([&] { saved = CopyScreen(kName, 0, 0, 299, 249); });
    EXPECT_TRUE(saved);
    EXPECT_EQ(console.out, "");
    EXPECT_EQ(console.err, "");
    EXPECT_EQ(Names(), std::vector<std::string> { "cap.bmp" });
    auto bytes = ReadBytes(File());
    // 300 pixels take 150 bytes, padded to a multiple of four as 152; 118 bytes of headers and
    // palette + 152 * 250 = 38118.
    ASSERT_EQ(bytes.size(), 38118u);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    // Offset and value of the 32-bit header fields. The two fields at 26 and 28 are 16 bits wide
    // and are checked on their own below.
    const std::pair<size_t, uint32_t> fields32[] = { { 2, 38118 }, { 6, 0 }, { 10, 118 }, { 14, 40 }, { 18, 300 },
        { 22, 250 }, { 30, 0 }, { 34, 38000 }, { 38, 39 }, { 42, 39 }, { 46, 16 }, { 50, 0 } };
    for (auto [offset, value] : fields32)
        EXPECT_EQ(Get32(bytes, offset), value) << "offset " << offset;
    EXPECT_EQ(Get16(bytes, 26), 1);
    EXPECT_EQ(Get16(bytes, 28), 4);
    for (int i = 0; i < 16; ++i) {
        // The palette starts at 54, after headers of 14 and 40 bytes, with four bytes an entry:
        // blue, green, red and a zero.
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(bytes[54 + 4 * i + c], kPaletteBgr[i][c]) << "entry " << i;
        EXPECT_EQ(bytes[54 + 4 * i + 3], 0) << "entry " << i;
    }
}

TEST_F(CopyScreenTest, RowsGoBottomUpTwoPixelsAByte)
{
    // 301 x 250 from (10, 20): 151 pixel bytes, the last with 0 in its low half.
    Capture([] { CopyScreen(kName, 10, 20, 310, 269); });
    auto bytes = ReadBytes(File());
    // 301 pixels need 1204 bits, which round up to 38 groups of 32, or 152 bytes: the same row
    // length as for 300 pixels.
    ASSERT_EQ(bytes.size(), 118u + 152 * 250);
    EXPECT_EQ(Get32(bytes, 34), 38000u);
    for (int r = 0; r < 250; ++r) {
        // The first row stored is the lowest of the area, y = 269, and the last is y = 20.
        int y = 269 - r;
        const uint8_t* row = &bytes[118 + static_cast<size_t>(r) * 152];
        // 150 bytes cover the pairs from x = 10 to 309; x = 310 has no partner and is checked
        // separately, followed by one byte of padding.
        for (int k = 0; k < 150; ++k)
            ASSERT_EQ(row[k], PatternColor(10 + 2 * k, y) << 4 | PatternColor(11 + 2 * k, y)) << "row " << r;
        ASSERT_EQ(row[150], PatternColor(310, y) << 4) << "row " << r;
        ASSERT_EQ(row[151], 0) << "row " << r;
    }
}

TEST_F(CopyScreenTest, PixelsOffTheScreenAreZero)
{
    Capture([] {
        CopyScreen(kName, 630, 470, 649, 489);
        CopyScreen("c:\\corner.bmp", -4, -4, 3, 3);
    });
    auto bytes = ReadBytes(File());
    // 20 pixels fill 10 bytes, padded to 12. The area passes both the right and the bottom edge by
    // ten pixels.
    ASSERT_EQ(bytes.size(), 118u + 12 * 20);
    for (int r = 0; r < 20; ++r) {
        int y = 489 - r;
        for (int x = 630; x < 650; ++x) {
            uint8_t byte = bytes[118 + static_cast<size_t>(r) * 12 + static_cast<size_t>(x - 630) / 2];
            // The area starts at an even x, so even columns lie in the high half of a byte and odd
            // ones in the low half.
            int pixel = x % 2 == 0 ? byte >> 4 : byte & 0x0F;
            EXPECT_EQ(pixel, x < 640 && y < 480 ? PatternColor(x, y) : 0) << x << "," << y;
        }
    }
    auto corner = ReadBytes(m_drive_c / "corner.bmp");
    ASSERT_EQ(corner.size(), 118u + 4 * 8);
    EXPECT_EQ(corner[118], 0);  // (-4, 3) and (-3, 3)
    // Bytes 0 and 1 of the row hold x = -4 to -1, so byte 2 is the first with screen pixels:
    // colours 9 and 0, or 0x90.
    EXPECT_EQ(corner[118 + 2], PatternColor(0, 3) << 4 | PatternColor(1, 3));
    EXPECT_EQ(corner[118 + 7 * 4], 0);  // (-4, -4)
}

TEST_F(CopyScreenTest, AnExistingFileIsReplaced)
{
    // The older file is larger than the capture, so a tail left over from it would show in the
    // size.
    WriteBytes(File(), std::vector<uint8_t>(100000, 0xAA));
    Capture([] { CopyScreen(kName, 0, 0, 299, 249); });
    auto bytes = ReadBytes(File());
    ASSERT_EQ(bytes.size(), 38118u);
    EXPECT_EQ(bytes[0], 'B');
}

TEST_F(CopyScreenTest, AnAreaWithoutPositiveWidthOrHeightWritesNoFile)
{
    struct Area {
        int16_t left, top, right, bottom;
    };
    // The last area has a width of -65534, which would wrap to 2 in 16 bits and pass for a real
    // area; CopyScreen has to compute it in 32 bits.
    const Area areas[] = { { 10, 10, 9, 20 }, { 10, 10, 20, 9 }, { 0, 0, -1, -1 }, { 32767, 0, -32768, 10 } };
    for (const Area& a : areas) {
        bool saved = false;
        EXPECT_EQ(Capture([&] { saved = CopyScreen(kName, a.left, a.top, a.right, a.bottom); }).out, "");
        EXPECT_TRUE(saved);
        EXPECT_FALSE(std::filesystem::exists(File())) << a.left << "," << a.top << "," << a.right << "," << a.bottom;
    }
}

int allocations = 0;

// Lets one allocation through, which in CopyScreen is the palette, and refuses the next, the row
// buffer. The counter must be set to 0 before each use.
void* FailAfterOne(size_t bytes) { return allocations++ == 0 ? std::malloc(bytes) : nullptr; }

// Files larger than the limit cannot be written while it lasts.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        // Passing the limit raises SIGXFSZ, which ends the process by default. Ignored, it leaves
        // the write to fail with EFBIG, so it has to be ignored before the limit is lowered.
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        // Only the soft limit changes; the hard one stays, so that the destructor may raise the
        // soft limit again without privileges.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // The limit goes back first, while the signal is still ignored.
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }
    // A copy would restore the limit and the handler a second time, perhaps in the middle of
    // another limit's life.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_saved {};
    void (*m_handler)(int) = SIG_DFL;
};

TEST_F(CopyScreenTest, AFailureIsReportedAndLeavesTheOlderFileWhole)
{
    struct Case {
        const char* label;
        // Runs after the older file is written and before the session starts; it may be empty.
        std::function<void()> arrange;
        const char* name;
        std::string out;
        std::string err;
    };
    const std::string older(5000, 'x');
    // The cases follow CopyScreen's steps: palette, opening the file, row buffer and the final
    // rename. In the folder case the new file is already complete when the rename onto a directory
    // fails, so it must still be removed.
    const Case cases[] = {
        { "no palette", [] { Allocate = [](size_t) -> void* { return nullptr; }; }, kName,
            "malloc for palette fail!\n", "bmpview: could not write c:\\cap.bmp (Cannot allocate memory)\n" },
        { "no row", [] {
             allocations = 0;
             Allocate = FailAfterOne;
         },
            kName, "malloc for pPixels fail!\n", "bmpview: could not write c:\\cap.bmp (Cannot allocate memory)\n" },
        { "no drive D:", {}, "d:\\cap.bmp", "open file fail!\n",
            "bmpview: could not write d:\\cap.bmp (No such file or directory)\n" },
        { "a folder of that name", [this] { std::filesystem::create_directory(m_drive_c / "shot.bmp"); },
            "c:\\shot.bmp", "write file fail!\n", "bmpview: could not write c:\\shot.bmp (Is a directory)\n" },
    };
    for (const Case& c : cases) {
        WriteBytes(File(), std::vector<uint8_t>(older.begin(), older.end()));
        if (c.arrange)
            c.arrange();
        // Starts as true, so that a false can only come from CopyScreen.
        bool saved = true;
        Console console = Capture([&] { saved = CopyScreen(c.name, 0, 0, 299, 249); });
        // Reset within the loop, or the next case would inherit the failing allocator.
        Allocate = std::malloc;
        EXPECT_FALSE(saved) << c.label;
        EXPECT_EQ(console.out, c.out) << c.label;
        EXPECT_EQ(console.err, c.err) << c.label;
        auto bytes = ReadBytes(File());
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), older) << c.label;
        // Takes away the folder of the last case, which would otherwise be listed by Names(); for
        // the other cases there is nothing to remove and the call does nothing.
        std::filesystem::remove_all(m_drive_c / "shot.bmp");
        EXPECT_EQ(Names(), std::vector<std::string> { "cap.bmp" }) << c.label;  // no part-written file
    }
}

TEST_F(CopyScreenTest, AWriteErrorIsReportedAndLeavesTheOlderFileWhole)
{
    const std::vector<uint8_t> older(5000, 0xAA);
    WriteBytes(File(), older);
    bool saved = true;
    Console console = Capture([&] {
        // Set only around CopyScreen, since the limit holds for the whole process. 20000 bytes
        // leave room for the first 118 and 130 whole rows of 152, so the failure comes in the
        // middle of the pixels.
        FileSizeLimit limit(20000);  // the capture is 38,118 bytes
        saved = CopyScreen(kName, 0, 0, 299, 249);
    });
    EXPECT_FALSE(saved);
    EXPECT_EQ(console.out, "write file fail!\n");
    EXPECT_EQ(console.err, "bmpview: could not write c:\\cap.bmp (File too large)\n");
    EXPECT_EQ(ReadBytes(File()), older);
    EXPECT_EQ(Names(), std::vector<std::string> { "cap.bmp" });
}

}  // namespace
}  // namespace bmpview
