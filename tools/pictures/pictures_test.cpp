/*
 * Checks the generated pictures in three ways: the files in the source tree equal a fresh
 * encoding, the bitmap loader gives back the drawn colour numbers, and the tiles and glyphs can be
 * told apart. The layout tests cut the strips into blocks with Block and work on the colour
 * numbers alone, without files or a session.
 */
#include <algorithm>
#include <array>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

#include "bitmap_bytes.h"
#include "bmp24.h"
#include "cells.h"
#include "dosdeck/graphics.h"
#include "numbers.h"
#include "session_fixture.h"

namespace pictures {
namespace {

const std::filesystem::path kPictures = DOSDECK_SOURCE_DIR "/pictures";

std::vector<uint8_t> ReadFile(const std::filesystem::path& file)
{
    // A file that cannot be opened gives an empty vector, which then shows up as a mismatch in the
    // comparison.
    std::ifstream in(file, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// Colour numbers of the w x h block at (left, top).
std::vector<uint8_t> Block(const Canvas& canvas, int left, int top, int w, int h)
{
    std::vector<uint8_t> block;
    for (int y = top; y < top + h; ++y)
        for (int x = left; x < left + w; ++x)
            block.push_back(canvas.at(x, y));
    return block;
}

TEST(Pictures, TheCommittedFilesAreWhatTheGeneratorDraws)
{
    EXPECT_TRUE(ReadFile(kPictures / "CELLS12.bmp") == encode_bmp24(draw_cells()))
        << "run make_pictures pictures and commit the result";
    EXPECT_TRUE(ReadFile(kPictures / "number.bmp") == encode_bmp24(draw_numbers()))
        << "run make_pictures pictures and commit the result";
}

// Drawn in table colours only, the pictures load exactly as they were drawn.
TEST(Pictures, SurviveTheReductionToSixteenColours)
{
    for (const auto& [name, canvas] : { std::pair { "CELLS12.bmp", draw_cells() }, std::pair { "number.bmp", draw_numbers() } }) {
        dosdeck::testing::HeadlessSession run({ .script = "wait 10\n" });
        run.run([&, &name = name, &canvas = canvas] {
            auto h = bitmap::bytes::LoadBitmap((kPictures / name).c_str());
            // A failed ASSERT returns from this lambda only, so the loop still goes on to the next
            // picture.
            ASSERT_NE(h, nullptr) << name;
            // Mismatches are added up, so a bad picture reports one number and not a failure for
            // each pixel.
            int wrong = 0;
            for (int y = 0; y < canvas.height(); ++y)
                for (int x = 0; x < canvas.width(); ++x)
                    wrong += bitmap::bytes::GetPixel(h, int16_t(x), int16_t(y)) != canvas.at(x, y);
            EXPECT_EQ(wrong, 0) << name;
            bitmap::bytes::DeleteBitmap(h);
        });
    }
}

// The most frequent colour besides white and black.
int MainColour(const std::vector<uint8_t>& block)
{
    // The colour number is the index, so the block must hold numbers below 16. A tie goes to the
    // lowest number, and a block of just white and black gives 0.
    std::array<int, 16> count {};
    for (uint8_t c : block)
        if (c != gfx::WHITE && c != gfx::BLACK)
            ++count[c];
    return int(std::max_element(count.begin(), count.end()) - count.begin());
}

TEST(Pictures, TwelveClearlyDifferentTiles)
{
    const Canvas strip = draw_cells();
    ASSERT_EQ(strip.width(), 480);
    ASSERT_EQ(strip.height(), 40);
    std::vector<std::vector<uint8_t>> tiles;
    for (int i = 0; i < kCellCount; ++i)
        tiles.push_back(Block(strip, i * kCellSide, 0, kCellSide, kCellSide));
    for (int i = 0; i < kCellCount; ++i) {
        // Starting at i + 1 takes each pair once, 66 pairs for twelve tiles.
        for (int j = i + 1; j < kCellCount; ++j) {
            long differing = 0;
            for (size_t k = 0; k < tiles[i].size(); ++k)
                differing += tiles[i][k] != tiles[j][k];
            // Tiles are compared at the same positions, so this limit is out of 40 * 40 = 1600
            // pixels.
            EXPECT_GT(differing, 400) << i << " and " << j;  // a quarter of the tile
            EXPECT_NE(MainColour(tiles[i]), MainColour(tiles[j])) << i << " and " << j;
        }
    }
}

TEST(Pictures, ElevenGlyphsWithRoomBetweenThem)
{
    const Canvas strip = draw_numbers();
    ASSERT_EQ(strip.width(), 132);
    ASSERT_EQ(strip.height(), 12);
    std::vector<std::vector<uint8_t>> glyphs;
    for (int g = 0; g < kGlyphCount; ++g) {
        glyphs.push_back(Block(strip, g * kGlyphSide, 0, kGlyphSide, kGlyphSide));
        const auto lit = std::count_if(glyphs.back().begin(), glyphs.back().end(), [](uint8_t c) { return c != gfx::BLACK; });
        EXPECT_GT(lit, 7) << g;
        // Columns 0, 1, 10 and 11 and the rows 0 and 11 must stay black, so the strokes keep to
        // the 8 x 10 pixels in the middle and two neighbouring glyphs have at least four black
        // columns between them.
        for (int y = 0; y < kGlyphSide; ++y)
            for (int x : { 0, 1, 10, 11 })
                EXPECT_EQ(strip.at(g * kGlyphSide + x, y), gfx::BLACK) << g;
        for (int x = 0; x < kGlyphSide; ++x) {
            EXPECT_EQ(strip.at(g * kGlyphSide + x, 0), gfx::BLACK) << g;
            EXPECT_EQ(strip.at(g * kGlyphSide + x, 11), gfx::BLACK) << g;
        }
    }
    // No two glyphs may be the same, or the display would show two values alike.
    for (int g = 0; g < kGlyphCount; ++g)
        for (int h = g + 1; h < kGlyphCount; ++h)
            EXPECT_FALSE(glyphs[g] == glyphs[h]) << g << " and " << h;
}

}  // namespace
}  // namespace pictures
