/*
 * Tests the mouse library from its handler chains up to whole scripted sessions. Chain tests call
 * the handlers directly and compare the order in which they ran. Drawing tests paint a known
 * pattern and compare the whole screen with it, and event tests play a script of moves and clicks,
 * recording each handler call with its program time. The library keeps its state in globals, so
 * the fixture resets it around each test.
 */
#include "mouse.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "dosdeck/graphics.h"
#include "session_fixture.h"

namespace mouse {
namespace {

using dosdeck::testing::HeadlessSession;

// One recorded handler call; the time is part of the comparison, so a press reported in the wrong
// poll fails too.
struct Call {
    int16_t event;
    int16_t x, y;
    int64_t ms;  // program time of the call

    bool operator==(const Call&) const = default;
};

// Lets a failed comparison print the calls in readable form instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Call& c)
{
    return out << "{" << c.event << " at (" << c.x << ", " << c.y << ") " << c.ms << " ms}";
}

// Handlers are plain function pointers and can capture nothing, so what they record goes into
// globals.
std::vector<Call> g_calls;
std::string g_order;

// A handler is told the position but not the event. Making the event a template argument gives
// each chain a recorder that knows its own code.
template <int16_t Event>
void Record(int16_t x, int16_t y)
{
    auto now = dosdeck::testing::program_time();
    g_calls.push_back({ Event, x, y, std::chrono::duration_cast<std::chrono::milliseconds>(now).count() });
}

void HandlerA(int16_t x, int16_t y) { g_order += "A" + std::to_string(x) + "," + std::to_string(y) + " "; }
void HandlerB(int16_t x, int16_t y) { g_order += "B" + std::to_string(x) + "," + std::to_string(y) + " "; }

// The codes that have a chain; EV_BothButtons has none and would give the reset loop a null
// pointer to read.
constexpr int16_t kAllEvents[] = { EV_MouseMove, EV_LButtonDown, EV_LButtonUp, EV_LButtonDblClk,
    EV_RButtonDown, EV_RButtonUp, EV_RButtonDblClk };

// Every test starts from the library's state at program start.
class MouseTest : public ::testing::Test {
protected:
    void SetUp() override { ResetLibrary(); }
    void TearDown() override { ResetLibrary(); }

    static void ResetLibrary()
    {
        // RemoveHandler takes out the first node with the given handler, which here is the head
        // itself, so the loop frees the chain from the front until it is empty.
        for (int16_t event : kAllEvents)
            while (CHAIN_NODE* head = *GetChainByEvent(event))
                RemoveHandler(head->handler, event);
        g_calls.clear();
        g_order.clear();
        mousePosX = mousePosY = -100;
        mouseButton = 0;
        LastMouseEventTime = CurMouseEventTime = 0;
        CursorType = 0;
        // A test may end with the cursor still drawn; its saved image is released before the
        // pointer is cleared.
        std::free(img_buf);
        img_buf = nullptr;
    }

