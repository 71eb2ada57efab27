// What is kept of the screen: the snapshot at the end (and its hash), the
// pictures and checks a script asks for, and the window's screenshots.
#pragma once

#include <cstddef>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "framebuffer.h"
#include "screen_digest.h"
#include "screen_hasher.h"
#include "script.h"

namespace dosdeck {

class ScreenRecords {
public:
    // With hash_threads, check lines are hashed on that many threads of
    // their own, and what a check found may be known only later; with none,
    // each is hashed where it is.
    ScreenRecords(const Framebuffer& screen, std::string program, std::optional<std::filesystem::path> snapshot,
        bool snapshot_hash, unsigned hash_threads = 0);

    // The snapshot asked for, taken once, at closegraph or at the end,
    // whichever is first; false when it could not be written.
    bool write_end_snapshot();
    // "screen sha256 HASH" on standard error: the screen the snapshot took,
    // or now if it took none.
    void print_hash_if_asked() const;

    // A script's snap line; false, with the reason told, when the picture
    // cannot be written.
    bool snap(const ScriptEvent& snap) const;
    // The screen's hash now; a screen unchanged since it was last hashed is
    // not hashed again.
    const std::string& hash();

    // A check line that found another screen than its own. From then on the
    // end snapshot and its hash are of that screen.
    struct Differing {
        std::string where;
        std::string hash;
        bool found_later;  // after the program ran on from the check
    };
    // A script's check line; reported, it prints what it finds (in line
    // order) instead. The first check found to differ: this one, or an
    // earlier one whose hash has come meanwhile.
    std::optional<Differing> check(const ScriptEvent& check, bool report);
    // Checks whose hashes have come, without waiting for the others.
    std::optional<Differing> checks_done();
    // Waits for every check still hashing.
    std::optional<Differing> settle();
    bool checks_pending() const { return !m_pending.empty(); }
    bool hashes_aside() const { return m_hash_threads > 0; }
    // F12 in the window: a numbered picture in the current folder.
    void save_screenshot();

private:
    struct PendingCheck {
        std::string where;
        std::string expected;
        bool report;
        bool as_before;  // the screen had not changed since the check before, whose copy it shares
    };

    std::optional<Differing> found(const PendingCheck& check, std::string hash, bool found_later);
    std::optional<Differing> take_oldest();
    const Framebuffer& end_screen() const { return m_differing_screen ? *m_differing_screen : m_screen; }

    const Framebuffer& m_screen;
    std::string m_program;
    std::optional<std::filesystem::path> m_snapshot;
    bool m_snapshot_hash;
    bool m_snapshot_taken { false };
    bool m_snapshot_failed { false };
    std::optional<std::string> m_hash_at_snapshot;
    int m_screenshot_count { 0 };
    unsigned m_hash_threads;
    std::unique_ptr<ScreenHasher> m_hasher;  // made at the first check
    std::deque<PendingCheck> m_pending;      // in line order; each not as_before a copy in m_hasher
    size_t m_copies_hashing { 0 };
    uint64_t m_changes_given { 0 };                  // the screen's change count at the newest check
    std::string m_hash_taken;                        // of the newest check taken back
    std::unique_ptr<Framebuffer> m_copy_taken;       // the screen that check hashed
    uint64_t m_changes_hashed { 0 };                 // the screen's change count at the last hash()
    ScreenDigest m_digest;
    std::unique_ptr<Framebuffer> m_differing_screen;
};

}  // namespace dosdeck
