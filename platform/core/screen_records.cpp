#include "screen_records.h"

#include <cstdio>
#include <utility>

#include "sha256.h"
#include "snapshot.h"

namespace dosdeck {

ScreenRecords::ScreenRecords(const Framebuffer& screen, std::string program,
    std::optional<std::filesystem::path> snapshot, bool snapshot_hash)
    : m_screen(screen)
    , m_program(std::move(program))
    , m_snapshot(std::move(snapshot))
    , m_snapshot_hash(snapshot_hash)
{
}

bool ScreenRecords::write_end_snapshot()
{
    if (m_snapshot_taken)
        return !m_snapshot_failed;
    m_snapshot_taken = true;
    if (m_snapshot_hash)
        m_hash_at_snapshot = sha256_hex(m_screen.pixels());
    if (!m_snapshot)
        return true;
    if (auto error = write_snapshot(m_screen, *m_snapshot)) {
        std::fprintf(stderr, "dosdeck: %s\n", error->c_str());
        m_snapshot_failed = true;
    }
    return !m_snapshot_failed;
}

void ScreenRecords::print_hash_if_asked() const
{
    if (!m_snapshot_hash)
        return;
    const std::string hash = m_hash_at_snapshot ? *m_hash_at_snapshot : sha256_hex(m_screen.pixels());
    std::fprintf(stderr, "screen sha256 %s\n", hash.c_str());
}

bool ScreenRecords::snap(const ScriptEvent& snap) const
{
    if (auto error = write_snapshot(m_screen, snap.file())) {
        std::fprintf(stderr, "%s: %s\n", snap.where().c_str(), error->c_str());
        return false;
    }
    return true;
}

std::string ScreenRecords::hash() const { return sha256_hex(m_screen.pixels()); }

std::optional<std::string> ScreenRecords::differing_hash(const ScriptEvent& check) const
{
    std::string now = hash();
    if (now == check.screen_hash())
        return std::nullopt;
    return now;
}

void ScreenRecords::save_screenshot()
{
    std::filesystem::path file;
    do {
        file = std::filesystem::current_path()
            / (m_program + "-screenshot-" + std::to_string(++m_screenshot_count) + ".bmp");
    } while (std::filesystem::exists(file));
    if (auto error = write_snapshot(m_screen, file))
        std::fprintf(stderr, "dosdeck: %s\n", error->c_str());
    else
        std::fprintf(stderr, "screenshot saved to %s\n", file.c_str());
}

}  // namespace dosdeck
