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

TEST_F(FrameChangesTest, NearbyRowsShareARectangle)
{
    after.set(3, 10, 2);
    after.set(100, 12, 2);
    // Columns 3 to 100, rows 10 to 12.
    EXPECT_EQ(changed_areas(before, after), (std::vector<ScreenRect> { { 3, 10, 98, 3 } }));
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
// word's edge, alone and as the two ends of one row's change.
TEST_F(FrameChangesTest, FindsTheEndsOfARowsChangeAtEveryPlaceInAWord)
{
    const int columns[] = { 0, 1, 6, 7, 8, 9, 63, 64, 320, 631, 632, 638, 639 };
    for (int first : columns) {
        for (int last : columns) {
            if (last < first)
                continue;
            Framebuffer changed;
            changed.set(first, 200, 3);
            changed.set(last, 200, 3);
            EXPECT_EQ(changed_areas(before, changed), (std::vector<ScreenRect> { { first, 200, last - first + 1, 1 } }))
                << "columns " << first << " and " << last;
        }
    }
}

}  // namespace
}  // namespace dosdeck
