// DOS file names on the native file system. Drive C: is a folder of the
// user's own and drive Z: the native root, so the programs' built-in names
// ("c:\\tc\\SCREEN.BMP", getcwd() + "\\CELLS12.bmp") reach real files.
// Backslash and slash both separate; what exists is found regardless of case,
// as DOS would, and what is created keeps the case it was given.
//
// A name without a drive is relative to the current directory. One that
// starts with a backslash is relative to the root of the current drive, as
// on DOS: that drive is C: when the current directory lies inside drive C's
// folder, else Z:. One that starts with a slash is a native absolute name
// and always lies on Z:, so native names typed by the user work as they are.
// Each drive has its own current directory, as on DOS: the current one's is
// the process's directory, the other's is its root ("Z:x" from inside drive
// C's folder is /x).
//
// ".", ".." and doubled separators are dealt with on the name's text before
// anything is looked up, and ".." stops at the drive's root, so no name
// leaves drive C's folder by climbing. Symbolic links the user put inside
// that folder are followed like any native path follows them.
#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dosdeck {

// Drive C's folder: $DOSDECK_DRIVE_C, else $XDG_DATA_HOME/dosdeck/drive_c
// (an absolute XDG_DATA_HOME only, as XDG asks), else
// $HOME/.local/share/dosdeck/drive_c. Empty variables count as unset.
// Nothing is created here: the folder appears with the first file written.
std::filesystem::path find_drive_c();

// Files a program reads from its current folder that may be found in a
// folder of their own instead: the pictures, installed in the data folder.
struct DataFiles {
    std::filesystem::path folder;
    std::vector<std::string> names;
};

class DosNames {
public:
    // current_dir is absolute and fixed: the programs never change directory.
    // A relative drive_c is taken from current_dir. A file of data.names read
    // from the current folder and missing there is read from data.folder.
    DosNames(const std::filesystem::path& drive_c, const std::filesystem::path& current_dir,
        DataFiles data = {});

    // The native path the name stands for. Each component takes the name of
    // the entry that exists under its case-insensitive match (an exact match
    // first, else the smallest in byte order, so the choice does not hang on
    // directory order); components that do not exist keep the given case.
    // for_writing creates the missing folders on the way to the last
    // component. On failure sets errno and, when error is not null, a message.
    std::optional<std::filesystem::path> resolve(std::string_view dos_name, bool for_writing,
        std::string* error = nullptr) const;

    // fopen of the resolved name; modes with 'w' or 'a' count as writing
    // (missing folders are made), and a mode with 'w', 'a' or '+' on a
    // read-only file (see whole_file.h) gives EACCES. A mode with 'a' holds
    // an exclusive lock on the file until it is closed, waited for where
    // another holds it.
    // Null with errno set on failure; a drive other than C: or Z: gives ENOENT.
    std::FILE* open(std::string_view dos_name, const char* mode) const;

    // A new file beside the named one, under a name of its own, open for
    // writing; its DOS name (the same folder's) in `temporary`. A FIFO or
    // device of that name is opened itself, with `temporary` empty. Null
    // with errno set on failure.
    std::FILE* create_beside(std::string_view dos_name, std::string& temporary) const;

    // The C library's rename and remove of the resolved names: 0, or -1 with
    // errno set. A rename replaces an existing file of the new name, found
    // regardless of case, but no device or pipe (EEXIST) and no read-only
    // file (EACCES).
    int rename(std::string_view old_name, std::string_view new_name) const;
    int remove(std::string_view dos_name) const;

    // The current directory as getcwd gives it on DOS: "C:\\TC", "Z:\\home\\me",
    // ending in a backslash only at a drive's root. The on-disk case is kept
    // (matching ignores case anyway), and resolve() maps the form back to the
    // same folder unless a folder's native name holds a backslash.
    std::string cwd_dos_form() const;

private:
    struct Drive {
        char letter;
        std::filesystem::path root;
        std::vector<std::string> current;  // components of its current directory
    };

    struct Located {
        const Drive* drive;
        std::vector<std::string> components;
    };

    std::optional<Located> locate(std::string_view dos_name, std::string* error) const;
    std::optional<std::filesystem::path> data_file(const Located& located) const;
    const Drive* drive_named(char letter) const;
    const Drive& current_drive() const { return m_cwd_on_c ? m_c : m_z; }

    Drive m_c;
    Drive m_z;
    bool m_cwd_on_c;
    DataFiles m_data;
};

}  // namespace dosdeck
