// The pads through SDL's game controller API, played by a virtual pad of
// SDL's own with the standard layout.
#include "gamepad.h"

#include "sdl_window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "keys.h"

namespace dosdeck {
namespace {

using namespace std::chrono_literals;

constexpr int kAxes = SDL_CONTROLLER_AXIS_MAX;
constexpr int kButtons = SDL_CONTROLLER_BUTTON_MAX;

// SDL's virtual pad, with a mapping that takes its buttons and axes in SDL's
// own order, attached before the pads under test start and gone after.
class VirtualPad {
public:
    // Each early return leaves m_joystick null, so attached() says no and PadTest skips instead of
    // running on a missing pad.
    VirtualPad()
    {
        // Without SDL's own updating, a changed button or axis reaches the queue only when the
        // pads are fetched, so each test decides which poll sees it.
        SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
            return;
        m_index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, kAxes, kButtons, 0);
        if (m_index < 0)
            return;
        char guid[64];
        // SDL finds a pad's mapping by its GUID, so the mapping line has to begin with the one
        // this pad was given.
        SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(m_index), guid, sizeof guid);
        // The finished line reads GUID,virtual pad,a:b0,b:b1, and so on to leftx:a0 and the other
        // axes. Raw numbers then equal SDL's enum values, which lets button() and axis() pass
        // their argument straight through.
        std::string mapping = std::string(guid) + ",virtual pad,";
        for (int b = 0; b < kButtons; ++b)
            mapping += std::string(SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(b)))
                + ":b" + std::to_string(b) + ",";
        for (int a = 0; a < kAxes; ++a)
            mapping += std::string(SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(a)))
                + ":a" + std::to_string(a) + ",";
        SDL_GameControllerAddMapping(mapping.c_str());
        m_joystick = SDL_JoystickOpen(m_index);
    }
    // The handle is closed before the device is detached, and the queue is emptied last, so that
    // no event of this pad is left for the next test's pad.
    ~VirtualPad()
    {
        if (m_joystick)
            SDL_JoystickClose(m_joystick);
        if (m_index >= 0)
            SDL_JoystickDetachVirtual(m_index);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    bool attached() const { return m_joystick != nullptr; }
    void button(SDL_GameControllerButton b, bool down) { SDL_JoystickSetVirtualButton(m_joystick, b, down ? 1 : 0); }
    void axis(SDL_GameControllerAxis a, int16_t value) { SDL_JoystickSetVirtualAxis(m_joystick, a, value); }

private:
    int m_index = -1;
    SDL_Joystick* m_joystick = nullptr;
};

// The events a window's poll gets from its pads at `now`.
std::vector<InputEvent> poll(Gamepads& pads, std::optional<ScreenPoint>& pointer,
    RealClock::time_point now = RealClock::now())
{
    std::vector<InputEvent> events;
    // Has to come before the queue is read, since pumping alone no longer updates the pads.
    pads.fetch();
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
        pads.handle(event, events);
    // Comes after the queue is drained, so that a release read just now stops a repeat that would
    // otherwise be due.
    pads.update(now, pointer, events);
    return events;
}

// Turns events into words, so that a failed comparison shows them readably. An unexpected kind
// becomes "other" and fails the test rather than vanishing.
std::vector<std::string> described(const std::vector<InputEvent>& events)
{
    std::vector<std::string> lines;
    for (const InputEvent& e : events) {
        switch (e.kind) {
        case InputEvent::Kind::Key: lines.push_back("key " + key_name(e.bios_code)); break;
        case InputEvent::Kind::MouseMove: lines.push_back("mouse " + std::to_string(e.x) + " " + std::to_string(e.y)); break;
        case InputEvent::Kind::MouseButton:
            lines.push_back(std::string(e.pressed ? "down " : "up ") + (e.button == MouseButton::Left ? "left" : "right"));
            break;
        default: lines.push_back("other"); break;
        }
    }
    return lines;
}

