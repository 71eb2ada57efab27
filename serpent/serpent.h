// The snake game: a snake on a walled 20 x 20 grid, steered with the arrow
// keys, growing by one cell for each food it eats.
#pragma once

#include <cstdint>

#include "cell.h"
#include "dosdeck/program.h"

namespace serpent {

using common::CELL;

// Settings.
extern int16_t CellSize;
extern int16_t BoardLeft;
extern int16_t BoardTop;
extern int16_t ScoreBoardLeft;
extern int16_t ScoreBoardTop;
extern int16_t InfoLeft;
extern int16_t InfoTop;
extern int16_t SnakeColor;
extern int16_t FoodColor;
extern int16_t WallColor;
extern int16_t ScoreColor;
extern int16_t BkGndColor;
extern int16_t InfoColor;
extern int16_t FrameTime;

// Game state. Board[x][y][0] flags a body cell, Board[x][y][1] is the
// direction the snake left that cell in (1 left, 2 up, 3 right, 4 down).
extern int8_t Board[20][20][2];
extern CELL head;
extern CELL tail;
extern CELL food;
extern int8_t Direction;
extern int16_t FoodEaten;
extern int16_t TotalScore;
extern char TextScore[16];
extern char TextInfo[100];
extern char TextCache[100];

// A step comes every FrameTime (600) polls, each followed by delay(100): 150 ms.
inline constexpr dosdeck::DelayUnit kDelayUnit { 2500 };

int16_t IsAvailable(CELL* cell);           // inside the grid and not flagged
void NextCell(CELL* cell, int8_t direction);  // one cell on in the direction
void NextFood(CELL* cell);                 // a random free cell, drawn as food
void DisplayScore();                       // replaces the score text
void DisplayInfo(const char* info);        // replaces the info line
void PutCell(CELL* cell, int16_t color);   // the cell's outline in the colour
void InitGame();                           // graphics mode, state, start screen
void PlayGame();                           // the play loop and the game-over box
uint16_t PauseGame();                      // waits for p or Esc, returns it
void DrawGameOver();                       // the "GAME OVER!" box
void QuitGame();                           // leaves graphics mode
void main();                               // one game, then a key to end

}  // namespace serpent
