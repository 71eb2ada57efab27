#include "sdl_window.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <limits>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include "frame_changes.h"
#include "lost_window.h"
#include "surface_painter.h"
#include "watch_thread.h"
#include "window_icon.h"
#include "window_keys.h"

namespace dosdeck {

namespace {

constexpr int kUnknownRefreshHz = 60;

NoDisplayError no_display(const std::string& reason)
{
    return NoDisplayError("there is no display to open a window on (" + reason
        + "). Start it from a desktop session, or over ssh -X from one; or play it in the browser, "
          "on the page that web/build --serve serves from dosdeck's source folder. "
          "DOSDECK_VIDEO=headless runs it unseen, for scripts.");
}

// SDL would try its drivers one after the other, and the first of them
// prints its own complaint before the program can say what is missing.
bool display_named()
{
    for (const char* setting : { "DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER" }) {
        const char* value = SDL_getenv(setting);
        if (value && *value)
            return true;
    }
    return false;
}

// With no display SDL falls back to drivers that show nothing, and the
// program would run blind; they count only when asked for by SDL_VIDEODRIVER.
bool shows_nothing(const char* driver)
{
    return std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0
        || std::strcmp(driver, "evdev") == 0;
}

// SDL's video for as long as a window is open.
class VideoSubsystem {
public:
    VideoSubsystem()
    {
        // SDL would turn SIGINT and SIGTERM into a quit, and the program
        // would end as if its window had been closed; the core handles them.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (!display_named())
            throw no_display("neither DISPLAY nor WAYLAND_DISPLAY is set");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            throw no_display(SDL_GetError());
        const char* driver = SDL_GetCurrentVideoDriver();
        if (shows_nothing(driver) && !SDL_GetHint(SDL_HINT_VIDEODRIVER)) {
            const std::string reason = std::string("SDL found only its \"") + driver + "\" video driver";
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            throw no_display(reason);
        }
    }
    ~VideoSubsystem() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
    VideoSubsystem(const VideoSubsystem&) = delete;
    VideoSubsystem& operator=(const VideoSubsystem&) = delete;
};

// SDL's wait for events sleeps through signals. A stop signal that the host
// notes wakes it through this thread, which only waits on the host's pipe
// and then pushes an event; the signals themselves stay with the program.
class SignalWaker {
public:
    explicit SignalWaker(int wake_fd)
    {
        if (wake_fd >= 0)
            m_watch.start([wake_fd](int quit_fd) { watch(wake_fd, quit_fd); });
    }

private:
    static void watch(int wake_fd, int quit_fd)
    {
        struct pollfd fds[2] = { { wake_fd, POLLIN, 0 }, { quit_fd, POLLIN, 0 } };
        while (poll(fds, 2, -1) < 0 && errno == EINTR) { }
        if (fds[0].revents & POLLIN) {
            SDL_Event wake {};
            wake.type = SDL_USEREVENT;
            SDL_PushEvent(&wake);
        }
    }

    WatchThread m_watch;
};

struct WindowDeleter {
    void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};

// On X11 SDL would otherwise draw the window surface through OpenGL, which
// without a GPU (llvmpipe) costs ten times the CPU of its shared-memory
// image. Other drivers may have no surface of their own, so they keep SDL's
// choice. An SDL_FRAMEBUFFER_ACCELERATION in the environment still wins.
void prefer_native_surface()
{
    if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0)
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

void copy_area(const Framebuffer& from, Framebuffer& to, const ScreenRect& area)
{
    for (int y = area.y; y < area.y + area.height; ++y)
        std::memcpy(to.row(y) + area.x, from.row(y) + area.x, static_cast<size_t>(area.width));
}

int initial_factor()
{
    SDL_Rect usable {};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0)
        return 1;
    return whole_factor_fitting(usable.w, usable.h);
}

SDL_Window* create_window(const std::string& title)
{
    const int factor = initial_factor();
    SDL_Window* window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
        kScreenWidth * factor, kScreenHeight * factor, SDL_WINDOW_RESIZABLE);
    if (!window)
        throw no_display(SDL_GetError());
    SDL_SetWindowMinimumSize(window, kScreenWidth, kScreenHeight);
    set_window_icon(window, title);
    return window;
}

}  // namespace

