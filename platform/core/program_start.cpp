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
#include <vector>

#include "dosdeck/program.h"
#include "dosdeck/shown.h"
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
    return shown(fs::path(argv[0]).filename().string());
}

constexpr std::size_t kHelpWidth = 80;  // columns of a terminal

// The text cut into lines of at most kHelpWidth characters at its spaces
// (a word longer than a line stands alone); the texts are UTF-8, so a
// character is counted where it starts.
std::string wrapped(const std::string& text)
{
    std::string lines;
    std::size_t column = 0;
    for (const std::string& word : words(text.c_str())) {
        std::size_t length = 0;
        for (const char byte : word)
            length += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
        if (column > 0 && column + 1 + length > kHelpWidth) {
            lines += '\n';
            column = 0;
        } else if (column > 0) {
            lines += ' ';
            ++column;
        }
        lines += word;
        column += length;
    }
    return lines + '\n';
}

// "A", "A and B", "A, B and C".
std::string listed(const std::vector<std::string>& names)
{
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            list += i + 1 == names.size() ? " and " : ", ";
        list += names[i];
    }
    return list;
}

void print_help(const About& about, const std::string& called, const DataFiles& data)
{
    const bool console = std::string_view(about.kind) == "console";
    std::string text = "usage: " + called + " [--help | --version]\n\n";
    text += wrapped(std::string(about.name) + ": " + about.what + ".");
    std::string keys;
    if (*about.keys)
        keys = std::string("Keys: ") + about.keys + ".";
    if (!console)
        keys += " In its window, Alt+Enter toggles full screen and F12 saves a screenshot into the current folder.";
    if (!keys.empty())
        text += wrapped(keys);
    if (!data.names.empty())
        text += wrapped("Its pictures (" + listed(data.names) + ") are read from the current folder, else from "
            + data.folder.string() + ".");
    text += "\n";
    if (console)
        text += wrapped("It runs in the terminal and reads any answers and keys from the standard input. Its "
                        "settings are DOSDECK_INPUT (an input script), DOSDECK_TIME and DOSDECK_DRIVE_C, which "
                        "man 6 dosdeck explains, as the README does in dosdeck's source folder.");
    else
        text += wrapped("It opens a window, or runs without one with DOSDECK_VIDEO=headless. Its other settings are "
                        "DOSDECK_INPUT (an input script), DOSDECK_TIME, DOSDECK_SNAPSHOT, DOSDECK_SNAPSHOT_HASH, "
                        "DOSDECK_DRIVE_C and DOSDECK_RECORD, which man 6 dosdeck explains, as the README does in "
                        "dosdeck's source folder.");
    text += "\n";
    text += wrapped("Exit status: 0 when it ends, 1 when it cannot do its work (a file or the display missing, a "
                    "snapshot not written), 2 for a wrong argument, setting or input script, 3 when a replay's "
                    "check finds another screen or the program ends before a check or snap line, 128+N when "
                    "signal N ended it.");
    std::fputs(text.c_str(), stdout);
}

// The status to end with at once, or nothing when the program is to run.
std::optional<int> answer_arguments(const About& about, int argc, char** argv, const DataFiles& data)
{
    if (argc < 2)
        return std::nullopt;
    const std::string called = called_as(about, argc, argv);
    const std::string_view argument(argv[1]);
    if (argument == "--help" || argument == "-h") {
        print_help(about, called, data);
        return 0;
    }
    if (argument == "--version") {
        std::printf("%s (dosdeck) %s\n", called.c_str(), about.version);
        return 0;
    }
    std::fprintf(stderr, "%s: unknown argument '%s'; it takes none\nusage: %s [--help | --version]\n",
        called.c_str(), shown(argument).c_str(), called.c_str());
    return 2;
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
            about.name, picture.c_str(), shown(here.string()).c_str(), shown(options.data.folder.string()).c_str(),
            about.name, about.pictures);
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
