// The start of every program: its command line, its settings, its pictures,
// then the session that runs it.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include "dosdeck/program.h"
#include "session.h"

namespace dosdeck {

namespace {

namespace fs = std::filesystem;

// Installed beside bin/ as share/dosdeck/pictures, and so in a build folder
// too; empty where the program's own file cannot be found.
fs::path data_folder()
{
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    return program.parent_path().parent_path() / "share" / "dosdeck" / "pictures";
}

std::vector<std::string> words(const char* text)
{
    std::istringstream in(text);
    std::vector<std::string> all;
    for (std::string word; in >> word;)
        all.push_back(word);
    return all;
}

std::string called_as(const About& about, int argc, char** argv)
{
    if (argc < 1 || !argv[0] || !*argv[0])
        return about.name;
    return fs::path(argv[0]).filename().string();
}

void print_help(const About& about, const std::string& called, const DataFiles& data)
{
    std::printf("usage: %s [--help | --version]\n\n%s: %s.\n", called.c_str(), about.name, about.what);
    if (*about.keys)
        std::printf("Keys: %s.\n", about.keys);
    if (!data.names.empty())
        std::printf("Its pictures (%s) are read from the current folder, else from %s.\n", about.pictures,
            data.folder.c_str());
    std::printf("\n"
                "It opens a window, or runs without one with DOSDECK_VIDEO=headless. Its other\n"
                "settings are DOSDECK_INPUT (an input script), DOSDECK_TIME, DOSDECK_SNAPSHOT,\n"
                "DOSDECK_SNAPSHOT_HASH, DOSDECK_DRIVE_C and DOSDECK_RECORD, which man 6 dosdeck\n"
                "explains once dosdeck is installed, as the README does in its source.\n"
                "\n"
                "Exit status: 0 when it ends, 1 when it cannot do its work (a file or the display\n"
                "missing, a snapshot not written), 2 for a wrong argument, setting or input script,\n"
                "3 when a replay's check finds another screen or the program ends before a\n"
                "check or snap line, 128+N when signal N ended it.\n");
}

// The status to end with at once, or nothing when the program is to run.
std::optional<int> answer_arguments(const About& about, int argc, char** argv, const DataFiles& data)
{
    const std::string called = called_as(about, argc, argv);
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument == "--help" || argument == "-h") {
            print_help(about, called, data);
            return 0;
        }
        if (argument == "--version") {
            std::printf("%s (dosdeck) %s\n", called.c_str(), about.version);
            return 0;
        }
        std::fprintf(stderr, "%s: unknown argument '%s'; it takes none\nusage: %s [--help | --version]\n",
            called.c_str(), argv[i], called.c_str());
        return 2;
    }
    return std::nullopt;
}

// A picture program without its pictures shows empty frames that cannot be
// played; better to say where they were looked for, and stop.
bool pictures_found(const About& about, const Options& options)
{
    const fs::path here = fs::current_path();
    const DosNames names(options.drive_c, here, options.data);
    for (const std::string& picture : options.data.names) {
        std::error_code ignored;
        const auto file = names.resolve(picture, false);
        if (file && fs::is_regular_file(*file, ignored))
            continue;
        std::fprintf(stderr,
            "%s: cannot find its picture %s; it looked in the current folder (%s) and in dosdeck's data\n"
            "folder (%s). Install dosdeck again to bring the pictures back, or start %s\n"
            "in a folder that holds %s.\n",
            about.name, picture.c_str(), here.c_str(), options.data.folder.c_str(), about.name, about.pictures);
        return false;
    }
    return true;
}

}  // namespace

int run_program(const About& about, int argc, char** argv, DelayUnit delay_unit, void (*program_main)(),
    Rewind rewind)
{
    const DataFiles data { data_folder(), words(about.pictures) };
    if (std::optional<int> status = answer_arguments(about, argc, argv, data))
        return *status;
    std::unique_ptr<Session> session;
    try {
        Options options = Options::from_environment(about.name, delay_unit);
        options.rewind = rewind == Rewind::Offered;
        options.data = data;
        if (!pictures_found(about, options))
            return 1;
        session = std::make_unique<Session>(std::move(options));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", about.name, error.what());
        return 2;
    }
    const int status = session->run(program_main);
    session.reset();
    end_if_signalled();
    return status;
}

}  // namespace dosdeck
