/*
 * Turns rows of characters into blocks and board contents and back, and runs drawing code in a
 * headless session whose last screen is kept as one byte per pixel. The shape table links both
 * directions: a letter gives the colour when the board is filled, and the colour gives the letter
 * back when it is read. Board is shared state outside these functions, so what one test puts there
 * stays until SetBoard clears it.
 */
#include "test_support.h"

#include <cstring>
#include <stdexcept>

#include "dosdeck/graphics.h"

namespace blockfall::test_support {

const ShapeCase& ShapeNamed(char name)
{
    for (const ShapeCase& shape : kShapeCases)
        if (shape.name == name)
            return shape;
    throw std::invalid_argument(std::string("no shape named ") + name);
}

Block MakeBlock(char name, int16_t x, int16_t y)
{
    const ShapeCase& shape = ShapeNamed(name);
    Block block {};
    block.size = static_cast<int8_t>(shape.picture.size());
    // A picture is indexed row first and c column first, so the indices swap: the second row of
    // 'T', ".XX", sets c[1][1] and c[2][1].
    for (size_t j = 0; j < shape.picture.size(); ++j)
        for (size_t i = 0; i < shape.picture[j].size(); ++i)
            block.c[i][j] = shape.picture[j][i] == 'X' ? 1 : 0;
    block.x = x;
    block.y = y;
    block.color = static_cast<int8_t>(shape.color);
    block.name = static_cast<int8_t>(name);
    return block;
}

// All sixteen cells, so that stray cells outside the box show too.
Picture CellsOf(const Block& block)
{
    Picture rows(4, std::string(4, '.'));
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            if (block.c[i][j])
                rows[j][i] = 'X';
    return rows;
}

namespace {

int ColorOf(char cell)
{
    if (cell == '#')
        return gfx::BROWN;
    return ShapeNamed(cell).color;
}

char NameOf(int color)
{
    for (const ShapeCase& shape : kShapeCases)
        if (shape.color == color)
            return shape.name;
    // BROWN is the colour of no shape in the table, so a '#' written by SetBoard reads back as
    // '#'.
    return '#';
}

}  // namespace

void SetBoard(const Picture& rows)
{
    std::memset(Board, 0, sizeof Board);
    // Aligns the picture with the bottom: with 23 board rows, a picture of two rows starts at row
    // 21. More rows than the board has would make this negative.
    int first = kBoardRows - static_cast<int>(rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        for (int x = 0; x < kBoardColumns; ++x) {
            // at() throws on a row shorter than the board is wide; characters past the board's
            // width are ignored.
            char cell = rows[r].at(static_cast<size_t>(x));
            if (cell == '.')
                continue;
            Board[x][first + static_cast<int>(r)][0] = 1;
            Board[x][first + static_cast<int>(r)][1] = static_cast<uint8_t>(ColorOf(cell));
        }
    }
}

Picture BoardRows(int first_row)
{
    Picture rows;
    for (int y = first_row; y < kBoardRows; ++y) {
        std::string row;
        for (int x = 0; x < kBoardColumns; ++x)
            row += Board[x][y][0] ? NameOf(Board[x][y][1]) : '.';
        rows.push_back(row);
    }
    return rows;
}

std::vector<uint8_t> Outcome::area(int left, int top, int right, int bottom) const
{
    std::vector<uint8_t> pixels;
    // Both corners are included, so area(0, 0, 1, 1) gives four pixels, row by row.
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            pixels.push_back(static_cast<uint8_t>(at(x, y)));
    return pixels;
}

Outcome RunHeadless(const std::string& script, const std::function<void()>& body, const std::string& time_of_day)
{
    dosdeck::testing::HeadlessSession run({ .script = script, .delay_unit = kDelayUnit, .time_of_day = time_of_day });
    Outcome outcome;
    outcome.status = run.run(body);
    outcome.ended_at = run.program_time();
    auto pixels = run.screen().pixels();
    outcome.screen.assign(pixels.begin(), pixels.end());
    return outcome;
}

std::vector<uint8_t> TextAlone(int x, int y, const char* text, int color, int left, int top, int right, int bottom)
{
    Outcome alone = RunHeadless("", [&] {
        int16_t driver = gfx::DETECT, mode = 0;
        gfx::initgraph(&driver, &mode, "");
        gfx::setcolor(color);
        gfx::outtextxy(x, y, text);
    });
    return alone.area(left, top, right, bottom);
}

}  // namespace blockfall::test_support
