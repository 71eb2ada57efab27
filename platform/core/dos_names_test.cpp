/*
 * Checks the mapping of DOS names, the file operations built on it and the choice of drive C's
 * folder, all against a real file system. The fixture builds a new scratch tree for each of its
 * tests and deletes it afterwards, so what one test writes cannot reach the next. Many tests run a
 * table of cases in which placeholders for the scratch folder are expanded just before use.
 * Besides results and errno they compare folder listings and file contents, which shows up folders
 * made by mistake and second files that differ only in case. The one test without the fixture
 * changes environment variables and relies on a guard object to put them back.
 */
#include "dos_names.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace dosdeck {
namespace {

namespace fs = std::filesystem;

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, or the loop would not end.
std::string replace_all(std::string text, std::string_view from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::vector<std::string> names_in(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    // Folders are listed in no fixed order; sorting lets the tests compare with a written-out
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

void write_file(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    // The unnamed stream is closed at the end of the statement, so the text is in the file before
    // the function returns.
    std::ofstream(path) << text;
}

std::string read_file(const fs::path& path)
{
    // A file that is missing reads as empty text, so a comparison with expected contents fails
    // instead of the helper.
    std::ifstream in(path);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// A scratch tree: drive C with the programs' folders, and a native folder
// outside it to stand for a current directory on Z:.
class DosNamesTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "dos_names_XXXXXX").string();
        // mkdtemp writes the chosen name over the six X characters, so it needs the string's own
        // buffer.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        // DosNames resolves the links in its roots. If the temporary folder is itself reached
        // through a link, expected paths built on the unresolved name would not match.
        m_root = fs::canonical(pattern);
        // Several tests compare the whole listing of drive C with Games and TC, or that of the
        // work folder with data.txt, so an entry added here must be added there too.
        write_file(drive_c() / "TC" / "MyCode" / "gauss.txt", "old");
        write_file(drive_c() / "Games" / "CELLS12.bmp", "bmp");
        write_file(m_root / "native" / "work" / "data.txt", "data");
    }

    void TearDown() override { fs::remove_all(m_root); }

    fs::path drive_c() const { return m_root / "drive_c"; }

    // "{root}" stands for the scratch folder natively, "{dosroot}" for it with
    // backslashes, as it reads after "Z:".
    std::string expand(const std::string& text) const
    {
        // The result begins with a backslash: /tmp/x becomes \tmp\x, and "Z:{dosroot}" reads
        // Z:\tmp\x. Replacing "{root}" first does no harm, as "{dosroot}" does not contain it with
        // its opening brace.
        std::string dos_root = replace_all(m_root.string(), "/", "\\");
        return replace_all(replace_all(text, "{root}", m_root.string()), "{dosroot}", dos_root);
    }

    // The current directory may hold placeholders. No data files are given, so the data folder
    // plays no part in tests that start from here.
    DosNames names_from(const std::string& cwd) const { return DosNames(drive_c(), expand(cwd)); }

    fs::path m_root;
};

// From the first, names without a drive belong to drive C; the second lies outside drive C's
// folder, so they belong to Z:.
constexpr const char* kOnC = "{root}/drive_c/TC";
constexpr const char* kOnZ = "{root}/native/work";

TEST_F(DosNamesTest, ResolvesNamesToNativePaths)
{
    struct Case {
        const char* cwd;
        const char* name;
        const char* expected;
    };
    // Rows that differ in one point belong together: the same relative or rooted name gives
    // another result from kOnC than from kOnZ. In "C:\TC\..\..\..\games\CELLS12.bmp" the first
    // ".." takes TC away, the other two stop at the root, and games then finds Games. NewDir does
    // not exist and keeps its case. "Z:dosdeck_absent" from drive C lands in "/", because the
    // drive that is not current stands at its root; that row needs a name that really is absent
    // there.
    const Case cases[] = {
        { kOnZ, "C:\\TC\\MYCODE\\GAUSS.TXT", "{root}/drive_c/TC/MyCode/gauss.txt" },
        { kOnZ, "c:\\tc\\mycode\\gauss.txt", "{root}/drive_c/TC/MyCode/gauss.txt" },
        { kOnZ, "C:\\tc\\NewDir\\File.Bmp", "{root}/drive_c/TC/NewDir/File.Bmp" },
        { kOnZ, "C:\\\\Games\\\\cells12.BMP", "{root}/drive_c/Games/CELLS12.bmp" },
        { kOnZ, "C:\\TC\\..\\..\\..\\games\\CELLS12.bmp", "{root}/drive_c/Games/CELLS12.bmp" },
        { kOnZ, "C:\\..", "{root}/drive_c" },
        { kOnZ, "C:/tc/./MyCode/", "{root}/drive_c/TC/MyCode" },
        { kOnZ, "C:", "{root}/drive_c" },
        { kOnZ, "Z:\\", "/" },
        { kOnZ, "z:\\..\\..", "/" },
        { kOnZ, "DATA.TXT", "{root}/native/work/data.txt" },
        { kOnZ, ".", "{root}/native/work" },
        { kOnZ, "..\\..\\DRIVE_C\\tc", "{root}/drive_c/TC" },
        { kOnZ, "\\", "/" },
        { kOnZ, "{root}/native/work/data.txt", "{root}/native/work/data.txt" },
        { kOnC, "Z:{dosroot}\\DRIVE_C\\tc\\mycode", "{root}/drive_c/TC/MyCode" },
        { kOnC, "{root}/drive_c/TC/MyCode/gauss.txt", "{root}/drive_c/TC/MyCode/gauss.txt" },
        { kOnC, "mycode\\gauss.txt", "{root}/drive_c/TC/MyCode/gauss.txt" },
        { kOnC, "..\\games\\cells12.bmp", "{root}/drive_c/Games/CELLS12.bmp" },
        { kOnC, "..\\..\\..\\..\\games", "{root}/drive_c/Games" },
        { kOnC, "\\Games", "{root}/drive_c/Games" },
        { kOnC, "C:mycode", "{root}/drive_c/TC/MyCode" },
        { kOnC, "Z:dosdeck_absent", "/dosdeck_absent" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cwd) + " | " + c.name);
        std::string error;
        // Resolving for reading leaves the tree unchanged, so the rows do not affect one another.
        std::optional<fs::path> path = names_from(c.cwd).resolve(expand(c.name), false, &error);
        ASSERT_TRUE(path.has_value()) << error;
        EXPECT_EQ(path->string(), expand(c.expected));
    }
}

