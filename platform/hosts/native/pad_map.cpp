/*
 * Builds a program's pad map from two tab-separated texts. Each is cut into a Table of header and
 * rows; the program's row then supplies its keys and whether it takes the mouse, and each
 * control's row is resolved against those into one slot of the map. The cells are views into the
 * caller's texts, while the finished map holds plain values and can outlive them. Mistakes found
 * in a table are thrown as std::runtime_error.
 */
#include "pad_map.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "keys.h"

namespace dosdeck {

namespace {

// In the order of PadControl, as a name's position here is its slot in the map: "east" is at 5,
// the value of PadControl::East that action_of() looks up.
constexpr std::array<std::string_view, kPadControls> kControlNames = {
    "up", "down", "left", "right", "south", "east", "west", "start", "back", "rightstick", "rightshoulder",
    "leftshoulder",
};

// Never returns an empty list: empty text gives one empty part, and two separators in a row give
// an empty part between them, so an empty cell keeps its column.
std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    for (size_t start = 0;;) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

// The table's rows under its header, each cut into its cells, blank lines left out.
struct Table {
    std::vector<std::string_view> header;
    std::vector<std::vector<std::string_view>> rows;

    size_t column(std::string_view name, std::string_view table) const
    {
        auto found = std::find(header.begin(), header.end(), name);
        if (found == header.end())
            throw std::runtime_error(std::string(table) + " has no column " + std::string(name));
        return static_cast<size_t>(found - header.begin());
    }
};

Table read_table(std::string_view text, std::string_view name)
{
    Table table;
    for (std::string_view line : split(text, '\n')) {
        // The text after a final newline arrives here as an empty line; kept, it would be a row of
        // one cell and fail the count below.
        if (line.find_first_not_of(" \t\r") == std::string_view::npos)
            continue;
        auto cells = split(line, '\t');
        if (table.header.empty()) {
            table.header = cells;
        } else if (cells.size() != table.header.size()) {
            throw std::runtime_error(std::string(name) + ": a row of " + std::to_string(cells.size()) + " cells under "
                + std::to_string(table.header.size()) + " columns");
        } else {
            table.rows.push_back(cells);
        }
    }
    return table;
}

std::optional<PadAction> mouse_action(std::string_view gives)
{
    if (gives == "pointer")
        return PadAction { .kind = PadAction::Kind::Pointer };
    if (gives == "left-click")
        return PadAction { .kind = PadAction::Kind::Click, .button = MouseButton::Left };
    if (gives == "right-click")
        return PadAction { .kind = PadAction::Kind::Click, .button = MouseButton::Right };
    return std::nullopt;
}

PadAction action_for(std::string_view gives, const std::vector<std::string_view>& keys, bool mouse)
{
    // Without the mouse, a mouse action gives nothing at once; its name is not tried as a key.
    if (auto action = mouse_action(gives))
        return mouse ? *action : PadAction {};
    // The control's order decides, not the program's: "Space Enter" gives Space to a program whose
    // keys are "Enter Space".
    for (std::string_view key : split(gives, ' ')) {
        if (std::find(keys.begin(), keys.end(), key) == keys.end())
            continue;
        auto code = parse_key(key);
        if (!code)
            throw std::runtime_error("gamepad.tsv: no such key " + std::string(key));
        return { .kind = PadAction::Kind::Key, .bios_code = *code };
    }
    return {};
}

}  // namespace

PadMap pad_map(std::string_view program, std::string_view programs_table, std::string_view gamepad_table)
{
    const Table programs = read_table(programs_table, "programs.tsv");
    const size_t name = programs.column("name", "programs.tsv");
    const size_t keys = programs.column("keys", "programs.tsv");
    const size_t mouse = programs.column("mouse", "programs.tsv");
    const auto row = std::find_if(programs.rows.begin(), programs.rows.end(),
        [&](const auto& cells) { return cells[name] == program; });
    PadMap map {};
    // An unknown program returns before the gamepad table is read, so mistakes there are not
    // reported for it.
    if (row == programs.rows.end())
        return map;
    const std::vector<std::string_view> program_keys = split((*row)[keys], ' ');
    const Table pad = read_table(gamepad_table, "gamepad.tsv");
    const size_t control = pad.column("control", "gamepad.tsv");
    const size_t gives = pad.column("gives", "gamepad.tsv");
    for (const auto& cells : pad.rows) {
        auto known = std::find(kControlNames.begin(), kControlNames.end(), cells[control]);
        if (known == kControlNames.end())
            throw std::runtime_error("gamepad.tsv: no such control " + std::string(cells[control]));
        // A later row for the same control replaces an earlier one, and a control with no row
        // keeps the None it began with.
        map[static_cast<size_t>(known - kControlNames.begin())]
            = action_for(cells[gives], program_keys, (*row)[mouse] == "yes");
    }
    return map;
}

PadMap pad_map(std::string_view program) { return pad_map(program, kProgramsTable, kGamepadTable); }

}  // namespace dosdeck
