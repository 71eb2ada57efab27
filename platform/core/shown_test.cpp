#include "dosdeck/shown.h"

#include <gtest/gtest.h>

namespace dosdeck {
namespace {

TEST(Shown, ControlsAndBrokenUtf8BecomeHexWhileTextStays)
{
    const std::pair<std::string, std::string> cases[] = {
        { "plain c:\\tc\\SCREEN.BMP", "plain c:\\tc\\SCREEN.BMP" },
        { "\x1b[2J", "\\x1B[2J" },              // C0
        { "a\x7f" "b", "a\\x7Fb" },             // DEL
        { "\xc2\x9b" "2J", "\\xC2\\x9B2J" },    // C1 written as UTF-8: a CSI
        { "\xc2\x85", "\\xC2\\x85" },           // C1 NEL
        { "\x9b" "2J", "\\x9B2J" },             // C1 as a lone byte
        { "\xc2\xa0\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", "\xc2\xa0\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80" },
        { "\xc0\xaf", "\\xC0\\xAF" },           // an overlong '/'
        { "\xed\xa0\x80", "\\xED\\xA0\\x80" },  // a surrogate
        { "\xe2\x82", "\\xE2\\x82" },           // cut short
        { std::string("a\0b", 3), "a\\x00b" },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(shown(text), expected) << text;
}

}  // namespace
}  // namespace dosdeck
