#include "frame_changes.h"

#include <gtest/gtest.h>

namespace dosdeck {

void PrintTo(const ScreenRect& r, std::ostream* out)
{
    *out << "{" << r.x << ", " << r.y << ", " << r.width << " x " << r.height << "}";
}

namespace {

class FrameChangesTest : public testing::Test {
protected:
    Framebuffer before;
    Framebuffer after;
};

TEST_F(FrameChangesTest, EqualFramesHaveNoChanges)
{
    before.set(100, 100, 4);
    after.set(100, 100, 4);
    EXPECT_TRUE(changed_areas(before, after).empty());
}

TEST_F(FrameChangesTest, OnePixel)
{
    after.set(5, 7, 15);
    EXPECT_EQ(changed_areas(before, after), (std::vector<ScreenRect> { { 5, 7, 1, 1 } }));
}

TEST_F(FrameChangesTest, ScreenCorners)
{
    after.set(0, 0, 1);
    after.set(639, 479, 1);
    EXPECT_EQ(changed_areas(before, after),
        (std::vector<ScreenRect> { { 0, 0, 1, 1 }, { 639, 479, 1, 1 } }));
}

// The screen is looked at in tiles of 32 columns by 16 rows: changes in one
// run of changed tiles share a rectangle, cut down to the pixels that changed.
TEST_F(FrameChangesTest, NearbyChangesShareARectangle)
{
    after.set(3, 10, 2);
    after.set(40, 12, 2);
    after.set(70, 11, 2);
    EXPECT_EQ(changed_areas(before, after), (std::vector<ScreenRect> { { 3, 10, 68, 3 } }));
}

// A tile with no change between two changed ones parts them: the outline of
// a box changes only its edges, not what is inside.
TEST_F(FrameChangesTest, AnOutlineGivesItsEdgesNotItsInside)
{
    for (int x = 100; x <= 540; ++x) {
        after.set(x, 100, 4);
        after.set(x, 380, 4);
    }
    for (int y = 100; y <= 380; ++y) {
        after.set(100, y, 4);
        after.set(540, y, 4);
    }
    // Rows 100-111 and 368-380 are in the tile rows of the top and bottom
    // edges; the sides go down the tile rows between.
    EXPECT_EQ(changed_areas(before, after), (std::vector<ScreenRect> {
        { 100, 100, 441, 12 }, { 100, 112, 1, 256 }, { 540, 112, 1, 256 }, { 100, 368, 441, 13 } }));
}

TEST_F(FrameChangesTest, DistantRowsGetTheirOwn)
{
    after.set(20, 30, 2);
    after.set(21, 30, 2);
    after.set(600, 400, 9);
    EXPECT_EQ(changed_areas(before, after),
        (std::vector<ScreenRect> { { 20, 30, 2, 1 }, { 600, 400, 1, 1 } }));
}

TEST_F(FrameChangesTest, WholeScreen)
{
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
            after.set(x, y, 1 + (x + y) % 15);
    EXPECT_EQ(changed_areas(before, after), (std::vector<ScreenRect> { { 0, 0, 640, 480 } }));
}

// The rows are compared eight pixels at a time: changes on either side of a
// word's edge, alone and as the two ends of one tile's change, in tiles at
// the screen's edges and in its middle.
TEST_F(FrameChangesTest, FindsTheEndsOfAChangeAtEveryPlaceInAWord)
{
    const int columns[] = { 0, 1, 6, 7, 8, 9, 15, 16, 24, 30, 31 };
    for (int tile : { 0, 320, 608 }) {
        for (int first : columns) {
            for (int last : columns) {
                if (last < first)
                    continue;
                Framebuffer changed;
                changed.set(tile + first, 200, 3);
                changed.set(tile + last, 200, 3);
                EXPECT_EQ(changed_areas(before, changed),
                    (std::vector<ScreenRect> { { tile + first, 200, last - first + 1, 1 } }))
                    << "columns " << tile + first << " and " << tile + last;
            }
        }
    }
}

}  // namespace
}  // namespace dosdeck
