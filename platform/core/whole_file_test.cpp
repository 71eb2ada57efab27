/*
 * Tries whole-file writing on real files, in a temporary folder set up for each test and removed
 * after it. A test puts an old file there, calls the function, then looks at what the file holds
 * and often at the folder's list of names too, so a leftover new file fails it as surely as a
 * spoilt old one. Resource limits, permission bits and a FIFO bring about the unusual cases.
 */
#include "whole_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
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

std::string contents(const fs::path& file)
{
    // A file that cannot be opened gives an empty string, just as an empty file does.
    std::ostringstream text;
    text << std::ifstream(file, std::ios::binary).rdbuf();
    return text.str();
}

void put(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// Only a view: the string must outlive it. A temporary made within the call's arguments does,
// since it lives to the end of the full expression.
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
    EXPECT_EQ(write_whole(m_dir / "missing" / "x.bmp", bytes_of("x")), ENOENT);
}

// A size limit stands for the full disk: the write fails part way through.
TEST_F(WholeFile, AWriteThatFailsLeavesTheOldFileAsItWas)
{
    const fs::path file = m_dir / "end.bmp";
    put(file, "old");
    struct rlimit before {};
    getrlimit(RLIMIT_FSIZE, &before);
    // By default this signal would end the test process; with it ignored, the write past the limit
    // fails with EFBIG. Only the soft limit is lowered, so that it can be raised again.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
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
    EXPECT_EQ(write_whole(file, bytes_of("new")), EACCES);
    EXPECT_EQ(contents(file), "kept");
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
    // umask can be read only by setting it, so it is put back at once. With a mask of 022 the file
    // must have mode 0644; mkstemp's 0600 would fail.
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
    // Opening a FIFO waits for its other end, so the reader opens on a second thread. Seven bytes
    // fit in the pipe's buffer, so the write ends before anything is read.
    std::thread opener([&] { reader = std::fopen(fifo.c_str(), "rb"); });
    EXPECT_EQ(write_whole(fifo, bytes_of("through")), std::nullopt);
    opener.join();
    ASSERT_NE(reader, nullptr);
    char got[16] = {};
    EXPECT_EQ(std::fread(got, 1, sizeof got, reader), 7u);
    std::fclose(reader);
    EXPECT_STREQ(got, "through");
    EXPECT_EQ(names(), std::vector<std::string> { "fifo" });
}

}  // namespace
}  // namespace dosdeck
