#include "native_host.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <csignal>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "remote_window.h"
#include "window_link.h"
#include "window_process.h"

namespace dosdeck {

namespace {

constexpr auto kNoWindowRefresh = std::chrono::duration_cast<RealClock::duration>(std::chrono::nanoseconds(1'000'000'000 / 60));

// Beside the programs in the build, under lib/dosdeck beside bin/ once installed.
std::filesystem::path window_library()
{
    std::error_code error;
    // A program at /opt/deck/bin/serpent finds /opt/deck/lib/dosdeck/dosdeck-window.so.
    const auto bin = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
    return bin.parent_path() / "lib" / "dosdeck" / "dosdeck-window.so";
}

// Tells the program's process that the window could not be opened.
void report_no_window(int to_program, const std::string& reason)
{
    window_link::ToProgram failed;
    failed.kind = window_link::ToProgram::Kind::Failed;
    // The message has a fixed size, so a longer reason is cut.
    std::strncpy(failed.reason, reason.c_str(), sizeof failed.reason - 1);
    window_link::write_all(to_program, &failed, sizeof failed);
}

constexpr std::string_view kInputSetting = "DOSDECK_INPUT=";
// Opening a file by this name starts at its beginning, although the inherited descriptor itself
// stands at the end after the writing.
constexpr std::string_view kHandedOverPrefix = "/proc/self/fd/";

// A file only in memory, holding the script a new run plays.
class ScriptInMemory {
public:
    // Made without the close-on-exec flag, because the descriptor has to survive execve.
    explicit ScriptInMemory(const std::string& script) : m_fd(memfd_create("dosdeck-script", 0))
    {
        if (m_fd < 0)
            throw std::runtime_error(std::string("no memory file for the script: ") + std::strerror(errno));
        for (size_t written = 0; written < script.size();) {
            const ssize_t n = ::write(m_fd, script.data() + written, script.size() - written);
            if (n < 0 && errno != EINTR)
                throw std::runtime_error(std::string("cannot write the script: ") + std::strerror(errno));
            // An interrupted write adds nothing and is tried again; a partial one continues where
            // it stopped.
            written += n > 0 ? static_cast<size_t>(n) : 0;
        }
    }
    // Reached only when the new run could not be started, since a successful execve runs no
    // destructors.
    ~ScriptInMemory() { close(m_fd); }
    ScriptInMemory(const ScriptInMemory&) = delete;
    ScriptInMemory& operator=(const ScriptInMemory&) = delete;

    // The name under which the new run, which inherits the file, opens it.
    std::string name() const { return std::string(kHandedOverPrefix) + std::to_string(m_fd); }

private:
    int m_fd;
};

// A script handed over by an earlier start is not handed on again, or every
// rewind would leave one more file open.
void let_go_of_earlier_script()
{
    const char* input = std::getenv("DOSDECK_INPUT");
    if (!input || !std::string_view(input).starts_with(kHandedOverPrefix))
        return;
    // "/proc/self/fd/7" gives 7. An input setting that names any other kind of file was left alone
    // above.
    const int fd = std::atoi(input + kHandedOverPrefix.size());
    // The standard streams must stay open for the new run. Marking the descriptor instead of
    // closing it keeps the file if execve fails.
    if (fd > STDERR_FILENO)
        fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// This run's arguments as it was started with them.
std::vector<std::string> own_arguments()
{
    // The kernel gives the arguments with a null byte after each, so empty ones and those with
    // spaces come through intact.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> arguments;
    for (size_t start = 0; start < all.size();) {
        const size_t end = all.find('\0', start);
        // For "serpent", null, "-x", null, the first end is 7 and the next start 8. If no null is
        // found, substr takes all that is left.
        arguments.push_back(all.substr(start, end - start));
        start = end == std::string::npos ? all.size() : end + 1;
    }
    return arguments;
}

// The environment with DOSDECK_INPUT naming the script.
std::vector<std::string> environment_playing(const std::string& script_name)
{
    std::vector<std::string> settings;
    for (char** entry = environ; *entry; ++entry) {
        // An earlier setting is left out, so that the new run finds just the one added below.
        if (!std::string_view(*entry).starts_with(kInputSetting))
            settings.emplace_back(*entry);
    }
    settings.push_back(std::string(kInputSetting) + script_name);
    return settings;
}

// The pointers lead into the strings themselves, which must outlive the result and stay unchanged.
// The null at the end is how execve knows where the list stops.
std::vector<char*> pointers_to(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

std::unique_ptr<Host> make_host(VideoMode mode) { return std::make_unique<NativeHost>(mode); }

void end_if_signalled()
{
    if (const int signal_number = StopSignals::pending())
        StopSignals::raise_again(signal_number);
}

std::chrono::nanoseconds NativeHost::local_time_of_day() const { return system_time_of_day(); }

void NativeHost::sleep_until(RealClock::time_point deadline)
{
    if (m_window)
        m_window->wait(deadline);
    else
        std::this_thread::sleep_until(deadline);
}

void NativeHost::open_screen(std::string_view title)
{
    if (m_window || !m_windowed)
        return;
    if (m_rewinds) {
        // True when an earlier call already split the program off, in which case no second fork is
        // made.
        const bool split = m_checkpoints != nullptr;
        if (!split)
            split_off_program_from(title);
        m_window = std::make_unique<RemoteWindow>(m_from_window, m_to_window, StopSignals::wake_fd(), split);
        return;
    }
    const auto open = reinterpret_cast<OpenWindowFunction>(window_library_symbol(kOpenWindowSymbol));
    std::string error;
    m_window.reset(open(std::string(title).c_str(), m_pointer_shown, StopSignals::wake_fd(), &error));
    if (!m_window)
        throw NoDisplayError(error);
}

bool NativeHost::present(const Framebuffer& frame)
{
    if (!m_window)
        return false;
    m_window->present(frame);
    return true;
}

RealClock::duration NativeHost::refresh_interval() const
{
    return m_window ? m_window->refresh_interval() : kNoWindowRefresh;
}

void NativeHost::show_system_pointer(bool shown)
{
    // Kept even without a window, so that one opened later starts with the right setting.
    m_pointer_shown = shown;
    if (m_window)
        m_window->show_system_pointer(shown);
}

void NativeHost::poll_events(std::vector<InputEvent>& events)
{
    if (m_window)
        m_window->poll(events);
}

// The first process of the program is a child in a process group of its
// own, so that Ctrl+C on the terminal reaches the window's process alone,
// which passes it on to whichever process is the program by then.
void NativeHost::split_off_program_from(std::string_view title)
{
    // In both pairs end 0 is the window process's and end 1 the program's. Messages to the program
    // keep their boundaries; those to the window travel as a plain stream of bytes.
    int to_program[2], to_window[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, to_program) != 0)
        throw NoDisplayError(std::string("no socket to the window: ") + std::strerror(errno));
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, to_window) != 0)
        throw NoDisplayError(std::string("no socket to the window: ") + std::strerror(errno));
    // Copies whose program ended before them come to this process to be reaped.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    // Output still in the buffers would be copied by fork and could be written twice.
    std::fflush(nullptr);
    const pid_t program = fork();
    if (program < 0)
        throw NoDisplayError(std::string("cannot start the program's process: ") + std::strerror(errno));
    if (program > 0) {
        // Each side closes the other's ends; a copy kept open here would hide from this process
        // that the program had ended.
        close(to_program[1]);
        close(to_window[1]);
        // Does not come back, so the code below runs in the child alone.
        be_window_process(program, to_program[0], to_window[0], title);
    }
    close(to_program[0]);
    close(to_window[0]);
    setpgid(0, 0);
    // In a group of its own the program may still give the terminal its modes back.
    std::signal(SIGTTOU, SIG_IGN);
    // With this signal ignored, reading the terminal from the background fails with an error
    // instead of stopping the process.
    std::signal(SIGTTIN, SIG_IGN);
    // The descriptor inherited from the parent must be replaced before open_screen hands it to the
    // RemoteWindow.
    m_signals.renew_wake_fd();
    m_from_window = to_program[1];
    m_to_window = to_window[1];
    m_checkpoints = std::make_unique<Checkpoints>(m_to_window, m_from_window);
}

namespace {

// The window's process ends only by _exit, with its program's status. The
// one exit() that reaches it is Xlib's, from a thread of SDL's, for a
// connection of SDL's own that the window system dropped: the program is
// told, as for any lost window, and ends as a failure, saying so.
int g_window_process_to_program = -1;

void tell_program_window_system_lost()
{
    const char* display = std::getenv("DISPLAY");
    window_link::ToProgram lost;
    lost.kind = window_link::ToProgram::Kind::Lost;
    std::snprintf(lost.reason, sizeof lost.reason, "the connection to the X display %s was lost", display ? display : "");
    window_link::write_all(g_window_process_to_program, &lost, sizeof lost);
    _exit(1);
}

}  // namespace

void NativeHost::be_window_process(pid_t program, int to_program, int to_window, std::string_view title)
{
    g_window_process_to_program = to_program;
    std::atexit(tell_program_window_system_lost);
    int status = 1 << 8;
    try {
        const auto run = reinterpret_cast<RunWindowProcessFunction>(window_library_symbol(kRunWindowProcessSymbol));
        const WindowProcessSetup setup { .title = std::string(title), .pointer_shown = m_pointer_shown,
            .to_program = to_program, .to_window = to_window, .program = program,
            .signal_wake_fd = StopSignals::wake_fd(), .pending_signal = &StopSignals::pending };
        status = run(&setup);
    } catch (const NoDisplayError& error) {
        report_no_window(to_program, error.what());
        int ignored = 0;
        waitpid(program, &ignored, 0);
        kill(-program, SIGKILL);
    } catch (...) {
        // Never back into the session this process was forked from, whose
        // state is the program's of long ago: the program ends with it.
        kill(-program, SIGKILL);
    }
    restore_terminal_now();
    if (WIFSIGNALED(status))
        StopSignals::raise_again(WTERMSIG(status));
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

// The library stays loaded to the end: SDL leaves handlers behind that would
// point into it.
void* NativeHost::window_library_symbol(const char* name)
{
    const auto file = window_library();
    if (!m_window_library)
        m_window_library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_window_library)
        throw NoDisplayError(std::string("the window library could not be loaded (") + dlerror()
            + "); it lies in lib/dosdeck/ beside the program's bin/ folder, so start the program where it was "
              "built or installed (cmake --install), not a copy of it alone");
    void* symbol = dlsym(m_window_library, name);
    if (!symbol)
        throw NoDisplayError("the window library " + file.string() + " has no " + name);
    return symbol;
}

std::optional<std::string> NativeHost::keep_copy(uint64_t id)
{
    if (!m_checkpoints || !m_window)
        return std::nullopt;
    return m_checkpoints->keep(id);
}

bool NativeHost::wake_copy(uint64_t id, const std::string& input)
{
    return m_checkpoints && m_window && m_checkpoints->wake(id, input);
}

void NativeHost::drop_copy(uint64_t id)
{
    if (m_checkpoints)
        m_checkpoints->drop(id);
}

void NativeHost::start_over(const std::string& script)
{
    // The window belongs to another process by then.
    if (m_checkpoints)
        throw std::runtime_error("no copy of the program to go back to");
    // Must live until execve, since the new run opens the file through this descriptor.
    ScriptInMemory file(script);
    std::vector<std::string> arguments = own_arguments();
    std::vector<std::string> settings = environment_playing(file.name());
    // All lists are built while window and terminal are still in use, so a failure up to here
    // leaves both as they were.
    std::vector<char*> argv = pointers_to(arguments);
    std::vector<char*> envp = pointers_to(settings);
    let_go_of_earlier_script();
    // The window and the terminal as they were before this run: the new
    // run takes them over from there.
    m_window.reset();
    m_terminal.cooked();
    // Names the running program's own file, so it works whatever the first argument or the current
    // directory is.
    execve("/proc/self/exe", argv.data(), envp.data());
    throw std::runtime_error(std::string("cannot start the program again: ") + std::strerror(errno));
}

// True means that input may still come, even if no bytes were added because the deadline passed or
// a signal arrived. False means that it has ended or failed.
bool NativeHost::read_stdin(std::deque<uint8_t>& bytes, RealClock::time_point deadline)
{
    auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - RealClock::now());
    // A passed deadline only looks and does not wait. The cap keeps the number within an int, so a
    // very distant deadline can return early.
    int timeout = remaining.count() > 0 ? static_cast<int>(std::min<int64_t>(remaining.count(), 1'000'000)) : 0;
    struct pollfd p[2] = { { STDIN_FILENO, POLLIN, 0 }, { StopSignals::wake_fd(), POLLIN, 0 } };
    int ready = poll(p, p[1].fd >= 0 ? 2 : 1, timeout);
    if (ready < 0 && errno == EINTR)
        return true;
    if (ready < 0 || (p[0].revents & POLLNVAL))
        return false;
    // Either time ran out or only the signal descriptor woke the poll; reading now could block.
    if (p[0].revents == 0)
        return true;
    std::array<uint8_t, 256> chunk;
    ssize_t got = ::read(STDIN_FILENO, chunk.data(), chunk.size());
    // Zero bytes are the end of the input; an interrupted read is not.
    if (got <= 0)
        return got < 0 && errno == EINTR;
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
    return true;
}

void NativeHost::set_stdin_raw(bool raw)
{
    if (raw)
        m_terminal.raw();
    else
        m_terminal.cooked();
}

bool NativeHost::stdout_is_terminal() const { return isatty(STDOUT_FILENO) == 1; }

void NativeHost::set_stdout_colored(bool colored) { note_terminal_colored(colored); }

}  // namespace dosdeck
