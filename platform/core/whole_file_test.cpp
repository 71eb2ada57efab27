/*
 * Exercises the whole-file writers on real files in a temporary folder, comparing results,
 * contents, modes and the folder's listing with what is expected. The listing matters as much as
 * the contents, since it shows that no partial file under a name of its own stays behind. Failing
 * writes are brought about with file size limits and refused ones with mode bits. The limit and
 * the umask belong to the whole process, so tests that change them here put them back.
 */
#include "whole_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "session_fixture.h"

namespace dosdeck {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string contents(const fs::path& file)
{
    std::ostringstream text;
    text << std::ifstream(file, std::ios::binary).rdbuf();
    return text.str();
}

// Truncates an existing file in place, so its mode stays. The temporary stream closes at the end
// of the statement, so the text can be read back by the next one.
void put(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// Only a view: a temporary string passed here lives until the end of the full expression, long
// enough for a call that takes the span directly.
std::span<const uint8_t> bytes_of(const std::string& text)
{
    return { reinterpret_cast<const uint8_t*>(text.data()), text.size() };
}

class WholeFile : public ::testing::Test {
protected:
    void SetUp() override { m_dir = testing::make_temp_dir("dosdeck-whole"); }
    void TearDown() override { fs::remove_all(m_dir); }

    // Nothing but the named files are left in the folder.
    std::vector<std::string> names() const
    {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(m_dir))
            found.push_back(entry.path().filename().string());
        // A directory iterator gives its entries in no set order.
        std::sort(found.begin(), found.end());
        return found;
    }

    fs::path m_dir;
};

TEST_F(WholeFile, ReplacesTheOldFileOnlyOnceTheNewOneIsWhole)
{
    const fs::path file = m_dir / "end.bmp";
    put(file, "old");
    EXPECT_EQ(write_whole(file, bytes_of("new contents")), std::nullopt);
    EXPECT_EQ(contents(file), "new contents");
    EXPECT_EQ(names(), std::vector<std::string> { "end.bmp" });
    // ENOENT comes from the open of the partial file; only EEXIST makes open_beside try another
    // name.
    EXPECT_EQ(write_whole(m_dir / "missing" / "x.bmp", bytes_of("x")), ENOENT);
}

// A size limit stands for the full disk: the write fails part way through.
TEST_F(WholeFile, AWriteThatFailsLeavesTheOldFileAsItWas)
{
    const fs::path file = m_dir / "end.bmp";
    put(file, "old");
    struct rlimit before {};
    getrlimit(RLIMIT_FSIZE, &before);
    // By default SIGXFSZ ends the process; ignored, it lets the write return EFBIG instead.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    // Starting from the old limits keeps the hard one, so the soft one can be raised again
    // afterwards.
    struct rlimit limited = before;
    limited.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &limited);
    const auto error = write_whole(file, bytes_of(std::string(10000, 'x')));
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(error, EFBIG);
    EXPECT_EQ(contents(file), "old");
    EXPECT_EQ(names(), std::vector<std::string> { "end.bmp" });
}

TEST_F(WholeFile, AReadOnlyFileIsNeverWritten)
{
    const fs::path file = m_dir / "kept.bmp";
    put(file, "kept");
    chmod(file.c_str(), 0444);
    EXPECT_TRUE(is_read_only(file));
    // Renaming over a file needs permission on the folder, not on the file, so it is the explicit
    // mode check that protects this one.
    EXPECT_EQ(write_whole(file, bytes_of("new")), EACCES);
    EXPECT_EQ(contents(file), "kept");
    // One write bit is enough, even on a file nobody may read.
    chmod(file.c_str(), 0200);
    EXPECT_FALSE(is_read_only(file));
    EXPECT_FALSE(is_read_only(m_dir / "missing"));
    EXPECT_FALSE(is_read_only(m_dir));
}

TEST_F(WholeFile, EachFileMadeBesideHasANameOfItsOwn)
{
    const fs::path beside = m_dir / "SCREEN.BMP";
    fs::path first, second;
    std::FILE* a = create_beside(beside, first);
    std::FILE* b = create_beside(beside, second);
    ASSERT_TRUE(a && b);
    std::fclose(a);
    std::fclose(b);
    EXPECT_NE(first, second);
    EXPECT_EQ(first.parent_path(), m_dir);
    EXPECT_TRUE(first.filename().string().starts_with("SCREEN.BMP."));
    // The umask can only be read by setting it, hence the second call to put it back.
    const mode_t mask = umask(0);
    umask(mask);
    struct stat status {};
    stat(first.c_str(), &status);
    EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);
}

TEST_F(WholeFile, AFifoIsWrittenAsItIs)
{
    const fs::path fifo = m_dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    std::FILE* reader = nullptr;
    // Opening a FIFO blocks until its other end is opened too, so the reader needs a thread of its
    // own.
    std::thread opener([&] { reader = std::fopen(fifo.c_str(), "rb"); });
    EXPECT_EQ(write_whole(fifo, bytes_of("through")), std::nullopt);
    opener.join();
    ASSERT_NE(reader, nullptr);
    char got[16] = {};
    // The writer has closed its end by now, so asking for 16 bytes returns the 7 there are instead
    // of waiting for more.
    EXPECT_EQ(std::fread(got, 1, sizeof got, reader), 7u);
    std::fclose(reader);
    EXPECT_STREQ(got, "through");
    EXPECT_EQ(names(), std::vector<std::string> { "fifo" });
}

