/*
 * Holds a script's check lines against the screen, hashed in place or on the hasher's threads, and
 * writes the pictures and hashes asked for. With threads, check copies the screen and queues the
 * check; take_oldest pairs the front of that queue with the hasher's oldest copy, and found judges
 * it, so results come in line order whatever the threads' pace. A check that differs there leaves
 * its copy in m_differing_screen, which end_screen then gives to the snapshot and its hash in
 * place of the live screen.
 */
#include "screen_records.h"

#include <cstdio>
#include <utility>

#include "sha256.h"
#include "snapshot.h"

namespace dosdeck {

namespace {

// Copies waiting for their hash, a few a thread: enough to keep the threads
// busy while the program copies the next, and memory bounded.
constexpr size_t kCopiesPerThread = 2;

}  // namespace

ScreenRecords::ScreenRecords(const Framebuffer& screen, std::string program,
    std::optional<std::filesystem::path> snapshot, bool snapshot_hash, unsigned hash_threads)
    : m_screen(screen)
    , m_program(std::move(program))
    , m_snapshot(std::move(snapshot))
    , m_snapshot_hash(snapshot_hash)
    , m_hash_threads(hash_threads)
{
}

bool ScreenRecords::write_end_snapshot()
{
    if (m_snapshot_taken)
        return !m_snapshot_failed;
    // Marked before the work, so a failed write is not tried again: later calls return the first
    // result.
    m_snapshot_taken = true;
    // The hash is fixed here even when no snapshot file was asked for, so print_hash_if_asked
    // tells this screen however far the program draws on.
    if (m_snapshot_hash)
        m_hash_at_snapshot = sha256_hex(end_screen().pixels());
    if (!m_snapshot)
        return true;
    if (auto error = write_snapshot(end_screen(), *m_snapshot)) {
        std::fprintf(stderr, "%s: %s\n", m_program.c_str(), error->c_str());
        m_snapshot_failed = true;
    }
    return !m_snapshot_failed;
}

void ScreenRecords::print_hash_if_asked() const
{
    if (!m_snapshot_hash)
        return;
    const std::string hash = m_hash_at_snapshot ? *m_hash_at_snapshot : sha256_hex(end_screen().pixels());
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

const std::string& ScreenRecords::hash()
{
    if (m_changes_hashed == m_screen.changes())
        return m_digest.last();
    m_changes_hashed = m_screen.changes();
    return m_digest.of(m_screen);
}

std::optional<ScreenRecords::Differing> ScreenRecords::check(const ScriptEvent& check, bool report)
{
    const bool as_before = m_changes_given == m_screen.changes();
    PendingCheck pending { check.where(), check.screen_hash(), report, as_before };
    if (m_hash_threads == 0)
        return found(pending, hash(), false);
    if (!m_hasher)
        m_hasher = std::make_unique<ScreenHasher>(m_hash_threads, sha256_hex);
    // With 2 threads the queue is full at 4 copies, and the oldest checks are then waited for
    // until a copy is taken back. A check of an unchanged screen adds no copy, so it skips this
    // wait.
    while (!as_before && m_copies_hashing >= kCopiesPerThread * m_hash_threads) {
        if (auto differing = take_oldest())
            return differing;
    }
    if (!as_before) {
        m_hasher->give(m_screen);
        ++m_copies_hashing;
        m_changes_given = m_screen.changes();
    }
    m_pending.push_back(std::move(pending));
    return checks_done();
}

std::optional<ScreenRecords::Differing> ScreenRecords::checks_done()
{
    // A check without a copy of its own is settled by the last hash taken and must not ask the
    // hasher, whose oldest copy would belong to a later check.
    while (!m_pending.empty() && (m_pending.front().as_before || m_hasher->oldest_done())) {
        if (auto differing = take_oldest())
            return differing;
    }
    return std::nullopt;
}

std::optional<ScreenRecords::Differing> ScreenRecords::settle()
{
    while (!m_pending.empty()) {
        if (auto differing = take_oldest())
            return differing;
    }
    return std::nullopt;
}

// Once one check differs, the program ends there: the checks after it no
// longer count.
std::optional<ScreenRecords::Differing> ScreenRecords::take_oldest()
{
    const PendingCheck check = std::move(m_pending.front());
    m_pending.pop_front();
    if (!check.as_before) {
        ScreenHasher::Hashed hashed = m_hasher->take_oldest();
        --m_copies_hashing;
        // The copy behind the newest hash is kept until the next one replaces it, since a
        // following check of the unchanged screen may differ and need it.
        if (m_copy_taken)
            m_hasher->reuse(std::move(m_copy_taken));
        m_hash_taken = std::move(hashed.hash);
        m_copy_taken = std::move(hashed.screen);
    }
    auto differing = found(check, m_hash_taken, true);
    if (!differing)
        return std::nullopt;
    m_differing_screen = std::move(m_copy_taken);
    m_pending.clear();
    m_copies_hashing = 0;
    m_hasher.reset();
    return differing;
}

std::optional<ScreenRecords::Differing> ScreenRecords::found(
    const PendingCheck& check, std::string hash, bool found_later)
{
    if (check.report) {
        std::fprintf(stderr, "%s: screen %s\n", check.where.c_str(), hash.c_str());
        return std::nullopt;
    }
    if (hash == check.expected)
        return std::nullopt;
    return Differing { check.where, std::move(hash), found_later };
}

void ScreenRecords::save_screenshot()
{
    std::filesystem::path file;
    do {
        // The count goes up on each try, so names already on disk are passed over: with 1 and 2
        // there, the first picture is 3.
        file = std::filesystem::current_path()
            / (m_program + "-screenshot-" + std::to_string(++m_screenshot_count) + ".bmp");
    } while (std::filesystem::exists(file));
    if (auto error = write_snapshot(m_screen, file))
        std::fprintf(stderr, "%s: %s\n", m_program.c_str(), error->c_str());
    else
        std::fprintf(stderr, "screenshot saved to %s\n", file.c_str());
}

}  // namespace dosdeck
