/*
 * Checks which BMP files both variants load and which they refuse, along with the memory and file
 * handles used on the way. ExpectLoads compares a loaded picture with its source pixel by pixel
 * and frees it, while ExpectRefused wants a null handle and unchanged counts of open descriptors
 * and live allocations. The tests feed them files spoiled in one place, unusual but readable
 * files, files from ImageMagick, and sizes on either side of the 65,535-byte limits.
 */
#include <functional>
#include <gtest/gtest.h>

#include "image_magick.h"
#include "session_fixture.h"
#include "test_files.h"
#include "variants.h"

namespace bitmap::testing {
namespace {

using dosdeck::testing::HeadlessSession;

// Where the header fields lie in a file.
constexpr size_t kOffbits = 10, kDwSize = 14, kWidth = 18, kHeight = 22, kBpp = 28, kCompression = 30;

// Only the body runs inside the session; test files are written before it starts.
void InSession(const std::function<void()>& body)
{
    HeadlessSession run({ .script = "wait 1000\n" });
    run.run(body);
}

// Loads the file and expects every pixel of the picture, then frees it; no
// allocation on the way is above the limit.
template <class Variant>
void ExpectLoads(const std::string& file, const RgbPicture& picture)
{
    InSession([&] {
        // The mark is reset right before the load, so building the file and starting the session
        // do not count towards the limit.
        ResetLargestAllocation();
        HBITMAP h = Variant::LoadBitmap(file.c_str());
        // If this fails, the rest of the lambda is skipped, so no check below runs on a null
        // handle.
        ASSERT_NE(h, nullptr) << file;
        EXPECT_LE(LargestAllocation(), 65535u);
        BMSIZE size {};
        Variant::GetBitmapSize(h, &size);
        EXPECT_EQ(size.cx, picture.width);
        EXPECT_EQ(size.cy, picture.height);
        int wrong = 0;
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x)
                wrong += Variant::GetPixel(h, int16_t(x), int16_t(y)) != ExpectedColour(picture.at(x, y));
        EXPECT_EQ(wrong, 0) << picture.width << "x" << picture.height;
        // The first position past each edge must give 255, which no stored colour number can be
        // mistaken for.
        EXPECT_EQ(Variant::GetPixel(h, int16_t(picture.width), 0), 255);
        EXPECT_EQ(Variant::GetPixel(h, 0, int16_t(picture.height)), 255);
        EXPECT_EQ(Variant::GetPixel(h, -1, 0), 255);
        EXPECT_EQ(Variant::GetPixel(h, 0, -1), 255);
        EXPECT_EQ(Variant::DeleteBitmap(h), 1);
    });
}

// Expects a null handle with nothing left open or allocated, and no
// allocation above the limit on the way.
template <class Variant>
void ExpectRefused(const std::string& file, const std::string& why)
{
    InSession([&] {
        // Both counts are taken inside the session, after its own files and memory are in place,
        // so a difference can only come from the load.
        const int descriptors = OpenDescriptors();
        const long live = LiveAllocations();
        ResetLargestAllocation();
        EXPECT_EQ(Variant::LoadBitmap(file.c_str()), nullptr) << why;
        EXPECT_EQ(OpenDescriptors(), descriptors) << why;
        EXPECT_EQ(LiveAllocations(), live) << why;
        EXPECT_LE(LargestAllocation(), 65535u) << why;
    });
}

template <class Variant>
class BitmapLoad : public ::testing::Test {
protected:
    void SetUp() override { m_dir = dosdeck::testing::make_temp_dir("bitmap-load"); }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    // The counter gives every file of a test its own name, so none overwrites an earlier one.
    std::string Write(const std::vector<uint8_t>& bytes)
    {
        auto file = m_dir / ("picture" + std::to_string(m_files++) + ".bmp");
        WriteFile(file, bytes);
        return file.string();
    }

