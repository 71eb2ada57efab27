/*
 * Checks copying and single-pixel access of both variants against a small picture whose colour
 * numbers follow a formula. The fixture writes that picture to a temporary BMP file, and
 * WithPicture loads it in a new session over a screen of one background colour, so a test can tell
 * drawn pixels from untouched ones. The typed tests run once for each variant; those on PackedCopy
 * and BytesCopy look at what only one variant has, such as its bytes in memory.
 */
#include <functional>
#include <gtest/gtest.h>

#include "colors.h"
#include "dosdeck/graphics.h"
#include "session_fixture.h"
#include "test_files.h"
#include "variants.h"

namespace bitmap::testing {
namespace {

using dosdeck::testing::HeadlessSession;

// Colour yields 0-12, so a screen pixel that still reads 13 was not drawn.
constexpr int kBackground = 13;  // never in the test picture
constexpr int kDestX = 100, kDestY = 50;

// A 5 x 3 picture in table colours, colour number (x + 5y) mod 13.
int Colour(int x, int y) { return (x + 5 * y) % 13; }

// Takes its colours straight from BMCOLORS, so that the loader's colour matching should give back
// Colour(x, y) and the tests need no tolerance.
RgbPicture TablePicture(int width, int height)
{
    RgbPicture picture { width, height, {} };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto& c = BMCOLORS[Colour(x, y)];
            picture.pixels.push_back(Rgb { uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2]) });
        }
    return picture;
}

// Each test gets its own folder and file, made before it and removed after it. No session is open
// between calls of WithPicture, so each call starts from a new screen and a newly loaded picture.
template <class Variant>
class BitmapCopy : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = dosdeck::testing::make_temp_dir("bitmap-copy");
        m_file = (m_dir / "table.bmp").string();
        WriteFile(m_file, Encode24(TablePicture(5, 3)));
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    // Runs body with the picture loaded over a screen of the background colour.
    void WithPicture(const std::function<void(HBITMAP)>& body)
    {
        HeadlessSession run({ .script = "wait 1000\n" });
        run.run([&] {
            // The fill comes before the body, so whatever a copy skips keeps a known colour
            // instead of whatever the screen started with.
            for (int y = 0; y < 480; ++y)
                for (int x = 0; x < 640; ++x)
                    gfx::putpixel(int16_t(x), int16_t(y), kBackground);
            HBITMAP h = Variant::LoadBitmap(m_file.c_str());
            // A failed ASSERT leaves only this lambda: the body and the delete are skipped, and
            // the test goes on after run.run.
            ASSERT_NE(h, nullptr);
            body(h);
            // The handle is freed here, so a body must not delete it.
            Variant::DeleteBitmap(h);
        });
    }

    std::filesystem::path m_dir;
    std::string m_file;
};

using Variants = ::testing::Types<Packed, Bytes>;
TYPED_TEST_SUITE(BitmapCopy, Variants);

// The members are 16 bits wide like the parameters of BitBlt, so the table can hold the extreme
// values a caller can pass.
struct Rect {
    const char* what;
    int16_t width, height, xSrc, ySrc;
};

// The screen after copying the rectangle to (kDestX, kDestY): the picture
// where the source lies inside it, the background everywhere else.
int Expected(const Rect& r, int x, int y)
{
    // Works back from the screen to the source. With a source starting at x = -2, screen column
    // 100 stands for picture column -2 and stays background, while column 102 shows picture column
    // 0.
    const int i = x - kDestX, j = y - kDestY;
    if (i < 0 || j < 0 || i >= r.width || j >= r.height)
        return kBackground;
    // The sums are made in int, so adding to -32768 or 32767 cannot wrap round into the picture.
    const int px = r.xSrc + i, py = r.ySrc + j;
    return px >= 0 && px < 5 && py >= 0 && py < 3 ? Colour(px, py) : kBackground;
}

TYPED_TEST(BitmapCopy, CopiesOnlyThePartInsideThePicture)
{
    // The empty and negative sizes draw nothing yet still count as success, as do rectangles
    // wholly beside the picture. The last one spans source columns -32768 to -2, since -32768 +
    // 32766 = -2, and so ends just short of column 0.
    const Rect rects[] = {
        { "all of it", 5, 3, 0, 0 },
        { "inside", 2, 2, 2, 1 },
        { "past the right edge", 6, 2, 2, 0 },
        { "past the bottom edge", 3, 5, 1, 1 },
        { "from the left of it", 4, 3, -2, 0 },
        { "from above it", 5, 3, 0, -2 },
        { "past all four edges", 9, 7, -2, -1 },
        { "beside it", 4, 4, 5, 0 },
        { "below it", 4, 4, 0, 3 },
        { "zero wide", 0, 3, 0, 0 },
        { "negative height", 3, -2, 0, 0 },
        { "largest", 32767, 32767, -32768, -32768 },
    };
    for (const Rect& r : rects) {
        this->WithPicture([&](HBITMAP h) {
            EXPECT_EQ(TypeParam::BitBlt(h, kDestX, kDestY, r.width, r.height, r.xSrc, r.ySrc), 1) << r.what;
            int wrong = 0;
            // The window covers columns 97-111 and rows 47-61: the largest rectangle that meets
            // the picture, 9 x 7, with at least three pixels around it to catch strays.
            // Differences are summed so that a bad copy gives one message instead of hundreds.
            for (int y = kDestY - 3; y < kDestY + 12; ++y)
                for (int x = kDestX - 3; x < kDestX + 12; ++x)
                    wrong += gfx::getpixel(int16_t(x), int16_t(y)) != Expected(r, x, y);
            EXPECT_EQ(wrong, 0) << r.what;
        });
    }
}

