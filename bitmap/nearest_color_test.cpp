/*
 * Checks the colour matching on worked colours, on the sixteen table colours and on a grid over
 * the whole colour cube. The grid results are compared with ExpectedColour, which works out all
 * sixteen distances before it chooses. The grid must also contain colours whose result is not
 * their nearest colour, or the early stop would go untested.
 */
#include <gtest/gtest.h>

#include "bitmap.h"
#include "colors.h"
#include "test_files.h"

namespace bitmap {
namespace {

TEST(GetNearestColor, WorkedValues)
{
    struct Case {
        uint16_t r, g, b;
        uint8_t colour;
    };
    const Case cases[] = {
        { 0, 0, 0, 0 },
        { 255, 255, 255, 15 },
        { 158, 228, 234, 9 },   // LIGHTBLUE at 385 comes before LIGHTCYAN at 312
        { 190, 190, 190, 7 },   // LIGHTGRAY and DARKGRAY both at 1323
        { 165, 42, 42, 6 },
        { 144, 238, 238, 11 },
        { 154, 231, 236, 9 },   // 622 from LIGHTBLUE, though 153 from LIGHTCYAN
        { 153, 231, 236, 11 },  // 661 from LIGHTBLUE: not close enough, LIGHTCYAN at 134 wins
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetNearestColor(c.r, c.g, c.b), c.colour) << c.r << "," << c.g << "," << c.b;
}

TEST(GetNearestColor, EveryTableColourMapsToItsOwnNumber)
{
    // An earlier colour within 623 would take a later one's place; the closest pair, 9 and 11, is
    // 1389 apart.
    for (uint8_t i = 0; i < 16; ++i)
        EXPECT_EQ(GetNearestColor(BMCOLORS[i][0], BMCOLORS[i][1], BMCOLORS[i][2]), i);
}

TEST(GetNearestColor, TheFirstCloseColourWinsOverAGridOfColours)
{
    int differences = 0, early = 0;
    for (int r = 0; r <= 255; r += 3) {
        for (int g = 0; g <= 255; g += 3) {
            for (int b = 0; b <= 255; b += 3) {
                const auto expected = testing::ExpectedColour({ uint8_t(r), uint8_t(g), uint8_t(b) });
                const auto got = GetNearestColor(uint16_t(r), uint16_t(g), uint16_t(b));
                // Counts each mismatch but prints only the first nine.
                if (got != expected && ++differences < 10)
                    ADD_FAILURE() << r << "," << g << "," << b << ": " << int(got) << " not " << int(expected);
                // Starts above any possible distance and compares strictly, so a tie goes to the
                // lower number, as in GetNearestColor, and is not taken for an early stop.
                long nearest = 1L << 40;
                int nearestIndex = 0;
                for (int i = 0; i < 16; ++i) {
                    const long dr = BMCOLORS[i][0] - r, dg = BMCOLORS[i][1] - g, db = BMCOLORS[i][2] - b;
                    if (dr * dr + dg * dg + db * db < nearest) {
                        nearest = dr * dr + dg * dg + db * db;
                        nearestIndex = i;
                    }
                }
                early += nearestIndex != got;
            }
        }
    }
    EXPECT_EQ(differences, 0);
    EXPECT_GT(early, 0);  // the grid does reach colours where the early exit decides
}

}  // namespace
}  // namespace bitmap
