// bmpview's reader of BMP files: the headers, and every pixel of the picture
// as red, green and blue. It decodes the uncompressed formats (1, 4 and 8
// bits with their colour table, 16 and 32 bits with or without bit-field
// masks, 24 bits) and reads nothing outside the file or outside the row it
// read; it needs nothing but the C library, so it runs on any FILE
// (a memory stream as well as a file on disk).
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>

namespace bmpview {

// What the headers say, as far as bmpview uses it.
struct PictureHeader {
    uint16_t type = 0;        // "BM" for a BMP file
    uint32_t offbits = 0;     // where the rows begin
    uint32_t infoSize = 0;    // 12 for the OS/2 core header, 40 or more for the Windows ones
    int16_t width = 0;        // the low 16 bits of the header's width and height
    int16_t height = 0;
    int32_t fileWidth = 0;    // the width and height as the header gives them
    int32_t fileHeight = 0;
    int16_t bpp = 0;
    int32_t compression = 0;  // 0 uncompressed, 3 and 6 bit fields; others are not decoded
    int32_t colors = 0;
};

enum class PictureOutcome {
    Drawn,         // every pixel went to the sink
    Unreadable,    // the file's bytes cannot be read (it may be a folder)
    NotBmp,        // the file does not start with "BM"
    NoArea,        // no rows or no columns: there is nothing to draw
    TooLarge,      // the width or height does not fit in 16 bits
    TopDown,       // a negative height: the rows are stored from the top
    NotDecoded,    // a header, depth or compression this reader does not decode
    FileTooShort,  // the headers, masks, colour table or rows lie past the end of the file
    NoRowBuffer,   // the row buffer could not be allocated
};

struct PictureRead {
    PictureOutcome outcome = PictureOutcome::Drawn;
    PictureHeader header;
    int64_t fileBytes = 0;    // the file's size
    int64_t neededBytes = 0;  // what the headers describe, when the file is too short for it
    int32_t stride = 0;       // bytes of a stored row, padding included
};

// One pixel: its column and row in the picture, both from 0 at the top
// left, and its colour.
using PixelSink = std::function<void(int16_t column, int16_t row, uint8_t red, uint8_t green, uint8_t blue)>;

// Reads the headers from the start of the file and gives the sink every
// pixel of the picture, the top row first (the file's last, as the rows are
// stored bottom-up); gives it nothing unless the outcome is Drawn.
PictureRead ReadPicture(std::FILE* file, const PixelSink& sink);

}  // namespace bmpview
