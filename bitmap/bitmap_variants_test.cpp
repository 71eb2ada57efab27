/*
 * Runs one fixed list of copies and pixel writes through both variants and expects identical
 * screens. ScreenAfterCalls loads the file in a session of its own, makes the calls, frees the
 * picture and returns the screen's pixels for comparison.
 */
#include <functional>
#include <gtest/gtest.h>

#include "session_fixture.h"
#include "test_files.h"
#include "variants.h"

namespace bitmap::testing {
namespace {

using dosdeck::testing::HeadlessSession;

// The same calls on a picture, through either variant.
template <class Variant>
void Calls(HBITMAP h)
{
    Variant::BitBlt(h, 0, 0, 640, 480, 0, 0);
    Variant::BitBlt(h, 300, 200, 9, 9, -3, -2);
    Variant::BitBlt(h, 600, 440, 100, 100, 1, 1);
    // -1 and 16 match no stored colour, so those two copies are opaque. Each copy is 17 wide and
    // starts 20 further right, so they do not overlap.
    for (int16_t colour = -1; colour <= 16; ++colour)
        Variant::BitBlt2(h, int16_t(20 * colour + 40), 300, 17, 12, 2, 0, colour);
    // The values 3-11 fit in four bits, so both variants store the same. Small pictures refuse the
    // positions outside them.
    for (int16_t x = 0; x < 9; ++x)
        Variant::SetPixel(h, x, x, uint8_t(x + 3));
    Variant::BitBlt(h, 500, 20, 12, 12, 0, 0);
}

template <class Variant>
std::vector<uint8_t> ScreenAfterCalls(const std::string& file)
{
    HeadlessSession run({ .script = "wait 1000\n" });
    run.run([&] {
        HBITMAP h = Variant::LoadBitmap(file.c_str());
        ASSERT_NE(h, nullptr);
        Calls<Variant>(h);
        Variant::DeleteBitmap(h);
    });
    auto pixels = run.screen().pixels();
    return { pixels.begin(), pixels.end() };
}

TEST(BitmapVariants, DrawTheSamePixelsForTheSameFileAndCalls)
{
    const auto dir = dosdeck::testing::make_temp_dir("bitmap-variants");
    const auto file = (dir / "picture.bmp").string();
    const std::pair<int, int> sizes[] = { { 1, 1 }, { 5, 3 }, { 13, 11 }, { 16, 16 }, { 27, 9 } };
    for (auto [width, height] : sizes) {
        WriteFile(file, Encode24(MakeTestPicture(width, height)));
        const auto packed = ScreenAfterCalls<Packed>(file);
        const auto bytes = ScreenAfterCalls<Bytes>(file);
        EXPECT_TRUE(packed == bytes) << width << "x" << height;
        // Two blank screens would be equal as well, so something must have been drawn.
        EXPECT_NE(std::count(packed.begin(), packed.end(), 0), long(packed.size()));
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace bitmap::testing