TYPED_TEST(BitmapCopy, HandsTheScreenEdgeToPutpixel)
{
    this->WithPicture([&](HBITMAP h) {
        // Picture row 0 falls on screen row -1, so row 1 shows on screen row 0. Columns 0-2 land
        // on 637-639, and columns 3 and 4 fall past the right edge.
        EXPECT_EQ(TypeParam::BitBlt(h, 637, -1, 5, 3, 0, 0), 1);
        EXPECT_EQ(gfx::getpixel(637, 0), Colour(0, 1));
        EXPECT_EQ(gfx::getpixel(639, 1), Colour(2, 2));
        // Here the destination sums reach 32767 + 4 = 32771, more than 16 bits hold. The copy must
        // still return 1 and leave the screen's corner alone.
        EXPECT_EQ(TypeParam::BitBlt(h, 32767, 32767, 5, 3, 0, 0), 1);
        EXPECT_EQ(TypeParam::BitBlt(h, -32768, -32768, 5, 3, 0, 0), 1);
        EXPECT_EQ(gfx::getpixel(0, 0), kBackground);
    });
}

TYPED_TEST(BitmapCopy, TransparentColourIsLeftOut)
{
    struct Case {
        int16_t transparent;
        int expectedLeftOut;  // the colour number not drawn, -1 for none
    };
    // -1 and 16 match no colour number, so everything is drawn. 0x104 has 4 as its low byte and
    // checks that the whole 16-bit value is compared: cut to 8 bits it would wrongly leave out
    // colour 4. Colour 0 must work as a transparent colour like any other.
    const Case cases[] = { { -1, -1 }, { 16, -1 }, { 0x104, -1 }, { 4, 4 }, { 0, 0 } };
    for (const Case& c : cases) {
        this->WithPicture([&](HBITMAP h) {
            EXPECT_EQ(TypeParam::BitBlt2(h, kDestX, kDestY, 5, 3, 0, 0, c.transparent), 1);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 5; ++x) {
                    const int expected = Colour(x, y) == c.expectedLeftOut ? kBackground : Colour(x, y);
                    EXPECT_EQ(gfx::getpixel(int16_t(kDestX + x), int16_t(kDestY + y)), expected)
                        << c.transparent << " at " << x << "," << y;
                }
        });
    }
}

TYPED_TEST(BitmapCopy, PixelsReadAndWrite)
{
    this->WithPicture([&](HBITMAP h) {
        EXPECT_EQ(TypeParam::GetPixel(h, 4, 2), Colour(4, 2));
        // The two writes cover an even and an odd column. In the packed variant (4, 2) shares its
        // byte with filler and (3, 2) shares one with (2, 2), which is why (2, 2) is read again
        // below.
        EXPECT_EQ(TypeParam::SetPixel(h, 4, 2, 14), 1);
        EXPECT_EQ(TypeParam::SetPixel(h, 3, 2, 15), 1);
        EXPECT_EQ(TypeParam::GetPixel(h, 4, 2), 14);
        EXPECT_EQ(TypeParam::GetPixel(h, 3, 2), 15);
        EXPECT_EQ(TypeParam::GetPixel(h, 2, 2), Colour(2, 2));
        EXPECT_EQ(TypeParam::GetPixel(h, 0, 0), Colour(0, 0));
        // Copying after the writes shows that they changed the stored picture and that the copy
        // reads the same pixels.
        TypeParam::BitBlt(h, kDestX, kDestY, 5, 3, 0, 0);
        EXPECT_EQ(gfx::getpixel(kDestX + 4, kDestY + 2), 14);
        EXPECT_EQ(gfx::getpixel(kDestX + 3, kDestY + 2), 15);

        // Position (5, 0) needs a check of x by itself: in the byte variant its offset, 5, is that
        // of pixel (0, 1), which lies within the buffer.
        const std::pair<int16_t, int16_t> outside[] = { { 5, 0 }, { 0, 3 }, { -1, 0 }, { 0, -1 }, { 32767, 32767 } };
        for (auto [x, y] : outside) {
            EXPECT_EQ(TypeParam::SetPixel(h, x, y, 1), 0);
            EXPECT_EQ(TypeParam::GetPixel(h, x, y), 255);
        }
        // The start values differ from the real size, so a call that wrote nothing would show.
        BMSIZE size { 77, 88 };
        TypeParam::GetBitmapSize(h, &size);
        EXPECT_EQ(size.cx, 5);
        EXPECT_EQ(size.cy, 3);
        TypeParam::GetBitmapSize(h, nullptr);
    });
}

