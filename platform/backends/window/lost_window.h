// Another client may destroy the window (xdotool windowclose, a window
// manager's kill). SDL says nothing of it and goes on asking X about the
// window, and X's answer, an error, would end the process. This watch keeps
// such errors from doing so and tells when the window is gone, so that the
// program hears that its window was closed.
#pragma once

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
};

}  // namespace dosdeck
