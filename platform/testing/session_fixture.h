// Helpers for the tests of the platform and the programs: an in-process
// headless session with a script, a built program run as a child process,
// snapshots read back into colour numbers, the mouse driver's calls and the
// standard streams given to files.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dosdeck/dos.h"
#include "framebuffer.h"

namespace dosdeck {
class Session;
using Nanos = std::chrono::nanoseconds;
}

namespace dosdeck::testing {

struct SessionSetup {
    std::string script;                 // in the DOSDECK_INPUT format
    std::chrono::nanoseconds delay_unit { 1'000'000 };
    std::string time_of_day { "12:00:00" };
    std::filesystem::path drive_c {};   // a fresh temporary folder when empty
};

// A headless session in this process; the program's functions run inside run().
class HeadlessSession {
public:
    explicit HeadlessSession(const SessionSetup& setup = {});
    ~HeadlessSession();

    int run(const std::function<void()>& body);
    Nanos program_time() const;
    const Framebuffer& screen();
    const std::filesystem::path& drive_c() const { return m_drive_c; }

private:
    std::filesystem::path m_drive_c;
    bool m_own_drive_c { false };
    std::unique_ptr<Session> m_session;
};

// The running session's program time and screen.
Nanos program_time();
const Framebuffer& current_screen();

struct ProcessResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs an executable with extra environment variables and the given text on
// standard input; DOSDECK_VIDEO is headless unless the environment says otherwise.
ProcessResult run_process(const std::filesystem::path& executable,
    const std::map<std::string, std::string>& environment, const std::string& stdin_text = "",
    const std::filesystem::path& working_directory = {});

// The colour numbers of a 640x480 4-bit snapshot, row by row from the top.
std::optional<std::vector<uint8_t>> read_snapshot(const std::filesystem::path& file);

// The mouse driver's function with BX, as a program calls it through int 0x33.
dos::REGS mouse_call(uint16_t function, uint16_t bx = 0);

// Gives a file to one of the process's standard streams for the life of the
// object. Made before a session, so the session sees no terminal.
class StreamFromFile {
public:
    StreamFromFile(int fd, const std::filesystem::path& file, int flags);
    ~StreamFromFile();
    StreamFromFile(const StreamFromFile&) = delete;
    StreamFromFile& operator=(const StreamFromFile&) = delete;

private:
    int m_fd;
    int m_saved;
};

// A fresh empty folder under the system's temporary folder.
std::filesystem::path make_temp_dir(const std::string& prefix);

// Runs `write` with this process's files limited to `bytes`, as a full disk
// would limit them: a write past the limit fails with EFBIG.
void with_file_size_limit(uint64_t bytes, const std::function<void()>& write);

}  // namespace dosdeck::testing