TEST_F(DosNamesTest, PrefersTheExactCaseAmongNamesDifferingOnlyInCase)
{
    // This needs a file system that tells case apart; elsewhere the four names would be one file.
    for (const char* name : { "dATA.txt", "Data.txt", "DATA.TXT", "data.TXT" })
        write_file(drive_c() / name, name);
    DosNames names = names_from(kOnZ);
    // DATA.TXT comes before Data.txt in byte order, so this would fail if the exact match had no
    // priority.
    EXPECT_EQ(names.resolve("C:\\Data.txt", false), drive_c() / "Data.txt");
    EXPECT_EQ(names.resolve("C:\\dATA.txt", false), drive_c() / "dATA.txt");
    // No exact match: the smallest in byte order, upper case (0x41-0x5A)
    // before lower case (0x61-0x7A), whatever order the folder lists them in.
    EXPECT_EQ(names.resolve("C:\\data.txt", false), drive_c() / "DATA.TXT");
    EXPECT_EQ(names.resolve("C:\\DaTa.TxT", false), drive_c() / "DATA.TXT");
}

TEST_F(DosNamesTest, WritingCreatesMissingFoldersInTheGivenCase)
{
    const char* modes[] = { "w", "a", "wb", "a+", "w+" };
    DosNames names = names_from(kOnZ);
    for (size_t i = 0; i < std::size(modes); ++i) {
        const char* mode = modes[i];
        SCOPED_TRACE(mode);
        // Each mode gets a folder of its own, so that it has to create both levels itself and
        // cannot profit from the mode before.
        std::string folder = "NewDir" + std::to_string(i);
        std::FILE* file = names.open("C:\\" + folder + "\\Sub\\File.TXT", mode);
        ASSERT_NE(file, nullptr) << std::strerror(errno);
        std::fputs("x", file);
        std::fclose(file);
        // The full listing proves the case of the new folder and that nothing else was made next
        // to it.
        EXPECT_EQ(names_in(drive_c() / folder), std::vector<std::string> { "Sub" });
        EXPECT_EQ(names_in(drive_c() / folder / "Sub"), std::vector<std::string> { "File.TXT" });
        EXPECT_EQ(read_file(drive_c() / folder / "Sub" / "File.TXT"), "x");
    }
}

