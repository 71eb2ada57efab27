// The falling-blocks game around its rules: the static screen, the score and
// info texts, the pause that also starts the game, the play loop with its
// keys and fall steps, the landing and the end message.
#pragma once

#include <cstdint>

#include "dosdeck/program.h"
#include "rules.h"

namespace blockfall {

// Settings.
extern int16_t ScoreBoardLeft;
extern int16_t ScoreBoardTop;
extern int16_t ScoreBoardWidth;
extern int16_t ScoreBoardHeight;
extern int16_t ScoreColor;
extern int16_t InfoLeft;
extern int16_t InfoTop;
extern int16_t InfoColor;

// The texts now on the screen, kept so that they can be erased by drawing
// them again in BkGndColor, and the info line shown during play.
extern char info_score[20];
extern char info_help[255];
extern char info_common[255];

// A fall step comes every FrameTime polls, each followed by delay(100). At
// 5 us a unit a poll lasts 0.5 ms, so the first block falls a row every
// 0.65 s (1300 polls) and the fastest speed (400 polls) is 0.2 s a row.
inline constexpr dosdeck::DelayUnit kDelayUnit { 5000 };

void InitGame();                     // graphics mode, state, screen, seed, first blocks
void DisplayScore();                 // replaces the score text
void DisplayInfo(const char* text);  // replaces the info line
void UpdateBoard();                  // the landing: settle, rows, repaint, score
uint16_t PauseGame();                // waits for p or Esc, returns it
void PlayGame();                     // falls and keys until Esc or a blocked start
void QuitGame();                     // leaves graphics mode
void main();                         // start pause, play, end message, a key to end

}  // namespace blockfall
