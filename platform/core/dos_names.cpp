#include "dos_names.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include "whole_file.h"

namespace dosdeck {

namespace fs = std::filesystem;

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

// DOS folds only ASCII letters; other bytes must match as they are.
char fold_case(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool equal_ignoring_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (fold_case(a[i]) != fold_case(b[i]))
            return false;
    }
    return true;
}

bool has_drive_letter(std::string_view name)
{
    if (name.size() < 2 || name[1] != ':')
        return false;
    char letter = fold_case(name[0]);
    return letter >= 'A' && letter <= 'Z';
}

// The nullopt converts to an optional of whatever type the caller returns, so a failure can be
// reported and returned in one statement.
std::nullopt_t fail(int code, std::string message, std::string* error)
{
    errno = code;
    if (error)
        *error = std::move(message);
    return std::nullopt;
}

// Works on the text alone, before anything is looked up, so ".." cannot climb
// above the stack it was given however the folders on disk are linked.
void apply_components(std::string_view text, std::vector<std::string>& stack)
{
    while (!text.empty()) {
        size_t end = text.find_first_of("\\/");
        std::string_view part = text.substr(0, end);
        if (part == "..") {
            // With the stack empty, ".." has no effect: "TC\..\..\games" on an empty stack pushes
            // TC, pops it, ignores the second ".." and ends as games alone.
            if (!stack.empty())
                stack.pop_back();
        } else if (!part.empty() && part != ".") {
            stack.emplace_back(part);
        }
        // The last part has no separator after it. There end is npos, and end + 1 would wrap to 0,
        // so nothing would be removed and the loop would not finish.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
}

// Expects path to lie within root, else ".." parts would end up in the list. A path equal to root
// gives "." as its relative form, which is skipped, so the list is empty and stands for the
// drive's root.
std::vector<std::string> components_below(const fs::path& path, const fs::path& root)
{
    std::vector<std::string> components;
    for (const fs::path& part : path.lexically_relative(root)) {
        if (!part.empty() && part != ".")
            components.push_back(part.string());
    }
    return components;
}

// Compares whole components, not characters: /a/drive_c2 seen from /a/drive_c is "../drive_c2" and
// so lies outside. The root itself gives "." and counts as inside.
bool lies_within(const fs::path& path, const fs::path& root)
{
    fs::path relative = path.lexically_relative(root);
    return !relative.empty() && *relative.begin() != "..";
}

// Absolute, with the symbolic links of its existing part resolved, so that
// the same folder reached by two routes compares equal; no trailing slash.
fs::path settled(const fs::path& path)
{
    std::error_code ec;
    fs::path result = fs::weakly_canonical(path, ec);
    // If the links cannot be resolved, the path is at least tidied as text.
    if (ec)
        result = path.lexically_normal();
    // "/a/drive_c/" has an empty last component, and its parent path is "/a/drive_c". The root "/"
    // has no file name either and stays as it is.
    if (!result.has_filename() && result != result.root_path())
        result = result.parent_path();
    return result;
}

bool entry_exists(const fs::path& path)
{
    std::error_code ec;
    // symlink_status looks at the entry itself, so a link whose target is gone still counts as
    // present.
    return fs::exists(fs::symlink_status(path, ec));
}

// The name on disk of the entry in dir that matches name regardless of case.
std::optional<std::string> entry_on_disk(const fs::path& dir, const std::string& name)
{
    // Trying the name as given first lets an exact match win over the others, and saves listing
    // the folder.
    if (entry_exists(dir / name))
        return name;
    std::optional<std::string> best;
    std::error_code ec;
    // A folder that cannot be listed sets ec and ends the loop, which then counts as no match.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string candidate = it->path().filename().string();
        if (equal_ignoring_case(candidate, name) && (!best || candidate < *best))
            best = candidate;
    }
    return best;
}

fs::path match_on_disk(const fs::path& root, const std::vector<std::string>& components)
{
    fs::path path = root;
    bool on_disk = true;
    for (const std::string& component : components) {
        std::optional<std::string> found;
        // Below a component that was not found there is nothing to look up, so the rest keep the
        // case they were given: "tc\NewDir\File.Bmp" becomes TC/NewDir/File.Bmp when only TC
        // exists.
        if (on_disk)
            found = entry_on_disk(path, component);
        on_disk = found.has_value();
        path /= found.value_or(component);
    }
    return path;
}

