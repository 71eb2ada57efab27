/*
 * Makes the test pictures, gives byte-level access to their files and collects what code or a
 * command prints. A Picture goes out as a PPM file, ImageMagick converts it in the test's folder,
 * and an optional patch then edits the result in memory before it is written back. The 16-bit and
 * 32-bit helpers work on little-endian fields, as BMP headers hold them.
 */
#include "test_pictures.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>

#include "allocation.h"
#include "image_magick.h"
#include "session_fixture.h"

namespace bmpview::testing {

// Pixels are appended row by row from the top, the order Picture::at relies on. With four colours,
// pixel (2, 1) takes colors[5 % 4], the second one. colors must not be empty, as its size is the
// divisor.
Picture Pattern(int width, int height, const std::vector<Rgb>& colors)
{
    Picture picture { width, height, {} };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.pixels.push_back(colors[static_cast<size_t>(x + 3 * y) % colors.size()]);
    return picture;
}

std::filesystem::path Convert(const std::filesystem::path& dir, const Picture& picture, const std::string& options,
    const std::string& output)
{
    auto ppm = dir / "picture.ppm";
    {
        // The inner block closes the stream, so the whole picture is on disk before the command
        // reads it.
        std::ofstream out(ppm, std::ios::binary);
        out << "P6\n" << picture.width << " " << picture.height << "\n255\n";
        for (const Rgb& pixel : picture.pixels)
            out.write(reinterpret_cast<const char*>(pixel.data()), 3);
    }
    // The options stay unquoted so that the shell splits them into arguments. The folder and the
    // output are in single quotes and must not contain one themselves.
    std::string command = "cd '" + dir.string() + "' && " + dosdeck::testing::image_magick("convert") + " picture.ppm "
        + options + " '" + output + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    // Cuts off a format prefix: "bmp3:name.bmp" has its colon at 4, which leaves "name.bmp".
    size_t colon = output.find(':');
    return dir / (colon == std::string::npos ? output : output.substr(colon + 1));
}

void PictureFiles::SetUp()
{
    if (!dosdeck::testing::have_image_magick())
        GTEST_SKIP() << dosdeck::testing::kNoImageMagick;
    m_dir = dosdeck::testing::make_temp_dir("bmpview-pictures");
}

void PictureFiles::TearDown()
{
    Allocate = std::malloc;
    // After a skipped SetUp no folder was made and m_dir is still empty.
    if (!m_dir.empty())
        std::filesystem::remove_all(m_dir);
}

std::filesystem::path PictureFiles::Make(const Picture& picture, const std::string& options,
    const std::string& output, const std::function<void(std::vector<uint8_t>&)>& patch)
{
    auto file = Convert(m_dir, picture, options, output);
    // The patch may also change the length, because the file is rewritten whole.
    if (patch) {
        auto bytes = ReadBytes(file);
        patch(bytes);
        WriteBytes(file, bytes);
    }
    return file;
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path& file)
{
    // A file that cannot be opened gives an empty vector, not an error.
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes)
{
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
        static_cast<std::streamsize>(bytes.size()));
}

uint16_t Get16(const std::vector<uint8_t>& bytes, size_t offset)
{
    // at() throws when the field runs past the end, so a file that is too short fails the test
    // instead of reading stray memory.
    return static_cast<uint16_t>(bytes.at(offset) | bytes.at(offset + 1) << 8);
}

uint32_t Get32(const std::vector<uint8_t>& bytes, size_t offset)
{
    // The high half is widened to unsigned first; as a plain int, a half of 0x8000 or more would
    // be shifted into the sign bit.
    return Get16(bytes, offset) | uint32_t { Get16(bytes, offset + 2) } << 16;
}

void Put16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value)
{
    bytes.at(offset) = static_cast<uint8_t>(value);
    bytes.at(offset + 1) = static_cast<uint8_t>(value >> 8);
}

void Put32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
{
    // The low half goes first: 38118, or 0x94E6, is stored as E6 94 00 00. The bytes must already
    // exist, as the vector is not grown.
    Put16(bytes, offset, static_cast<uint16_t>(value));
    Put16(bytes, offset + 2, static_cast<uint16_t>(value >> 16));
}

std::string CommandOutput(const std::string& command)
{
    std::string text;
    // A pipe that cannot be opened gives an empty text, and the command's exit status is dropped.
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return text;
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
        text.append(chunk, got);
    pclose(pipe);
    return text;
}

Console Captured(const std::function<void()>& body)
{
    // Text still buffered from before would otherwise be flushed into the capture. GoogleTest
    // allows one capture of a stream at a time, so the body must not call Captured itself.
    std::fflush(stdout);
    std::fflush(stderr);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    body();
    std::fflush(stdout);
    std::fflush(stderr);
    Console console;
    console.out = ::testing::internal::GetCapturedStdout();
    console.err = ::testing::internal::GetCapturedStderr();
    return console;
}

}  // namespace bmpview::testing