using Lines = std::vector<std::string>;

// Every test gets a fresh virtual pad, attached before the test makes its Gamepads, and a pointer
// without a position until the test gives it one. Skipping in SetUp keeps the body from running,
// where button() would be called without a joystick.
class PadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!m_pad.attached())
            GTEST_SKIP() << "SDL gives no virtual pad here: " << SDL_GetError();
    }

    VirtualPad m_pad;
    std::optional<ScreenPoint> m_pointer;
};

TEST_F(PadTest, ButtonsGiveTheProgramsKeysOncePerPress)
{
    struct Case {
        const char* program;
        SDL_GameControllerButton button;
        const char* key;
    };
    for (const Case& c : { Case { "serpent", SDL_CONTROLLER_BUTTON_A, "key Space" },
             Case { "tilepair", SDL_CONTROLLER_BUTTON_A, "key Enter" },
             Case { "serpent", SDL_CONTROLLER_BUTTON_B, "key Esc" },
             Case { "blockfall", SDL_CONTROLLER_BUTTON_START, "key p" },
             Case { "blockfall", SDL_CONTROLLER_BUTTON_DPAD_UP, "key Up" } }) {
        Gamepads pads(c.program);
        // This round comes before the press, so that whatever the newly attached pad brings is not
        // mixed into the round that is compared.
        poll(pads, m_pointer);
        m_pad.button(c.button, true);
        EXPECT_EQ(described(poll(pads, m_pointer)), Lines { c.key }) << c.program << " " << c.button;
        // The button is still down, but far less than 660 ms have passed, so no repeat is due
        // either.
        EXPECT_EQ(described(poll(pads, m_pointer)), Lines {});
        // Released before the next case, whose new Gamepads works on the same virtual pad and must
        // see a fresh press.
        m_pad.button(c.button, false);
        EXPECT_EQ(described(poll(pads, m_pointer)), Lines {});
    }
}

TEST_F(PadTest, TheLeftStickIsTheDpadAndTheTwoTogetherPressOnce)
{
    Gamepads pads("serpent");
    poll(pads, m_pointer);
    // -10000 of 32768 is a lean of about 0.31, and -20000 below is about 0.61, on the other side
    // of one half.
    m_pad.axis(SDL_CONTROLLER_AXIS_LEFTX, -10000);
    EXPECT_EQ(described(poll(pads, m_pointer)), Lines {}) << "leant less than half way";
    m_pad.axis(SDL_CONTROLLER_AXIS_LEFTX, -20000);
    EXPECT_EQ(described(poll(pads, m_pointer)), Lines { "key Left" });
    // The control is already down by the stick, so the button joining in is no new press.
    m_pad.button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    EXPECT_EQ(described(poll(pads, m_pointer)), Lines {});
    // Stick and button both let go here, so that the next direction starts with nothing held.
    m_pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    m_pad.button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false);
    poll(pads, m_pointer);
    // SDL's vertical axis grows downwards, so the largest value means down.
    m_pad.axis(SDL_CONTROLLER_AXIS_LEFTY, 32767);
    EXPECT_EQ(described(poll(pads, m_pointer)), Lines { "key Down" });
}

