/*
 * Checks the BMP reader against pictures whose pixels are known. Each test that decodes a file
 * gets it from Make, often with a few bytes patched or cut off, and most pass it to Decode, which
 * records what the reader reports and what it sends to the sink. ExpectPicture then compares a
 * drawn result with its source, while the refusal tests expect a particular outcome and no pixels
 * at all. Where the kind of file matters, its header bytes are asserted first, so that a case
 * can't pass on a file of another format.
 */
#include "picture_reader.h"

#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <map>

#include "allocation.h"
#include "session_fixture.h"
#include "test_pictures.h"

namespace bmpview {
namespace {

using namespace bmpview::testing;

// Channels of 0 and 255 only survive 5- and 6-bit channels exactly.
const std::vector<Rgb> kPure = { { 0, 0, 0 }, { 255, 0, 0 }, { 0, 255, 0 }, { 0, 0, 255 }, { 255, 255, 0 },
    { 0, 255, 255 }, { 255, 0, 255 }, { 255, 255, 255 } };
// Two colours are as many as a 1-bit index can tell apart.
const std::vector<Rgb> kBlackWhite = { { 0, 0, 0 }, { 255, 255, 255 } };

// More than 16 colours, so a palette needs 8 bits.
std::vector<Rgb> ThreeLevels()
{
    // Three levels in three channels make 27 colours. The middle level, 128, shows scaling
    // mistakes that 0 and 255 would hide.
    std::vector<Rgb> colors;
    for (uint8_t r : { 0, 128, 255 })
        for (uint8_t g : { 0, 128, 255 })
            for (uint8_t b : { 0, 128, 255 })
                colors.push_back({ r, g, b });
    return colors;
}

// What one call of the reader produced. The map answers which colour a position got but sorts its
// keys, so the order of the calls is kept separately.
struct Decoded {
    PictureRead read;
    std::map<std::pair<int, int>, Rgb> pixels;
    std::vector<std::pair<int, int>> order;
};

Decoded Decode(const std::filesystem::path& file)
{
    Decoded decoded;
    std::FILE* in = std::fopen(file.c_str(), "rb");
    EXPECT_NE(in, nullptr) << file;
    // The record returned here still says Drawn, its default; the failed expectation above is what
    // marks the test as failed.
    if (!in)
        return decoded;
    // The sink writes to the local record by reference, which works because the reader calls it
    // only before returning. It touches pixels and order, while read is assigned afterwards.
    decoded.read = ReadPicture(in, [&](int16_t column, int16_t row, uint8_t red, uint8_t green, uint8_t blue) {
        // The second member is false when the position is already in the map, so a pixel delivered
        // twice fails here instead of being dropped silently.
        EXPECT_TRUE(decoded.pixels.emplace(std::pair { column, row }, Rgb { red, green, blue }).second)
            << "twice: " << column << "," << row;
        decoded.order.emplace_back(column, row);
    });
    std::fclose(in);
    return decoded;
}

// The ASSERT lines return from this helper only; the calling test goes on with its next
// expectation.
void ExpectPicture(const Decoded& decoded, const Picture& picture, const std::string& label)
{
    EXPECT_EQ(decoded.read.outcome, PictureOutcome::Drawn) << label;
    // An equal count, together with finding every expected position below, rules out pixels
    // outside the picture. It also makes sure order is not empty before front and back are used.
    ASSERT_EQ(decoded.pixels.size(), picture.pixels.size()) << label;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            auto found = decoded.pixels.find({ x, y });
            ASSERT_NE(found, decoded.pixels.end()) << label << " " << x << "," << y;
            EXPECT_EQ(found->second, picture.at(x, y)) << label << " " << x << "," << y;
        }
    // top row first, left to right
    EXPECT_EQ(decoded.order.front(), (std::pair { 0, 0 })) << label;
    EXPECT_EQ(decoded.order.back(), (std::pair { picture.width - 1, picture.height - 1 })) << label;
}

using PictureReader = PictureFiles;

// Offsets from the start of the file, so those in the info header include the 14 bytes before it:
// the depth is at 14 + 14 = 28. They hold for headers of 40 bytes or more; the core header is laid
// out differently.
constexpr size_t kInfoSize = 14, kWidth = 18, kHeight = 22, kBpp = 28, kCompression = 30, kOffBits = 10;

TEST_F(PictureReader, UncompressedFilesDecodeAsWhatTheyAre)
{
    struct Case {
        const char* label;
        // A reference, so the colours must outlive the cases; levels is therefore declared before
        // the array.
        const std::vector<Rgb>& colors;
        const char* options;
        const char* output;
        std::function<void(std::vector<uint8_t>&)> patch;
        // What the file should contain, checked from its raw bytes before the reader sees it.
        uint32_t infoSize;
        uint16_t bpp;
        uint32_t compression;
    };
    const std::vector<Rgb> levels = ThreeLevels();
    const Case cases[] = {
        { "24 bits", levels, "-type truecolor", "bmp3:t24.bmp", {}, 40, 24, 0 },
        { "24 bits, 124-byte header", levels, "-type truecolor", "bmp:t24v5.bmp", {}, 124, 24, 0 },
        { "24 bits, OS/2 core header", levels, "-type truecolor", "bmp2:t24core.bmp", {}, 12, 24, 0 },
        { "32 bits without masks", levels, "-alpha on -define bmp3:alpha=true", "bmp3:a32.bmp", {}, 40, 32, 0 },
        { "32 bits with masks", levels, "-alpha on", "bmp:a32v5.bmp", {}, 124, 32, 3 },
        { "16 bits, 5-6-5 masks", kPure, "-define bmp:subtype=RGB565", "bmp:s565.bmp", {}, 124, 16, 3 },
        { "16 bits, 5-5-5 masks", kPure, "-define bmp:subtype=RGB555", "bmp:s555.bmp", {}, 124, 16, 3 },
        { "16 bits, masks after a 40-byte header", kPure, "-define bmp:subtype=RGB565", "bmp:s565short.bmp",
            [](auto& bytes) { Put32(bytes, kInfoSize, 40); }, 40, 16, 3 },
        { "16 bits without masks", kPure, "-define bmp:subtype=RGB555", "bmp:s555rgb.bmp",
            [](auto& bytes) {
                // The file is made with a longer header and 5-5-5 masks. Calling it a 40-byte
                // header with no compression makes the reader fall back on its built-in 5-5-5
                // layout, and the untouched row offset still leads to the pixels.
                Put32(bytes, kInfoSize, 40);
                Put32(bytes, kCompression, 0);
            },
            40, 16, 0 },
        { "8 bits", levels, "-type palette -compress none", "bmp3:p8.bmp", {}, 40, 8, 0 },
        { "8 bits, table after a 124-byte header", levels, "-type palette -compress none", "bmp:p8v5.bmp", {}, 124, 8,
            0 },
        { "8 bits, OS/2 core header", levels, "-type palette -compress none", "bmp2:p8core.bmp", {}, 12, 8, 0 },
        { "4 bits", kPure, "-type palette", "bmp3:p4.bmp", {}, 40, 4, 0 },
        { "1 bit", kBlackWhite, "-type palette", "bmp3:p1.bmp", {}, 40, 1, 0 },
    };
    for (const Case& c : cases) {
        Picture picture = Pattern(9, 4, c.colors);  // 9 pixels: every depth's rows are padded
        auto file = Make(picture, c.options, c.output, c.patch);
        auto bytes = ReadBytes(file);
        ASSERT_EQ(Get32(bytes, kInfoSize), c.infoSize) << c.label;
        // In the core header the depth is 10 bytes in, at 14 + 10 = 24.
        ASSERT_EQ(Get16(bytes, c.infoSize == 12 ? 24 : kBpp), c.bpp) << c.label;
        // The core header ends at byte 26, so offset 30 would hold table or pixel bytes rather
        // than a compression value.
        if (c.infoSize >= 40) {
            ASSERT_EQ(Get32(bytes, kCompression), c.compression) << c.label;
        }
        Decoded decoded = Decode(file);
        ExpectPicture(decoded, picture, c.label);
        EXPECT_EQ(decoded.read.header.bpp, c.bpp) << c.label;
        EXPECT_EQ(decoded.read.header.width, 9) << c.label;
        EXPECT_EQ(decoded.read.header.height, 4) << c.label;
    }
}

TEST_F(PictureReader, RowLengthIsWorkedOutInThirtyTwoBits)
{
    // 1,400 pixels of 24 bits are 33,600 bits a row, past 16 bits; rows differ.
    Picture picture = Pattern(1400, 3, ThreeLevels());
    auto file = Make(picture, "-type truecolor", "bmp3:wide.bmp");
    Decoded decoded = Decode(file);
    // 33,600 bits are exactly 1,050 units of 32 bits, or 4,200 bytes, with no padding.
    EXPECT_EQ(decoded.read.stride, 4200);
    ExpectPicture(decoded, picture, "1400 wide");
}

TEST_F(PictureReader, RunLengthCompressionIsNotDecoded)
{
    auto file = Make(Pattern(9, 4, ThreeLevels()), "-type palette -compress rle", "bmp3:rle8.bmp");
    // Makes sure the file really is run-length coded, since the reader would draw an uncompressed
    // one.
    ASSERT_EQ(Get32(ReadBytes(file), kCompression), 1u);
    Decoded decoded = Decode(file);
    EXPECT_EQ(decoded.read.outcome, PictureOutcome::NotDecoded);
    EXPECT_TRUE(decoded.pixels.empty());
    // The header is filled in before the format is judged, so a refused picture still reports its
    // depth and size.
    EXPECT_EQ(decoded.read.header.bpp, 8);
    EXPECT_EQ(decoded.read.header.width, 9);
    EXPECT_EQ(decoded.read.header.height, 4);
}

TEST_F(PictureReader, OtherDepthsAndHeadersAreNotDecoded)
{
    struct Case {
        const char* label;
        std::function<void(std::vector<uint8_t>&)> patch;
    };
    // Each patch breaks one rule of a 24-bit file that would otherwise be drawn. The 20-byte
    // header gets past the length check, because the file itself is long enough, and is refused
    // for being shorter than 40.
    const Case cases[] = {
        { "2 bits", [](auto& bytes) { Put16(bytes, kBpp, 2); } },
        { "64 bits", [](auto& bytes) { Put16(bytes, kBpp, 64); } },
        { "24 bits with bit fields", [](auto& bytes) { Put32(bytes, kCompression, 3); } },
        { "a 20-byte info header", [](auto& bytes) { Put32(bytes, kInfoSize, 20); } },
    };
    for (const Case& c : cases) {
        auto file = Make(Pattern(9, 4, kPure), "-type truecolor", "bmp3:other.bmp", c.patch);
        Decoded decoded = Decode(file);
        EXPECT_EQ(decoded.read.outcome, PictureOutcome::NotDecoded) << c.label;
        EXPECT_TRUE(decoded.pixels.empty()) << c.label;
    }
}

TEST_F(PictureReader, SizesThatCannotBeShownGiveNoPixels)
{
    struct Case {
        const char* label;
        const char* output;  // bmp2: an OS/2 core header, 16-bit sizes at 18 and 20
        size_t widthAt, heightAt;
        uint32_t width, height;  // as the file gives them
        PictureOutcome outcome;
        // Wrapping can hide the trouble: 65545 - 65536 = 9 looks like an ordinary height, and
        // -40000 + 65536 = 25536 loses its sign. That is why the outcome has to come from the full
        // 32-bit sizes.
        int16_t shownWidth, shownHeight;  // their low 16 bits
    };
    const Case cases[] = {
        { "no rows", "bmp3:", kWidth, kHeight, 9, 0, PictureOutcome::NoArea, 9, 0 },
        { "no columns", "bmp3:", kWidth, kHeight, 0, 4, PictureOutcome::NoArea, 0, 4 },
        { "negative width", "bmp3:", kWidth, kHeight, static_cast<uint32_t>(-9), 4, PictureOutcome::NoArea, -9, 4 },
        { "top-down", "bmp3:", kWidth, kHeight, 9, static_cast<uint32_t>(-4), PictureOutcome::TopDown, 9, -4 },
        { "40000 wide", "bmp3:", kWidth, kHeight, 40000, 4, PictureOutcome::TooLarge, -25536, 4 },
        { "70000 wide", "bmp3:", kWidth, kHeight, 70000, 4, PictureOutcome::TooLarge, 4464, 4 },
        { "65545 tall", "bmp3:", kWidth, kHeight, 9, 65545, PictureOutcome::TooLarge, 9, 9 },
        { "top-down, 40000 tall", "bmp3:", kWidth, kHeight, 9, static_cast<uint32_t>(-40000), PictureOutcome::TooLarge,
            9, 25536 },
        { "core header, 40000 wide", "bmp2:", 18, 20, 40000, 4, PictureOutcome::TooLarge, -25536, 4 },
    };
    for (const Case& c : cases) {
        // Compared as a std::string, because == on two char pointers would compare addresses, not
        // text.
        bool core = std::string(c.output) == "bmp2:";
        auto file = Make(Pattern(9, 4, kPure), "-type truecolor", std::string(c.output) + "sized.bmp", [&](auto& bytes) {
            if (core) {
                // The core header's sizes are 2 bytes each; a 4-byte write at 18 would run over
                // the height at 20.
                Put16(bytes, c.widthAt, static_cast<uint16_t>(c.width));
                Put16(bytes, c.heightAt, static_cast<uint16_t>(c.height));
            } else {
                Put32(bytes, c.widthAt, c.width);
                Put32(bytes, c.heightAt, c.height);
            }
        });
        Decoded decoded = Decode(file);
        EXPECT_EQ(decoded.read.outcome, c.outcome) << c.label;
        EXPECT_TRUE(decoded.pixels.empty()) << c.label;
        EXPECT_EQ(decoded.read.header.width, c.shownWidth) << c.label;
        EXPECT_EQ(decoded.read.header.height, c.shownHeight) << c.label;
        // The cast turns the unsigned table value back into the signed one, such as -9. For the
        // core header 40000 stays positive, as its field is read without a sign.
        EXPECT_EQ(decoded.read.header.fileWidth, static_cast<int32_t>(c.width)) << c.label;
        EXPECT_EQ(decoded.read.header.fileHeight, static_cast<int32_t>(c.height)) << c.label;
    }
}

TEST_F(PictureReader, TheLastRowNeedsNoPadding)
{
    // 3 x 2 at 24 bits: rows of 9 bytes padded to 12; 54 + 12 + 9 = 75 bytes hold it all.
    Picture picture = Pattern(3, 2, kPure);
    // The complete file has 54 + 2 * 12 = 78 bytes, so the cut takes away just the 3 padding bytes
    // of the last stored row.
    auto file = Make(picture, "-type truecolor", "bmp3:three.bmp", [](auto& bytes) { bytes.resize(75); });
    ExpectPicture(Decode(file), picture, "75 bytes");
}

TEST_F(PictureReader, SizesTheFileCannotHoldAreReported)
{
    struct Case {
        const char* label;
        std::function<void(std::vector<uint8_t>&)> patch;
        int64_t fileBytes;
        int64_t neededBytes;
    };
    // Unpatched, the file has 78 bytes, of which 75 are needed. Cut to 30 bytes it fails at the
    // headers, so 54 is reported and the rows are not considered. With the row offset near 4 GB, a
    // sum in 32 bits would wrap round to 5 and seem to fit.
    const Case cases[] = {
        { "one byte short", [](auto& bytes) { bytes.resize(74); }, 74, 75 },
        { "headers cut", [](auto& bytes) { bytes.resize(30); }, 30, 54 },
        { "taller than the file", [](auto& bytes) { Put32(bytes, kHeight, 1000); }, 78, 54 + 999 * 12 + 9 },
        { "rows past 4 GB", [](auto& bytes) { Put32(bytes, kOffBits, 0xFFFFFFF0u); }, 78, 0xFFFFFFF0LL + 12 + 9 },
    };
    for (const Case& c : cases) {
        auto file = Make(Pattern(3, 2, kPure), "-type truecolor", "bmp3:short.bmp", c.patch);
        Decoded decoded = Decode(file);
        EXPECT_EQ(decoded.read.outcome, PictureOutcome::FileTooShort) << c.label;
        EXPECT_TRUE(decoded.pixels.empty()) << c.label;
        EXPECT_EQ(decoded.read.fileBytes, c.fileBytes) << c.label;
        EXPECT_EQ(decoded.read.neededBytes, c.neededBytes) << c.label;
    }
}

TEST_F(PictureReader, AColourTablePastTheEndIsReported)
{
    // The table is looked for after the info header, here said to be 4 GB long.
    auto file = Make(Pattern(9, 4, ThreeLevels()), "-type palette -compress none", "bmp3:table.bmp",
        [](auto& bytes) { Put32(bytes, kInfoSize, 0xFFFFFF00u); });
    Decoded decoded = Decode(file);
    EXPECT_EQ(decoded.read.outcome, PictureOutcome::FileTooShort);
    // The table's end, 14 bytes of file header plus the claimed info header plus 256 entries of 4
    // bytes, lies beyond the end of the rows, and the larger of the two is reported.
    EXPECT_EQ(decoded.read.neededBytes, 14 + 0xFFFFFF00LL + 256 * 4);
    EXPECT_TRUE(decoded.pixels.empty());
}

TEST_F(PictureReader, AFolderCannotBeRead)
{
    // Some systems let a folder be opened for reading and fail only at the first read, which is
    // the case wanted here.
    std::FILE* folder = std::fopen(m_dir.c_str(), "rb");
    if (!folder)
        GTEST_SKIP() << "folders do not open as files here";
    bool called = false;
    PictureRead read = ReadPicture(folder, [&](int16_t, int16_t, uint8_t, uint8_t, uint8_t) { called = true; });
    std::fclose(folder);
    // The failed header read is reported before the mark is looked at, so a folder does not come
    // out as NotBmp.
    EXPECT_EQ(read.outcome, PictureOutcome::Unreadable);
    EXPECT_FALSE(called);
}

TEST_F(PictureReader, ARowBufferThatCannotBeHadDrawsNothing)
{
    auto file = Make(Pattern(9, 4, kPure), "-type truecolor", "bmp3:t24.bmp");
    // Replaced only after the file has been made, so that the reader's row buffer is the
    // allocation under test.
    Allocate = [](size_t) -> void* { return nullptr; };
    Decoded decoded = Decode(file);
    EXPECT_EQ(decoded.read.outcome, PictureOutcome::NoRowBuffer);
    // The row length is worked out before the buffer is requested, so it is known even though
    // nothing was drawn: 216 bits round up to 28 bytes.
    EXPECT_EQ(decoded.read.stride, 28);
    EXPECT_TRUE(decoded.pixels.empty());
}

}  // namespace
}  // namespace bmpview
