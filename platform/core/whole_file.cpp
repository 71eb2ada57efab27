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

// At `offset` of a file; a FIFO or device takes the bytes where it is.
bool write_all_at(int fd, std::span<const uint8_t> bytes, bool in_place, uint64_t offset)
{
    while (!bytes.empty()) {
        const ssize_t n = in_place ? ::write(fd, bytes.data(), bytes.size())
                                   : ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (n < 0)
            return false;
        bytes = bytes.subspan(static_cast<size_t>(n));
        offset += static_cast<uint64_t>(n);
    }
    return true;
}

// A FIFO without a reader, or one whose reader has stopped reading, would
// block; a stop signal ends the wait with EINTR.
std::optional<int> write_in_place(const std::filesystem::path& file, std::span<const uint8_t> bytes)
{
    Descriptor out(::open(file.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
    if (out.get() < 0 || !write_all_at(out.get(), bytes, true, 0) || !out.close())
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

// The mode of the regular file a new one replaces, or nothing; a link is
// replaced, and what it points to has no say.
std::optional<mode_t> mode_replaced(const std::filesystem::path& file)
{
    struct stat status {};
    if (::lstat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return status.st_mode & 0777;
}

// Made with O_EXCL, so that no two writers ever share one; the mode is the
// replaced file's, else a new file's, as the user's umask makes it. The
// descriptor, or -1 with errno set.
int open_beside(const std::filesystem::path& beside, std::string& name)
{
    std::mt19937_64 random(std::random_device {}());
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        name = unique_name(beside, random);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd >= 0) {
            if (auto mode = mode_replaced(beside))
                ::fchmod(fd, *mode);
        }
        return fd;
    }
    errno = EEXIST;
    return -1;
}

// The descriptor as a stream to write ("wb"), or null with errno set.
std::FILE* stream_of(int fd)
{
    if (fd < 0)
        return nullptr;
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return file;
}

std::span<const uint8_t> bytes_of(std::string_view text)
{
    return { reinterpret_cast<const uint8_t*>(text.data()), text.size() };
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

std::FILE* create_beside(const std::filesystem::path& beside, std::filesystem::path& created)
{
    std::string name;
    const int fd = open_beside(beside, name);
    if (fd < 0)
        return nullptr;
    std::FILE* file = stream_of(fd);
    if (!file) {
        const int error = errno;
        ::unlink(name.c_str());
        errno = error;
        return nullptr;
    }
    created = name;
    return file;
}

std::FILE* open_special(const std::filesystem::path& file)
{
    return stream_of(::open(file.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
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

GrowingFile::~GrowingFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// Written at offsets of its own rather than at the descriptor's, which a
// copy of the process made by fork shares with the process it was made of.
std::optional<int> GrowingFile::open(const std::filesystem::path& file, std::string_view first_lines)
{
    if (is_read_only(file))
        return EACCES;
    m_in_place = is_special(file);
    if (m_in_place) {
        m_fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (m_fd < 0)
            return errno;
        return append(first_lines) ? std::nullopt : std::optional<int>(m_error);
    }
    std::string partial;
    m_fd = open_beside(file, partial);
    if (m_fd < 0)
        return errno;
    if (append(first_lines) && ::rename(partial.c_str(), file.c_str()) == 0)
        return std::nullopt;
    const int error = m_error ? m_error : errno;
    ::unlink(partial.c_str());
    return error;
}

bool GrowingFile::append(std::string_view lines)
{
    if (m_error)
        return false;
    if (write_all_at(m_fd, bytes_of(lines), m_in_place, m_length)) {
        m_length += lines.size();
        return true;
    }
    m_error = errno ? errno : EIO;
    if (!m_in_place)
        ::ftruncate(m_fd, static_cast<off_t>(m_length));
    return false;
}

void GrowingFile::cut_to(uint64_t length)
{
    if (m_in_place || length > m_length)
        return;
    ::ftruncate(m_fd, static_cast<off_t>(length));
    m_length = length;
}

}  // namespace dosdeck