TEST_F(DosNamesTest, ReadingCreatesNoFolders)
{
    const char* modes[] = { "r", "rb", "r+" };
    DosNames names = names_from(kOnZ);
    for (const char* mode : modes) {
        SCOPED_TRACE(mode);
        // Cleared first, so that the ENOENT below must come from this call.
        errno = 0;
        EXPECT_EQ(names.open("C:\\Missing\\File.txt", mode), nullptr);
        EXPECT_EQ(errno, ENOENT);
        // A missing name still resolves, with the given case, since it is the opening that fails.
        EXPECT_EQ(names.resolve("C:\\Missing\\File.txt", false), drive_c() / "Missing" / "File.txt");
        EXPECT_EQ(names_in(drive_c()), (std::vector<std::string> { "Games", "TC" }));
    }
}

TEST_F(DosNamesTest, WritesGoIntoExistingFilesAndFoldersOfAnotherCase)
{
    DosNames names = names_from(kOnZ);
    // Appending shows which file was reached: "old" becomes "oldnew" if the existing one was
    // found, while a second GAUSS.TXT would appear in the listing below.
    std::FILE* gauss = names.open("c:\\tc\\mycode\\GAUSS.TXT", "a");
    ASSERT_NE(gauss, nullptr);
    std::fputs("new", gauss);
    std::fclose(gauss);
    // Mixes both rules in one name: the existing folder keeps its case TC, and the new file takes
    // the case typed here.
    std::FILE* screen = names.open("c:\\tc\\SCREEN.BMP", "wb");
    ASSERT_NE(screen, nullptr);
    std::fclose(screen);

    EXPECT_EQ(read_file(drive_c() / "TC" / "MyCode" / "gauss.txt"), "oldnew");
    EXPECT_EQ(names_in(drive_c()), (std::vector<std::string> { "Games", "TC" }));
    EXPECT_EQ(names_in(drive_c() / "TC"), (std::vector<std::string> { "MyCode", "SCREEN.BMP" }));
    EXPECT_EQ(names_in(drive_c() / "TC" / "MyCode"), std::vector<std::string> { "gauss.txt" });
}

TEST_F(DosNamesTest, DriveCFolderAppearsWithTheFirstWrite)
{
    // Two levels are missing, so the parent of drive C's folder has to be created as well.
    fs::path fresh = m_root / "fresh" / "drive_c";
    DosNames names(fresh, m_root / "native" / "work");
    EXPECT_EQ(names.resolve("C:\\TC\\SCREEN.BMP", false), fresh / "TC" / "SCREEN.BMP");
    EXPECT_EQ(names.open("C:\\TC\\SCREEN.BMP", "rb"), nullptr);
    // The root has no component to name a file. Were this not refused before folders are made,
    // "fresh" would be left behind, which the check below would notice.
    EXPECT_EQ(names.open("C:\\", "w"), nullptr);
    EXPECT_EQ(errno, EISDIR);
    EXPECT_FALSE(fs::exists(m_root / "fresh"));

    std::FILE* file = names.open("C:\\TC\\SCREEN.BMP", "wb");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    EXPECT_TRUE(fs::is_regular_file(fresh / "TC" / "SCREEN.BMP"));
}

