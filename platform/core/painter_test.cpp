/*
 * Draws with Painter on a real Framebuffer and compares the result with shapes worked out another
 * way: pictures drawn by hand, rounding formulas, or the font's own rows. The fixture resets its
 * painter before each test, so drawing starts white and thin on a blank screen. lit_pixels and
 * picture tell only zero from non-zero, so tests that care about colour read the frame's pixels as
 * well. Parameterised tests run one body over octants, corner orders, radii, text justifications
 * or image sizes.
 */
#include "painter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "font.h"

namespace dosdeck {
namespace {

using Pixel = std::pair<int, int>;
using PixelSet = std::set<Pixel>;

// Scans the whole screen, so comparing sets also catches stray pixels far from the shape. Anything
// drawn in colour 0 counts as unlit.
PixelSet lit_pixels(const Framebuffer& frame)
{
    PixelSet lit;
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            if (frame.at(x, y) != 0)
                lit.insert({ x, y });
        }
    }
    return lit;
}

// The rectangle at (left, top) as text, '#' for any lit pixel.
std::vector<std::string> picture(const Framebuffer& frame, int left, int top, int width, int height)
{
    std::vector<std::string> rows;
    for (int y = top; y < top + height; ++y) {
        std::string row;
        for (int x = left; x < left + width; ++x)
            row += frame.at(x, y) != 0 ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

class PainterTest : public ::testing::Test {
protected:
    PainterTest() { painter.reset(); }

    // The order of these three matters: frame refers to what owned holds, and painter keeps a
    // reference to that frame, so each must be built after the one above it and destroyed before
    // it.
    std::unique_ptr<Framebuffer> owned = std::make_unique<Framebuffer>();
    Framebuffer& frame = *owned;
    Painter painter { frame };
};

// --- state ---

TEST_F(PainterTest, ResetRestoresFreshGraphicsMode)
{
    painter.set_color(4);
    painter.set_fill_color(2);
    painter.set_thickness(3);
    painter.move_to(100, 100);
    painter.set_text_justify(1, 1);
    painter.put_pixel(5, 5, 9);

    painter.reset();

    EXPECT_EQ(painter.color(), 15);
    EXPECT_EQ(painter.text_settings().horiz, 0);
    EXPECT_EQ(painter.text_settings().vert, 2);
    EXPECT_EQ(painter.text_settings().charsize, 1);
    EXPECT_TRUE(lit_pixels(frame).empty());
    // Thickness, current position and fill colour have no getter, so they show through what they
    // draw: a thick line would light row 1 too, an old position would start the line at (100,
    // 100), and an old fill colour would leave 2 at the centre.
    painter.line_to(2, 0);  // thin, white, from (0, 0)
    EXPECT_EQ(lit_pixels(frame), (PixelSet { { 0, 0 }, { 1, 0 }, { 2, 0 } }));
    EXPECT_EQ(frame.at(1, 0), 15);
    painter.flood_fill(320, 240, 15);
    EXPECT_EQ(frame.at(320, 240), 15);
}

TEST_F(PainterTest, OnlyTheLowFourBitsOfAColourCount)
{
    // 0x3E & 0x0F = 14. set_color masks its value, but put_pixel hands the colour on as it is, so
    // reading 15 back after 0x3F shows that the frame masks as well.
    painter.set_color(0x3E);
    EXPECT_EQ(painter.color(), 14);
    painter.put_pixel(1, 1, 0x3F);
    EXPECT_EQ(painter.get_pixel(1, 1), 15);
    painter.line(0, 5, 3, 5);
    EXPECT_EQ(painter.get_pixel(2, 5), 14);
}

TEST_F(PainterTest, PixelsOffTheScreenAreDroppedAndReadAsZero)
{
    // One step past each edge, then a point far outside. If rows ran into each other, (640, 0)
    // would light (0, 1), which the check of the whole screen below would show.
    for (const auto& [x, y] : std::vector<Pixel> { { -1, 0 }, { 640, 0 }, { 0, -1 }, { 0, 480 }, { -32768, 32767 } }) {
        painter.put_pixel(x, y, 15);
        EXPECT_EQ(painter.get_pixel(x, y), 0) << x << "," << y;
    }
    EXPECT_TRUE(lit_pixels(frame).empty());
    painter.put_pixel(639, 479, 7);
    EXPECT_EQ(painter.get_pixel(639, 479), 7);
}

// --- lines ---

TEST_F(PainterTest, ShallowLineStepsLikeBresenham)
{
    // y = 3x/8 rounded; at x = 4 (y = 1.5) the pixel nearer the start wins.
    painter.line(10, 20, 18, 23);
    // The error starts at 2 * 3 - 8 = -2 and is exactly 0 at x = 13, where the row of x = 14 is
    // decided. thin_line changes row only for an error above 0, so (14, 21) stays on row 21.
    const PixelSet expected { { 10, 20 }, { 11, 20 }, { 12, 21 }, { 13, 21 }, { 14, 21 },
        { 15, 22 }, { 16, 22 }, { 17, 23 }, { 18, 23 } };
    EXPECT_EQ(lit_pixels(frame), expected);
}

TEST_F(PainterTest, SteepLineStepsLikeBresenham)
{
    // x = 2y/5 rounded, going up the screen.
    painter.line(0, 10, 2, 5);
    // Counting y up from row 10, x is 0.4, 0.8, 1.2 and 1.6 between the two ends, which rounds to
    // 0, 1, 1 and 2.
    const PixelSet expected { { 0, 10 }, { 0, 9 }, { 1, 8 }, { 1, 7 }, { 2, 6 }, { 2, 5 } };
    EXPECT_EQ(lit_pixels(frame), expected);
}

struct LineCase {
    int x1, y1, x2, y2;
};

class LineOctantTest : public PainterTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineOctantTest, OnePixelPerStepWithinHalfAPixelOfTheIdealLine)
{
    const LineCase c = GetParam();
    painter.line(c.x1, c.y1, c.x2, c.y2);
    const PixelSet lit = lit_pixels(frame);
    const int dx = c.x2 - c.x1;
    const int dy = c.y2 - c.y1;
    const int steps = std::max(std::abs(dx), std::abs(dy));

    // One pixel per step along the longer axis, plus the first: fewer would mean a gap, more a
    // doubled step.
    EXPECT_EQ(static_cast<int>(lit.size()), steps + 1);
    EXPECT_TRUE(lit.count({ c.x1, c.y1 }));
    EXPECT_TRUE(lit.count({ c.x2, c.y2 }));
    for (const auto& [x, y] : lit) {
        // The error is measured across the longer axis, dividing by the longer difference. That is
        // non-zero as long as the ends differ; a case with equal ends would give 0 / 0 here.
        const double off = std::abs(dx) >= std::abs(dy)
            ? y - (c.y1 + double(dy) * (x - c.x1) / dx)
            : x - (c.x1 + double(dx) * (y - c.y1) / dy);
        EXPECT_LE(std::abs(off), 0.5) << x << "," << y;
    }
}

TEST_P(LineOctantTest, ReversedLineIsTheSame)
{
    const LineCase c = GetParam();
    painter.line(c.x1, c.y1, c.x2, c.y2);
    const PixelSet forward = lit_pixels(frame);
    // Without this the first line would still be lit and hide any pixel the reversed one misses.
    painter.reset();
    painter.line(c.x2, c.y2, c.x1, c.y1);
    EXPECT_EQ(lit_pixels(frame), forward);
}

// The first eight cases take one octant each, the next two are exact diagonals, and the last two
// run close to an axis. The line to (101, 150) passes exactly between two pixels at y = 125, a tie
// where a line and its reverse could part if thin_line did not order the ends.
INSTANTIATE_TEST_SUITE_P(AllOctants, LineOctantTest,
    ::testing::Values(LineCase { 100, 100, 170, 120 }, LineCase { 100, 100, 120, 170 },
        LineCase { 100, 100, 80, 170 }, LineCase { 100, 100, 30, 120 },
        LineCase { 100, 100, 30, 80 }, LineCase { 100, 100, 80, 30 },
        LineCase { 100, 100, 120, 30 }, LineCase { 100, 100, 170, 80 },
        LineCase { 100, 100, 140, 140 }, LineCase { 100, 100, 60, 140 },
        LineCase { 100, 100, 110, 102 }, LineCase { 100, 100, 101, 150 }));

TEST_F(PainterTest, LineClipsAtTheEdgeWithoutLosingItsSlope)
{
    painter.line(-10, -5, 10, 5);  // passes through (0, 0)
    // thin_line steps through the pixels off the screen too and the frame drops them one by one,
    // so the visible part keeps the course of the whole line: y = x / 2 puts x = 2 on row 1.
    EXPECT_EQ(frame.at(0, 0), 15);
    EXPECT_EQ(frame.at(10, 5), 15);
    EXPECT_EQ(frame.at(2, 1), 15);
}

TEST_F(PainterTest, DegenerateLineIsOnePixel)
{
    // With both differences zero the loop still runs for step 0, which sets the one pixel.
    painter.line(7, 9, 7, 9);
    EXPECT_EQ(lit_pixels(frame), (PixelSet { { 7, 9 } }));
}

TEST_F(PainterTest, LineToDrawsFromTheCurrentPositionAndMovesIt)
{
    painter.move_to(10, 10);
    painter.line_to(13, 10);
    painter.line_to(13, 12);
    painter.line(0, 0, 0, 1);  // does not move the current position
    // Starts at (13, 12), where the last line_to ended. Had line moved the position, this would
    // start at (0, 1) and miss the bottom side.
    painter.line_to(10, 12);
    const std::vector<std::string> expected {
        "....",
        "####",
        "...#",
        "####",
    };
    EXPECT_EQ(picture(frame, 10, 9, 4, 4), expected);
    EXPECT_EQ(frame.at(0, 1), 15);
}

// --- thick lines ---

TEST_F(PainterTest, ThickSteepLineIsShiftedAcrossInX)
{
    painter.set_thickness(3);
    // A height of 3 against a width of 1 is steep, so the copies shift by -1, 0 and 1 in x and (2,
    // 1) becomes x = 1 to 3 on row 1.
    painter.line(2, 1, 3, 4);  // thin: (2,1) (2,2) (3,3) (3,4)
    const std::vector<std::string> expected {
        "......",
        ".###..",
        ".###..",
        "..###.",
        "..###.",
        "......",
    };
    EXPECT_EQ(picture(frame, 0, 0, 6, 6), expected);
}

TEST_F(PainterTest, ThickFlatLineIsShiftedAcrossInY)
{
    painter.set_thickness(3);
    painter.line(1, 2, 4, 3);  // thin: (1,2) (2,2) (3,3) (4,3)
    const std::vector<std::string> expected {
        "......",
        ".##...",
        ".####.",
        ".####.",
        "...##.",
        "......",
    };
    EXPECT_EQ(picture(frame, 0, 0, 6, 6), expected);
}

TEST_F(PainterTest, ThickDiagonalCountsAsFlat)
{
    painter.set_thickness(3);
    // Steep needs a height strictly greater than the width, and 2 is not above 2, so the copies
    // shift in y: column 2 is lit on rows 1 to 3.
    painter.line(1, 1, 3, 3);
    const std::vector<std::string> expected {
        ".#...",
        ".##..",
        ".###.",
        "..##.",
        "...#.",
    };
    EXPECT_EQ(picture(frame, 0, 0, 5, 5), expected);
}

TEST_F(PainterTest, ThicknessOtherThanThreeIsThin)
{
    // Thick first, so that a second call without effect would show: a thick line here lights 15
    // pixels, not 5.
    painter.set_thickness(3);
    painter.set_thickness(1);
    painter.line(1, 1, 5, 1);
    EXPECT_EQ(lit_pixels(frame).size(), 5u);
}

// --- rectangles ---

class RectangleCornerTest : public PainterTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(RectangleCornerTest, OutlineIsInclusiveWhicheverCornersAreGiven)
{
    const LineCase c = GetParam();
    painter.rectangle(c.x1, c.y1, c.x2, c.y2);
    const std::vector<std::string> expected {
        ".......",
        ".#####.",
        ".#...#.",
        ".#...#.",
        ".#####.",
        ".......",
    };
    EXPECT_EQ(picture(frame, 1, 0, 7, 6), expected);
    // The outline is 5 wide and 4 high: 2 * 5 + 2 * 4 less the 4 shared corners is 14. Counting
    // the whole screen shows that nothing is lit outside the picture.
    EXPECT_EQ(lit_pixels(frame).size(), 14u);
}

INSTANTIATE_TEST_SUITE_P(CornerOrders, RectangleCornerTest,
    ::testing::Values(LineCase { 2, 1, 6, 4 }, LineCase { 6, 4, 2, 1 }, LineCase { 6, 1, 2, 4 },
        LineCase { 2, 4, 6, 1 }));

TEST_F(PainterTest, ThickRectangleIsFourThickSides)
{
    painter.set_thickness(3);
    // Each side is widened only across its own direction. The top side covers rows 1 to 3 for x =
    // 2 to 8 and the left side columns 1 to 3 for y = 2 to 7, so neither reaches (1, 1) and the
    // outer corners stay dark.
    painter.rectangle(2, 2, 8, 7);
    const std::vector<std::string> expected {
        "...........",
        "..#######..",
        ".#########.",
        ".#########.",
        ".###...###.",
        ".###...###.",
        ".#########.",
        ".#########.",
        "..#######..",
        "...........",
    };
    EXPECT_EQ(picture(frame, 0, 0, 11, 10), expected);
}

// --- circles ---

// The circle as rounding draws it: in the octant from 3 o'clock towards
// 4:30, x = round(sqrt(r^2 - y^2)) for every y up to the diagonal, then
// mirrored eight ways.
PixelSet rounded_circle(int cx, int cy, int r)
{
    PixelSet pixels;
    for (int y = 0;; ++y) {
        // Needs r of at least 1: then y = r gives x = 0 and ends the loop, if it has not ended
        // sooner, before the root is taken of a negative number. For r = 5, y = 3 gives x = 4 and
        // is kept, y = 4 gives x = 3 and stops.
        const int x = static_cast<int>(std::lround(std::sqrt(double(r) * r - double(y) * y)));
        if (x < y)
            break;
        for (const auto& [a, b] : std::vector<Pixel> { { x, y }, { y, x } }) {
            for (int sx : { -1, 1 }) {
                for (int sy : { -1, 1 })
                    pixels.insert({ cx + sx * a, cy + sy * b });
            }
        }
    }
    return pixels;
}

class CircleRadiusTest : public PainterTest, public ::testing::WithParamInterface<int> {};

TEST_P(CircleRadiusTest, MatchesTheRoundedCircle)
{
    const int r = GetParam();
    painter.circle(320, 240, r);
    EXPECT_EQ(lit_pixels(frame), rounded_circle(320, 240, r));
}

TEST_P(CircleRadiusTest, IsSymmetricEightWaysAndReachesItsFourExtremes)
{
    const int r = GetParam();
    painter.circle(320, 240, r);
    const PixelSet lit = lit_pixels(frame);
    // As the check runs for each lit pixel, the two axis mirrors and the swap of dx and dy are
    // enough: the other symmetries are combinations of these.
    for (const auto& [x, y] : lit) {
        const int dx = x - 320;
        const int dy = y - 240;
        EXPECT_TRUE(lit.count({ 320 - dx, 240 + dy }));
        EXPECT_TRUE(lit.count({ 320 + dx, 240 - dy }));
        EXPECT_TRUE(lit.count({ 320 + dy, 240 + dx }));
        EXPECT_LE(std::max(std::abs(dx), std::abs(dy)), r);
    }
    for (const Pixel& extreme : { Pixel { 320 + r, 240 }, Pixel { 320 - r, 240 }, Pixel { 320, 240 + r },
             Pixel { 320, 240 - r } })
        EXPECT_TRUE(lit.count(extreme));
}

// 239 is the largest radius that fits around row 240, as 240 + 239 = 479. rounded_circle does not
// clip, so a larger one would fail the comparison.
INSTANTIATE_TEST_SUITE_P(Radii, CircleRadiusTest, ::testing::Values(1, 2, 5, 10, 37, 100, 239));

TEST_F(PainterTest, RadiusFiveCircleByHand)
{
    painter.circle(5, 5, 5);
    const std::vector<std::string> expected {
        "...#####...",
        "..#.....#..",
        ".#.......#.",
        "#.........#",
        "#.........#",
        "#.........#",
        "#.........#",
        "#.........#",
        ".#.......#.",
        "..#.....#..",
        "...#####...",
    };
    // The decision value goes -4, -1, 4, 3, giving the octant points (5, 0), (5, 1), (5, 2) and
    // (4, 3) from the centre; the rest is their mirror images.
    EXPECT_EQ(picture(frame, 0, 0, 11, 11), expected);
}

TEST_F(PainterTest, RadiusZeroCircleIsOnePixel)
{
    painter.circle(30, 40, 0);
    EXPECT_EQ(lit_pixels(frame), (PixelSet { { 30, 40 } }));
}

TEST_F(PainterTest, CircleClipsAtTheScreenEdge)
{
    painter.circle(0, 0, 10);
    const PixelSet lit = lit_pixels(frame);
    EXPECT_TRUE(lit.count({ 10, 0 }));
    EXPECT_TRUE(lit.count({ 0, 10 }));
    EXPECT_FALSE(lit.count({ 639, 0 }));  // nothing wraps round
    EXPECT_FALSE(lit.count({ 0, 479 }));
}

// Every pixel whose distance from the centre, rounded, is r - 1, r or r + 1.
PixelSet rounded_band(int cx, int cy, int r)
{
    PixelSet pixels;
    // A distance that rounds to r + 1 is below r + 1.5, so no pixel of the band lies outside this
    // square.
    for (int dy = -r - 2; dy <= r + 2; ++dy) {
        for (int dx = -r - 2; dx <= r + 2; ++dx) {
            const long distance = std::lround(std::sqrt(double(dx) * dx + double(dy) * dy));
            // Clipped to the screen, unlike rounded_circle, so it can be compared with rings that
            // cross an edge. For r = 5 it keeps distances between 3.5 and 6.5.
            if (distance >= r - 1 && distance <= r + 1 && Framebuffer::contains(cx + dx, cy + dy))
                pixels.insert({ cx + dx, cy + dy });
        }
    }
    return pixels;
}

class ThickCircleTest : public PainterTest, public ::testing::WithParamInterface<int> {};

TEST_P(ThickCircleTest, IsTheBandOfRoundedDistances)
{
    const int r = GetParam();
    painter.set_thickness(3);
    painter.circle(320, 240, r);
    EXPECT_EQ(lit_pixels(frame), rounded_band(320, 240, r));
}

// Radii 0 and 1 have no hole, as the inner limit is then 0. At 239 the band reaches row 480, one
// past the last, and both sides of the comparison clip it.
INSTANTIATE_TEST_SUITE_P(Radii, ThickCircleTest, ::testing::Values(0, 1, 2, 3, 4, 5, 6, 8, 28, 30, 135, 205, 239));

// Radii with an inside to fill and the whole ring on the screen.
class ThickCircleFillTest : public ThickCircleTest {};

// A fill from inside stays inside, one from outside stays outside, and the
// ring between the two reaches all the way round.
TEST_P(ThickCircleFillTest, HoldsAFillOnEitherSide)
{
    const int r = GetParam();
    painter.set_color(8);
    painter.set_thickness(3);
    painter.circle(320, 240, r);
    // Taken before the fills: afterwards lit_pixels could not tell the ring from the ground around
    // it.
    const PixelSet band = lit_pixels(frame);
    painter.set_fill_color(14);
    painter.flood_fill(320, 240, 8);
    painter.set_fill_color(1);
    // Only colour 8 stops this fill, so it runs over 14 as well. If the ring had a gap, the first
    // fill would leak out, this one would follow it back in, and the inside would end up as 1.
    painter.flood_fill(0, 0, 8);
    for (int y = 240 - r - 3; y <= 240 + r + 3; ++y) {
        for (int x = 320 - r - 3; x <= 320 + r + 3; ++x) {
            const double distance = std::hypot(x - 320, y - 240);
            // The band covers distances from about r - 1 to r + 1, so a pixel off the band is well
            // clear of r and the comparison tells inside from outside.
            const int expected = band.count({ x, y }) ? 8 : distance < r ? 14 : 1;
            ASSERT_EQ(frame.at(x, y), expected) << x << "," << y;
        }
    }
}

// The loops look r + 3 from the centre, and 240 + 236 + 3 = 479, so 236 is the largest radius
// whose surroundings are all on the screen.
INSTANTIATE_TEST_SUITE_P(Radii, ThickCircleFillTest, ::testing::Values(3, 4, 5, 6, 8, 28, 30, 135, 205, 236));

TEST_F(PainterTest, ThickCirclesOfTheSmallestRadiiByHand)
{
    painter.set_thickness(3);
    painter.circle(3, 3, 1);   // distances below 2.5
    painter.circle(12, 3, 2);  // from 0.5 to 3.5: all but the centre
    const std::vector<std::string> expected {
        "...........###.......",
        "..###.....#####......",
        ".#####...#######.....",
        ".#####...###.###.....",
        ".#####...#######.....",
        "..###.....#####......",
        "...........###.......",
    };
    // For radius 1 a pixel is lit when 4 d^2 < 25. Two rows from the centre, dx = 1 gives 4 * (1 +
    // 4) = 20 and is lit, dx = 2 gives 32 and is not, hence the three pixels at top and bottom.
    EXPECT_EQ(picture(frame, 0, 0, 21, 7), expected);
}

TEST_F(PainterTest, ThickCircleOfNegativeRadius)
{
    painter.set_thickness(3);
    // The outer limit is (2 * -1 + 3)^2 = 1, which only d = 0 stays under. Radius -2 is turned
    // away at the start of thick_circle and draws nothing.
    painter.circle(50, 50, -1);  // only the centre rounds to -2, -1 or 0
    painter.circle(80, 80, -2);
    EXPECT_EQ(lit_pixels(frame), (PixelSet { { 50, 50 } }));
}

TEST_F(PainterTest, ThickCircleClipsAtTheScreenEdge)
{
    painter.set_thickness(3);
    painter.circle(2, 477, 30);
    EXPECT_EQ(lit_pixels(frame), rounded_band(2, 477, 30));
    painter.reset();
    // The reset went back to thin lines, so the thickness must be set again.
    painter.set_thickness(3);
    // The outer limit here is 65537^2, more than 32 bits hold, which is why thick_circle works in
    // int64_t. Its rows are cut to those of the screen, and on each the hole is wider than the
    // screen.
    painter.circle(320, 240, 32767);  // the whole ring lies off the screen
    EXPECT_TRUE(lit_pixels(frame).empty());
}

// --- flood fill through the painter ---

TEST_F(PainterTest, FloodFillUsesTheFillColourAndTheLowBitsOfTheBorder)
{
    painter.set_color(4);
    painter.rectangle(10, 10, 20, 20);
    painter.set_fill_color(0x12);
    // 0x34 & 0x0F = 4, the rectangle's colour, so the outline stops the fill; 0x12 was masked to
    // 2.
    painter.flood_fill(15, 15, 0x34);
    EXPECT_EQ(frame.at(15, 15), 2);
    EXPECT_EQ(frame.at(11, 19), 2);
    EXPECT_EQ(frame.at(10, 10), 4);
    EXPECT_EQ(frame.at(9, 15), 0);
}

// --- text ---

// Where each pixel of `text` lands when its top-left corner is (left, top).
PixelSet text_pixels(const std::string& text, int left, int top)
{
    PixelSet pixels;
    for (size_t index = 0; index < text.size(); ++index) {
        const auto rows = glyph(text[index]);
        for (int row = 0; row < 8; ++row) {
            for (int column = 0; column < 8; ++column) {
                const int x = left + 8 * static_cast<int>(index) + column;
                const int y = top + row;
                // The top bit of a row is its leftmost pixel, as in draw_glyph. Points off the
                // screen are left out, so the result also serves for text cut by an edge.
                if ((rows[row] & (0x80 >> column)) && Framebuffer::contains(x, y))
                    pixels.insert({ x, y });
            }
        }
    }
    return pixels;
}

TEST_F(PainterTest, TextByDefaultHasItsTopLeftAtThePoint)
{
    painter.out_text(250, 60, "Score: 100");
    EXPECT_EQ(lit_pixels(frame), text_pixels("Score: 100", 250, 60));
}

TEST_F(PainterTest, GameOverCentredOnAPoint)
{
    painter.set_text_justify(1, 1);
    painter.out_text(120, 120, "GAME OVER!");
    // Ten characters are 80 pixels wide and 8 high, so the corner is half of each back from the
    // point: 120 - 40 = 80 and 120 - 4 = 116.
    EXPECT_EQ(lit_pixels(frame), text_pixels("GAME OVER!", 80, 116));
}

struct JustifyCase {
    int16_t horiz, vert;
    int left, top;  // for "ABC" (24 pixels wide) at (100, 50)
};

class TextJustifyTest : public PainterTest, public ::testing::WithParamInterface<JustifyCase> {};

TEST_P(TextJustifyTest, PlacesTheTopLeftCorner)
{
    const JustifyCase c = GetParam();
    painter.set_text_justify(c.horiz, c.vert);
    painter.out_text(100, 50, "ABC");
    EXPECT_EQ(lit_pixels(frame), text_pixels("ABC", c.left, c.top));
}

// Horizontally the corner moves back by 0, 12 or 24 pixels. Vertically 2 is the top, 1 the middle
// and 0 the bottom, where the glyph's last row lies on the point: 50 - 7 = 43.
INSTANTIATE_TEST_SUITE_P(AllNine, TextJustifyTest,
    ::testing::Values(JustifyCase { 0, 2, 100, 50 }, JustifyCase { 1, 2, 88, 50 },
        JustifyCase { 2, 2, 76, 50 }, JustifyCase { 0, 1, 100, 46 }, JustifyCase { 1, 1, 88, 46 },
        JustifyCase { 2, 1, 76, 46 }, JustifyCase { 0, 0, 100, 43 }, JustifyCase { 1, 0, 88, 43 },
        JustifyCase { 2, 0, 76, 43 }));

TEST_F(PainterTest, InvalidJustificationIsIgnored)
{
    painter.set_text_justify(1, 1);
    // One bad value drops the whole call: the valid 0 beside it here, and the one in the next
    // call, must not be stored either.
    painter.set_text_justify(3, 0);
    painter.set_text_justify(0, -1);
    EXPECT_EQ(painter.text_settings().horiz, 1);
    EXPECT_EQ(painter.text_settings().vert, 1);
}

TEST_F(PainterTest, TextPaintsOnlyGlyphPixelsInTheCurrentColour)
{
    painter.set_color(2);
    painter.rectangle(0, 0, 40, 10);
    painter.set_fill_color(2);
    // The fill and the outline share colour 2, which makes a solid patch: any pixel in it that is
    // neither 2 nor 14 afterwards was touched by mistake.
    painter.flood_fill(5, 5, 2);
    painter.set_color(14);
    painter.out_text(1, 1, "Hi!");
    const PixelSet glyphs = text_pixels("Hi!", 1, 1);
    for (int y = 0; y <= 10; ++y) {
        for (int x = 0; x <= 40; ++x)
            EXPECT_EQ(frame.at(x, y), glyphs.count({ x, y }) ? 14 : 2) << x << "," << y;
    }
}

TEST_F(PainterTest, DrawingTextAgainInTheBackgroundErasesIt)
{
    painter.out_text(30, 30, "Score: 10");
    painter.set_color(0);
    painter.out_text(30, 30, "Score: 10");
    EXPECT_TRUE(lit_pixels(frame).empty());
}

TEST_F(PainterTest, TextClipsPerPixelAtEveryEdge)
{
    // The first four positions cut the text at one edge each; the last two put it wholly off the
    // screen, where the expected set is empty.
    for (const auto& [x, y] : std::vector<Pixel> { { -4, 100 }, { 636, 100 }, { 300, -3 }, { 300, 476 },
             { -20, -20 }, { 700, 100 } }) {
        painter.reset();
        painter.out_text(x, y, "WMW");
        EXPECT_EQ(lit_pixels(frame), text_pixels("WMW", x, y)) << x << "," << y;
    }
    painter.reset();
    painter.out_text(636, 100, "M");  // the right half must not reappear on the left
    EXPECT_FALSE(lit_pixels(frame).empty());
    EXPECT_TRUE(picture(frame, 0, 100, 8, 8) == std::vector<std::string>(8, "........"));
}

TEST_F(PainterTest, UnprintableCharactersTakeACellButDrawNothing)
{
    // The literal is in two parts because \x takes in every hex digit that follows, so a B right
    // after 7F would become part of the escape.
    painter.out_text(10, 10, "A\x01\x7F" "B");
    PixelSet expected = text_pixels("A", 10, 10);
    // B is in the fourth cell: 10 + 3 * 8 = 34.
    expected.merge(text_pixels("B", 34, 10));
    EXPECT_EQ(lit_pixels(frame), expected);
}

TEST_F(PainterTest, TextDoesNotMoveTheCurrentPosition)
{
    painter.move_to(5, 5);
    painter.out_text(100, 100, "X");
    painter.set_color(3);
    painter.line_to(6, 5);
    EXPECT_EQ(frame.at(5, 5), 3);
    EXPECT_EQ(frame.at(6, 5), 3);
}

// --- images ---

struct SizeCase {
    int left, top, right, bottom;
    uint16_t bytes;
};

class ImageSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ImageSizeTest, IsHeaderPlusOneBytePerPixel)
{
    const SizeCase c = GetParam();
    EXPECT_EQ(Painter::image_size(c.left, c.top, c.right, c.bottom), c.bytes);
}