TEST_F(PadTest, AHeldControlRepeatsAsAHeldKeyDoes)
{
    Gamepads pads("blockfall");
    poll(pads, m_pointer);
    m_pad.button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    // Later polls are given times reckoned from this one, so the test checks the repeats without
    // sleeping through them.
    const auto pressed = RealClock::now();
    EXPECT_EQ(described(poll(pads, m_pointer, pressed)), Lines { "key Right" });
    // A pad plugged in is read again soon, whatever is held.
    ASSERT_TRUE(pads.next_due().has_value());
    // Far earlier than the first repeat at 660 ms, so this due time cannot be the held key's.
    EXPECT_LE(*pads.next_due(), RealClock::now() + 26ms);
    // After 660 ms, then every 40 ms.
    EXPECT_EQ(described(poll(pads, m_pointer, pressed + 650ms)), Lines {});
    EXPECT_EQ(described(poll(pads, m_pointer, pressed + 670ms)), Lines { "key Right" });
    EXPECT_EQ(described(poll(pads, m_pointer, pressed + 690ms)), Lines {});
    EXPECT_EQ(described(poll(pads, m_pointer, pressed + 710ms)), Lines { "key Right" });
    // Due at 660 + 2 * 40 = 740 ms. Reckoned from the poll at 710 ms it would be 750 and give
    // nothing here, so repeats must follow their due times and not the polls that happen to
    // deliver them.
    EXPECT_EQ(described(poll(pads, m_pointer, pressed + 745ms)), Lines { "key Right" });
    m_pad.button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
    // Many repeats would be due by now had the key stayed down; the release gives no event of its
    // own.
    EXPECT_EQ(described(poll(pads, m_pointer, pressed + 2s)), Lines {});
}

TEST_F(PadTest, TheRightStickMovesTilepairsPointerAndTheShouldersClick)
{
    Gamepads pads("tilepair");
    m_pointer = ScreenPoint { 100, 200 };
    const auto start = RealClock::now();
    poll(pads, m_pointer, start);
    m_pad.axis(SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    // Takes in the lean at the same instant as the poll before, so no time has passed and the 40
    // ms below count in full.
    poll(pads, m_pointer, start);
    // All the way right for 40 ms: 420 pixels a second.
    EXPECT_EQ(described(poll(pads, m_pointer, start + 40ms)), Lines { "mouse 116 200" });
    // Each 40 ms is worth 420 * 0.04 = 16.8 pixels. The first step moves 16 and keeps 0.8; the
    // second has 17.6 and moves 17, from 116 to 133. Without the kept fraction it would be 132.
    EXPECT_EQ(described(poll(pads, m_pointer, start + 80ms)), Lines { "mouse 133 200" });
    m_pad.axis(SDL_CONTROLLER_AXIS_RIGHTX, 3000);  // within the dead zone
    EXPECT_EQ(described(poll(pads, m_pointer, start + 120ms)), Lines {});
    m_pad.button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
    EXPECT_EQ(described(poll(pads, m_pointer)), Lines { "down left" });
    m_pad.button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, false);
    // A mouse button reports its release too, unlike a key.
    EXPECT_EQ(described(poll(pads, m_pointer)), Lines { "up left" });
    m_pad.button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
    EXPECT_EQ(described(poll(pads, m_pointer)), Lines { "down right" });
}

TEST_F(PadTest, TheStickMovesNoPointerInAProgramWithoutAMouse)
{
    Gamepads pads("serpent");
    const auto start = RealClock::now();
    poll(pads, m_pointer, start);
    m_pad.axis(SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    poll(pads, m_pointer, start);
    EXPECT_EQ(described(poll(pads, m_pointer, start + 40ms)), Lines {});
    m_pad.button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
    EXPECT_EQ(described(poll(pads, m_pointer)), Lines {});
}

// The window reads its pads at each poll, those plugged in before it opened
// among them, and gives their keys with the keyboard's.
TEST_F(PadTest, AWindowsPollGivesItsPadsKeys)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display to open a window on";
    std::unique_ptr<SdlWindow> window;
    try {
        window = std::make_unique<SdlWindow>("serpent", true, -1);
    } catch (const NoDisplayError& error) {
        GTEST_SKIP() << error.what();
    }
    std::vector<InputEvent> events;
    window->poll(events);
    // Drops what opening the window brought, so that only the pad's key is compared.
    events.clear();
    m_pad.button(SDL_CONTROLLER_BUTTON_START, true);
    window->wait(RealClock::now() + 1s);
    window->poll(events);
    EXPECT_EQ(described(events), Lines { "key p" });
}

}  // namespace
}  // namespace dosdeck