TYPED_TEST(BitmapCopy, TheNullHandleIsANoOp)
{
    HeadlessSession run({ .script = "wait 1000\n" });
    run.run([] {
        gfx::putpixel(0, 0, kBackground);
        EXPECT_EQ(TypeParam::BitBlt(nullptr, 0, 0, 5, 5, 0, 0), 0);
        EXPECT_EQ(TypeParam::BitBlt2(nullptr, 0, 0, 5, 5, 0, 0, -1), 0);
        EXPECT_EQ(TypeParam::GetPixel(nullptr, 0, 0), 255);
        EXPECT_EQ(TypeParam::SetPixel(nullptr, 0, 0, 1), 0);
        EXPECT_EQ(TypeParam::DeleteBitmap(nullptr), 0);
        // With no picture the record must keep the caller's values; zeros would pass for a size.
        BMSIZE size { 77, 88 };
        TypeParam::GetBitmapSize(nullptr, &size);
        EXPECT_EQ(size.cx, 77);
        EXPECT_EQ(size.cy, 88);
        EXPECT_EQ(gfx::getpixel(0, 0), kBackground);
    });
}

using PackedCopy = BitmapCopy<Packed>;

// BitBlt3 exists only in the packed variant, so this is a plain TEST_F on that instantiation of
// the fixture.
TEST_F(PackedCopy, OneColourOnly)
{
    // Only 4 occurs in the picture, and only at (4, 0), so just screen pixel (105, 51) changes.
    // The other three must draw nothing, 0x104 included although its low byte is 4.
    for (int16_t output : { 16, -1, 0x104, 4 }) {
        WithPicture([&](HBITMAP h) {
            EXPECT_EQ(packed::BitBlt3(h, kDestX, kDestY, 7, 5, -1, -1, output), 1);
            // screen (kDestX + i, kDestY + j) shows picture (i - 1, j - 1)
            for (int y = kDestY - 1; y < kDestY + 6; ++y)
                for (int x = kDestX - 1; x < kDestX + 8; ++x) {
                    const int px = x - kDestX - 1, py = y - kDestY - 1;
                    const bool inside = px >= 0 && px < 5 && py >= 0 && py < 3;
                    const int expected = inside && Colour(px, py) == output ? output : kBackground;
                    EXPECT_EQ(gfx::getpixel(int16_t(x), int16_t(y)), expected) << output;
                }
        });
    }
    HeadlessSession run({ .script = "wait 1000\n" });
    run.run([] { EXPECT_EQ(packed::BitBlt3(nullptr, 0, 0, 5, 5, 0, 0, 4), 0); });
}

// Five pixels a row: bytes (0,1) (2,3) (4,filler).
TEST_F(PackedCopy, TwoPixelsAByteHighNibbleFirst)
{
    WithPicture([&](HBITMAP h) {
        const auto* data = static_cast<packed::PBITMAP_PRIVATE_DATA>(h);
        EXPECT_EQ(data->stride, 3);
        for (int y = 0; y < 3; ++y) {
            // Row 0 holds colours 0 to 4, so its bytes are 0x01, 0x23 and 0x4 with a filler
            // nibble. The shift on the last byte keeps the filler out of the comparison.
            EXPECT_EQ(data->pPixels[y * 3 + 0], Colour(0, y) << 4 | Colour(1, y));
            EXPECT_EQ(data->pPixels[y * 3 + 1], Colour(2, y) << 4 | Colour(3, y));
            EXPECT_EQ(data->pPixels[y * 3 + 2] >> 4, Colour(4, y));
        }
        // Colours 7 and 8 make this byte 0x78. The writes turn it into 0x7A, then 0x5A, then 0xCA,
        // each leaving the other pixel's four bits as they were.
        const uint8_t before = data->pPixels[3 + 1];  // pixels (2, 1) and (3, 1)
        packed::SetPixel(h, 3, 1, 0x0A);
        EXPECT_EQ(data->pPixels[3 + 1], (before & 0xF0) | 0x0A);
        packed::SetPixel(h, 2, 1, 0x05);
        EXPECT_EQ(data->pPixels[3 + 1], 0x5A);
        packed::SetPixel(h, 2, 1, 0x1C);  // colour * 16 kept to 8 bits
        EXPECT_EQ(data->pPixels[3 + 1], 0xCA);
    });
}

using BytesCopy = BitmapCopy<Bytes>;

TEST_F(BytesCopy, OnePixelAByte)
{
    WithPicture([&](HBITMAP h) {
        const auto* data = static_cast<bytes::PBITMAP_PRIVATE_DATA>(h);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(data->pPixels[y * 5 + x], Colour(x, y));
        // Pixel (3, 1) is byte 5 + 3 = 8. The value is kept whole, where the packed variant has
        // room for four bits only, and the neighbour's byte does not change.
        bytes::SetPixel(h, 3, 1, 0x1C);
        EXPECT_EQ(data->pPixels[5 + 3], 0x1C);
        EXPECT_EQ(data->pPixels[5 + 2], Colour(2, 1));
    });
}

}  // namespace
}  // namespace bitmap::testing
