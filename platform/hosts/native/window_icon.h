// The icon the window shows in the task bar and its title: the program's own,
// the one its desktop entry names, made by the build from the same SVG.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

struct SDL_Window;

namespace dosdeck {

struct WindowIcon {
    const char* program;
    int size;                // pixels a side
    const uint32_t* pixels;  // size * size, ARGB, row by row
};

// Every program's icon; the build writes this table.
std::span<const WindowIcon> window_icons();

// Gives the window the icon of the program named; one without an icon of its
// own keeps the window manager's.
void set_window_icon(SDL_Window* window, std::string_view program);

}  // namespace dosdeck