// Does not follow links, so a link left in place would show its own mode here, not its target's.
mode_t mode_of(const fs::path& file)
{
    struct stat status {};
    lstat(file.c_str(), &status);
    return status.st_mode & 07777;
}

// Every way a file is replaced: it keeps its mode, and a link of its name is
// replaced while what it points to is left alone.
TEST_F(WholeFile, AReplacedFileKeepsItsModeAndALinkIsReplacedNotFollowed)
{
    const std::pair<const char*, std::function<std::optional<int>(const fs::path&)>> writers[] = {
        { "written whole", [](const fs::path& file) { return write_whole(file, bytes_of("new")); } },
        { "grown", [](const fs::path& file) { GrowingFile grown; return grown.open(file, "new"); } },
    };
    const mode_t mask = umask(022);  // a new file would be 0644
    for (const auto& [label, write] : writers) {
        SCOPED_TRACE(label);
        const fs::path file = m_dir / "kept.bmp";
        // None of these is 0644, so a mode that was lost cannot pass for one that was kept.
        for (const mode_t mode : { 0600, 0640, 0604 }) {
            put(file, "old");
            chmod(file.c_str(), mode);
            EXPECT_EQ(write(file), std::nullopt);
            EXPECT_EQ(contents(file), "new");
            EXPECT_EQ(mode_of(file), mode);
        }
        const fs::path victim = m_dir / "victim.txt", link = m_dir / "link.bmp";
        put(victim, "victim");
        // Differs from the 0644 expected of the new file, which would show if the target's mode
        // were copied.
        chmod(victim.c_str(), 0600);
        fs::create_symlink(victim, link);
        EXPECT_EQ(write(link), std::nullopt);
        EXPECT_FALSE(fs::is_symlink(link));
        EXPECT_EQ(contents(link), "new");
        EXPECT_EQ(mode_of(link), 0666 & ~022);
        EXPECT_EQ(contents(victim), "victim");
        EXPECT_EQ(names(), (std::vector<std::string> { "kept.bmp", "link.bmp", "victim.txt" }));
        // The next writer makes the same link again, and create_symlink throws if the name exists.
        fs::remove(link);
    }
    umask(mask);
}

TEST_F(WholeFile, AGrowingFileIsWrittenAsItGoes)
{
    const fs::path file = m_dir / "session.txt";
    put(file, "an older session\n");
    GrowingFile grown;
    ASSERT_EQ(grown.open(file, "first\n"), std::nullopt);
    EXPECT_EQ(contents(file), "first\n");
    EXPECT_TRUE(grown.append("second\nthird\n"));
    EXPECT_EQ(contents(file), "first\nsecond\nthird\n");
    // Six bytes are exactly "first\n"; the next six land at offset 6, which makes 12.
    grown.cut_to(6);
    EXPECT_TRUE(grown.append("again\n"));
    EXPECT_EQ(contents(file), "first\nagain\n");
    EXPECT_EQ(grown.length(), 12u);
    EXPECT_EQ(names(), std::vector<std::string> { "session.txt" });
}

TEST_F(WholeFile, AGrowingFileThatCannotStartLeavesTheOldOneAsItWas)
{
    const fs::path file = m_dir / "session.txt";
    put(file, "kept");
    chmod(file.c_str(), 0444);
    GrowingFile refused;
    EXPECT_EQ(refused.open(file, "new\n"), EACCES);
    chmod(file.c_str(), 0644);
    GrowingFile too_large;
    std::optional<int> error;
    // Two of the four bytes fit and the next write fails, so open removes the partial file before
    // any rename.
    testing::with_file_size_limit(2, [&] { error = too_large.open(file, "new\n"); });
    EXPECT_EQ(error, EFBIG);
    EXPECT_EQ(contents(file), "kept");
    EXPECT_EQ(names(), std::vector<std::string> { "session.txt" });
}

// A full disk, here a size limit, cuts a line short; the file is cut back to
// the line before it and written no further.
TEST_F(WholeFile, AGrowingFileThatFillsTheDiskEndsInAWholeLine)
{
    const fs::path file = m_dir / "session.txt";
    GrowingFile grown;
    ASSERT_EQ(grown.open(file, "first\n"), std::nullopt);
    bool appended = true;
    // The first two lines take 6 + 7 = 13 bytes. Of the third line's 20 only 7 fit below the
    // limit, and append cuts those off again, back to 13.
    testing::with_file_size_limit(20, [&] { appended = grown.append("second\n") && grown.append("a longer third line\n"); });
    EXPECT_FALSE(appended);
    EXPECT_EQ(grown.error(), EFBIG);
    // The first error is kept, so this is refused without trying to write, whatever room there is
    // by now.
    EXPECT_FALSE(grown.append("fourth\n"));
    EXPECT_EQ(contents(file), "first\nsecond\n");
}

}  // namespace
}  // namespace dosdeck
