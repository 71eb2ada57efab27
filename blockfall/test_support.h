// What the blockfall tests share: the shapes and the shape choice worked out
// on their own, board pictures, and headless sessions of the game.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "blockfall.h"
#include "session_fixture.h"
#include "standard_rand.h"

namespace blockfall::test_support {

using Picture = std::vector<std::string>;

// A picture gives a box's rows from the top: X a cell, '.' an empty place.
struct ShapeCase {
    char name;
    int color;
    Picture picture;
};

inline const ShapeCase kShapeCases[7] = {
    { 'T', 4, { ".X.", ".XX", ".X." } },
    { 'L', 14, { ".X.", ".X.", ".XX" } },
    { 'J', 7, { ".X.", ".X.", "XX." } },
    { 'z', 3, { "XX.", ".XX", "..." } },
    { '5', 9, { ".XX", "XX.", "..." } },
    { 'o', 1, { "XX", "XX" } },
    { 'I', 2, { ".X..", ".X..", ".X..", ".X.." } },
};

const ShapeCase& ShapeNamed(char name);

using dosdeck::testing::StandardRand;

// The game's choice of a shape from four numbers of the generator, worked
// independently of the game.
inline int NextShape(StandardRand& rand)
{
    int r1 = rand() % 13, r2 = rand() % 17, r3 = rand() % 1000, r4 = rand() % 3000;
    return (r1 * r2 + r3 + r4) % 7;
}

// A block of the named shape with its box at (x, y).
Block MakeBlock(char name, int16_t x, int16_t y);
Picture CellsOf(const Block& block);

// Board pictures give the board's lowest rows, the last line being row 22;
// a settled cell is the name of the shape whose colour it has, '#' a cell of
// any other colour.
void SetBoard(const Picture& rows);
Picture BoardRows(int first_row);

// A finished headless session: how it ended and the screen it left.
struct Outcome {
    int status = -1;
    dosdeck::Nanos ended_at {};
    std::vector<uint8_t> screen;

    int at(int x, int y) const { return screen[static_cast<size_t>(y * 640 + x)]; }
    std::vector<uint8_t> area(int left, int top, int right, int bottom) const;
};

// Runs the body in a headless session with the game's delay unit.
Outcome RunHeadless(const std::string& script, const std::function<void()>& body,
    const std::string& time_of_day = "12:00:00");

// The pixels that the text alone leaves in the area on an empty screen.
std::vector<uint8_t> TextAlone(int x, int y, const char* text, int color, int left, int top, int right, int bottom);

}  // namespace blockfall::test_support