// 12 x 20 pixels and the header make 244 bytes, whichever corners are given. 256 x 255 makes
// 65,284 and fits; one more row makes 65,540 and is capped at 65,535. The last rectangle has 2^32
// pixels, so the count needs 64 bits.
INSTANTIATE_TEST_SUITE_P(Rectangles, ImageSizeTest,
    ::testing::Values(SizeCase { 5, 5, 5, 5, 5 }, SizeCase { 0, 0, 11, 19, 244 },
        SizeCase { 11, 19, 0, 0, 244 }, SizeCase { 635, 470, 639, 479, 54 },
        SizeCase { 0, 0, 255, 254, 65284 }, SizeCase { 0, 0, 255, 255, 0xFFFF },
        SizeCase { 0, 0, 639, 479, 0xFFFF }, SizeCase { -32768, -32768, 32767, 32767, 0xFFFF }));

TEST_F(PainterTest, ImageHeaderHoldsWidthAndHeightLessOne)
{
    std::vector<uint8_t> buffer(Painter::image_size(0, 0, 299, 1));
    painter.get_image(299, 1, 0, 0, buffer.data());
    EXPECT_EQ(buffer[0], 0x2B);  // 299 = 0x012B
    EXPECT_EQ(buffer[1], 0x01);
    EXPECT_EQ(buffer[2], 0x01);
    EXPECT_EQ(buffer[3], 0x00);
}

