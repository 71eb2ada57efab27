/*
 * Checks flood_fill in three ways: against small hand-drawn pictures, against pixel counts over
 * the whole screen, and against a slow search that visits one pixel at a time. The fixture gives
 * each test its own frame, draws text pictures on it and reads regions back as text, so a failure
 * shows up as a readable picture. Tests that count pixels rely on a new frame being all colour 0.
 * The maze and random-field tests run one body over several seeds or border densities.
 */
#include "flood_fill.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace dosdeck {
namespace {

constexpr uint8_t kBorder = 4;
constexpr uint8_t kFill = 15;

// A character that is no hex digit makes std::stoi throw, so a typo in a picture fails the test.
// '0' and '.' both give 0, but char_of writes 0 back as '.', so expected pictures must use '.' for
// black and capitals for 10 to 15.
int colour_of(char c) { return c == '.' ? 0 : std::stoi(std::string(1, c), nullptr, 16); }
char char_of(int colour) { return colour == 0 ? '.' : "0123456789ABCDEF"[colour]; }

class FloodFillTest : public ::testing::Test {
protected:
    // Colours as hex digits, '.' for black, top-left corner at (left, top).
    void draw(int left, int top, const std::vector<std::string>& rows)
    {
        for (size_t y = 0; y < rows.size(); ++y) {
            for (size_t x = 0; x < rows[y].size(); ++x)
                frame.set(left + static_cast<int>(x), top + static_cast<int>(y), colour_of(rows[y][x]));
        }
    }

    std::vector<std::string> picture(int left, int top, int width, int height) const
    {
        std::vector<std::string> rows;
        for (int y = top; y < top + height; ++y) {
            std::string row;
            for (int x = left; x < left + width; ++x)
                row += char_of(frame.at(x, y));
            rows.push_back(row);
        }
        return rows;
    }

    // Counts over the whole screen, not just the drawn area, so paint that escapes a picture is
    // noticed.
    int count(uint8_t colour) const
    {
        return static_cast<int>(std::count(frame.pixels().begin(), frame.pixels().end(), colour));
    }

