#include "whole_file.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace dosdeck {

namespace {

constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;

// Closes the descriptor it holds unless let go of.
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

bool is_special(const std::filesystem::path& file)
{
    struct stat status {};
    return ::stat(file.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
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
std::string unique_template(const std::filesystem::path& beside) { return beside.string() + ".XXXXXX"; }

}  // namespace

bool is_read_only(const std::filesystem::path& file)
{
    struct stat status {};
    return ::stat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode) && (status.st_mode & kAnyWrite) == 0;
}

std::FILE* create_beside(const std::filesystem::path& beside, std::filesystem::path& created)
{
    std::string name = unique_template(beside);
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    const int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    // mkostemp makes the file private; a finished file gets the usual mode.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        const int error = errno;
        ::close(fd);
        ::unlink(buffer.data());
        errno = error;
        return nullptr;
    }
    created = buffer.data();
    return file;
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
