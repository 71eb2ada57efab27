/*
 * Checks rules the whole font must keep rather than the exact shape of single glyphs: which
 * characters are blank, that no two look alike, and how letters sit in their cell. The tests read
 * glyphs through rows_of, and the row and column helpers build on it.
 */
#include "font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <set>
#include <utility>

namespace dosdeck {
namespace {

using Rows = std::array<uint8_t, kGlyphHeightPx>;

// Copies the glyph into an array because a std::span has no comparison, while std::set needs an
// ordering.
Rows rows_of(char c)
{
    const auto span = glyph(c);
    Rows rows {};
    std::copy(span.begin(), span.end(), rows.begin());
    return rows;
}

bool is_empty(const Rows& rows)
{
    for (uint8_t row : rows) {
        if (row != 0)
            return false;
    }
    return true;
}

bool row_used(char c, int row) { return rows_of(c)[row] != 0; }

bool column_used(char c, int column)
{
    for (uint8_t row : rows_of(c)) {
        // Column 0 is bit 7, so column 7 tests 0x01.
        if (row & (0x80 >> column))
            return true;
    }
    return false;
}

TEST(FontTest, EveryPrintableCharacterButSpaceHasPixels)
{
    EXPECT_TRUE(is_empty(rows_of(' ')));
    for (char c = '!'; c <= '~'; ++c)
        EXPECT_FALSE(is_empty(rows_of(c))) << c;
}

TEST(FontTest, GlyphsAreAllDifferent)
{
    std::set<Rows> seen;
    // Starts at the space, so a second blank glyph would count as a duplicate.
    for (char c = ' '; c <= '~'; ++c)
        EXPECT_TRUE(seen.insert(rows_of(c)).second) << c << " looks like an earlier glyph";
}

TEST(FontTest, CharactersOutsidePrintableAsciiAreEmpty)
{
    // 0x1F and 0x7F lie just outside the printable range; 0x80 and 0xFF are negative where char is
    // signed.
    for (char c : { '\0', '\x01', '\x1F', '\x7F', static_cast<char>(0x80), static_cast<char>(0xFF) })
        EXPECT_TRUE(is_empty(rows_of(c))) << static_cast<int>(static_cast<unsigned char>(c));
}

TEST(FontTest, LettersAndDigitsLeaveTheRightColumnBlankToSpaceText)
{
    for (char c = ' '; c <= '~'; ++c) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            EXPECT_FALSE(column_used(c, 7)) << c;
        }
    }
}

TEST(FontTest, CapitalsAndDigitsAreSevenRowsTallAboveAnEmptyBottomRow)
{
    for (const auto& [first, last] : { std::pair { 'A', 'Z' }, std::pair { '0', '9' } }) {
        for (char c = first; c <= last; ++c) {
            EXPECT_TRUE(row_used(c, 0)) << c;
            EXPECT_TRUE(row_used(c, 6)) << c;
            EXPECT_FALSE(row_used(c, 7)) << c;
        }
    }
}

TEST(FontTest, OnlyDescendersReachTheBottomRowAmongLetters)
{
    const std::set<char> descenders { 'g', 'j', 'p', 'q', 'y' };
    // Comparing the two truths checks both directions: descenders must reach row 7 and other
    // letters must not.
    for (char c = 'a'; c <= 'z'; ++c)
        EXPECT_EQ(row_used(c, 7), descenders.count(c) == 1) << c;
}

TEST(FontTest, VerticalStrokesAreTwoPixelsWide)
{
    // The stems of letters that are nothing but straight strokes.
    for (char c : { 'H', 'I', 'L', 'T', 'E', 'F', 'l', 'i', '|' }) {
        for (uint8_t row : rows_of(c)) {
            for (int column = 0; column < kGlyphWidthPx; ++column) {
                const bool lit = row & (0x80 >> column);
                const bool left = column > 0 && (row & (0x80 >> (column - 1)));
                const bool right = column < kGlyphWidthPx - 1 && (row & (0x80 >> (column + 1)));
                // A lit pixel needs a lit neighbour in its row: 0x18 passes, 0x10 fails. Beyond
                // the cell's edges counts as unlit.
                EXPECT_FALSE(lit && !left && !right) << c << " has a one-pixel stroke";
            }
        }
    }
}

}  // namespace
}  // namespace dosdeck
