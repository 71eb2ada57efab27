// The mouse library: polls the DOS mouse driver (interrupt 0x33), draws its
// own cursor on the graphics screen, turns what it sees into move, press and
// double-click events and calls the handlers registered for each event.
#pragma once

#include <array>
#include <cstdint>

#include "dosdeck/dos.h"

namespace mouse {

// Event codes.
constexpr int16_t EV_MouseMove = 10;
constexpr int16_t EV_LButtonDown = 11;
constexpr int16_t EV_LButtonUp = 12;      // never generated
constexpr int16_t EV_LButtonDblClk = 23;
constexpr int16_t EV_RButtonDown = 24;
constexpr int16_t EV_RButtonUp = 25;      // never generated
constexpr int16_t EV_RButtonDblClk = 26;
constexpr int16_t EV_BothButtons = 103;   // internal only: it has no chain

using MOUSE_EVENT_HANDLER = void (*)(int16_t x, int16_t y);

struct tagCHAIN_NODE {
    MOUSE_EVENT_HANDLER handler;
    tagCHAIN_NODE* next;
};
using CHAIN_NODE = tagCHAIN_NODE;

// Cursor shapes, indexed [shape][row][column]; entries are colour numbers and
// 12 (LIGHTRED) marks a transparent pixel.
using CURSOR_SHAPES = std::array<std::array<std::array<int16_t, 12>, 20>, 2>;

// Module state. The head of each event's chain, newest registration first.
extern CHAIN_NODE* CH_MouseMove;
extern CHAIN_NODE* CH_LButtonDown;
extern CHAIN_NODE* CH_LButtonUp;
extern CHAIN_NODE* CH_LButtonDblClk;
extern CHAIN_NODE* CH_RButtonUp;
extern CHAIN_NODE* CH_RButtonDown;
extern CHAIN_NODE* CH_RButtonDblClk;
extern int16_t mousePosX;               // -100 at the start, so the first poll is a move
extern int16_t mousePosY;
extern int16_t mouseButton;             // button of the last press: 0 left, 1 right
extern int32_t LastMouseEventTime;      // clock ticks of the previous press
extern int32_t CurMouseEventTime;       // clock ticks of the current press
extern void* img_buf;                   // the screen under the drawn cursor, or null
extern int16_t CursorType;              // 0 arrow, 1 text bar
extern CURSOR_SHAPES cursors;
extern dos::REGS regs;

int16_t mouse_init();                                      // resets the driver; 0 when there is none
void set_mouse_bounds(int16_t minx, int16_t miny, int16_t maxx, int16_t maxy);
void get_cursor_pos(int16_t* pX, int16_t* pY);             // the driver's current position
void AddHandler(MOUSE_EVENT_HANDLER handler, int16_t event);     // at the head of the chain
void RemoveHandler(MOUSE_EVENT_HANDLER handler, int16_t event);  // its latest registration
CHAIN_NODE** GetChainByEvent(int16_t event);               // null for a code without a chain
void CallChainHandlers(CHAIN_NODE* chain, int16_t x, int16_t y);
void draw_mouse(int16_t x, int16_t y);                     // saves the screen, draws the cursor
void erase_mouse(int16_t x, int16_t y);                    // puts the saved screen back
void set_cursor(int16_t cursorType);                       // shape of the next draw_mouse
void DoMouseEvents();                                      // one poll of the driver

}  // namespace mouse
