/*
 * Tests pad_map() by turning each action into a short text and comparing that with the expected
 * one. The built-in tables are checked for a handful of programs; small tables written in the
 * tests then cover the mouse column and the errors.
 */
#include "pad_map.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "keys.h"

namespace dosdeck {
namespace {

using Kind = PadAction::Kind;

std::string described(const PadAction& action)
{
    switch (action.kind) {
    case Kind::None: return "-";
    case Kind::Key: return key_name(action.bios_code);
    case Kind::Pointer: return "pointer";
    case Kind::Click: return action.button == MouseButton::Left ? "left click" : "right click";
    }
    return "?";
}

// up down left right south east west start back rightstick rightshoulder leftshoulder, as
// each program's keys in the README say they should be played.
TEST(PadMap, EachControlGivesTheFirstOfItsKeysThatTheProgramHas)
{
    struct Case {
        const char* program;
        std::array<const char*, kPadControls> gives;
    };
    for (const Case& c : {
             Case { "serpent", { "Up", "Down", "Left", "Right", "Space", "Esc", "Space", "p", "Esc", "-", "-", "-" } },
             Case { "blockfall", { "Up", "Down", "Left", "Right", "Space", "Esc", "Space", "p", "Esc", "-", "-", "-" } },
             Case { "tilepair", { "Up", "Down", "Left", "Right", "Enter", "Esc", "Space", "Space", "Esc", "pointer",
                                    "left click", "right click" } },
             Case { "picdial", { "-", "-", "-", "-", "Space", "Space", "Space", "Space", "-", "-", "-", "-" } },
             Case { "spiralfill", { "-", "-", "-", "-", "Space", "Space", "Space", "Space", "-", "-", "-", "-" } },
             Case { "rhombus", { "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-" } },
             Case { "nosuch", { "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-" } },
         }) {
        // The one-argument form reads the built-in tables, so an edit to either that alters a
        // control of these programs fails here.
        const PadMap map = pad_map(c.program);
        for (size_t i = 0; i < kPadControls; ++i)
            EXPECT_EQ(described(map[i]), c.gives[i]) << c.program << ", control " << i;
    }
}

TEST(PadMap, TheMouseIsGivenOnlyToAProgramPlayedWithIt)
{
    // The two programs differ only in name and mouse cell, so the mouse cell alone decides the
    // click. The pad table's extra name column has no effect, as columns are found by their
    // header.
    const char* programs = "name\tkeys\tmouse\nclicks\tEsc\tyes\nkeys\tEsc\t-\n";
    const char* pad = "control\tgives\tname\nrightshoulder\tleft-click\tRB\neast\tEsc\tB\n";
    EXPECT_EQ(described(action_of(pad_map("clicks", programs, pad), PadControl::RightShoulder)), "left click");
    EXPECT_EQ(described(action_of(pad_map("keys", programs, pad), PadControl::RightShoulder)), "-");
    EXPECT_EQ(described(action_of(pad_map("keys", programs, pad), PadControl::East)), "Esc");
}

TEST(PadMap, AMistakeInTheTableIsNamed)
{
    // The program lists Bogus itself; otherwise the key would be passed over before parse_key()
    // could refuse it.
    const char* programs = "name\tkeys\tmouse\ngame\tEsc Bogus\t-\n";
    // In turn: an unknown control, a key that cannot be parsed, a row of one cell under two
    // columns, and a header without the control column.
    for (const char* pad : { "control\tgives\ntrigger\tEsc\n", "control\tgives\neast\tBogus\n", "control\tgives\neast\n",
             "what\tgives\neast\tEsc\n" }) {
        EXPECT_THROW(pad_map("game", programs, pad), std::runtime_error) << pad;
    }
}

}  // namespace
}  // namespace dosdeck