    // Must stay declared before frame, which is bound to the object it owns.
    std::unique_ptr<Framebuffer> owned = std::make_unique<Framebuffer>();
    Framebuffer& frame = *owned;
};

// A maze whose corridor runs down, along the bottom and back up, through
// pixels of other colours and of the fill colour, around two closed pockets.
const std::vector<std::string> kMaze {
    "4444444444444",
    "4..2..4.....4",
    "4.44..4.444.4",
    "4.424.4.4A4.4",
    "4.444.4.444.4",
    "4.....4.....4",
    "4.44444444..4",
    "4....F.....64",
    "4444444444444",
};
const std::vector<std::string> kMazeFilled {
    "4444444444444",
    "4FFFFF4FFFFF4",
    "4F44FF4F444F4",
    "4F424F4F4A4F4",
    "4F444F4F444F4",
    "4FFFFF4FFFFF4",
    "4F44444444FF4",
    "4FFFFFFFFFFF4",
    "4444444444444",
};

class MazeSeedTest : public FloodFillTest, public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(MazeSeedTest, FillsTheWholeCorridorFromAnyOfItsPixels)
{
    draw(300, 200, kMaze);
    const auto [x, y] = GetParam();
    flood_fill(frame, 300 + x, 200 + y, kBorder, kFill);
    EXPECT_EQ(picture(300, 200, 13, 9), kMazeFilled);
    // The filled maze has no black left in its 13 * 9 = 117 pixels, so every other pixel must
    // still be black.
    EXPECT_EQ(count(0), kScreenPixels - 13 * 9);  // nothing leaked out
}

// The seeds include (3, 1) on colour 2, (5, 7) on a pixel already in the fill colour and (11, 7)
// on colour 6, so the starting colour is shown not to matter.
INSTANTIATE_TEST_SUITE_P(Seeds, MazeSeedTest,
    ::testing::Values(std::pair { 1, 1 }, std::pair { 3, 1 }, std::pair { 11, 1 }, std::pair { 5, 7 },
        std::pair { 11, 7 }, std::pair { 9, 5 }));

TEST_F(FloodFillTest, SeedOnTheBorderOrOffTheScreenPaintsNothing)
{
    draw(300, 200, kMaze);
    // Drawing may have left the frame dirty; after this only the fills below could make it so.
    frame.mark_presented();
    // The first two seeds are border pixels of the maze; the other four lie one step off the left,
    // right, bottom and top edges.
    for (const auto& [x, y] : std::vector<std::pair<int, int>> { { 300, 200 }, { 309, 202 }, { -1, 5 },
             { 640, 5 }, { 5, 480 }, { 5, -1 } })
        flood_fill(frame, x, y, kBorder, kFill);
    EXPECT_EQ(picture(300, 200, 13, 9), kMaze);
    // The one pixel is the F drawn in the maze's bottom corridor.
    EXPECT_EQ(count(kFill), 1);
    EXPECT_FALSE(frame.dirty());
}

TEST_F(FloodFillTest, SeedInAClosedPocketFillsOnlyThePocket)
{
    draw(300, 200, kMaze);
    flood_fill(frame, 309, 203, kBorder, 1);
    EXPECT_EQ(frame.at(309, 203), 1);
    EXPECT_EQ(picture(300, 200, 13, 9)[3], "4.424.4.414.4");
    EXPECT_EQ(count(1), 1);
}

TEST_F(FloodFillTest, FillsTheWholeEmptyScreen)
{
    flood_fill(frame, 123, 456, kBorder, kFill);
    EXPECT_EQ(count(kFill), kScreenPixels);
}

TEST_F(FloodFillTest, RefillingAFilledScreenPassesThroughTheFillColour)
{
    flood_fill(frame, 0, 0, kBorder, kFill);
    // The far corner is the only pixel not in the fill colour, so it is repainted only if the
    // second fill crosses the whole screen through pixels that already have that colour.
    frame.set(639, 479, 2);
    flood_fill(frame, 0, 0, kBorder, kFill);
    EXPECT_EQ(count(kFill), kScreenPixels);
}

TEST_F(FloodFillTest, AWallOfTheFillColourDoesNotStopIt)
{
    for (int y = 0; y < kScreenHeight; ++y)
        frame.set(320, y, kFill);
    flood_fill(frame, 10, 10, kBorder, kFill);
    EXPECT_EQ(count(kFill), kScreenPixels);
}

TEST_F(FloodFillTest, StopsAtABorderAcrossTheWholeScreen)
{
    for (int y = 0; y < kScreenHeight; ++y)
        frame.set(320, y, kBorder);
    flood_fill(frame, 600, 100, kBorder, 2);
    // Columns 321 to 639 lie right of the wall, which makes 319 per row.
    EXPECT_EQ(count(2), 319 * kScreenHeight);
    EXPECT_EQ(frame.at(319, 0), 0);
    EXPECT_EQ(frame.at(321, 479), 2);
    EXPECT_EQ(frame.at(0, 1), 0);  // the right edge does not run on into the next row
}

TEST_F(FloodFillTest, FillingInTheBorderColourStillEnds)
{
    draw(0, 0, { "4444", "4..4", "4444" });
    flood_fill(frame, 1, 1, kBorder, kBorder);
    // Painted pixels turn into border at once, yet both must be reached. The picture is read one
    // column and one row beyond the drawing, to show that nothing outside changed.
    EXPECT_EQ(picture(0, 0, 5, 4), (std::vector<std::string> { "4444.", "4444.", "4444.", "....." }));
}

TEST_F(FloodFillTest, OnlyTheLowFourBitsOfTheColoursCount)
{
    draw(0, 0, { "444", "4.4", "444" });
    // 0x14 counts as 4 and 0x23 as 3. If the border were compared unmasked, no pixel would match
    // it and the fill would run out to (5, 5).
    flood_fill(frame, 1, 1, 0x10 | kBorder, 0x20 | 3);
    EXPECT_EQ(frame.at(1, 1), 3);
    EXPECT_EQ(frame.at(5, 5), 0);
}

TEST_F(FloodFillTest, MarksTheFrameDirty)
{
    frame.mark_presented();
    flood_fill(frame, 5, 5, kBorder, kFill);
    EXPECT_TRUE(frame.dirty());
}

// A plain one-pixel-at-a-time search, to hold the span fill against.
std::vector<uint8_t> reference_fill(const Framebuffer& frame, int x, int y, uint8_t border, uint8_t fill)
{
    std::vector<uint8_t> pixels(frame.pixels().begin(), frame.pixels().end());
    std::vector<bool> seen(kScreenPixels);
    std::vector<std::pair<int, int>> todo { { x, y } };
    while (!todo.empty()) {
        const auto [px, py] = todo.back();
        todo.pop_back();
        const int index = py * kScreenWidth + px;
        // contains must be tested first: off the screen, index can be negative or name a pixel in
        // a neighbouring row. A pixel can be on the stack several times, and seen drops the
        // repeats.
        if (!Framebuffer::contains(px, py) || seen[index] || pixels[index] == border)
            continue;
        seen[index] = true;
        pixels[index] = fill;
        todo.insert(todo.end(), { { px + 1, py }, { px - 1, py }, { px, py + 1 }, { px, py - 1 } });
    }
    return pixels;
}

class RandomFieldTest : public FloodFillTest, public ::testing::WithParamInterface<int> {};

TEST_P(RandomFieldTest, MatchesAPixelByPixelSearch)
{
    const int border_percent = GetParam();
    // Seeding with the density gives each parameter its own field, the same on every run.
    std::mt19937 random(border_percent);
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            const uint32_t roll = random() % 100;
            // The percentage is a lower bound, since roll % 16 can also give 4: at 1 percent,
            // rolls 0, 4, 20, 52 and 68 all become border.
            frame.set(x, y, roll < uint32_t(border_percent) ? kBorder : roll % 3 == 0 ? kFill : roll % 16);
        }
    }
    for (int seed = 0; seed < 4; ++seed) {
        const int x = static_cast<int>(random() % kScreenWidth);
        const int y = static_cast<int>(random() % kScreenHeight);
        // The fills use colours 4, 2, 3 and 4, so the first and last paint in the border colour.
        // Each works on the frame the one before left behind.
        const uint8_t fill = static_cast<uint8_t>(seed == 0 ? kBorder : 1 + seed);
        // Has to be worked out before flood_fill changes the frame it reads.
        const std::vector<uint8_t> expected = reference_fill(frame, x, y, kBorder, fill);
        flood_fill(frame, x, y, kBorder, fill);
        ASSERT_TRUE(std::equal(expected.begin(), expected.end(), frame.pixels().begin()))
            << "seed " << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(BorderDensities, RandomFieldTest, ::testing::Values(1, 5, 25, 40, 45, 55));

}  // namespace
}  // namespace dosdeck
