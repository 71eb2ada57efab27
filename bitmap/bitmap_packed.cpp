#include "bitmap_packed.h"

#include <memory>
#include <new>

#include "bmp_file.h"
#include "copy_rect.h"

namespace bitmap::packed {

namespace {

// Past an odd-width row's last pixel the buffer holds the filler "pixel"
// that shares that pixel's byte.
constexpr uint32_t kSpareBytes = 3;

PBITMAP_PRIVATE_DATA Data(HBITMAP hBitmap) { return static_cast<PBITMAP_PRIVATE_DATA>(hBitmap); }

bool Contains(const BITMAP_PRIVATE_DATA& data, int32_t x, int32_t y)
{
    return x >= 0 && x < data.width && y >= 0 && y < data.height;
}

uint8_t& ByteAt(const BITMAP_PRIVATE_DATA& data, int32_t x, int32_t y)
{
    return data.pPixels[y * data.stride + x / 2];
}

uint8_t ColourAt(const BITMAP_PRIVATE_DATA& data, int32_t x, int32_t y)
{
    const uint8_t byte = ByteAt(data, x, y);
    return x % 2 ? byte & 0x0F : byte >> 4;
}

// Blue, green, red.
uint8_t Convert(const uint8_t* triple) { return GetNearestColor(triple[2], triple[1], triple[0]); }

void ConvertRow(const uint8_t* row, uint16_t width, uint8_t* out)
{
    for (int32_t x = 0; x < width; x += 2)
        out[x / 2] = static_cast<uint8_t>(Convert(row + 3 * x) << 4 | Convert(row + 3 * x + 3));
}

bool ReadPixels(BmpFile& file, const BITMAP_PRIVATE_DATA& data, uint8_t* row)
{
    for (int32_t j = data.height - 1; j >= 0; --j) {
        if (!file.read_row(static_cast<uint16_t>(j), row))
            return false;
        ConvertRow(row, data.width, data.pPixels + (data.height - 1 - j) * data.stride);
    }
    return true;
}

template <class Keep>
int16_t Copy(HBITMAP hBitmap, int16_t nXDest, int16_t nYDest, int16_t nWidth, int16_t nHeight,
    int16_t nXSrc, int16_t nYSrc, Keep keep)
{
    const PBITMAP_PRIVATE_DATA data = Data(hBitmap);
    if (!data)
        return 0;
    CopyRect(data->width, data->height, nXDest, nYDest, nWidth, nHeight, nXSrc, nYSrc,
        [data](int32_t x, int32_t y) { return ColourAt(*data, x, y); }, keep);
    return 1;
}

}  // namespace

HBITMAP LoadBitmap(const char* filename)
{
    std::unique_ptr<BITMAP_PRIVATE_DATA> data(new (std::nothrow) BITMAP_PRIVATE_DATA {});
    if (!data)
        return nullptr;
    std::optional<BmpFile> file = BmpFile::open(filename);
    if (!file)
        return nullptr;
    data->width = file->width();
    data->height = file->height();
    data->stride = static_cast<uint16_t>((data->width + 1) / 2);
    const uint32_t storeBytes = static_cast<uint32_t>(data->stride) * data->height;
    const uint32_t rowBytes = file->row_size() + kSpareBytes;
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

int16_t DeleteBitmap(HBITMAP hBitmap)
{
    const PBITMAP_PRIVATE_DATA data = Data(hBitmap);
    if (!data)
        return 0;
    delete[] data->pPixels;
    delete data;
    return 1;
}

int16_t BitBlt(HBITMAP hBitmap, int16_t nXDest, int16_t nYDest, int16_t nWidth, int16_t nHeight,
    int16_t nXSrc, int16_t nYSrc)
{
    return Copy(hBitmap, nXDest, nYDest, nWidth, nHeight, nXSrc, nYSrc, [](uint8_t) { return true; });
}

int16_t BitBlt2(HBITMAP hBitmap, int16_t nXDest, int16_t nYDest, int16_t nWidth, int16_t nHeight,
    int16_t nXSrc, int16_t nYSrc, int16_t transparentColor)
{
    return Copy(hBitmap, nXDest, nYDest, nWidth, nHeight, nXSrc, nYSrc,
        [transparentColor](uint8_t colour) { return colour != transparentColor; });
}

int16_t BitBlt3(HBITMAP hBitmap, int16_t nXDest, int16_t nYDest, int16_t nWidth, int16_t nHeight,
    int16_t nXSrc, int16_t nYSrc, int16_t outputColor)
{
    return Copy(hBitmap, nXDest, nYDest, nWidth, nHeight, nXSrc, nYSrc,
        [outputColor](uint8_t colour) { return colour == outputColor; });
}

void GetBitmapSize(HBITMAP hBitmap, PBMSIZE sz)
{
    const PBITMAP_PRIVATE_DATA data = Data(hBitmap);
    if (!data || !sz)
        return;
    sz->cx = data->width;
    sz->cy = data->height;
}

uint8_t GetPixel(HBITMAP hBitmap, int16_t nXPos, int16_t nYPos)
{
    const PBITMAP_PRIVATE_DATA data = Data(hBitmap);
    if (!data || !Contains(*data, nXPos, nYPos))
        return 255;
    return ColourAt(*data, nXPos, nYPos);
}

int16_t SetPixel(HBITMAP hBitmap, int16_t nXPos, int16_t nYPos, uint8_t color)
{
    const PBITMAP_PRIVATE_DATA data = Data(hBitmap);
    if (!data || !Contains(*data, nXPos, nYPos))
        return 0;
    uint8_t& byte = ByteAt(*data, nXPos, nYPos);
    if (nXPos % 2)
        byte = static_cast<uint8_t>((byte & 0xF0) + color);
    else
        byte = static_cast<uint8_t>(static_cast<uint8_t>(color * 16) + (byte & 0x0F));
    return 1;
}

}  // namespace bitmap::packed
