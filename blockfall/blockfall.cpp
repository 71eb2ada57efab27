#include "blockfall.h"

#include <cstdio>
#include <cstring>

#include "keycode.h"
#include "dosdeck/dos.h"
#include "dosdeck/graphics.h"

namespace blockfall {

using namespace common;

// Settings.
int16_t ScoreBoardLeft = 300;
int16_t ScoreBoardTop = 100;
int16_t ScoreBoardWidth = 200;
int16_t ScoreBoardHeight = 35;
int16_t ScoreColor = gfx::LIGHTCYAN;
int16_t InfoLeft = 300;
int16_t InfoTop = 200;
int16_t InfoColor = gfx::YELLOW;

char info_score[20];
char info_help[255];
char info_common[255];

namespace {

constexpr int16_t kPreviewCells = 4;
constexpr const char* kHelpText = "P: Pause Game. --by bramblecot";
constexpr const char* kPauseText = "Press P to Start or Resume!";
constexpr const char* kGameOverText = "GAME OVER!  Press any key to exit!";

// Everything a game starts from, so that a second game in the same process
// starts like the first.
void ClearState()
{
    std::memset(Board, 0, sizeof Board);
    std::memset(nextBlock.c, 0, sizeof nextBlock.c);
    std::snprintf(info_help, sizeof info_help, "%s", kHelpText);
    info_score[0] = '\0';
    info_common[0] = '\0';
    TotalScore = 100;
    FrameTime = 1300;
    TopLine = 22;
}

// The closed squares that every cell fill relies on.
void DrawBoardGrid()
{
    int16_t right = BoardLeft + kBoardColumns * CellSize, bottom = BoardTop + kBoardRows * CellSize;
    for (int16_t i = 0; i <= kBoardColumns; ++i)
        gfx::line(BoardLeft + i * CellSize, BoardTop, BoardLeft + i * CellSize, bottom);
    for (int16_t i = 0; i <= kBoardRows; ++i)
        gfx::line(BoardLeft, BoardTop + i * CellSize, right, BoardTop + i * CellSize);
}

void DrawFrame()
{
    int16_t margin = CellSize / 4;
    gfx::rectangle(BoardLeft - margin, BoardTop - margin, BoardLeft + kBoardColumns * CellSize + margin,
        BoardTop + kBoardRows * CellSize + margin);
}

void DrawPreviewGrid()
{
    int16_t side = kPreviewCells * NBCellSize;
    for (int16_t i = 0; i <= kPreviewCells; ++i) {
        gfx::line(NBBoardLeft + i * NBCellSize, NBBoardTop, NBBoardLeft + i * NBCellSize, NBBoardTop + side);
        gfx::line(NBBoardLeft, NBBoardTop + i * NBCellSize, NBBoardLeft + side, NBBoardTop + i * NBCellSize);
    }
}

void DrawScoreBox()
{
    gfx::rectangle(ScoreBoardLeft, ScoreBoardTop, ScoreBoardLeft + ScoreBoardWidth,
        ScoreBoardTop + ScoreBoardHeight);
}

void DrawKeyHelp()
{
    gfx::setcolor(gfx::DARKGRAY);
    gfx::outtextxy(InfoLeft, InfoTop + 20, "Up  -rotate  Space-drop");
    gfx::outtextxy(InfoLeft, InfoTop + 35, "Left-left    Right-right");
    gfx::outtextxy(InfoLeft, InfoTop + 50, "Esc -exit");
}

// The seconds of the day wrap at 65536, from 18:12:16 on.
void SeedFromTimeOfDay()
{
    dos::time now;
    dos::gettime(&now);
    uint16_t seconds = now.ti_hour * 3600u + now.ti_min * 60u + now.ti_sec;
    dos::srand(seconds);
}

// One fall step of the falling block; false when the block after a landing
// cannot enter the board.
bool FallStep()
{
    if (MoveBlock(&curBlock, 0, 1))
        return true;
    UpdateBoard();
    NextBlock();
    return CanMove(0, 1) != 0;
}

// The results of the moves and turns are of no use here: a refused one has
// changed nothing.
void HandleKey(uint16_t key)
{
    switch (key) {
    case KEY_LEFT:
        MoveBlock(&curBlock, -1, 0);
        break;
    case KEY_RIGHT:
        MoveBlock(&curBlock, 1, 0);
        break;
    case KEY_DOWN:
        MoveBlock(&curBlock, 0, 1);
        break;
    case KEY_UP:
        RotateBlock(&curBlock);
        break;
    case KEY_SPACE:
        DropBlock(&curBlock);
        break;
    case KEY_P:
        PauseGame();
        break;
    }
}

}  // namespace

void InitGame()
{
    ClearState();
    int16_t driver = gfx::DETECT, mode = 0;
    gfx::initgraph(&driver, &mode, "");
    gfx::setcolor(BorderColor);
    DrawBoardGrid();
    DrawFrame();
    DrawPreviewGrid();
    DrawScoreBox();
    DisplayScore();
    SeedFromTimeOfDay();
    GenerateBlock(&nextBlock);
    NextBlock();
    DrawKeyHelp();
    DisplayInfo(info_help);
}

void DisplayScore()
{
    int16_t x = ScoreBoardLeft + 5, y = ScoreBoardTop + 5;
    gfx::setcolor(BkGndColor);
    gfx::outtextxy(x, y, info_score);
    gfx::setcolor(ScoreColor);
    std::snprintf(info_score, sizeof info_score, "Score: %d", TotalScore);
    gfx::outtextxy(x, y, info_score);
}

void DisplayInfo(const char* text)
{
    gfx::setcolor(BkGndColor);
    gfx::outtextxy(InfoLeft, InfoTop, info_common);
    std::snprintf(info_common, sizeof info_common, "%s", text);
    gfx::setcolor(InfoColor);
    gfx::outtextxy(InfoLeft, InfoTop, info_common);
}

void UpdateBoard()
{
    FillBoardData();
    CheckBoard();
    PaintBoard();
    DisplayScore();
}

uint16_t PauseGame()
{
    DisplayInfo(kPauseText);
    uint16_t key;
    do {
        key = GetKeyCode();
    } while (key != KEY_P && key != KEY_ESC);
    DisplayInfo(info_help);
    return key;
}

void PlayGame()
{
    uint16_t key = 0;
    int16_t tick = 0;  // kept across pauses and keys: Down does not hold off a fall step
    while (key != KEY_ESC) {
        while ((key = GetKeyCode()) == 0) {
            if (++tick >= FrameTime) {
                if (!FallStep())
                    return;
                tick = 0;
            }
            dos::delay(100);
        }
        HandleKey(key);
    }
}

void QuitGame() { gfx::closegraph(); }

// Esc ends the game only at the start pause; in a later pause it resumes.
void main()
{
    InitGame();
    if (PauseGame() != KEY_ESC)
        PlayGame();
    DisplayInfo(kGameOverText);
    dos::getch();
    QuitGame();
}

}  // namespace blockfall
