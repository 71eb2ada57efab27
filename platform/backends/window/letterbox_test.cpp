#include "letterbox.h"

#include <gtest/gtest.h>

namespace dosdeck {
namespace {

struct BoxCase {
    int window_width;
    int window_height;
    int x, y, width, height, factor;
};

void PrintTo(const BoxCase& c, std::ostream* out) { *out << c.window_width << " x " << c.window_height; }

class LetterboxTest : public testing::TestWithParam<BoxCase> {};

TEST_P(LetterboxTest, PlacesTheScreen)
{
    const BoxCase& c = GetParam();
    Letterbox box(c.window_width, c.window_height);
    EXPECT_EQ(box.x(), c.x);
    EXPECT_EQ(box.y(), c.y);
    EXPECT_EQ(box.width(), c.width);
    EXPECT_EQ(box.height(), c.height);
    EXPECT_EQ(box.factor(), c.factor);
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, LetterboxTest,
    testing::Values(
        BoxCase { 640, 480, 0, 0, 640, 480, 1 },
        BoxCase { 1280, 960, 0, 0, 1280, 960, 2 },
        // 1300 x 1000 leaves 20 columns and 40 rows, split evenly.
        BoxCase { 1300, 1000, 10, 20, 1280, 960, 2 },
        // Full HD: the height allows 2.25, so 2, with 320 columns each side.
        BoxCase { 1920, 1080, 320, 60, 1280, 960, 2 },
        BoxCase { 1279, 2000, 319, 760, 640, 480, 1 },
        // Smaller than the screen: unscaled and centred, the edges cut off,
        // never shrunk by dropping rows and columns.
        BoxCase { 320, 400, -160, -40, 640, 480, 1 },
        BoxCase { 400, 150, -120, -165, 640, 480, 1 },
        BoxCase { 0, 0, -320, -240, 640, 480, 1 }));

TEST(LetterboxTest, EmptyOnlyWithoutRoom)
{
    EXPECT_TRUE(Letterbox(0, 0).empty());
    EXPECT_TRUE(Letterbox(0, 480).empty());
    EXPECT_FALSE(Letterbox(1, 1).empty());
}

TEST(LetterboxTest, ShowsWhatFitsOfTheScreen)
{
    EXPECT_EQ(Letterbox(1300, 1000).visible(), (ScreenRect { 0, 0, 640, 480 }));
    EXPECT_EQ(Letterbox(1000, 700).visible(), (ScreenRect { 0, 0, 640, 480 }));
    EXPECT_EQ(Letterbox(320, 400).visible(), (ScreenRect { 160, 40, 320, 400 }));
    EXPECT_EQ(Letterbox(1, 1).visible(), (ScreenRect { 319, 239, 1, 1 }));
}

TEST(LetterboxTest, WindowPositionsMapBackToScreenPixels)
{
    Letterbox box(1300, 1000);  // factor 2 at (10, 20)
    auto at = [&](int x, int y) {
        ScreenPoint p = box.to_screen(x, y);
        return std::make_pair(int { p.x }, int { p.y });
    };
    EXPECT_EQ(at(10, 20), std::make_pair(0, 0));
    EXPECT_EQ(at(11, 21), std::make_pair(0, 0));
    EXPECT_EQ(at(12, 22), std::make_pair(1, 1));
    EXPECT_EQ(at(10 + 2 * 320, 20 + 2 * 240), std::make_pair(320, 240));
    EXPECT_EQ(at(1289, 979), std::make_pair(639, 479));
    // Over the border the pointer stays on the nearest edge.
    EXPECT_EQ(at(0, 0), std::make_pair(0, 0));
    EXPECT_EQ(at(1299, 999), std::make_pair(639, 479));
    EXPECT_EQ(at(-50, 500), std::make_pair(0, 240));
}

// The pointer names the screen pixel under it at every size.
TEST(LetterboxTest, APointerInASmallWindowIsOnThePixelItShows)
{
    Letterbox box(320, 400);  // shows screen columns 160-479 and rows 40-439
    auto at = [&](int x, int y) {
        ScreenPoint p = box.to_screen(x, y);
        return std::make_pair(int { p.x }, int { p.y });
    };
    EXPECT_EQ(at(0, 0), std::make_pair(160, 40));
    EXPECT_EQ(at(1, 1), std::make_pair(161, 41));
    EXPECT_EQ(at(319, 399), std::make_pair(479, 439));
    EXPECT_EQ(Letterbox(1000, 700).to_screen(180 + 639, 110 + 479).x, 639);
    EXPECT_EQ(Letterbox(1000, 700).to_screen(180 + 639, 110 + 479).y, 479);
}

TEST(LetterboxTest, InitialFactorFitsTheUsableArea)
{
    EXPECT_EQ(whole_factor_fitting(1280, 1024), 2);
    EXPECT_EQ(whole_factor_fitting(1366, 740), 1);
    EXPECT_EQ(whole_factor_fitting(2560, 1400), 2);
    EXPECT_EQ(whole_factor_fitting(3840, 2160), 4);
    EXPECT_EQ(whole_factor_fitting(600, 400), 1);  // never less than 1
}

}  // namespace
}  // namespace dosdeck