bool make_parent_folders(const fs::path& path, std::string* error)
{
    std::error_code ec;
    // Folders that exist already are no error. The last component is left alone, as it names the
    // file to be written.
    fs::create_directories(path.parent_path(), ec);
    if (!ec)
        return true;
    fail(ec.value(), "cannot create the folders of " + path.string() + ": " + ec.message(), error);
    return false;
}

std::optional<fs::path> environment_path(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || !*value)
        return std::nullopt;
    return fs::path(value);
}

fs::path home_folder()
{
    if (std::optional<fs::path> home = environment_path("HOME"))
        return *home;
    // With neither HOME nor a user entry the result is empty, and find_drive_c then gives a
    // relative path, which the DosNames constructor takes from the current directory.
    const passwd* entry = getpwuid(getuid());
    return entry && entry->pw_dir ? fs::path(entry->pw_dir) : fs::path();
}

}  // namespace

fs::path find_drive_c()
{
    if (std::optional<fs::path> own = environment_path("DOSDECK_DRIVE_C"))
        return *own;
    std::optional<fs::path> data = environment_path("XDG_DATA_HOME");
    fs::path data_home = data && data->is_absolute() ? *data : home_folder() / ".local" / "share";
    return data_home / "dosdeck" / "drive_c";
}

DosNames::DosNames(const fs::path& drive_c, const fs::path& current_dir, DataFiles data)
    : m_c { 'C', settled(drive_c.is_absolute() ? drive_c : current_dir / drive_c), {} }
    , m_z { 'Z', "/", {} }
    , m_data(std::move(data))
{
    // Treated like drive C's root, so a current directory reached through a symbolic link is still
    // recognised as lying inside it.
    fs::path cwd = settled(current_dir);
    m_cwd_on_c = lies_within(cwd, m_c.root);
    // The other drive's list stays empty, which puts its current directory at its root.
    if (m_cwd_on_c)
        m_c.current = components_below(cwd, m_c.root);
    else
        m_z.current = components_below(cwd, m_z.root);
}

const DosNames::Drive* DosNames::drive_named(char letter) const
{
    switch (fold_case(letter)) {
    case 'C':
        return &m_c;
    case 'Z':
        return &m_z;
    default:
        return nullptr;
    }
}

std::optional<DosNames::Located> DosNames::locate(std::string_view name, std::string* error) const
{
    if (name.empty())
        return fail(ENOENT, "empty file name", error);
    // The C library would stop at the NUL and so act on a shorter name than the one given.
    if (name.find('\0') != std::string_view::npos)
        return fail(EINVAL, "file name holds a NUL character", error);
    const Drive* drive = &current_drive();
    if (has_drive_letter(name)) {
        drive = drive_named(name[0]);
        if (!drive)
            return fail(ENOENT, "drive " + std::string(name.substr(0, 2)) + " does not exist", error);
        // Nothing may be left after this, as with "C:", so the name must be tested for empty
        // before its first character is read again.
        name.remove_prefix(2);
    } else if (name.front() == '/') {
        drive = &m_z;
    }
    Located located { drive, {} };
    // "C:mycode" continues from the drive's current directory; "C:\mycode" starts with an empty
    // list, at the root.
    if (name.empty() || !is_separator(name.front()))
        located.components = drive->current;
    apply_components(name, located.components);
    return located;
}

std::optional<fs::path> DosNames::resolve(std::string_view dos_name, bool for_writing,
    std::string* error) const
{
    std::optional<Located> located = locate(dos_name, error);
    if (!located)
        return std::nullopt;
    // A drive's root is a folder; opening it to write must not leave a file
    // where drive C's folder would be created later.
    if (for_writing && located->components.empty()) {
        std::string drive { located->drive->letter, ':' };
        return fail(EISDIR, "the root of drive " + drive + " is a folder", error);
    }
    fs::path path = match_on_disk(located->drive->root, located->components);
    if (for_writing && !make_parent_folders(path, error))
        return std::nullopt;
    // A name found in its own place wins over the data folder. If neither has it, the plain path
    // is still returned, and the operation on it reports the missing file.
    if (!for_writing && !entry_exists(path)) {
        if (std::optional<fs::path> data = data_file(*located))
            return data;
    }
    return path;
}

