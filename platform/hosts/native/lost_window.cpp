#include "lost_window.h"

#include <SDL_syswm.h>
#include <X11/Xproto.h>

namespace dosdeck {

namespace {

// Xlib has one error handler for the process, which gets no context.
XErrorHandler g_previous = nullptr;
::Window g_watched = 0;
bool g_lost = false;
XIOErrorHandler g_previous_io = nullptr;
bool g_connection_lost = false;
std::string g_display_name;

// Errors about the watched window mark it lost. SDL wakes its event wait by
// sending an event to a window from a second connection, which can reach X
// after the window is gone: harmless, and no reason to end the program.
// All other errors go on.
int on_error(Display* display, XErrorEvent* error)
{
    const bool gone = error->error_code == BadWindow || error->error_code == BadDrawable;
    if (g_watched != 0 && error->resourceid == g_watched && gone) {
        g_lost = true;
        return 0;
    }
    if (error->request_code == X_SendEvent && error->error_code == BadWindow)
        return 0;
    return g_previous ? g_previous(display, error) : 0;
}

// Xlib's own would print its words and end the process; returning lets
// Xlib go on to the exit handler below.
int on_io_error(Display*) { return 0; }

// Returning, rather than ending the process, leaves the connection dead:
// what Xlib is asked from here on does nothing.
void on_io_exit(Display*, void*) { g_connection_lost = true; }

}  // namespace

// Installed before SDL's video starts, so that SDL passes on to it the errors
// its own handler sees, and gives it back when it closes its connections,
// where the last errors about the destroyed window arrive.
LostWindowWatch::LostWindowWatch()
{
    g_previous = XSetErrorHandler(on_error);
    g_previous_io = XSetIOErrorHandler(on_io_error);
}

LostWindowWatch::~LostWindowWatch()
{
    XErrorHandler current = XSetErrorHandler(g_previous);
    if (current != on_error)
        XSetErrorHandler(current);
    XSetIOErrorHandler(g_previous_io);
    g_previous = nullptr;
    g_previous_io = nullptr;
    g_watched = 0;
    g_lost = false;
    g_connection_lost = false;
}

void LostWindowWatch::watch(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    g_watched = info.info.x11.window;
    g_lost = false;
    XSetIOErrorExitHandler(info.info.x11.display, on_io_exit, nullptr);
    // Again, on top of the one SDL's video puts in as it starts, which
    // would end the process for a connection of SDL's own.
    XSetIOErrorHandler(on_io_error);
    const char* name = DisplayString(info.info.x11.display);
    g_display_name = name ? name : "";
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void LostWindowWatch::note(const SDL_Event& event)
{
    if (event.type != SDL_SYSWMEVENT || event.syswm.msg->subsystem != SDL_SYSWM_X11)
        return;
    const XEvent& x = event.syswm.msg->msg.x11.event;
    if (x.type == DestroyNotify && x.xdestroywindow.window == g_watched)
        g_lost = true;
}

bool LostWindowWatch::lost() const { return g_lost; }

std::optional<std::string> LostWindowWatch::connection_lost() const
{
    if (!g_connection_lost)
        return std::nullopt;
    return "the connection to the X display " + g_display_name + " was lost";
}

}  // namespace dosdeck