TEST_F(PainterTest, ImagePixelsRunRowByRow)
{
    painter.put_pixel(11, 20, 1);
    painter.put_pixel(12, 20, 2);
    painter.put_pixel(10, 21, 3);
    std::vector<uint8_t> buffer(Painter::image_size(10, 20, 12, 21));
    painter.get_image(10, 20, 12, 21, buffer.data());
    // The header is 2 and 1, low byte first, for 3 columns and 2 rows; then come the rows 0 1 2
    // and 3 0 0.
    EXPECT_EQ(buffer, (std::vector<uint8_t> { 2, 0, 1, 0, 0, 1, 2, 3, 0, 0 }));
}

TEST_F(PainterTest, ImageOffTheScreenReadsZero)
{
    frame.row(0)[0] = 9;
    frame.row(1)[1] = 9;
    std::vector<uint8_t> buffer(Painter::image_size(-1, -1, 1, 1));
    painter.get_image(-1, -1, 1, 1, buffer.data());
    // The image starts at (-1, -1), so the screen's (0, 0) is its middle pixel and (1, 1) its
    // last; the first row and column lie off the screen and read 0.
    EXPECT_EQ(buffer, (std::vector<uint8_t> { 2, 0, 2, 0, 0, 0, 0, 0, 9, 0, 0, 0, 9 }));
}

