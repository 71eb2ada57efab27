/*
 * Plays a snake game on a 20 by 20 board. Each board cell holds a flag, set while the body covers
 * it, and the direction the snake took when leaving it, so the tail finds its way by following the
 * head's old directions. InitGame must run first, as it clears the board and opens the screen;
 * PlayGame then polls keys and calls MakeStep when a step is due. Drawing goes along with each
 * change, so the screen is never redrawn as a whole.
 */
#include "serpent.h"

#include <cstdio>
#include <cstring>

#include "keycode.h"
#include "dosdeck/dos.h"
#include "dosdeck/graphics.h"

namespace serpent {

using namespace common;

// Settings.
int16_t CellSize = 10;
int16_t BoardLeft = 20;
int16_t BoardTop = 20;
int16_t ScoreBoardLeft = 250;
int16_t ScoreBoardTop = 20;
int16_t InfoLeft = 250;
int16_t InfoTop = 60;
int16_t SnakeColor = gfx::YELLOW;
int16_t FoodColor = gfx::GREEN;
int16_t WallColor = gfx::BLUE;
int16_t ScoreColor = gfx::CYAN;
int16_t BkGndColor = gfx::BLACK;
int16_t InfoColor = gfx::LIGHTGRAY;
// Counted in passes of PlayGame's idle loop, not in milliseconds: the snake steps on every 600th
// pass that finds no key.
int16_t FrameTime = 600;

// Game state.
int8_t Board[20][20][2];
CELL head;
CELL tail;
CELL food;
// 1 is left, 2 up, 3 right and 4 down; the links on the board use the same numbers.
int8_t Direction;
int16_t FoodEaten;
int16_t TotalScore;
char TextScore[16];
char TextInfo[100];
char TextCache[100];

namespace {

constexpr int kGridSize = 20;

// Neither this nor Link checks the range, so the cell must lie on the board.
int8_t& Flag(const CELL& cell) { return Board[cell.x][cell.y][0]; }
int8_t& Link(const CELL& cell) { return Board[cell.x][cell.y][1]; }

void ShowInfo(const char* text)
{
    std::snprintf(TextCache, sizeof TextCache, "%s", text);
    DisplayInfo(TextCache);
}

// One step of the snake; false when its head crashed.
bool MakeStep(int16_t& tick, int8_t& headDirection, int8_t& tailDirection)
{
    tick = 0;
    // Eating is spread over steps: the head moves onto the food, the next step scores it, and the
    // one after that places new food.
    if (FoodEaten) {
        NextFood(&food);
        FoodEaten = 0;
    }
    // On food the tail stays where it is, which makes the snake one cell longer.
    if (head.x == food.x && head.y == food.y) {
        TotalScore += 10;
        DisplayScore();
        FoodEaten = 1;
    } else {
        // The link is read before it is cleared, or the tail would lose its way. The tail also
        // leaves before the head's new cell is tested, so the head may enter the cell the tail has
        // just left.
        tailDirection = Link(tail);
        PutCell(&tail, BkGndColor);
        Flag(tail) = 0;
        Link(tail) = 0;
        NextCell(&tail, tailDirection);
    }
    // The old head cell becomes body only now; the new one stays unflagged until the next step, so
    // the test below does not find the head itself.
    Flag(head) = 1;
    Link(head) = Direction;
    headDirection = Direction;
    NextCell(&head, Direction);
    if (!IsAvailable(&head))
        return false;
    PutCell(&head, SnakeColor);
    return true;
}

// An arrow sets the next direction unless it points back against the last step.
void Steer(uint16_t key, int8_t headDirection)
{
    // Compared with the last step taken, not with Direction: going right, a quick up and then left
    // within one step leaves up in force, since left would still turn the head back into the body.
    switch (key) {
    case KEY_LEFT:
        if (headDirection != 3)
            Direction = 1;
        break;
    case KEY_UP:
        if (headDirection != 4)
            Direction = 2;
        break;
    case KEY_RIGHT:
        if (headDirection != 1)
            Direction = 3;
        break;
    case KEY_DOWN:
        if (headDirection != 2)
            Direction = 4;
        break;
    }
}

void DrawWall()
{
    int16_t g = kGridSize * CellSize;
    gfx::setcolor(WallColor);
    gfx::setfillstyle(gfx::SOLID_FILL, gfx::CYAN);
    gfx::rectangle(BoardLeft - 1, BoardTop - 1, BoardLeft + g + 1, BoardTop + g + 1);
    gfx::rectangle(BoardLeft - 4, BoardTop - 4, BoardLeft + g + 4, BoardTop + g + 4);
    // The fill starts between the two frames, at 18,18 with the inner one at 19 and the outer one
    // at 16, and WallColor stops it on both sides.
    gfx::floodfill(BoardLeft - 2, BoardTop - 2, WallColor);
}

}  // namespace

int16_t IsAvailable(CELL* cell)
{
    // The range is tested first, because Flag would index outside the board for a head that has
    // just run off it.
    if (cell->x < 0 || cell->x >= kGridSize || cell->y < 0 || cell->y >= kGridSize)
        return 0;
    return Flag(*cell) == 0 ? 1 : 0;
}

void NextCell(CELL* cell, int8_t direction)
{
    switch (direction) {
    case 1:
        --cell->x;
        break;
    case 2:
        --cell->y;
        break;
    case 3:
        ++cell->x;
        break;
    case 4:
        ++cell->y;
        break;
    }
}

void NextFood(CELL* cell)
{
    int16_t count = 0;
    do {
        cell->x = static_cast<int8_t>(dos::rand() % kGridSize);
        cell->y = static_cast<int8_t>(dos::rand() % kGridSize);
        // After 401 draws without a free cell the last one drawn is used as it is, so a crowded
        // board cannot hold the game up for ever.
        if (Flag(*cell) == 0)
            break;
    } while (count++ < 400);
    PutCell(cell, FoodColor);
}

void DisplayScore()
{
    int16_t x = ScoreBoardLeft + 10, y = ScoreBoardTop + 10;
    // The old text is wiped by drawing it again in the background colour, so TextScore must still
    // hold exactly what is on the screen.
    if (TextScore[0]) {
        gfx::setcolor(BkGndColor);
        gfx::outtextxy(x, y, TextScore);
    }
    std::snprintf(TextScore, sizeof TextScore, "Score: %-3d", TotalScore);
    gfx::setcolor(ScoreColor);
    gfx::outtextxy(x, y, TextScore);
}

void DisplayInfo(const char* info)
{
    gfx::setcolor(BkGndColor);
    gfx::outtextxy(InfoLeft, InfoTop, TextInfo);
    std::snprintf(TextInfo, sizeof TextInfo, "%s", info);
    gfx::setcolor(InfoColor);
    gfx::outtextxy(InfoLeft, InfoTop, TextInfo);
}

void PutCell(CELL* cell, int16_t color)
{
    gfx::setcolor(color);
    // Only an outline, kept clear of its neighbours: with cells of 10 from 20, column 0 covers 21
    // to 30 and column 1 starts at 31.
    gfx::rectangle(BoardLeft + cell->x * CellSize + 1, BoardTop + cell->y * CellSize + 1,
        BoardLeft + (cell->x + 1) * CellSize, BoardTop + (cell->y + 1) * CellSize);
}

void InitGame()
{
    std::memset(Board, 0, sizeof Board);
    std::memset(TextScore, 0, sizeof TextScore);
    std::memset(TextInfo, 0, sizeof TextInfo);
    std::memset(TextCache, 0, sizeof TextCache);
    int16_t driver = gfx::DETECT, mode = 0;
    gfx::initgraph(&driver, &mode, "");
    DrawWall();

    head = CELL { 2, 2 };
    tail = CELL { static_cast<int8_t>(head.x - 1), head.y };
    Direction = 3;
    Flag(head) = Flag(tail) = 1;
    Link(head) = Link(tail) = 3;
    PutCell(&head, SnakeColor);
    PutCell(&tail, SnakeColor);

    // Comes after the snake's cells are flagged, so that the food keeps off them.
    NextFood(&food);
    FoodEaten = 0;

    gfx::setcolor(gfx::DARKGRAY);
    gfx::rectangle(ScoreBoardLeft, ScoreBoardTop, ScoreBoardLeft + 120, ScoreBoardTop + 30);
    TotalScore = 100;
    DisplayScore();

    ShowInfo("SNAKE GAME. --by bramblecot");
    gfx::setcolor(gfx::DARKGRAY);
    gfx::outtextxy(InfoLeft, InfoTop + 50, "P   -- Pause Game;");
    gfx::outtextxy(InfoLeft, InfoTop + 62, "ESC -- Exit Game;");
}

void PlayGame()
{
    uint16_t key = 0;
    int16_t tick = 0;
    int8_t headDirection = 3;
    int8_t tailDirection = 0;
    while (key != KEY_ESC) {
        while ((key = GetKeyCode()) == 0) {
            ++tick;
            // MakeStep runs only once the count is reached, and sets it back to 0. Keys do not
            // reset the count, so steering does not put off the next step.
            if (tick >= FrameTime && !MakeStep(tick, headDirection, tailDirection)) {
                DrawGameOver();
                return;
            }
            dos::delay(100);
        }
        if (key == KEY_P)
            PauseGame();
        else
            Steer(key, headDirection);
    }
    DrawGameOver();
}

uint16_t PauseGame()
{
    ShowInfo("Press P to Resume!");
    uint16_t key;
    // The step count stands still in here, so the snake goes on from where the pause caught it.
    do {
        key = GetKeyCode();
    } while (key != KEY_P && key != KEY_ESC);
    ShowInfo("SNAKE GAME.--by bramblecot");
    return key;
}

void DrawGameOver()
{
    int16_t cx = BoardLeft + kGridSize * CellSize / 2;
    int16_t cy = BoardTop + kGridSize * CellSize / 2;
    gfx::textsettingstype textInfos;
    gfx::gettextsettings(&textInfos);
    gfx::setcolor(gfx::DARKGRAY);
    gfx::setfillstyle(gfx::SOLID_FILL, gfx::RED);
    gfx::rectangle(cx - 62, cy - 22, cx + 62, cy + 22);
    // Filled before the inner frame is drawn, since that frame has the border colour too and would
    // hold the red inside it.
    gfx::floodfill(cx, cy, gfx::DARKGRAY);
    gfx::rectangle(cx - 60, cy - 20, cx + 60, cy + 20);
    gfx::settextjustify(gfx::CENTER_TEXT, gfx::CENTER_TEXT);
    gfx::setcolor(gfx::WHITE);
    gfx::outtextxy(cx, cy, "GAME OVER!");
    // Put back because the other texts are placed by the earlier justification.
    gfx::settextjustify(textInfos.horiz, textInfos.vert);
}

void QuitGame() { gfx::closegraph(); }

void main()
{
    InitGame();
    PlayGame();
    // Keeps the final picture up until a key is pressed.
    dos::getch();
    QuitGame();
}

}  // namespace serpent
