// Files written whole or not at all: the bytes go to a new file of a name of
// its own beside the one they are for, which takes that one's place only once
// it is complete, so a full disk, a size limit or a second writer at the same
// moment leaves the old file as it was and no reader ever sees half of one.
// A FIFO or device of that name is written as it is, since nothing can take
// its place. A file that exists with no write permission for anyone, as DOS's
// read-only attribute, is never written, not even by root.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace dosdeck {

// Whether the file exists and is read-only as above.
bool is_read_only(const std::filesystem::path& file);
// Whether the name is there but neither a file nor a folder: a FIFO or a
// device.
bool is_special(const std::filesystem::path& file);

// Nothing on success, else the error's errno value; the file as it was.
std::optional<int> write_whole(const std::filesystem::path& file, std::span<const uint8_t> bytes);

// A new, empty file in the folder of `beside`, under a name of its own that
// starts with beside's name, open for writing ("wb"). Null with errno set on
// failure; else its path in `created`.
std::FILE* create_beside(const std::filesystem::path& beside, std::filesystem::path& created);

}  // namespace dosdeck
