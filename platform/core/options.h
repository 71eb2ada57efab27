// A run's settings: the program's own (its name, its delay unit, whether
// it rewinds) and the DOSDECK_* settings of the environment.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "dos_names.h"
#include "host.h"
#include "program_clock.h"
#include "script.h"

namespace dosdeck {

struct Options {
    std::string program;
    Nanos delay_unit { 1'000'000 };
    VideoMode video { VideoMode::Window };
    std::optional<Script> script;
    std::optional<Nanos> start_time;  // time of day; local time in a window, else 12:00:00
    std::optional<std::filesystem::path> snapshot;
    bool snapshot_hash { false };  // "screen sha256 HEX" on standard error at the end
    // A script's check lines say what they find ("FILE:LINE: screen HEX") and never stop it.
    bool report_checks { false };
    std::optional<std::filesystem::path> record;
    std::filesystem::path drive_c;
    // F9 in a window goes back five seconds of program time.
    bool rewind { false };
    // The pictures, found in the data folder when the current one lacks them.
    DataFiles data;

    // Reads the DOSDECK_* settings; throws std::runtime_error naming a bad one.
    static Options from_environment(std::string program, Nanos delay_unit);
};

}  // namespace dosdeck