    std::filesystem::path m_dir;
    int m_files = 0;
};

using Variants = ::testing::Types<Packed, Bytes>;
TYPED_TEST_SUITE(BitmapLoad, Variants);

TYPED_TEST(BitmapLoad, RefusesWhatItWouldNotReadCorrectly)
{
    // Each case changes one thing in an otherwise good file, so a refusal points to that change.
    struct Case {
        const char* why;
        std::function<void(std::vector<uint8_t>&)> spoil;
    };
    // The 5 x 3 file is 54 header bytes and three rows of 16, 102 in all. Rows run bottom-up, so
    // cutting the end hits the picture's top row: 2 bytes off removes the padding and one pixel
    // byte, 16 the whole row. Width 65541 would look like 5 if cut to 16 bits, and height 4 claims
    // a row starting at byte 102, where the file ends.
    const Case cases[] = {
        { "8 bits a pixel", [](auto& f) { Poke16(f, kBpp, 8); } },
        { "32 bits a pixel", [](auto& f) { Poke16(f, kBpp, 32); } },
        { "run-length compressed", [](auto& f) { Poke32(f, kCompression, 1); } },
        { "bit fields", [](auto& f) { Poke32(f, kCompression, 3); } },
        { "top-down", [](auto& f) { Poke32(f, kHeight, -3); } },
        { "width 0", [](auto& f) { Poke32(f, kWidth, 0); } },
        { "height 0", [](auto& f) { Poke32(f, kHeight, 0); } },
        { "negative width", [](auto& f) { Poke32(f, kWidth, -5); } },
        { "width 65536", [](auto& f) { Poke32(f, kWidth, 65536); } },
        { "height 65536", [](auto& f) { Poke32(f, kHeight, 65536); } },
        { "width 65536 + 5", [](auto& f) { Poke32(f, kWidth, 65541); } },
        { "empty file", [](auto& f) { f.clear(); } },
        { "file header only", [](auto& f) { f.resize(14); } },
        { "info header cut", [](auto& f) { f.resize(53); } },
        { "headers without pixels", [](auto& f) { f.resize(54); } },
        { "top row short of a pixel byte", [](auto& f) { f.resize(f.size() - 2); } },
        { "top row missing", [](auto& f) { f.resize(f.size() - 16); } },
        { "offbits at the end of the file", [](auto& f) { Poke32(f, kOffbits, int32_t(f.size())); } },
        { "offbits beyond the file", [](auto& f) { Poke32(f, kOffbits, 1 << 30); } },
        { "offbits at the largest offset", [](auto& f) { Poke32(f, kOffbits, INT32_MAX); } },
        { "offbits negative", [](auto& f) { Poke32(f, kOffbits, -1); } },
        { "offbits inside the headers", [](auto& f) { Poke32(f, kOffbits, 53); } },
        { "pixels claimed past the end", [](auto& f) { Poke32(f, kHeight, 4); } },
    };
    const RgbPicture picture = MakeTestPicture(5, 3);
    for (const Case& c : cases) {
        std::vector<uint8_t> file = Encode24(picture);
        c.spoil(file);
        ExpectRefused<TypeParam>(this->Write(file), c.why);
    }
    ExpectRefused<TypeParam>((this->m_dir / "missing.bmp").string(), "no such file");
    // Whether opening a folder fails or only reading from it, the load must refuse it and leave no
    // descriptor open.
    ExpectRefused<TypeParam>(this->m_dir.string(), "a folder");
}

TYPED_TEST(BitmapLoad, ReadsWhatTheLayoutDescribesAndNothingMore)
{
    const RgbPicture picture = MakeTestPicture(5, 3);
    std::vector<uint8_t> plain = Encode24(picture);
    ExpectLoads<TypeParam>(this->Write(plain), picture);

    std::vector<uint8_t> marked = plain;
    marked[0] = 'X';
    marked[1] = 'Y';
    ExpectLoads<TypeParam>(this->Write(marked), picture);

    // The pixels now start at 54 + 84 = 138, so this passes only if the loader goes by the file's
    // pixel offset instead of assuming 54.
    std::vector<uint8_t> larger = Encode24(picture, 84);  // a 124-byte info header
    Poke32(larger, kDwSize, 124);
    ExpectLoads<TypeParam>(this->Write(larger), picture);

    std::vector<uint8_t> unpadded = plain;  // the padding of the last row is all that is missing
    // The top row is left with 15 of its 16 bytes, exactly its five pixels.
    unpadded.pop_back();
    ExpectLoads<TypeParam>(this->Write(unpadded), picture);
}

TYPED_TEST(BitmapLoad, ReadsFilesWrittenByImageMagick)
{
    if (!dosdeck::testing::have_image_magick())
        GTEST_SKIP() << dosdeck::testing::kNoImageMagick;
    // A row of width w needs w mod 4 bytes of padding, so widths 1, 2, 3 and 40 cover all four
    // amounts. A second writer also guards against Encode24 and the loader sharing the same
    // mistake.
    const std::pair<int, int> sizes[] = { { 1, 1 }, { 2, 3 }, { 3, 2 }, { 5, 3 }, { 7, 4 }, { 13, 5 }, { 40, 3 }, { 480, 2 } };
    for (auto [width, height] : sizes) {
        const RgbPicture picture = MakeTestPicture(width, height);
        const auto file = this->m_dir / ("im" + std::to_string(width) + "x" + std::to_string(height) + ".bmp");
        ASSERT_TRUE(WriteWithImageMagick(picture, file));
        ExpectLoads<TypeParam>(file.string(), picture);
    }
}

struct SizeCase {
    int width, height;
    bool loads;
};

// Writes a full file of each size, so a refusal can only come from the size.
template <class Variant>
void ExpectSizeLimits(const std::vector<SizeCase>& cases)
{
    const auto dir = dosdeck::testing::make_temp_dir("bitmap-limit");
    const auto file = (dir / "big.bmp").string();
    for (const SizeCase& c : cases) {
        const RgbPicture picture = MakeTestPicture(c.width, c.height);
        WriteFile(file, Encode24(picture));
        if (c.loads)
            ExpectLoads<Variant>(file, picture);
        else
            ExpectRefused<Variant>(file, std::to_string(c.width) + "x" + std::to_string(c.height));
    }
    // A failed ASSERT in a check leaves only its lambda, so the folder is still removed.
    std::filesystem::remove_all(dir);
}

TEST(BitmapLoadLimits, PackedHoldsUpTo65535BytesAtTwoPixelsAByte)
{
    // Two limits apply. The pixel store takes (width + 1) / 2 * height bytes, so 511 x 257 needs
    // 256 * 257 = 65,792 and is refused. The row buffer takes a padded file row plus the spare
    // bytes: width 21844 gives 65,532 + 3 = 65,535, the most allowed.
    ExpectSizeLimits<Packed>({
        { 510, 257, true },   // 255 x 257 = 65,535 bytes
        { 509, 257, true },
        { 512, 256, false },  // 65,536 bytes
        { 511, 257, false },
        { 21844, 1, true },   // a 65,532-byte row and 3 spare bytes
        { 21845, 1, false },  // a 65,536-byte row
    });
}

TEST(BitmapLoadLimits, BytesHoldsUpTo65535Pixels)
{
    // 21845 x 1 is far below the pixel limit and is refused for its file row alone: 65,535 bytes
    // padded to 65,536.
    ExpectSizeLimits<Bytes>({
        { 255, 257, true },   // 65,535 pixels
        { 256, 256, false },
        { 510, 257, false },  // fits the packed variant only
        { 21844, 1, true },
        { 21845, 1, false },
    });
}

}  // namespace
}  // namespace bitmap::testing