class SdlWindow::Shown {
public:
    Shown(const std::string& title, int signal_wake_fd) : m_waker(signal_wake_fd)
    {
        prefer_native_surface();
        m_window.reset(create_window(title));
        m_lost.watch(m_window.get());
        // Keys are read as key presses; an input method would only hold
        // them back to compose text.
        SDL_StopTextInput();
        reshape();
        if (!m_surface)
            throw no_display(SDL_GetError());
    }

    void show(const Framebuffer& frame)
    {
        std::vector<ScreenRect> areas = changed_areas(m_shown, frame);
        if (areas.empty())
            return;
        for (const ScreenRect& area : areas)
            copy_area(frame, m_shown, area);
        if (!m_surface)
            return;
        std::vector<SDL_Rect> rects = m_painter.paint_areas(*m_surface, m_shown, areas);
        SDL_UpdateWindowSurfaceRects(m_window.get(), rects.data(), static_cast<int>(rects.size()));
    }

    // Only a window manager that honours it keeps to the minimum size; a
    // window made smaller anyway is set back.
    void keep_minimum_size()
    {
        int width = 0, height = 0;
        SDL_GetWindowSize(m_window.get(), &width, &height);
        if (width < kScreenWidth || height < kScreenHeight)
            SDL_SetWindowSize(m_window.get(), std::max(width, kScreenWidth), std::max(height, kScreenHeight));
    }

    // The surface is replaced whenever the window's size changes.
    void reshape()
    {
        m_surface = SDL_GetWindowSurface(m_window.get());
        if (!m_surface)
            return;
        m_painter.prepare(*m_surface);
        m_painter.paint_all(*m_surface, m_shown);
        SDL_UpdateWindowSurface(m_window.get());
    }

    // The surface still holds the picture; only the window lost it.
    void refresh()
    {
        if (m_surface)
            SDL_UpdateWindowSurface(m_window.get());
    }

    void toggle_fullscreen()
    {
        const bool fullscreen = (SDL_GetWindowFlags(m_window.get()) & SDL_WINDOW_FULLSCREEN) != 0;
        SDL_SetWindowFullscreen(m_window.get(), fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    }

    const Letterbox& letterbox() const { return m_painter.letterbox(); }

    void note(const SDL_Event& event) { m_lost.note(event); }
    bool lost() const { return m_lost.lost(); }
    std::optional<std::string> connection_lost() const { return m_lost.connection_lost(); }

    int refresh_hz() const
    {
        SDL_DisplayMode mode {};
        const int display = SDL_GetWindowDisplayIndex(m_window.get());
        if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0 || mode.refresh_rate <= 0)
            return kUnknownRefreshHz;
        return mode.refresh_rate;
    }

private:
    LostWindowWatch m_lost;  // until SDL's video, and its X connection, are gone
    VideoSubsystem m_video;
    SignalWaker m_waker;
    std::unique_ptr<SDL_Window, WindowDeleter> m_window;
    SDL_Surface* m_surface = nullptr;  // the window's own
    SurfacePainter m_painter;
    Framebuffer m_shown;  // for repainting and for finding what changed
};

SdlWindow::SdlWindow(std::string_view title, bool pointer_shown, int signal_wake_fd)
    : m_window(std::make_unique<Shown>(std::string(title), signal_wake_fd))
    , m_pads(title)
{
    show_system_pointer(pointer_shown);
}

// Taking a window down asks X and waits for its answer, which a lost
// connection never gives: the process, about to end, keeps what it has.
SdlWindow::~SdlWindow()
{
    if (m_window->connection_lost())
        static_cast<void>(m_window.release());
}

void SdlWindow::present(const Framebuffer& frame)
{
    m_window->show(frame);
}

RealClock::duration SdlWindow::refresh_interval() const
{
    const int hz = m_window->refresh_hz();
    return std::chrono::duration_cast<RealClock::duration>(std::chrono::nanoseconds(std::chrono::seconds(1)) / hz);
}

