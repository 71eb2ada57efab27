// What is kept of the screen: the snapshot at the end (and its hash), the
// pictures and checks a script asks for, and the window's screenshots.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "framebuffer.h"
#include "script.h"

namespace dosdeck {

class ScreenRecords {
public:
    ScreenRecords(const Framebuffer& screen, std::string program, std::optional<std::filesystem::path> snapshot,
        bool snapshot_hash);

    // The snapshot asked for, taken once, at closegraph or at the end,
    // whichever is first; false when it could not be written.
    bool write_end_snapshot();
    // "screen sha256 HASH" on standard error: the screen the snapshot took,
    // or now if it took none.
    void print_hash_if_asked() const;

    // A script's snap line; false, with the reason told, when the picture
    // cannot be written.
    bool snap(const ScriptEvent& snap) const;
    // The screen's hash now.
    std::string hash() const;
    // A script's check line: the screen's hash now where it differs.
    std::optional<std::string> differing_hash(const ScriptEvent& check) const;
    // F12 in the window: a numbered picture in the current folder.
    void save_screenshot();

private:
    const Framebuffer& m_screen;
    std::string m_program;
    std::optional<std::filesystem::path> m_snapshot;
    bool m_snapshot_hash;
    bool m_snapshot_taken { false };
    bool m_snapshot_failed { false };
    std::optional<std::string> m_hash_at_snapshot;
    int m_screenshot_count { 0 };
};

}  // namespace dosdeck
