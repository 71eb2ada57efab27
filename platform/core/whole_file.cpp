#include "whole_file.h"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace dosdeck {

namespace {

constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;
// Names tried before giving up; with 62^6 names, more than one is rare.
constexpr int kAttempts = 100;

// Closes the descriptor it holds, at the latest when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return m_fd; }
    // Closes it now; the error of close, if any, as errno.
    bool close()
    {
        const int fd = std::exchange(m_fd, -1);
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

bool write_all(int fd, std::span<const uint8_t> bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0)
            return false;
        bytes = bytes.subspan(static_cast<size_t>(n));
    }
    return true;
}

// A FIFO without a reader, or one whose reader has stopped reading, would
// block; a stop signal ends the wait with EINTR.
std::optional<int> write_in_place(const std::filesystem::path& file, std::span<const uint8_t> bytes)
{
    Descriptor out(::open(file.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
    if (out.get() < 0 || !write_all(out.get(), bytes) || !out.close())
        return errno;
    return std::nullopt;
}

// The same name with six characters of its own after it: "end.bmp.a8Zq3x".
std::string unique_name(const std::filesystem::path& beside, std::mt19937_64& random)
{
    static constexpr char kCharacters[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::uniform_int_distribution<size_t> pick(0, sizeof kCharacters - 2);
    std::string name = beside.string() + ".";
    for (int i = 0; i < 6; ++i)
        name += kCharacters[pick(random)];
    return name;
}

}  // namespace

bool is_special(const std::filesystem::path& file)
{
    struct stat status {};
    return ::stat(file.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
}

bool is_read_only(const std::filesystem::path& file)
{
    struct stat status {};
    return ::stat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode) && (status.st_mode & kAnyWrite) == 0;
}

// Made with O_EXCL, so that no two writers ever share one; the mode is a
// new file's, as the user's umask makes it.
std::FILE* create_beside(const std::filesystem::path& beside, std::filesystem::path& created)
{
    std::mt19937_64 random(std::random_device {}());
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const std::string name = unique_name(beside, random);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return nullptr;
        std::FILE* file = ::fdopen(fd, "wb");
        if (!file) {
            const int error = errno;
            ::close(fd);
            ::unlink(name.c_str());
            errno = error;
            return nullptr;
        }
        created = name;
        return file;
    }
    errno = EEXIST;
    return nullptr;
}

std::optional<int> write_whole(const std::filesystem::path& file, std::span<const uint8_t> bytes)
{
    if (is_read_only(file))
        return EACCES;
    if (is_special(file))
        return write_in_place(file, bytes);
    std::filesystem::path partial;
    std::FILE* out = create_beside(file, partial);
    if (!out)
        return errno;
    errno = 0;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    written = std::fclose(out) == 0 && written;
    if (written && ::rename(partial.c_str(), file.c_str()) == 0)
        return std::nullopt;
    const int error = errno ? errno : EIO;
    ::unlink(partial.c_str());
    return error;
}

}  // namespace dosdeck
