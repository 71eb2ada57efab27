// What a standard gamepad gives a program, from gamepad.tsv at the top of the
// repository (the page reads the same table): each control gives the first
// of its keys that the program has in its row of programs.tsv, or, for a
// program played with the mouse, the pointer or a mouse button.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host.h"

namespace dosdeck {

enum class PadControl : uint8_t {
    Up, Down, Left, Right, South, East, West, Start, Back, RightStick, RightShoulder, LeftShoulder,
};
inline constexpr size_t kPadControls = 12;

struct PadAction {
    enum class Kind : uint8_t { None, Key, Pointer, Click };

    Kind kind = Kind::None;
    uint16_t bios_code = 0;                   // Key
    MouseButton button = MouseButton::Left;   // Click
};

using PadMap = std::array<PadAction, kPadControls>;

inline const PadAction& action_of(const PadMap& map, PadControl control)
{
    return map[static_cast<size_t>(control)];
}

// Throws std::runtime_error naming what is wrong with a table.
PadMap pad_map(std::string_view program, std::string_view programs_table, std::string_view gamepad_table);
// From the tables built into the window library; a program with no row gets nothing.
PadMap pad_map(std::string_view program);

// The two tables as they were when the window library was built.
extern const std::string_view kProgramsTable;
extern const std::string_view kGamepadTable;

}  // namespace dosdeck