// The data folder's copy of a data file named in the current folder.
std::optional<fs::path> DosNames::data_file(const Located& located) const
{
    const std::vector<std::string>& current = current_drive().current;
    const std::vector<std::string>& components = located.components;
    // The name must lie exactly one level below the current folder. With home\me as current,
    // home\me\CELLS12.bmp has 3 components against 2 and passes, while home\me\sub\CELLS12.bmp has
    // 4 and does not. The sizes are compared first, so std::equal cannot run past the end of the
    // longer list.
    if (m_data.folder.empty() || located.drive != &current_drive() || components.size() != current.size() + 1
        || !std::equal(current.begin(), current.end(), components.begin(), equal_ignoring_case))
        return std::nullopt;
    for (const std::string& name : m_data.names) {
        if (!equal_ignoring_case(name, components.back()))
            continue;
        std::optional<std::string> on_disk = entry_on_disk(m_data.folder, name);
        if (on_disk)
            return m_data.folder / *on_disk;
    }
    return std::nullopt;
}

namespace {

// An append is made whole: while one program holds the file open to append,
// another that opens it to append waits (a stop signal ends the wait with
// EINTR), so their texts never mix and a cut back after a failed append
// takes off nothing but its own. False, with the file closed and errno set,
// when the wait was given up.
bool held_alone(std::FILE* file)
{
    if (::flock(::fileno(file), LOCK_EX) == 0)
        return true;
    const int error = errno;
    std::fclose(file);
    errno = error;
    return false;
}

}  // namespace

std::FILE* DosNames::open(std::string_view dos_name, const char* mode) const
{
    if (!mode) {
        errno = EINVAL;
        return nullptr;
    }
    bool for_writing = std::strpbrk(mode, "wa") != nullptr;
    std::optional<fs::path> path = resolve(dos_name, for_writing);
    if (!path)
        return nullptr;
    // The C library opens a folder for reading; DOS opens only files.
    std::error_code ignored;
    if (fs::is_directory(*path, ignored)) {
        errno = EISDIR;
        return nullptr;
    }
    if (std::strpbrk(mode, "wa+") && is_read_only(*path)) {
        errno = EACCES;
        return nullptr;
    }
    std::FILE* file = std::fopen(path->c_str(), mode);
    if (file && std::strchr(mode, 'a') && !held_alone(file))
        return nullptr;
    return file;
}

std::FILE* DosNames::create_beside(std::string_view dos_name, std::string& temporary) const
{
    std::optional<fs::path> path = resolve(dos_name, true);
    if (!path)
        return nullptr;
    if (is_special(*path)) {
        temporary.clear();
        return open_special(*path);
    }
    fs::path created;
    std::FILE* file = dosdeck::create_beside(*path, created);
    if (!file)
        return nullptr;
    const size_t folder_end = dos_name.find_last_of("\\/:");
    const std::string_view folder = folder_end == std::string_view::npos ? std::string_view {} : dos_name.substr(0, folder_end + 1);
    temporary = std::string(folder) + created.filename().string();
    return file;
}

int DosNames::rename(std::string_view old_name, std::string_view new_name) const
{
    std::optional<fs::path> from = resolve(old_name, false);
    // The new name is resolved second, so an old name that is refused leaves no new folders
    // behind.
    std::optional<fs::path> to = from ? resolve(new_name, true) : std::nullopt;
    if (!to)
        return -1;
    // A device or pipe of that name is not a file to replace.
    if (is_special(*to)) {
        errno = EEXIST;
        return -1;
    }
    // Renaming needs write permission on the folder, not on the file being replaced, so the C
    // library would not refuse this by itself.
    if (is_read_only(*to)) {
        errno = EACCES;
        return -1;
    }
    return std::rename(from->c_str(), to->c_str()) == 0 ? 0 : -1;
}

int DosNames::remove(std::string_view dos_name) const
{
    std::optional<fs::path> path = resolve(dos_name, false);
    if (!path)
        return -1;
    return std::remove(path->c_str()) == 0 ? 0 : -1;
}

std::string DosNames::cwd_dos_form() const
{
    const Drive& drive = current_drive();
    std::string form { drive.letter, ':' };
    for (const std::string& component : drive.current)
        form += '\\' + component;
    // Without the backslash, "C:" would mean the drive's current directory and not its root.
    if (drive.current.empty())
        form += '\\';
    return form;
}

}  // namespace dosdeck
