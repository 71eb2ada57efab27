#include "native_host.h"

#include <array>
#include <cerrno>
#include <ctime>
#include <dlfcn.h>
#include <filesystem>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace dosdeck {

namespace {

// The window's event queue counts in whole milliseconds; the last fraction
// of a sleep is slept without it.
constexpr auto kWindowWaitGranularity = std::chrono::milliseconds(1);
constexpr auto kNoWindowRefresh = std::chrono::duration_cast<RealClock::duration>(std::chrono::nanoseconds(1'000'000'000 / 60));

// Beside the programs in the build, under lib/dosdeck beside bin/ once installed.
std::filesystem::path window_library()
{
    std::error_code error;
    const auto bin = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
    return bin.parent_path() / "lib" / "dosdeck" / "dosdeck-window.so";
}

// The library stays loaded to the end: SDL leaves handlers behind that would
// point into it.
OpenWindowFunction load_window_library()
{
    const auto file = window_library();
    void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        throw NoDisplayError(std::string("the window library could not be loaded: ") + dlerror());
    auto open = reinterpret_cast<OpenWindowFunction>(dlsym(library, kOpenWindowSymbol));
    if (!open)
        throw NoDisplayError("the window library " + file.string() + " has no " + kOpenWindowSymbol);
    return open;
}

}  // namespace

std::unique_ptr<Host> make_host(VideoMode mode) { return std::make_unique<NativeHost>(mode); }

void end_if_signalled()
{
    if (const int signal_number = StopSignals::pending())
        StopSignals::raise_again(signal_number);
}

std::chrono::nanoseconds NativeHost::local_time_of_day() const
{
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local {};
    localtime_r(&t, &local);
    auto centis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() / 10 % 100;
    return std::chrono::hours(local.tm_hour) + std::chrono::minutes(local.tm_min)
        + std::chrono::seconds(local.tm_sec) + std::chrono::milliseconds(centis * 10);
}

void NativeHost::sleep_until(RealClock::time_point deadline)
{
    if (m_window && deadline - RealClock::now() >= kWindowWaitGranularity)
        m_window->wait(deadline);
    else
        std::this_thread::sleep_until(deadline);
}

void NativeHost::open_screen(std::string_view title)
{
    if (m_window || !m_windowed)
        return;
    if (!m_open_window)
        m_open_window = load_window_library();
    std::string error;
    m_window.reset(m_open_window(std::string(title).c_str(), m_pointer_shown, StopSignals::wake_fd(), &error));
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
    m_pointer_shown = shown;
    if (m_window)
        m_window->show_system_pointer(shown);
}

void NativeHost::poll_events(std::vector<InputEvent>& events)
{
    if (m_window)
        m_window->poll(events);
}

bool NativeHost::read_stdin(std::deque<uint8_t>& bytes, RealClock::time_point deadline)
{
    auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - RealClock::now());
    int timeout = remaining.count() > 0 ? static_cast<int>(std::min<int64_t>(remaining.count(), 1'000'000)) : 0;
    struct pollfd p[2] = { { STDIN_FILENO, POLLIN, 0 }, { StopSignals::wake_fd(), POLLIN, 0 } };
    int ready = poll(p, p[1].fd >= 0 ? 2 : 1, timeout);
    if (ready < 0 && errno == EINTR)
        return true;
    if (ready < 0 || (p[0].revents & POLLNVAL))
        return false;
    if (p[0].revents == 0)
        return true;
    std::array<uint8_t, 256> chunk;
    ssize_t got = ::read(STDIN_FILENO, chunk.data(), chunk.size());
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