TEST_F(DosNamesTest, RejectsOtherDrivesAndBrokenNames)
{
    struct Case {
        // A view with an explicit length can carry a NUL: the 10 characters of that row include
        // it, whereas a plain C string would end after "C:\a".
        std::string_view name;
        const char* mode;
        int error;
    };
    const Case cases[] = {
        { "A:\\x.txt", "r", ENOENT },
        { "d:x.txt", "w", ENOENT },
        { "Y:\\", "a", ENOENT },
        { "", "r", ENOENT },
        { std::string_view("C:\\a\0b.txt", 10), "w", EINVAL },
        { "C:\\", "w", EISDIR },
        { "c:/", "a", EISDIR },
    };
    DosNames names = names_from(kOnZ);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.mode);
        std::string error;
        // The first letter of the mode decides whether the name is resolved for writing. The rows
        // for a drive's root need that, as reading resolves a root without complaint.
        EXPECT_FALSE(names.resolve(c.name, c.mode[0] != 'r', &error).has_value());
        EXPECT_FALSE(error.empty());
        // The resolve above has already set errno, so without this the check on open could pass on
        // the old value.
        errno = 0;
        EXPECT_EQ(names.open(c.name, c.mode), nullptr);
        EXPECT_EQ(errno, c.error);
    }
    // Refused writes must leave neither folders nor files on either drive.
    EXPECT_EQ(names_in(drive_c()), (std::vector<std::string> { "Games", "TC" }));
    EXPECT_EQ(names_in(m_root / "native" / "work"), std::vector<std::string> { "data.txt" });
}

TEST_F(DosNamesTest, FoldersDoNotOpenAsFiles)
{
    DosNames names = names_from(kOnZ);
    for (const char* name : { "C:\\TC", "c:\\tc\\mycode", "C:\\" }) {
        errno = 0;
        // These names resolve, drive C's root included, as they are not opened for writing; the
        // refusal comes from the folder test in open.
        EXPECT_EQ(names.open(name, "rb"), nullptr) << name;
        EXPECT_EQ(errno, EISDIR) << name;
    }
}

TEST_F(DosNamesTest, WritingBelowAFileFails)
{
    DosNames names = names_from(kOnZ);
    errno = 0;
    // gauss.txt is a file but stands where a folder is needed, so making the parent folders fails
    // before anything is opened.
    EXPECT_EQ(names.open("C:\\TC\\MyCode\\gauss.txt\\x.txt", "w"), nullptr);
    // Which of the two codes is reported depends on how the library creates folders, so both are
    // accepted.
    EXPECT_TRUE(errno == ENOTDIR || errno == EEXIST) << std::strerror(errno);
    EXPECT_EQ(read_file(drive_c() / "TC" / "MyCode" / "gauss.txt"), "old");
}

TEST_F(DosNamesTest, RenameReplacesAFileOfAnyCaseAndRemoveDeletesOne)
{
    DosNames names = names_from(kOnZ);
    write_file(drive_c() / "TC" / "Screen.bmp", "older");
    write_file(drive_c() / "TC" / "NEW.TMP", "newer");
    // The new name finds Screen.bmp and replaces it under that spelling, so the listing shows one
    // file in the old case with the new contents.
    EXPECT_EQ(names.rename("c:\\tc\\new.tmp", "C:\\TC\\SCREEN.BMP"), 0);
    EXPECT_EQ(names_in(drive_c() / "TC"), (std::vector<std::string> { "MyCode", "Screen.bmp" }));
    EXPECT_EQ(read_file(drive_c() / "TC" / "Screen.bmp"), "newer");

    EXPECT_EQ(names.remove("c:\\TC\\screen.BMP"), 0);
    EXPECT_EQ(names_in(drive_c() / "TC"), std::vector<std::string> { "MyCode" });
}