// A rectangle larger than the size can count keeps whole rows of its top
// part: what fits in the bytes image_size gives, and a header saying so.
struct CappedCase {
    int left, top, right, bottom;
    int width, rows;  // what the image holds
};

class CappedImageTest : public PainterTest, public ::testing::WithParamInterface<CappedCase> {};

TEST_P(CappedImageTest, GetImageStaysInsideTheSizeItWasGiven)
{
    const CappedCase c = GetParam();
    const size_t size = Painter::image_size(c.left, c.top, c.right, c.bottom);
    ASSERT_GE(size, size_t { 4 } + size_t(c.width) * size_t(c.rows));
    for (int y = 0; y < kScreenHeight; ++y) {
        // The colours run from 1 to 15 and differ between neighbours, so a shifted pixel shows,
        // and so does a 0 read from off the screen. None equals the guard byte.
        for (int x = 0; x < kScreenWidth; ++x)
            painter.put_pixel(x, y, 1 + (x + y) % 15);
    }
    // Room for the whole rectangle, so that writing past the size shows as
    // changed guard bytes rather than a wrecked heap.
    const size_t whole = size_t(std::abs(c.right - c.left) + 1) * size_t(std::abs(c.bottom - c.top) + 1);
    constexpr uint8_t kGuard = 0xEE;
    std::vector<uint8_t> buffer(4 + whole + 64, kGuard);
    painter.get_image(c.left, c.top, c.right, c.bottom, buffer.data());

    EXPECT_TRUE(std::all_of(buffer.begin() + static_cast<std::ptrdiff_t>(size), buffer.end(),
        [](uint8_t byte) { return byte == kGuard; }));
    EXPECT_EQ(buffer[0] | buffer[1] << 8, c.width - 1);
    EXPECT_EQ(buffer[2] | buffer[3] << 8, c.rows - 1);
    const int left = std::min(c.left, c.right);
    const int top = std::min(c.top, c.bottom);
    const uint8_t* pixel = buffer.data() + 4;
    for (int y = top; y < top + c.rows; ++y) {
        for (int x = left; x < left + c.width; ++x)
            ASSERT_EQ(*pixel++, frame.at(x, y)) << x << "," << y;
    }
}

