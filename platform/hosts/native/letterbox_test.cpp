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
        // Narrower than the screen: full width, 3/4 of it high, centred.
        BoxCase { 320, 400, 0, 80, 320, 240, 0 },
        // Lower than the screen: full height, 4/3 of it wide, centred.
        BoxCase { 400, 150, 100, 0, 200, 150, 0 },
        BoxCase { 0, 0, 0, 0, 0, 0, 0 }));

TEST(LetterboxTest, EmptyOnlyWithoutRoom)
{
    EXPECT_TRUE(Letterbox(0, 0).empty());
    EXPECT_TRUE(Letterbox(1, 1).empty());  // 1 x 0.75 rounds to nothing
    EXPECT_FALSE(Letterbox(4, 3).empty());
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

TEST(LetterboxTest, ShrunkScreenKeepsItsEdges)
{
    Letterbox box(320, 400);  // half size at (0, 80)
    ScreenPoint p = box.to_screen(319, 319);
    EXPECT_EQ(p.x, 639);
    EXPECT_EQ(p.y, 479);
    p = box.to_screen(0, 80);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    EXPECT_EQ(box.source_x(1), 2);    // 1 * 639 / 319
    EXPECT_EQ(box.source_y(120), 240);  // 120 * 479 / 239 = 240.5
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