void SdlWindow::poll(std::vector<InputEvent>& events)
{
    // SDL_PollEvent would stop at the marker that SDL_WaitEventTimeout leaves
    // in the queue, and hold back the input that ended the wait.
    m_pads.fetch();
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
        handle_event(event, events);
    // Nothing more can come, nor be shown: the program ends as after a failure.
    if (auto lost = m_window->connection_lost())
        throw std::runtime_error(*lost);
    m_pads.update(RealClock::now(), m_pointer, events);
    if (m_window->lost())
        report_quit(events);
}

// SDL's event queue counts in whole milliseconds: the wait is rounded up to
// the next one, and so ends less than a millisecond late, which a sleep's
// own lateness often is, rather than early, which would leave the fraction
// to be slept again and wake the process twice for one wait.
void SdlWindow::wait(RealClock::time_point deadline)
{
    // A held pad's next repeat is input to come: the wait ends for it.
    if (auto pads_due = m_pads.next_due())
        deadline = std::min(deadline, *pads_due);
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(deadline - RealClock::now()).count();
    if (ms > 0)
        SDL_WaitEventTimeout(nullptr, static_cast<int>(std::min<int64_t>(ms, std::numeric_limits<int>::max())));
}

void SdlWindow::show_system_pointer(bool shown)
{
    SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

void SdlWindow::handle_event(const SDL_Event& event, std::vector<InputEvent>& events)
{
    switch (event.type) {
    case SDL_KEYDOWN:
        handle_key(event.key, events);
        break;
    case SDL_MOUSEMOTION:
        report_pointer(event.motion.x, event.motion.y, events);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (event.button.button != SDL_BUTTON_LEFT && event.button.button != SDL_BUTTON_RIGHT)
            break;
        report_pointer(event.button.x, event.button.y, events);
        events.push_back({ .kind = InputEvent::Kind::MouseButton,
            .button = event.button.button == SDL_BUTTON_LEFT ? MouseButton::Left : MouseButton::Right,
            .pressed = event.type == SDL_MOUSEBUTTONDOWN });
        break;
    case SDL_WINDOWEVENT:
        handle_window_event(event.window, events);
        break;
    case SDL_QUIT:
        report_quit(events);
        break;
    case SDL_SYSWMEVENT:
        m_window->note(event);
        break;
    default:
        m_pads.handle(event, events);
        break;
    }
}

void SdlWindow::handle_key(const SDL_KeyboardEvent& key, std::vector<InputEvent>& events)
{
    const WindowKey translated = translate_key(key);
    switch (translated.action) {
    case WindowKey::Action::Key:
        events.push_back({ .kind = InputEvent::Kind::Key, .bios_code = translated.bios_code });
        break;
    case WindowKey::Action::ToggleFullscreen:
        m_window->toggle_fullscreen();
        break;
    case WindowKey::Action::Screenshot:
        events.push_back({ .kind = InputEvent::Kind::Screenshot });
        break;
    case WindowKey::Action::None:
        break;
    }
}

void SdlWindow::handle_window_event(const SDL_WindowEvent& window, std::vector<InputEvent>& events)
{
    switch (window.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        m_window->keep_minimum_size();
        m_window->reshape();
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        m_window->refresh();
        break;
    case SDL_WINDOWEVENT_CLOSE:
        report_quit(events);
        break;
    default:
        break;
    }
}

void SdlWindow::report_pointer(int window_x, int window_y, std::vector<InputEvent>& events)
{
    const ScreenPoint point = m_window->letterbox().to_screen(window_x, window_y);
    if (m_pointer && m_pointer->x == point.x && m_pointer->y == point.y)
        return;
    m_pointer = point;
    events.push_back({ .kind = InputEvent::Kind::MouseMove, .x = point.x, .y = point.y });
}

// Closing the only window queues both a close and a quit; the program hears
// one.
void SdlWindow::report_quit(std::vector<InputEvent>& events)
{
    if (!events.empty() && events.back().kind == InputEvent::Kind::Quit)
        return;
    events.push_back({ .kind = InputEvent::Kind::Quit });
}

}  // namespace dosdeck