TEST_P(CappedImageTest, PutImageReadsOnlyWhatGetImageWrote)
{
    const CappedCase c = GetParam();
    const size_t size = Painter::image_size(c.left, c.top, c.right, c.bottom);
    auto saved = std::make_unique<uint8_t[]>(size);
    painter.get_image(c.left, c.top, c.right, c.bottom, saved.get());
    // Nothing else on the blank frame is 9, so counting that colour counts what put_image painted.
    std::fill(saved.get() + 4, saved.get() + size, uint8_t { 9 });
    // Only the pixels the image holds may be painted, all of them 9.
    painter.put_image(0, 0, saved.get());
    const int painted = static_cast<int>(std::count(frame.pixels().begin(), frame.pixels().end(), 9));
    // The image is placed at (0, 0) and clipped: the row of 65,531 pixels shows 640 of them, the
    // column of 65,531 shows 480.
    EXPECT_EQ(painted, std::min(c.width, kScreenWidth) * std::min(c.rows, kScreenHeight));
}

// The cap leaves 65,531 bytes for pixels. At 640 wide, 102 rows take 65,280 and a 103rd would not
// fit; at 300 wide, 218 rows leave 131 bytes unused.
INSTANTIATE_TEST_SUITE_P(Rectangles, CappedImageTest,
    ::testing::Values(CappedCase { 0, 0, 11, 19, 12, 20 },            // fits: all of it
        CappedCase { 0, 0, 255, 254, 256, 255 },                      // 65,284 bytes: still fits
        CappedCase { 0, 0, 299, 299, 300, 218 },                      // 65,531 / 300 rows
        CappedCase { 299, 299, 0, 0, 300, 218 },                      // corners either way round
        CappedCase { 0, 0, 639, 479, 640, 102 },                      // the whole screen
        CappedCase { -32768, 0, 32767, 5, 65531, 1 },                 // wider than the size can hold
        CappedCase { 100, -32768, 100, 32767, 1, 65531 }));           // one tall column

