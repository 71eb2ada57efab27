// Pictures for bmpview's tests: written as plain PPM files and turned into
// BMP files by ImageMagick, so every file the reader sees comes from a tool
// of its own.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace bmpview::testing {

using Rgb = std::array<uint8_t, 3>;

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;  // rows from the top

    Rgb at(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

// A picture whose pixel (x, y) is colors[(x + 3 y) % colors.size()].
Picture Pattern(int width, int height, const std::vector<Rgb>& colors);

// `convert picture.ppm OPTIONS OUTPUT` run in dir; OUTPUT may carry a format
// prefix ("bmp3:name.bmp"). The path of the file made.
std::filesystem::path Convert(const std::filesystem::path& dir, const Picture& picture, const std::string& options,
    const std::string& output);

std::vector<uint8_t> ReadBytes(const std::filesystem::path& file);
void WriteBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes);
uint32_t Get32(const std::vector<uint8_t>& bytes, size_t offset);
uint16_t Get16(const std::vector<uint8_t>& bytes, size_t offset);
void Put32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value);
void Put16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value);

// A fresh folder for the files of each test, made with ImageMagick; the
// test is skipped where ImageMagick is missing. Gives the reader back its
// usual allocator afterwards.
class PictureFiles : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A file made by ImageMagick, then changed by the patch.
    std::filesystem::path Make(const Picture& picture, const std::string& options, const std::string& output,
        const std::function<void(std::vector<uint8_t>&)>& patch = {});

    std::filesystem::path m_dir;
};

// Standard output of a shell command.
std::string CommandOutput(const std::string& command);

// What a program prints: the text the body writes to standard output and
// to standard error.
struct Console {
    std::string out;
    std::string err;
};
Console Captured(const std::function<void()>& body);

}  // namespace bmpview::testing
