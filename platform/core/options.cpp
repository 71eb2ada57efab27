/*
 * Builds a run's settings from the environment, checking each value as it is read so that a bad
 * one throws before the run starts. A variable that is unset or empty leaves the default from
 * Options in place. Video and script are read before the recording setting, whose check depends on
 * both.
 */
#include "options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <unistd.h>
#include <utility>

#include "dos_names.h"
#include "dosdeck/shown.h"
#include "whole_file.h"

namespace dosdeck {

namespace {

std::optional<std::string> environment(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || !*value)
        return std::nullopt;
    return std::string(value);
}

// The snapshot is written only at the end of the run; a place that could
// never take it is better refused before the run than found after it.
std::filesystem::path writable_snapshot(const std::string& value)
{
    const std::filesystem::path file(value);
    // A bare file name has an empty parent path, which stands for the current folder.
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    // Passing an error code makes the filesystem queries return false on failure instead of
    // throwing; the code itself is not looked at.
    std::error_code ignored;
    const char* problem = nullptr;
    // The first test that matches supplies the reason, so the order runs from the path's shape to
    // its permissions: the folder must exist before access can say anything useful about it.
    // Creating a file takes both write and search permission on the folder, and an existing file
    // must be writable as well.
    if (std::filesystem::is_directory(file, ignored))
        problem = std::strerror(EISDIR);
    else if (!std::filesystem::exists(folder, ignored))
        problem = std::strerror(ENOENT);
    else if (!std::filesystem::is_directory(folder, ignored))
        problem = std::strerror(ENOTDIR);
    else if (access(folder.c_str(), W_OK | X_OK) != 0)
        problem = std::strerror(errno);
    else if (std::filesystem::exists(file, ignored) && access(file.c_str(), W_OK) != 0)
        problem = std::strerror(errno);
    else if (is_read_only(file))
        problem = std::strerror(EACCES);
    if (problem)
        throw std::runtime_error("DOSDECK_SNAPSHOT cannot be written to '" + shown(value) + "': " + problem);
    return file;
}

}  // namespace

Options Options::from_environment(std::string program, Nanos delay_unit)
{
    Options options;
    options.program = std::move(program);
    options.delay_unit = delay_unit;
    if (auto video = environment("DOSDECK_VIDEO")) {
        if (*video == "headless")
            options.video = VideoMode::Headless;
        else if (*video != "window")
            throw std::runtime_error("DOSDECK_VIDEO must be window or headless, not '" + shown(*video) + "'");
    }
    if (auto input = environment("DOSDECK_INPUT"))
        options.script = Script::load(*input);
    if (auto time = environment("DOSDECK_TIME")) {
        options.start_time = parse_time_of_day(*time);
        // An empty result means the text did not parse, and must not pass for a start time left
        // unset.
        if (!options.start_time)
            throw std::runtime_error("DOSDECK_TIME must be HH:MM:SS or HH:MM:SS.hh, not '" + shown(*time) + "'");
    }
    if (auto snapshot = environment("DOSDECK_SNAPSHOT"))
        options.snapshot = writable_snapshot(*snapshot);
    if (auto hash = environment("DOSDECK_SNAPSHOT_HASH")) {
        // Just these two spellings are accepted, so "true" or "yes" throws rather than counting as
        // off.
        if (*hash != "0" && *hash != "1")
            throw std::runtime_error("DOSDECK_SNAPSHOT_HASH must be 1 or 0, not '" + shown(*hash) + "'");
        options.snapshot_hash = *hash == "1";
    }
    if (auto checks = environment("DOSDECK_CHECKS")) {
        if (*checks != "report" && *checks != "stop")
            throw std::runtime_error("DOSDECK_CHECKS must be stop or report, not '" + shown(*checks) + "'");
        options.report_checks = *checks == "report";
    }
    if (auto record = environment("DOSDECK_RECORD")) {
        // With no script, a window is enough; a script that never goes live is refused even in a
        // window.
        if (options.video == VideoMode::Headless || (options.script && !options.script->goes_live()))
            throw std::runtime_error("DOSDECK_RECORD records what is played in a window; it cannot go with "
                                     "DOSDECK_VIDEO=headless, nor with DOSDECK_INPUT unless its script ends in live");
        options.record = *record;
    }
    options.drive_c = find_drive_c();
    return options;
}

}  // namespace dosdeck