TEST_F(PainterTest, PutImageRestoresWhatGetImageSaved)
{
    painter.set_color(12);
    painter.circle(50, 50, 8);
    painter.out_text(42, 46, "Ok");
    const std::vector<std::string> before = picture(frame, 40, 40, 21, 21);
    // picture loses the colours, so the whole frame is kept as well. The circle and the text lie
    // inside the saved square, so putting it back must restore the entire frame.
    const std::vector<uint8_t> colours(frame.pixels().begin(), frame.pixels().end());
    std::vector<uint8_t> buffer(Painter::image_size(40, 40, 60, 60));
    painter.get_image(40, 40, 60, 60, buffer.data());

    painter.reset();
    painter.put_image(40, 40, buffer.data());
    EXPECT_TRUE(std::equal(colours.begin(), colours.end(), frame.pixels().begin()));

    painter.reset();
    painter.put_image(300, 200, buffer.data());
    EXPECT_EQ(picture(frame, 300, 200, 21, 21), before);
}

TEST_F(PainterTest, PutImageReplacesPixelsAndClipsAtTheEdge)
{
    std::vector<uint8_t> image(Painter::image_size(0, 0, 11, 19));
    // Width and height less one, for 12 x 20; the high bytes stay 0 from the vector.
    image[0] = 11;
    image[2] = 19;
    std::fill(image.begin() + 4, image.end(), 5);
    image[4] = 0;  // the image's top-left pixel replaces what is there too
    painter.put_pixel(635, 470, 9);

    painter.put_image(635, 470, image.data());

    EXPECT_EQ(frame.at(635, 470), 0);
    EXPECT_EQ(frame.at(639, 479), 5);
    PixelSet expected;
    // Of the 12 columns and 20 rows only 5 and 10 fit between this corner and the edges of the
    // screen.
    for (int y = 470; y < 480; ++y) {
        for (int x = 635; x < 640; ++x)
            expected.insert({ x, y });
    }
    expected.erase({ 635, 470 });
    EXPECT_EQ(lit_pixels(frame), expected);  // nothing wrapped onto the next row
}

TEST_F(PainterTest, PutImageAboveAndLeftOfTheScreenShowsItsLowerRightPart)
{
    std::vector<uint8_t> image { 2, 0, 1, 0, 1, 2, 3, 4, 5, 6 };  // 3 x 2
    painter.put_image(-2, -1, image.data());
    // Only column 2 of row 1 lands on the screen. put_image steps past the bytes of dropped pixels
    // too, so that pixel gets the last byte, 6.
    EXPECT_EQ(lit_pixels(frame), (PixelSet { { 0, 0 } }));
    EXPECT_EQ(frame.at(0, 0), 6);
}

}  // namespace
}  // namespace dosdeck
