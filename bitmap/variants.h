// The two variants side by side, so one typed test covers both.
#pragma once

#include "bitmap_bytes.h"
#include "bitmap_packed.h"

namespace bitmap::testing {

// Holds only static members, so a typed test can take the struct as its type parameter and call
// through it. Each auto takes its type from the one function named; an overload of that name would
// stop the build.
struct Packed {
    static constexpr const char* kName = "packed";
    static constexpr auto LoadBitmap = &packed::LoadBitmap;
    static constexpr auto DeleteBitmap = &packed::DeleteBitmap;
    static constexpr auto BitBlt = &packed::BitBlt;
    static constexpr auto BitBlt2 = &packed::BitBlt2;
    static constexpr auto GetBitmapSize = &packed::GetBitmapSize;
    static constexpr auto GetPixel = &packed::GetPixel;
    static constexpr auto SetPixel = &packed::SetPixel;
};

// The member names must match those of Packed, because the same test body is compiled against
// both.
struct Bytes {
    static constexpr const char* kName = "bytes";
    static constexpr auto LoadBitmap = &bytes::LoadBitmap;
    static constexpr auto DeleteBitmap = &bytes::DeleteBitmap;
    static constexpr auto BitBlt = &bytes::BitBlt;
    static constexpr auto BitBlt2 = &bytes::BitBlt2;
    static constexpr auto GetBitmapSize = &bytes::GetBitmapSize;
    static constexpr auto GetPixel = &bytes::GetPixel;
    static constexpr auto SetPixel = &bytes::SetPixel;
};

}  // namespace bitmap::testing
