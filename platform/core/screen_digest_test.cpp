#include "screen_digest.h"

#include <gtest/gtest.h>

namespace dosdeck {
namespace {

// Screen after screen, each changed from the one before in another place
// (the first row, a band's last row, the next band's first, the last row,
// several bands at once, nothing), hashes as a whole fresh hash does.
TEST(ScreenDigest, HashesEachScreenAsAFreshHashWould)
{
    struct Change {
        const char* name;
        int x, y;
        int rows;  // changed rows from y on
    };
    const Change changes[] = {
        { "none yet", 0, 0, 0 },
        { "the first row", 5, 0, 1 },
        { "the last row of a band", 639, 7, 1 },
        { "the first row of the next band", 0, 8, 1 },
        { "nothing", 0, 0, 0 },
        { "the last row", 320, 479, 1 },
        { "a middle band and every one after it", 100, 200, 280 },
        { "back as it was above, changed below", 100, 300, 1 },
    };
    Framebuffer screen;
    ScreenDigest digest;
    for (const Change& change : changes) {
        for (int y = change.y; y < change.y + change.rows; ++y)
            screen.set(change.x, y, screen.at(change.x, y) ^ 9);
        EXPECT_EQ(digest.of(screen), portable_sha256_hex(screen.pixels())) << change.name;
        EXPECT_EQ(digest.last(), portable_sha256_hex(screen.pixels())) << change.name;
    }
}

// A copy of the hash under way goes on by itself: the original is untouched.
TEST(Sha256Stream, ACopyGoesOnFromWhereItWasMade)
{
    const std::vector<uint8_t> first(100, 7), second(5000, 9);
    Sha256Stream hash;
    hash.update(first);
    Sha256Stream copy = hash;
    copy.update(second);
    std::vector<uint8_t> both = first;
    both.insert(both.end(), second.begin(), second.end());
    EXPECT_EQ(hash.hex(), portable_sha256_hex(first));
    EXPECT_EQ(copy.hex(), portable_sha256_hex(both));
    copy = hash;
    EXPECT_EQ(copy.hex(), portable_sha256_hex(first));
    EXPECT_EQ(Sha256Stream().hex(), portable_sha256_hex({}));
}

}  // namespace
}  // namespace dosdeck
