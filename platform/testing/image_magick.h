// ImageMagick for the tests that check files against an outside tool. It is
// found by tools/imagemagick, which knows it by what it says it is, so that
// another program called convert first on PATH counts as no ImageMagick.
#pragma once

#include <string>

namespace dosdeck::testing {

// Why a test that needs ImageMagick did not run.
inline constexpr const char* kNoImageMagick = "ImageMagick is not installed";

// Whether ImageMagick is installed; asked once per process.
bool have_image_magick();

// The start of a shell command that runs ImageMagick's convert, identify or
// import; the arguments follow it.
std::string image_magick(const std::string& tool);

}  // namespace dosdeck::testing
