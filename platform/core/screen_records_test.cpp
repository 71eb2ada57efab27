#include "screen_records.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "session_fixture.h"
#include "sha256.h"

namespace dosdeck {
namespace {

std::string portable_hash_of(const Framebuffer& screen) { return portable_sha256_hex(screen.pixels()); }

// Checks of a screen that stood still between them and of one that changed
// in between, hashed in line and on threads: each finds the screen as it is
// then, and the one that differs is told with that screen's hash and leaves
// that screen for the end snapshot, whether it was hashed for itself or
// stood as the check before it had hashed it.
TEST(ScreenRecords, ChecksOfAStillScreenFindItAsTheCheckBeforeDid)
{
    struct Step {
        int pixel;             // set before the check, or -1 for none
        bool expects_screen;   // the check expects the screen as it is (or an empty one)
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int differing;  // the step whose check differs, or -1
    };
    const Case cases[] = {
        { "unchanged, all hold", { { 1, true }, { -1, true }, { -1, true }, { 2, true }, { -1, true } }, -1 },
        { "unchanged, the third wrong", { { 1, true }, { -1, true }, { -1, false }, { 2, true } }, 2 },
        { "changed after a still run, wrong", { { 1, true }, { -1, true }, { 3, false }, { -1, true } }, 2 },
        { "still after a change, wrong", { { 1, true }, { 4, true }, { -1, false } }, 2 },
    };
    const std::string empty = portable_hash_of(Framebuffer {});
    for (unsigned threads : { 0u, 2u }) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (threads ? ", on threads" : ", in line"));
            auto dir = testing::make_temp_dir("dosdeck-still-checks");
            Framebuffer screen;
            ScreenRecords records(screen, "test", dir / "end.bmp", false, threads);
            std::optional<ScreenRecords::Differing> differing;
            std::string differing_hash;
            for (size_t i = 0; i < c.steps.size() && !differing; ++i) {
                if (c.steps[i].pixel >= 0)
                    screen.set(c.steps[i].pixel, 0, 15);
                const std::string now = portable_hash_of(screen);
                if (static_cast<int>(i) == c.differing)
                    differing_hash = now;
                const std::string expected = c.steps[i].expects_screen ? now : empty;
                differing = records.check(ScriptEvent::check(expected, "in.txt:" + std::to_string(i + 1)), false);
            }
            if (!differing)
                differing = records.settle();
            if (c.differing < 0) {
                EXPECT_FALSE(differing.has_value());
            } else {
                ASSERT_TRUE(differing.has_value());
                EXPECT_EQ(differing->where, "in.txt:" + std::to_string(c.differing + 1));
                EXPECT_EQ(differing->hash, differing_hash);
                // A program that ran on from a check hashed aside has moved
                // the screen on; the end snapshot keeps the one that differed.
                if (threads)
                    screen.set(600, 400, 15);
                ASSERT_TRUE(records.write_end_snapshot());
                auto snapshot = testing::read_snapshot(dir / "end.bmp");
                ASSERT_TRUE(snapshot.has_value());
                EXPECT_EQ(portable_sha256_hex(*snapshot), differing_hash);
            }
            std::filesystem::remove_all(dir);
        }
    }
}

}  // namespace
}  // namespace dosdeck
