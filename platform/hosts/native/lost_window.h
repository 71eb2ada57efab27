// Another client may destroy the window (xdotool windowclose, a window
// manager's kill). SDL says nothing of it and goes on asking X about the
// window, and X's answer, an error, would end the process. This watch keeps
// such errors from doing so and tells when the window is gone, so that the
// program hears that its window was closed.
//
// A lost connection to X (the server ended or killed) would end the process
// in Xlib with a message of Xlib's; instead Xlib is told to leave the dead
// connection be, and the window tells the program, which then ends as after
// any other failure, its snapshot written.
#pragma once

#include <optional>
#include <string>

#include <SDL.h>

namespace dosdeck {

class LostWindowWatch {
public:
    // Made before SDL's video starts and ended after it has stopped.
    LostWindowWatch();
    ~LostWindowWatch();
    LostWindowWatch(const LostWindowWatch&) = delete;
    LostWindowWatch& operator=(const LostWindowWatch&) = delete;

    // Watches the window when it is one of X's; nothing on other systems.
    void watch(SDL_Window* window);
    // Takes X's notice of a destroyed window from SDL's system events.
    void note(const SDL_Event& event);
    bool lost() const;
    // What to say once the connection to X is gone; nothing while it holds.
    std::optional<std::string> connection_lost() const;
};

}  // namespace dosdeck