TEST_F(DosNamesTest, RenameAndRemoveFailWithTheReason)
{
    struct Case {
        const char* label;
        // The rows hold the call itself, so rename and remove with their different arguments can
        // share one loop.
        std::function<int(const DosNames&)> call;
        int error;
    };
    // The reasons arise in different places: drive D: is refused while the name is resolved, the
    // pipe by the test in rename, and the missing files and the folder by the C library.
    const Case cases[] = {
        { "rename of a missing file", [](const DosNames& n) { return n.rename("c:\\none.txt", "c:\\x.txt"); }, ENOENT },
        { "rename onto a folder", [](const DosNames& n) { return n.rename("c:\\games\\cells12.bmp", "c:\\tc"); },
            EISDIR },
        { "rename to drive D:", [](const DosNames& n) { return n.rename("c:\\games\\cells12.bmp", "d:\\x"); },
            ENOENT },
        { "rename onto a pipe", [](const DosNames& n) { return n.rename("c:\\games\\cells12.bmp", "c:\\pipe"); },
            EEXIST },
        { "remove of a missing file", [](const DosNames& n) { return n.remove("c:\\none.txt"); }, ENOENT },
    };
    // Created in upper case and named in lower case in the table, so the pipe has to be found
    // regardless of case before it can be refused.
    ASSERT_EQ(mkfifo((drive_c() / "PIPE").c_str(), 0600), 0);
    DosNames names = names_from(kOnZ);
    for (const Case& c : cases) {
        errno = 0;
        EXPECT_EQ(c.call(names), -1) << c.label;
        EXPECT_EQ(errno, c.error) << c.label << ": " << std::strerror(errno);
    }
    // The three failed renames that name this file as their source must have left it where it was.
    EXPECT_EQ(read_file(drive_c() / "Games" / "CELLS12.bmp"), "bmp");
    EXPECT_TRUE(fs::is_fifo(drive_c() / "PIPE"));
}

