/*
 * Gives tests a session inside their own process and a way to run a built program as a child.
 * HeadlessSession turns a setup into options and hands them to a Session, while the free functions
 * for time and screen ask whichever session is current. Child runs and sessions without a folder
 * of their own get one from make_temp_dir and delete it afterwards. The helpers that change
 * process-wide state, such as file limits and standard streams, put the old state back when they
 * end.
 */
#include "session_fixture.h"

#include <array>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "session.h"

namespace dosdeck::testing {

std::filesystem::path make_temp_dir(const std::string& prefix)
{
    std::random_device random;
    for (;;) {
        auto dir = std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(random()));
        // False means the name already exists, so the loop draws another number; other failures
        // throw.
        if (std::filesystem::create_directory(dir))
            return dir;
    }
}

void with_file_size_limit(uint64_t bytes, const std::function<void()>& write)
{
    struct rlimit before {};
    getrlimit(RLIMIT_FSIZE, &before);
    // Without this the signal's default action would kill the process at the limit, and the write
    // would never return EFBIG.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = before;
    // Only the soft limit drops; the hard one stays, so an unprivileged process can raise the soft
    // one again.
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
    write();
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
}

HeadlessSession::HeadlessSession(const SessionSetup& setup)
{
    m_drive_c = setup.drive_c;
    if (m_drive_c.empty()) {
        m_drive_c = make_temp_dir("dosdeck-drive-c");
        m_own_drive_c = true;
    }
    Options options;
    options.program = "test";
    options.delay_unit = setup.delay_unit;
    options.video = VideoMode::Headless;
    options.script = Script::parse(setup.script, "script");
    options.start_time = parse_time_of_day(setup.time_of_day);
    options.drive_c = m_drive_c;
    m_session = std::make_unique<Session>(std::move(options), make_host(VideoMode::Headless));
}

HeadlessSession::~HeadlessSession()
{
    // The session must end before its folder goes; left to member destruction, it would outlive
    // the removal below.
    m_session.reset();
    if (m_own_drive_c) {
        std::error_code ignored;
        std::filesystem::remove_all(m_drive_c, ignored);
    }
}

Nanos HeadlessSession::program_time() const { return m_session->clock().now(); }

const Framebuffer& HeadlessSession::screen() { return m_session->screen(); }

int HeadlessSession::run(const std::function<void()>& body) { return m_session->run(body); }

Nanos program_time() { return Session::current().clock().now(); }

const Framebuffer& current_screen() { return Session::current().screen(); }

namespace {

std::string drain(int fd)
{
    std::string text;
    std::array<char, 4096> chunk;
    ssize_t got;
    while ((got = read(fd, chunk.data(), chunk.size())) > 0)
        text.append(chunk.data(), static_cast<size_t>(got));
    return text;
}

}  // namespace

ProcessResult run_process(const std::filesystem::path& executable,
    const std::map<std::string, std::string>& environment, const std::string& stdin_text,
    const std::filesystem::path& working_directory)
{
    auto dir = make_temp_dir("dosdeck-process");
    auto in_file = dir / "stdin", out_file = dir / "stdout", err_file = dir / "stderr";
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // the child opens it.
    std::ofstream(in_file, std::ios::binary) << stdin_text;
    pid_t child = fork();
    if (child == 0) {
        int in = open(in_file.c_str(), O_RDONLY);
        int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // The final 0 keeps a value already inherited; the loop below overwrites with 1, so the
        // caller's map wins.
        setenv("DOSDECK_VIDEO", "headless", 0);
        for (const auto& [name, value] : environment)
            setenv(name.c_str(), value.c_str(), 1);
        if (!working_directory.empty() && chdir(working_directory.c_str()) != 0)
            _exit(126);
        // This runs after chdir, so a relative executable path is resolved from the new working
        // directory.
        execl(executable.c_str(), executable.c_str(), static_cast<char*>(nullptr));
        // _exit skips the exit handlers and the stdio buffers copied from the parent, which would
        // otherwise be flushed twice.
        _exit(127);
    }
    ProcessResult result;
    int status = 0;
    // Output goes to files, not pipes, so a child that writes a lot cannot block while the parent
    // waits here.
    waitpid(child, &status, 0);
    // A child killed by signal 11 gives 139, as a shell reports it.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    int out = open(out_file.c_str(), O_RDONLY), err = open(err_file.c_str(), O_RDONLY);
    result.out = drain(out);
    result.err = drain(err);
    close(out);
    close(err);
    std::filesystem::remove_all(dir);
    return result;
}

std::optional<std::vector<uint8_t>> read_snapshot(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // 14 + 40 header bytes and 16 palette entries of 4 make 118; two pixels per byte make 320.
    constexpr size_t kOffset = 118, kRow = 320;
    if (bytes.size() != kOffset + kRow * 480 || bytes[0] != 'B' || bytes[1] != 'M' || bytes[28] != 4)
        return std::nullopt;
    std::vector<uint8_t> pixels(640 * 480);
    for (int y = 0; y < 480; ++y) {
        // BMP rows run from the bottom up, so y = 0 reads stored row 479.
        const uint8_t* row = &bytes[kOffset + static_cast<size_t>(479 - y) * kRow];
        // The high nibble is the left pixel: x = 4 and x = 5 both read row[2], high then low.
        for (int x = 0; x < 640; ++x)
            pixels[static_cast<size_t>(y * 640 + x)] = x % 2 ? row[x / 2] & 0x0F : row[x / 2] >> 4;
    }
    return pixels;
}

dos::REGS mouse_call(uint16_t function, uint16_t bx)
{
    dos::REGS regs {};
    regs.x.ax = function;
    regs.x.bx = bx;
    dos::int86(0x33, &regs, &regs);
    return regs;
}

StreamFromFile::StreamFromFile(int fd, const std::filesystem::path& file, int flags) : m_fd(fd), m_saved(dup(fd))
{
    // Text still buffered belongs to the old target, so it is flushed before the descriptor
    // changes.
    std::fflush(nullptr);
    int opened = open(file.c_str(), flags, 0600);
    dup2(opened, fd);
    close(opened);
}

StreamFromFile::~StreamFromFile()
{
    std::fflush(nullptr);
    dup2(m_saved, m_fd);
    close(m_saved);
}

}  // namespace dosdeck::testing