    // Runs a chain at a fixed position and returns the trace, so one string shows the order, the
    // number of calls and the coordinates passed on.
    static std::string Order(CHAIN_NODE* chain)
    {
        g_order.clear();
        CallChainHandlers(chain, 7, 9);
        return g_order;
    }
};

TEST_F(MouseTest, TheLatestRegistrationIsCalledFirst)
{
    AddHandler(HandlerA, EV_LButtonDown);
    AddHandler(HandlerB, EV_LButtonDown);
    EXPECT_EQ(Order(CH_LButtonDown), "B7,9 A7,9 ");
    EXPECT_EQ(CH_RButtonDown, nullptr);
}

// A handler added twice has two nodes, and one removal takes away one of them.
TEST_F(MouseTest, DuplicatesAreCalledOncePerRegistration)
{
    AddHandler(HandlerA, EV_RButtonDown);
    AddHandler(HandlerA, EV_RButtonDown);
    EXPECT_EQ(Order(CH_RButtonDown), "A7,9 A7,9 ");
    RemoveHandler(HandlerA, EV_RButtonDown);
    EXPECT_EQ(Order(CH_RButtonDown), "A7,9 ");
}

TEST_F(MouseTest, RemovalTakesTheLatestRegistrationOnly)
{
    AddHandler(HandlerA, EV_MouseMove);
    AddHandler(HandlerB, EV_MouseMove);
    // The chain is now A, B, A from the head, so the order left after a removal tells which A
    // went.
    AddHandler(HandlerA, EV_MouseMove);
    RemoveHandler(HandlerA, EV_MouseMove);
    EXPECT_EQ(Order(CH_MouseMove), "B7,9 A7,9 ");  // the older A stays behind B
    RemoveHandler(HandlerA, EV_MouseMove);
    EXPECT_EQ(Order(CH_MouseMove), "B7,9 ");
}

TEST_F(MouseTest, WhatCannotBeRemovedOrAddedChangesNothing)
{
    RemoveHandler(HandlerA, EV_LButtonDown);  // empty chain
    AddHandler(nullptr, EV_LButtonDown);
    EXPECT_EQ(CH_LButtonDown, nullptr);
    AddHandler(HandlerB, EV_LButtonDown);
    RemoveHandler(HandlerA, EV_LButtonDown);  // not registered
    RemoveHandler(nullptr, EV_LButtonDown);
    RemoveHandler(HandlerB, EV_BothButtons);
    EXPECT_EQ(Order(CH_LButtonDown), "B7,9 ");
}

// The codes are written as numbers here, so a changed constant fails the test. The last group
// holds values near the valid ones that must give null.
TEST_F(MouseTest, EachEventCodeHasItsOwnChain)
{
    struct Case {
        int16_t event;
        CHAIN_NODE** chain;
    };
    const Case cases[] = {
        { 10, &CH_MouseMove }, { 11, &CH_LButtonDown }, { 12, &CH_LButtonUp }, { 23, &CH_LButtonDblClk },
        { 24, &CH_RButtonDown }, { 25, &CH_RButtonUp }, { 26, &CH_RButtonDblClk },
        { 103, nullptr }, { 0, nullptr }, { 13, nullptr }, { 22, nullptr }, { 27, nullptr }, { -1, nullptr },
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetChainByEvent(c.event), c.chain) << c.event;
}

TEST_F(MouseTest, ACodeWithoutAChainRegistersNothing)
{
    for (int16_t event : { EV_BothButtons, int16_t(0), int16_t(13), int16_t(-1) })
        AddHandler(HandlerA, event);
    for (int16_t event : kAllEvents)
        EXPECT_EQ(*GetChainByEvent(event), nullptr) << event;
}

// The cursor shapes as they should look: '.' leaves the screen as it was,
// 'X' is black, 'o' white.
const char* const kArrow[20] = {
    "............", ".X..........", ".XX.........", ".XoX........", ".XooX.......",
    ".XoooX......", ".XooooX.....", ".XoooooX....", ".XooooooX...", ".XoooooooX..",
    ".XooooooooX.", ".XoooooXXXXX", ".XooXooX....", ".XoX.XooX...", ".XX..XooX...",
    ".X....XooX..", "......XooX..", ".......XooX.", ".......XooX.", "........XX..",
};
// Drawn out here apart from the library's own art, so a slip in one of the two shows up as a
// difference.
const char* const kBar[20] = {
    "............", "............", "XXXXX.......", "..X.........", "..X.........",
    "..X.........", "..X.........", "..X.........", "..X.........", "..X.........",
    "..X.........", "..X.........", "..X.........", "..X.........", "..X.........",
    "..X.........", "..X.........", "XXXXX.......", "............", "............",
};

// Neighbouring pixels differ by 1 along a row and by 3 down a column, modulo 16, so an image put
// back one pixel off does not match.
int Pattern(int x, int y) { return (x + 3 * y) % 16; }

void PaintPattern()
{
    for (int16_t y = 0; y < 480; ++y)
        for (int16_t x = 0; x < 640; ++x)
            gfx::putpixel(x, y, static_cast<int16_t>(Pattern(x, y)));
}

void EnterGraphics()
{
    int16_t driver = gfx::DETECT, mode = 0;
    gfx::initgraph(&driver, &mode, "");
}

// The colour each screen pixel should have with the shape drawn at (cx, cy).
int Expected(const char* const (&art)[20], int cx, int cy, int x, int y)
{
    // Turns the screen position into one within the shape; outside its 12 by 20 cells the pattern
    // must be untouched.
    int row = y - cy, column = x - cx;
    if (row < 0 || row >= 20 || column < 0 || column >= 12)
        return Pattern(x, y);
    char c = art[row][column];
    return c == 'X' ? 0 : c == 'o' ? 15 : Pattern(x, y);
}

// Counts over all 640 by 480 pixels, so stray drawing far from the cursor is found as well.
int CountDifferences(const dosdeck::Framebuffer& screen, const std::function<int(int, int)>& expected)
{
    int differences = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            differences += screen.at(x, y) != expected(x, y);
    return differences;
}

TEST_F(MouseTest, TheCursorIsDrawnUpToTheScreenEdgeAndErasedExactly)
{
    // saved_width and saved_height are the size the saved image should have after the cut at the
    // screen edge.
    struct Case {
        int16_t x, y, shape;
        int saved_width, saved_height;
    };
    const Case cases[] = {
        { 300, 200, 0, 12, 20 },
        { 300, 200, 1, 12, 20 },
        { 635, 100, 0, 5, 20 },   // columns 0-4 only
        { 200, 470, 0, 12, 10 },  // rows 0-9 only
        { 635, 470, 1, 5, 10 },
        { 628, 460, 0, 12, 20 },  // the last position that fits whole
    };
    for (const Case& c : cases) {
        // Each case gets a session of its own, so nothing drawn in one case reaches the next.
        HeadlessSession run;
        run.run([&] {
            EnterGraphics();
            PaintPattern();
            set_cursor(c.shape);
            draw_mouse(c.x, c.y);
            ASSERT_NE(img_buf, nullptr);
            // The saved image starts with two 16-bit words, its width and height each less one,
            // hence the + 1 below.
            uint16_t header[2];
            std::memcpy(header, img_buf, sizeof header);
            EXPECT_EQ(header[0] + 1, c.saved_width) << c.x << "," << c.y;
            EXPECT_EQ(header[1] + 1, c.saved_height) << c.x << "," << c.y;
            const auto& art = c.shape == 0 ? kArrow : kBar;
            EXPECT_EQ(CountDifferences(run.screen(), [&](int x, int y) { return Expected(art, c.x, c.y, x, y); }), 0)
                << c.x << "," << c.y << " shape " << c.shape;
            // Erasing must bring back the pattern exactly and also clear img_buf, which marks that
            // nothing is drawn.
            erase_mouse(c.x, c.y);
            EXPECT_EQ(img_buf, nullptr);
            EXPECT_EQ(CountDifferences(run.screen(), Pattern), 0) << c.x << "," << c.y;
        });
    }
}

TEST_F(MouseTest, EraseWithNothingSavedLeavesTheScreen)
{
    HeadlessSession run;
    run.run([&] {
        EnterGraphics();
        PaintPattern();
        erase_mouse(100, 100);
        EXPECT_EQ(CountDifferences(run.screen(), Pattern), 0);
    });
}

// A refused number must keep the current shape, not fall back to the arrow, so shape 1 is chosen
// before 2 and -1 are tried.
TEST_F(MouseTest, OnlyTwoShapesCanBeChosen)
{
    set_cursor(1);
    set_cursor(2);
    EXPECT_EQ(CursorType, 1);
    set_cursor(-1);
    EXPECT_EQ(CursorType, 1);
    set_cursor(0);
    EXPECT_EQ(CursorType, 0);
}

// The delays of 15 and 10 ms put the two readings at 15 and 25 ms, each 5 ms after a scripted
// move. The moves ask for y = 5 and y = 479, and the bounds turn these into 16 and 478.
TEST_F(MouseTest, TheDriverKeepsTheMouseInsideTheBounds)
{
    HeadlessSession run({ .script = "wait 10\nmouse 5 5\nwait 10\nmouse 639 479\nwait 10\n" });
    run.run([] {
        EXPECT_EQ(mouse_init(), 1);
        set_mouse_bounds(0, 16, 639, 478);
        int16_t x = 0, y = 0;
        dos::delay(15);
        get_cursor_pos(&x, &y);
        EXPECT_EQ(x, 5);
        EXPECT_EQ(y, 16);
        dos::delay(10);
        get_cursor_pos(&x, &y);
        EXPECT_EQ(x, 639);
        EXPECT_EQ(y, 478);
    });
}

// Polls as a game loop does, one DoMouseEvents and one key poll a round, with
// a recorder on every chain, until the script is used up.
std::vector<Call> Play(const std::string& script)
{
    AddHandler(Record<EV_MouseMove>, EV_MouseMove);
    AddHandler(Record<EV_LButtonDown>, EV_LButtonDown);
    AddHandler(Record<EV_LButtonUp>, EV_LButtonUp);
    AddHandler(Record<EV_LButtonDblClk>, EV_LButtonDblClk);
    AddHandler(Record<EV_RButtonDown>, EV_RButtonDown);
    AddHandler(Record<EV_RButtonUp>, EV_RButtonUp);
    AddHandler(Record<EV_RButtonDblClk>, EV_RButtonDblClk);
    HeadlessSession run({ .script = script });
    // The loop has no exit of its own; the session ends the run, and status 0 shows that a used-up
    // script counts as a normal end.
    int status = run.run([] {
        EnterGraphics();
        mouse_init();
        set_mouse_bounds(0, 0, 639, 479);
        for (;;) {
            DoMouseEvents();
            dos::kbhit();
        }
    });
    EXPECT_EQ(status, 0);
    return g_calls;
}

// Drops the moves, which come with the first poll and with each scripted change of position, so
// the press cases need not list them.
std::vector<Call> Presses(const std::vector<Call>& calls)
{
    std::vector<Call> presses;
    for (const Call& c : calls)
        if (c.event != EV_MouseMove)
            presses.push_back(c);
    return presses;
}

// The mouse stands at (100, 100) from 100 ms on; the first press comes at
// 1000 ms, tick 18. Tick 21 lasts from 1153.9 to 1208.8 ms, tick 22 begins at
// 1208.8 ms.
const std::string kStill = "wait 100\nmouse 100 100\nwait 900\n";

// At 18.2 ticks a second, 1208 ms is still tick 21, three after the first press and a
// double-click, while 1209 ms is tick 22, four after it and a single press.
TEST_F(MouseTest, PressesAndDoubleClicks)
{
    constexpr int16_t L = EV_LButtonDown, LL = EV_LButtonDblClk, R = EV_RButtonDown, RR = EV_RButtonDblClk;
    struct Case {
        const char* name;
        std::string script;
        std::vector<Call> presses;
    };
    // In the case with both buttons, the poll at 1050 ms resets mouseButton to 0. At 1100 ms both
    // releases are counted and the right one wins, but it now follows button 0 and so is a single
    // press, though just two ticks after the first. Two clicks between polls give a count of 2,
    // not 1, and no press. The last case is a double-click because mouseButton and
    // LastMouseEventTime both start at 0 and the poll at 0 ms already took in the position.
    const Case cases[] = {
        { "left 3 ticks later", kStill + "click left\nwait 208\nclick left\n",
            { { L, 100, 100, 1000 }, { LL, 100, 100, 1208 } } },
        { "left 4 ticks later", kStill + "click left\nwait 209\nclick left\n",
            { { L, 100, 100, 1000 }, { L, 100, 100, 1209 } } },
        { "right 3 ticks later", kStill + "click right\nwait 208\nclick right\n",
            { { R, 100, 100, 1000 }, { RR, 100, 100, 1208 } } },
        { "right 4 ticks later", kStill + "click right\nwait 209\nclick right\n",
            { { R, 100, 100, 1000 }, { R, 100, 100, 1209 } } },
        { "moved 16 pixels in the poll", kStill + "click left\nwait 100\nmouse 116 84\nclick left\n",
            { { L, 100, 100, 1000 }, { LL, 116, 84, 1100 } } },
        { "moved 17 pixels in the poll", kStill + "click left\nwait 100\nmouse 100 117\nclick left\n",
            { { L, 100, 100, 1000 }, { L, 100, 117, 1100 } } },
        { "moved far, but in an earlier poll", kStill + "click left\nwait 50\nmouse 300 300\nwait 50\nclick left\n",
            { { L, 100, 100, 1000 }, { LL, 300, 300, 1100 } } },
        { "left right after right", kStill + "click right\nwait 10\nclick left\n",
            { { R, 100, 100, 1000 }, { L, 100, 100, 1010 } } },
        { "right right after left", kStill + "click left\nwait 10\nclick right\n",
            { { L, 100, 100, 1000 }, { R, 100, 100, 1010 } } },
        { "a held button presses on every poll", kStill + "down left\nwait 30\nup left\n",
            { { L, 100, 100, 1000 }, { LL, 100, 100, 1010 }, { LL, 100, 100, 1020 }, { LL, 100, 100, 1030 } } },
        { "both held, then both released between polls",
            kStill + "click right\nwait 50\ndown left\ndown right\nwait 50\nup left\nup right\n",
            { { R, 100, 100, 1000 }, { R, 100, 100, 1100 } } },
        { "two clicks between two polls", kStill + "click left\nclick left\n", {} },
        { "the first press soon after the start", "wait 10\nclick left\n", { { LL, 320, 240, 10 } } },
    };
    for (const Case& c : cases) {
        // Play registers its recorders anew on each call; without the reset, calls would be
        // recorded twice and the earlier cases' calls would remain.
        ResetLibrary();
        EXPECT_EQ(Presses(Play(c.script)), c.presses) << c.name;
    }
}

TEST_F(MouseTest, TheCursorFollowsTheMouseAndAPollWithoutChangeCallsNothing)
{
    HeadlessSession run({ .script = "wait 100\nmouse 100 100\nwait 100\nmouse 630 475\nwait 100\n" });
    AddHandler(Record<EV_MouseMove>, EV_MouseMove);
    AddHandler(Record<EV_LButtonDown>, EV_LButtonDown);
    run.run([&] {
        EnterGraphics();
        PaintPattern();
        mouse_init();
        DoMouseEvents();  // the driver starts at the middle of the screen
        EXPECT_EQ(CountDifferences(run.screen(), [](int x, int y) { return Expected(kArrow, 320, 240, x, y); }), 0);
        // Nothing has changed since the last poll, so the count must stay at the one move already
        // recorded.
        DoMouseEvents();
        EXPECT_EQ(g_calls.size(), 1u);
        dos::delay(100);
        DoMouseEvents();
        EXPECT_EQ(CountDifferences(run.screen(), [](int x, int y) { return Expected(kArrow, 100, 100, x, y); }), 0);
        dos::delay(100);
        DoMouseEvents();
        // At (630, 475) 10 columns and 5 rows fit on the screen. The full comparison also proves
        // that the cursor at (100, 100) is gone.
        EXPECT_EQ(CountDifferences(run.screen(), [](int x, int y) { return Expected(kArrow, 630, 475, x, y); }), 0);
        EXPECT_EQ(mousePosX, 630);
        EXPECT_EQ(mousePosY, 475);
    });
    // A press recorder was registered too, so equality with these three moves also shows that no
    // press was reported.
    const std::vector<Call> expected = {
        { EV_MouseMove, 320, 240, 0 }, { EV_MouseMove, 100, 100, 100 }, { EV_MouseMove, 630, 475, 200 } };
    EXPECT_EQ(g_calls, expected);
}

}  // namespace
}  // namespace mouse
