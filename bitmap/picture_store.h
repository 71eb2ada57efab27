// What the two variants of the bitmap library do alike, written once over
// the way each keeps its pixels. A Layout gives:
//   Data                       its BITMAP_PRIVATE_DATA record
//   kSpareBytes                what the row buffer holds past one file row
//   Arrange(Data&)             the record's fields beyond width and height
//   RowBytes(const Data&)      the bytes of one stored row
//   StoreRow(row, width, out)  one file row of blue-green-red triples, stored
//   ColourAt(const Data&, x, y) the colour number of a pixel inside
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <optional>

#include "bitmap.h"
#include "bmp_file.h"
#include "copy_rect.h"

namespace bitmap {

// Which pixels a copy draws.
struct KeepAll {
    bool operator()(uint8_t) const { return true; }
};

struct LeaveOut {
    int16_t transparentColor;
    bool operator()(uint8_t colour) const { return colour != transparentColor; }
};

struct KeepOnly {
    int16_t outputColor;
    bool operator()(uint8_t colour) const { return colour == outputColor; }
};

template <class Layout>
struct PictureStore {
    using Data = typename Layout::Data;

    static Data* DataOf(HBITMAP hBitmap) { return static_cast<Data*>(hBitmap); }

    // The record of a picture holding (x, y), or null.
    static Data* Holding(HBITMAP hBitmap, int32_t x, int32_t y)
    {
        Data* data = DataOf(hBitmap);
        if (!data || x < 0 || x >= data->width || y < 0 || y >= data->height)
            return nullptr;
        return data;
    }

    // Null when the file cannot be read correctly or memory runs out; nothing
    // stays allocated or open then.
    static HBITMAP Load(const char* filename)
    {
        std::unique_ptr<Data> data(new (std::nothrow) Data {});
        if (!data)
            return nullptr;
        std::optional<BmpFile> file = BmpFile::open(filename);
        if (!file)
            return nullptr;
        data->width = file->width();
        data->height = file->height();
        Layout::Arrange(*data);
        const uint32_t storeBytes = static_cast<uint32_t>(Layout::RowBytes(*data)) * data->height;
        const uint32_t rowBytes = file->row_size() + Layout::kSpareBytes;
        if (storeBytes > kAllocationLimitBytes || rowBytes > kAllocationLimitBytes)
            return nullptr;
        std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[storeBytes]);
        std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[rowBytes]());
        if (!pixels || !row)
            return nullptr;
        data->pPixels = pixels.get();
        if (!ReadPixels(*file, *data, row.get()))
            return nullptr;
        pixels.release();
        return data.release();
    }

    static int16_t Delete(HBITMAP hBitmap)
    {
        Data* data = DataOf(hBitmap);
        if (!data)
            return 0;
        delete[] data->pPixels;
        delete data;
        return 1;
    }

    template <class Keep>
    static int16_t Copy(HBITMAP hBitmap, int16_t nXDest, int16_t nYDest, int16_t nWidth, int16_t nHeight,
        int16_t nXSrc, int16_t nYSrc, Keep keep)
    {
        const Data* data = DataOf(hBitmap);
        if (!data)
            return 0;
        CopyRect(data->width, data->height, nXDest, nYDest, nWidth, nHeight, nXSrc, nYSrc,
            [data](int32_t x, int32_t y) { return Layout::ColourAt(*data, x, y); }, keep);
        return 1;
    }

    static void Size(HBITMAP hBitmap, PBMSIZE sz)
    {
        const Data* data = DataOf(hBitmap);
        if (!data || !sz)
            return;
        sz->cx = data->width;
        sz->cy = data->height;
    }

    static uint8_t Pixel(HBITMAP hBitmap, int16_t nXPos, int16_t nYPos)
    {
        const Data* data = Holding(hBitmap, nXPos, nYPos);
        return data ? Layout::ColourAt(*data, nXPos, nYPos) : 255;
    }

private:
    // File row 0 is the picture's bottom row, so the store fills from its
    // last row up.
    static bool ReadPixels(BmpFile& file, const Data& data, uint8_t* row)
    {
        for (int32_t j = data.height - 1; j >= 0; --j) {
            if (!file.read_row(static_cast<uint16_t>(j), row))
                return false;
            Layout::StoreRow(row, data.width, data.pPixels + (data.height - 1 - j) * Layout::RowBytes(data));
        }
        return true;
    }
};

}  // namespace bitmap