// As DOS's read-only attribute, for root as well.
TEST_F(DosNamesTest, AReadOnlyFileIsNeitherOpenedToWriteNorReplaced)
{
    DosNames names = names_from(kOnZ);
    const fs::path gauss = drive_c() / "TC" / "MyCode" / "gauss.txt";
    // Taking away write permission does not hinder the clean-up, since deleting a file depends on
    // the permissions of its folder.
    fs::permissions(gauss, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    write_file(drive_c() / "TC" / "NEW.TMP", "newer");
    // "r+" belongs here although it creates nothing, because the stream it opens can write.
    for (const char* mode : { "w", "a", "a+", "r+" }) {
        errno = 0;
        EXPECT_EQ(names.open("c:\\tc\\mycode\\GAUSS.TXT", mode), nullptr) << mode;
        EXPECT_EQ(errno, EACCES) << mode;
    }
    errno = 0;
    EXPECT_EQ(names.rename("c:\\tc\\new.tmp", "c:\\tc\\mycode\\gauss.txt"), -1);
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(read_file(gauss), "old");
    // Reading must still work, which shows that the refusals above come from the mode and not from
    // the file as such.
    std::FILE* reading = names.open("c:\\tc\\mycode\\gauss.txt", "r");
    EXPECT_NE(reading, nullptr);
    // EXPECT_NE lets the test go on after a failure, and fclose must not be given a null pointer.
    if (reading)
        std::fclose(reading);
}

TEST_F(DosNamesTest, AFileMadeBesideAnotherHasADosNameInTheSameFolder)
{
    DosNames names = names_from(kOnZ);
    std::string first, second;
    std::FILE* a = names.create_beside("c:\\tc\\SCREEN.BMP", first);
    // The second call comes while the first file is still open and unrenamed, so both exist at
    // once and need different names.
    std::FILE* b = names.create_beside("c:\\tc\\SCREEN.BMP", second);
    ASSERT_TRUE(a && b);
    std::fputs("whole", a);
    std::fclose(a);
    std::fclose(b);
    EXPECT_NE(first, second);
    // The folder is spelled as the caller wrote it, and the file's own name is followed by a dot
    // and an ending that tells the files apart.
    EXPECT_TRUE(first.starts_with("c:\\tc\\SCREEN.BMP.")) << first;
    // Goes through the intended use: write the new file, close it, then rename it over the real
    // name by the DOS name that was handed back.
    EXPECT_EQ(names.rename(first.c_str(), "c:\\tc\\SCREEN.BMP"), 0);
    EXPECT_EQ(read_file(drive_c() / "TC" / "SCREEN.BMP"), "whole");
}

TEST_F(DosNamesTest, RelativeDriveCFolderIsTakenFromTheCurrentDirectory)
{
    DosNames names("drive_c", m_root);
    EXPECT_EQ(names.resolve("c:\\tc", false), drive_c() / "TC");
    // The current directory is the parent of drive C's folder and so lies outside it, which makes
    // Z: the current drive.
    EXPECT_EQ(names.cwd_dos_form(), expand("Z:{dosroot}"));
}

TEST_F(DosNamesTest, CwdDosFormMapsBackToTheSameFolder)
{
    fs::create_directory_symlink(drive_c(), m_root / "link_c");
    // Its name starts with that of drive C's folder, so comparing characters instead of components
    // would wrongly place it on drive C.
    fs::create_directory(m_root / "drive_c2");
    struct Case {
        const char* drive;
        const char* cwd;
        const char* form;
    };
    // The link is used once for the drive and once for the current directory, and both must end on
    // drive C; a trailing slash on the drive's folder must not matter either. The last row puts
    // the current directory at the native root, where the form keeps its backslash.
    const Case cases[] = {
        { "{root}/drive_c", "{root}/drive_c", "C:\\" },
        { "{root}/drive_c", "{root}/drive_c/TC/MyCode", "C:\\TC\\MyCode" },
        { "{root}/drive_c/", "{root}/drive_c/TC", "C:\\TC" },
        { "{root}/link_c", "{root}/drive_c/TC", "C:\\TC" },
        { "{root}/drive_c", "{root}/link_c/TC", "C:\\TC" },
        { "{root}/drive_c", "{root}/drive_c2", "Z:{dosroot}\\drive_c2" },
        { "{root}/drive_c", "{root}/native/work", "Z:{dosroot}\\native\\work" },
        { "{root}/drive_c", "/", "Z:\\" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.drive) + " | " + c.cwd);
        DosNames names(expand(c.drive), expand(c.cwd));
        std::string form = names.cwd_dos_form();
        EXPECT_EQ(form, expand(c.form));
        // Links are resolved here as well, because a current directory of link_c/TC resolves to
        // drive_c/TC.
        fs::path folder = fs::canonical(expand(c.cwd));
        EXPECT_EQ(names.resolve(form, false), folder);
        // How tilepair and picdial build their picture names from getcwd.
        EXPECT_EQ(names.resolve(form + "\\CELLS12.bmp", false), folder / "CELLS12.bmp");
    }
}

// Sets the variables find_drive_c reads and puts the old values back.
class Environment {
public:
    Environment()
    {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            // The value is copied, since a later setenv may overwrite what getenv points to. An
            // unset variable is kept apart from an empty one, so that each is restored as it was.
            m_saved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
    }

    ~Environment()
    {
        // The saved values are matched to the names by position, so m_saved must keep the order of
        // kNames. As a destructor it also runs when the test is left early.
        for (size_t i = 0; i < std::size(kNames); ++i)
            set(kNames[i], m_saved[i] ? m_saved[i]->c_str() : nullptr);
    }

    static void set(const char* name, const char* value)
    {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }

    // A variable that a test sets must be listed here, or its change would outlast the test.
    static constexpr const char* kNames[] = { "DOSDECK_DRIVE_C", "XDG_DATA_HOME", "HOME" };

private:
    std::vector<std::optional<std::string>> m_saved;
};

