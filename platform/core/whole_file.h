// Files written whole or not at all: the bytes go to a new file of a name of
// its own beside the one they are for, which takes that one's place only once
// it is complete, so a full disk, a size limit or a second writer at the same
// moment leaves the old file as it was and no reader ever sees half of one.
// The new file has the mode of the one it replaces. A link of that name is
// replaced, not followed. A FIFO or device of that name is written as it is,
// since nothing can take its place. A file that exists with no write
// permission for anyone, as DOS's read-only attribute, is never written, not
// even by root.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace dosdeck {

// Whether the file exists and is read-only as above.
bool is_read_only(const std::filesystem::path& file);
// Whether the name is there but neither a file nor a folder: a FIFO or a
// device.
bool is_special(const std::filesystem::path& file);

// Nothing on success, else the error's errno value; the file as it was.
std::optional<int> write_whole(const std::filesystem::path& file, std::span<const uint8_t> bytes);

// A new, empty file in the folder of `beside`, under a name of its own that
// starts with beside's name, open for writing ("wb"), with the mode of the
// file `beside` names where there is one. Null with errno set on failure;
// else its path in `created`.
std::FILE* create_beside(const std::filesystem::path& beside, std::filesystem::path& created);

// A FIFO or device, which nothing can take the place of, open to be written
// as it is ("wb"). Null with errno set on failure.
std::FILE* open_special(const std::filesystem::path& file);

// A file written as it goes, whole lines at a time, as a recording is. Its
// first lines go to a new file beside the named one, which takes that one's
// place once they are written; from then on each write goes to the file in
// place. A write that fails is cut back, so the file ends in a whole line,
// and no later write is made: what the file holds is always what was
// written up to some line.
class GrowingFile {
public:
    GrowingFile() = default;
    ~GrowingFile();
    GrowingFile(const GrowingFile&) = delete;
    GrowingFile& operator=(const GrowingFile&) = delete;

    // Nothing on success, else the errno value, with the named file as it was.
    std::optional<int> open(const std::filesystem::path& file, std::string_view first_lines);
    // False when this write or one before it failed.
    bool append(std::string_view lines);
    // The bytes written so far.
    uint64_t length() const { return m_length; }
    // Cuts the file back to `length` bytes, and writes on from there.
    void cut_to(uint64_t length);
    // The errno value of the first write that failed, or 0.
    int error() const { return m_error; }

private:
    int m_fd { -1 };
    bool m_in_place { false };  // a FIFO or device
    uint64_t m_length { 0 };
    int m_error { 0 };
};

}  // namespace dosdeck
