// Fuzzes bmpview's BMP reader: each input is a whole file, read through a
// memory stream. Every pixel handed out must lie inside the picture the
// header describes, come once, in order (top row first, left to right), and
// all of them must come when the reader says the picture was drawn.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "picture_reader.h"

namespace {

struct Seen {
    int16_t column;
    int16_t row;
};

void Check(bool holds)
{
    if (!holds)
        std::abort();
}

void CheckPixels(const bmpview::PictureRead& read, const std::vector<Seen>& seen)
{
    if (read.outcome != bmpview::PictureOutcome::Drawn) {
        Check(seen.empty());
        return;
    }
    const int64_t width = read.header.width, height = read.header.height;
    Check(width > 0 && height > 0 && static_cast<int64_t>(seen.size()) == width * height);
    for (size_t k = 0; k < seen.size(); ++k)
        Check(seen[k].column == static_cast<int64_t>(k) % width && seen[k].row == static_cast<int64_t>(k) / width);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;  // fmemopen wants at least one byte
    std::vector<uint8_t> file(data, data + size);
    std::FILE* stream = fmemopen(file.data(), file.size(), "rb");
    if (!stream)
        return 0;
    std::vector<Seen> seen;
    bmpview::PictureRead read = bmpview::ReadPicture(stream,
        [&](int16_t column, int16_t row, uint8_t, uint8_t, uint8_t) { seen.push_back({ column, row }); });
    std::fclose(stream);
    Check(read.fileBytes == static_cast<int64_t>(size));
    CheckPixels(read, seen);
    return 0;
}