TEST(FindDriveC, FollowsTheEnvironment)
{
    struct Case {
        const char* own;
        const char* xdg;
        const char* home;
        const char* expected;
    };
    // Each row takes away or spoils one source, so that the next in order has to serve: an empty
    // value counts as unset, and the relative "data" is passed over in favour of HOME.
    const Case cases[] = {
        { "/games/c", "/data", "/home/me", "/games/c" },
        { nullptr, "/data", "/home/me", "/data/dosdeck/drive_c" },
        { "", "/data", "/home/me", "/data/dosdeck/drive_c" },
        { nullptr, nullptr, "/home/me", "/home/me/.local/share/dosdeck/drive_c" },
        { nullptr, "", "/home/me", "/home/me/.local/share/dosdeck/drive_c" },
        { nullptr, "data", "/home/me", "/home/me/.local/share/dosdeck/drive_c" },
    };
    // Must exist before the first set below, or it would save the test's values instead of the old
    // ones.
    Environment environment;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.own ? c.own : "-") << " " << (c.xdg ? c.xdg : "-"));
        Environment::set("DOSDECK_DRIVE_C", c.own);
        Environment::set("XDG_DATA_HOME", c.xdg);
        Environment::set("HOME", c.home);
        EXPECT_EQ(find_drive_c(), fs::path(c.expected));
    }
}

// The pictures: read from the current folder, else from the data folder,
// only under their own names, only straight in the current folder, never
// for writing.
TEST_F(DosNamesTest, DataFilesMissingFromTheCurrentFolderComeFromTheDataFolder)
{
    const fs::path data = m_root / "share" / "pictures";
    write_file(data / "CELLS12.bmp", "installed");
    // This file exists in both places with different owners' text, while absent.bmp is listed
    // below but exists in neither, so the order of the search can be seen from the paths alone.
    write_file(data / "number.bmp", "installed");
    write_file(m_root / "native" / "work" / "number.bmp", "own");
    const fs::path work = m_root / "native" / "work";
    const DosNames names(drive_c(), work, { data, { "CELLS12.bmp", "number.bmp", "absent.bmp" } });
    // The full DOS form of a file in the current folder has the same components as its bare name,
    // so it must find the data folder too; the native form is tried in the table as well.
    const std::string work_dos = "Z:" + replace_all(work.string(), "/", "\\");
    struct Case {
        std::string name;
        bool for_writing;
        fs::path expected;
    };
    const Case cases[] = {
        { "CELLS12.bmp", false, data / "CELLS12.bmp" },
        { "cells12.BMP", false, data / "CELLS12.bmp" },
        { work_dos + "\\CELLS12.bmp", false, data / "CELLS12.bmp" },
        { (work / "CELLS12.bmp").string(), false, data / "CELLS12.bmp" },
        { "number.bmp", false, work / "number.bmp" },         // the current folder's own comes first
        { "absent.bmp", false, work / "absent.bmp" },         // in neither: the name as it was
        { "other.bmp", false, work / "other.bmp" },           // not a data file
        { "sub\\CELLS12.bmp", false, work / "sub" / "CELLS12.bmp" },  // not straight in the current folder
        { "CELLS12.bmp", true, work / "CELLS12.bmp" },        // written where the program is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + (c.for_writing ? " for writing" : ""));
        // Resolving for writing makes parent folders but no file, and the work folder is there
        // already, so the row for writing leaves nothing that could change another row.
        EXPECT_EQ(names.resolve(c.name, c.for_writing), c.expected);
    }
    // Without data files the folder is empty, which switches the search off, and the name stays in
    // the current folder.
    const DosNames without(drive_c(), work);
    EXPECT_EQ(without.resolve("CELLS12.bmp", false), work / "CELLS12.bmp");
}

}  // namespace
}  // namespace dosdeck
