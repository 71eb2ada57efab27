// The icon the window shows in the task bar and its title: the sixteen
// colours of the screen, four by four, in a grey frame.
#pragma once

struct SDL_Window;

namespace dosdeck {

void set_window_icon(SDL_Window* window);

}  // namespace dosdeck
