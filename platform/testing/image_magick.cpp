/*
 * Builds shell commands around the finder script, and takes its exit status 0, when run without
 * arguments, to mean the tool is there.
 */
#include "image_magick.h"

#include <cstdlib>

namespace dosdeck::testing {

namespace {

std::string finder() { return std::string("'") + DOSDECK_IMAGEMAGICK + "'"; }

}  // namespace

bool have_image_magick()
{
    static const bool here = std::system((finder() + " >/dev/null 2>&1").c_str()) == 0;
    return here;
}

std::string image_magick(const std::string& tool) { return finder() + " " + tool; }

}  // namespace dosdeck::testing
