/*
 * Turns polls of the mouse driver into handler calls and keeps a software cursor on the screen.
 * DoMouseEvents is the hub: it reads buttons and position, sorts a press into single or double
 * click, redraws the cursor after a move, and runs the handlers chained to the event. The driver
 * calls pass their arguments and results through the shared regs, so a result must be taken out
 * before the next call. Drawing and erasing share img_buf, which holds the screen under the cursor
 * between the two.
 */
#include "mouse.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "dosdeck/graphics.h"

namespace mouse {

namespace {

constexpr int16_t kMouseInterrupt = 0x33;
constexpr uint16_t kResetDriver = 0;
constexpr uint16_t kPositionAndButtons = 3;
constexpr uint16_t kButtonReleases = 6;
constexpr uint16_t kHorizontalRange = 7;
constexpr uint16_t kVerticalRange = 8;

constexpr int16_t kCursorWidth = 12;
constexpr int16_t kCursorHeight = 20;
constexpr int16_t kTransparent = 12;
constexpr int16_t kScreenWidth = 640;
constexpr int16_t kScreenHeight = 480;

// The clock counts whole ticks, so the limit of 0.2 s falls between 3 ticks (0.165 s) and 4 ticks
// (0.220 s).
constexpr double kTicksPerSecond = 18.2;
constexpr double kDoubleClickSeconds = 0.2;
constexpr int16_t kDoubleClickDistance = 16;

// '.' transparent, 'X' black, 'o' white.
constexpr const char* kCursorArt[2][kCursorHeight] = {
    {
        "............", ".X..........", ".XX.........", ".XoX........", ".XooX.......",
        ".XoooX......", ".XooooX.....", ".XoooooX....", ".XooooooX...", ".XoooooooX..",
        ".XooooooooX.", ".XoooooXXXXX", ".XooXooX....", ".XoX.XooX...", ".XX..XooX...",
        ".X....XooX..", "......XooX..", ".......XooX.", ".......XooX.", "........XX..",
    },
    {
        "............", "............", "XXXXX.......", "..X.........", "..X.........",
        "..X.........", "..X.........", "..X.........", "..X.........", "..X.........",
        "..X.........", "..X.........", "..X.........", "..X.........", "..X.........",
        "..X.........", "..X.........", "XXXXX.......", "............", "............",
    },
};

constexpr int16_t ColourOf(char art)
{
    if (art == 'X')
        return gfx::BLACK;
    if (art == 'o')
        return gfx::WHITE;
    return kTransparent;
}

constexpr CURSOR_SHAPES ShapesFromArt()
{
    CURSOR_SHAPES shapes {};
    for (size_t s = 0; s < shapes.size(); ++s)
        for (size_t row = 0; row < kCursorHeight; ++row)
            for (size_t column = 0; column < kCursorWidth; ++column)
                shapes[s][row][column] = ColourOf(kCursorArt[s][row][column]);
    return shapes;
}

// regs serves as both input and output: callers set the other registers first and find the
// driver's answer in the same place.
void CallDriver(uint16_t function)
{
    regs.x.ax = function;
    dos::int86(kMouseInterrupt, &regs, &regs);
}

// Exactly one release since the last query counts as a press of the button.
bool ReleasedOnce(uint16_t button)
{
    regs.x.bx = button;
    CallDriver(kButtonReleases);
    return regs.x.bx == 1;
}

// The press event that the driver's buttons and release counts make, or 0.
int16_t ReadPress()
{
    int16_t event = 0;
    CallDriver(kPositionAndButtons);
    // Both bits are copied out now because the release queries below overwrite regs.
    bool left = regs.x.bx & 1, right = regs.x.bx & 2;
    if (left && right)
        event = EV_BothButtons;
    else if (left)
        event = EV_LButtonDown;
    else if (right)
        event = EV_RButtonDown;
    // A click that began and ended between two polls shows no button down, and its release count
    // gives it away. A single release overrides what the buttons said, and the right button, asked
    // last, wins over the left.
    if (ReleasedOnce(0))
        event = EV_LButtonDown;
    if (ReleasedOnce(1))
        event = EV_RButtonDown;
    return event;
}

// A press of the same button as the previous press, soon after it and with
// the mouse nearly still since the previous poll, is a double-click.
int16_t Classify(int16_t press, int16_t button, int16_t doubleClick, int16_t oldX, int16_t oldY)
{
    // A change of button starts a new series, and its time is kept for the next press to be
    // measured against. mouseButton starts as 0, so a first left press skips this branch and is
    // measured from tick 0.
    if (mouseButton != button) {
        mouseButton = button;
        LastMouseEventTime = CurMouseEventTime = dos::clock();
        return press;
    }
    CurMouseEventTime = dos::clock();
    bool soon = (CurMouseEventTime - LastMouseEventTime) / kTicksPerSecond <= kDoubleClickSeconds;
    // The old position is that of the previous poll, not of the previous press, and each axis has
    // its own limit: a move of 16 by 16 still counts as still.
    bool still = std::abs(oldX - mousePosX) <= kDoubleClickDistance
        && std::abs(oldY - mousePosY) <= kDoubleClickDistance;
    // The time moves on even after a double-click, so a third quick press is measured from the
    // second and is a double-click again.
    LastMouseEventTime = CurMouseEventTime;
    return soon && still ? doubleClick : press;
}

}  // namespace

CHAIN_NODE* CH_MouseMove = nullptr;
CHAIN_NODE* CH_LButtonDown = nullptr;
CHAIN_NODE* CH_LButtonUp = nullptr;
CHAIN_NODE* CH_LButtonDblClk = nullptr;
CHAIN_NODE* CH_RButtonUp = nullptr;
CHAIN_NODE* CH_RButtonDown = nullptr;
CHAIN_NODE* CH_RButtonDblClk = nullptr;
int16_t mousePosX = -100;
int16_t mousePosY = -100;
int16_t mouseButton = 0;
int32_t LastMouseEventTime = 0;
int32_t CurMouseEventTime = 0;
void* img_buf = nullptr;
int16_t CursorType = 0;
CURSOR_SHAPES cursors = ShapesFromArt();
dos::REGS regs {};

int16_t mouse_init()
{
    CallDriver(kResetDriver);
    return regs.x.ax != 0 ? 1 : 0;
}

// The driver takes the two axes in separate calls, each with the minimum in cx and the maximum in
// dx.
void set_mouse_bounds(int16_t minx, int16_t miny, int16_t maxx, int16_t maxy)
{
    regs.x.cx = static_cast<uint16_t>(minx);
    regs.x.dx = static_cast<uint16_t>(maxx);
    CallDriver(kHorizontalRange);
    regs.x.cx = static_cast<uint16_t>(miny);
    regs.x.dx = static_cast<uint16_t>(maxy);
    CallDriver(kVerticalRange);
}

void get_cursor_pos(int16_t* pX, int16_t* pY)
{
    CallDriver(kPositionAndButtons);
    *pX = static_cast<int16_t>(regs.x.cx);
    *pY = static_cast<int16_t>(regs.x.dx);
}

void AddHandler(MOUSE_EVENT_HANDLER handler, int16_t event)
{
    CHAIN_NODE** chain = GetChainByEvent(event);
    if (!handler || !chain)
        return;
    // The new node points at the old head before it becomes the head. If the allocation fails, the
    // chain stays as it was.
    CHAIN_NODE* node = new (std::nothrow) CHAIN_NODE { handler, *chain };
    if (node)
        *chain = node;
}

void RemoveHandler(MOUSE_EVENT_HANDLER handler, int16_t event)
{
    CHAIN_NODE** link = GetChainByEvent(event);
    if (!handler || !link)
        return;
    // link points at the pointer that leads to the current node, be it the chain's head or a
    // node's next, so removing the first node needs no case of its own.
    while (*link && (*link)->handler != handler)
        link = &(*link)->next;
    if (CHAIN_NODE* node = *link) {
        *link = node->next;
        delete node;
    }
}

// Returns the address of the head, not the head itself, so that AddHandler and RemoveHandler can
// change it.
CHAIN_NODE** GetChainByEvent(int16_t event)
{
    switch (event) {
    case EV_MouseMove:
        return &CH_MouseMove;
    case EV_LButtonDown:
        return &CH_LButtonDown;
    case EV_LButtonUp:
        return &CH_LButtonUp;
    case EV_LButtonDblClk:
        return &CH_LButtonDblClk;
    case EV_RButtonDown:
        return &CH_RButtonDown;
    case EV_RButtonUp:
        return &CH_RButtonUp;
    case EV_RButtonDblClk:
        return &CH_RButtonDblClk;
    default:
        return nullptr;
    }
}

void CallChainHandlers(CHAIN_NODE* chain, int16_t x, int16_t y)
{
    for (CHAIN_NODE* node = chain; node; node = node->next)
        node->handler(x, y);
}

// Saves the area under the cursor, then paints the opaque pixels over it. The saved image replaces
// img_buf without freeing it, so a cursor already drawn has to be erased first.
void draw_mouse(int16_t x, int16_t y)
{
    // Saved area and drawn pixels are cut at the same screen edge: at x = 635 right is 639 and
    // columns is 5.
    int16_t right = std::min<int16_t>(x + kCursorWidth - 1, kScreenWidth - 1);
    int16_t bottom = std::min<int16_t>(y + kCursorHeight - 1, kScreenHeight - 1);
    img_buf = std::malloc(gfx::imagesize(x, y, right, bottom));
    if (img_buf)
        gfx::getimage(x, y, right, bottom, img_buf);
    const auto& shape = cursors[static_cast<size_t>(CursorType)];
    int16_t rows = std::min<int16_t>(kCursorHeight, kScreenHeight - y);
    int16_t columns = std::min<int16_t>(kCursorWidth, kScreenWidth - x);
    for (int16_t row = 0; row < rows; ++row)
        for (int16_t column = 0; column < columns; ++column) {
            int16_t entry = shape[static_cast<size_t>(row)][static_cast<size_t>(column)];
            if (entry != kTransparent)
                gfx::putpixel(x + column, y + row, entry);
        }
}

// The position must be the one given to draw_mouse, since the saved image goes back exactly there.
// With nothing saved, as before the first draw, the call does nothing.
void erase_mouse(int16_t x, int16_t y)
{
    if (!img_buf)
        return;
    gfx::putimage(x, y, img_buf, gfx::COPY_PUT);
    std::free(img_buf);
    img_buf = nullptr;
}

void set_cursor(int16_t cursorType)
{
    // Only the two shapes exist; any other number keeps the current one.
    if (cursorType == 0 || cursorType == 1)
        CursorType = cursorType;
}

void DoMouseEvents()
{
    // Kept before the new position is read: Classify, the move test and the erase all need the old
    // one.
    int16_t oldMouseX = mousePosX, oldMouseY = mousePosY;
    int16_t event = ReadPress();
    get_cursor_pos(&mousePosX, &mousePosY);
    // Both buttons together call no handler. Setting mouseButton to 0 breaks off a series of right
    // presses, so the next right press is a single one.
    if (event == EV_BothButtons)
        mouseButton = 0;
    else if (event == EV_RButtonDown)
        event = Classify(event, 1, EV_RButtonDblClk, oldMouseX, oldMouseY);
    else if (event == EV_LButtonDown)
        event = Classify(event, 0, EV_LButtonDblClk, oldMouseX, oldMouseY);
    if (mousePosX != oldMouseX || mousePosY != oldMouseY) {
        // The old cursor goes first, so that the new one does not save a piece of it as
        // background.
        erase_mouse(oldMouseX, oldMouseY);
        draw_mouse(mousePosX, mousePosY);
        CallChainHandlers(CH_MouseMove, mousePosX, mousePosY);
    }
    // Runs after the move handlers, so a press in the same poll is reported second. Event 0, for
    // no press, has no chain.
    if (CHAIN_NODE** chain = GetChainByEvent(event))
        CallChainHandlers(*chain, mousePosX, mousePosY);
}

}  // namespace mouse
