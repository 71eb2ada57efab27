/*
 * Turns SDL's controller events into the program's input: key presses with their own repeat, mouse
 * buttons and pointer moves. fetch has SDL read the pads, handle takes the resulting events and
 * records what is held and how far the pointer's stick leans, and update, given the time, adds the
 * repeats and moves that have come due. next_due tells the caller when to come back for that. What
 * is held is kept per control, not per pad, so all open pads act as one.
 */
#include "gamepad.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace dosdeck {

namespace {

using namespace std::chrono_literals;

constexpr auto kRepeatDelay = 660ms;
constexpr auto kRepeatInterval = 40ms;
// Stick positions as SDL gives them, out of 32767: past the first a stick
// presses its direction, back under the second it lets go.
constexpr int16_t kStickPress = 16384;
// The gap between the two values keeps a stick that trembles near one of them from pressing again
// and again: 17000 presses, 12000 then holds, 9000 lets go, but 12000 from rest does nothing.
constexpr int16_t kStickRelease = 9830;
constexpr float kPointerDeadZone = 0.2f;
// Across the screen's width in about a second and a half, the stick leant all the way.
constexpr float kPointerPixelsPerSecond = 420.0f;
constexpr auto kPointerStep = 16ms;
// SDL reads the pads only when asked; while one is plugged in, a window's
// wait ends this often to read it, 40 times a second.
constexpr auto kPadReadInterval = 25ms;
// A longer gap (a wait the stick did not end) does not fling the pointer.
constexpr auto kLongestPointerStep = 50ms;

std::optional<PadControl> control_of_button(uint8_t button)
{
    switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return PadControl::Up;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PadControl::Down;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PadControl::Left;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PadControl::Right;
    case SDL_CONTROLLER_BUTTON_A: return PadControl::South;
    case SDL_CONTROLLER_BUTTON_B: return PadControl::East;
    case SDL_CONTROLLER_BUTTON_X: return PadControl::West;
    case SDL_CONTROLLER_BUTTON_START: return PadControl::Start;
    case SDL_CONTROLLER_BUTTON_BACK: return PadControl::Back;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return PadControl::RightShoulder;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return PadControl::LeftShoulder;
    default: return std::nullopt;
    }
}

float without_dead_zone(int16_t value)
{
    // The clamp is for -32768, which comes out just below -1.
    const float lean = std::clamp(value / 32767.0f, -1.0f, 1.0f);
    if (std::fabs(lean) < kPointerDeadZone)
        return 0;
    // What is left of the range is stretched to start from 0, so the pointer starts slowly at the
    // zone's edge instead of with a jump: a lean of 0.6 gives (0.6 - 0.2) / 0.8 = 0.5, and a full
    // lean still gives 1.
    return (lean - std::copysign(kPointerDeadZone, lean)) / (1 - kPointerDeadZone);
}

}  // namespace

Gamepads::Gamepads(PadMap map) : m_map(map)
{
    const bool any = std::any_of(m_map.begin(), m_map.end(), [](const PadAction& a) { return a.kind != PadAction::Kind::None; });
    // SDL reads the pads only when asked, at each poll, so that a window
    // with nothing to do is not woken to look at them.
    SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
    // With no action in the map the pads are never started, and m_ready stays false, which also
    // keeps fetch and the destructor away from SDL.
    m_ready = any && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    // SDL tells of the pads plugged in before only once, to whoever started
    // its pads first.
    for (int i = 0; m_ready && i < SDL_NumJoysticks(); ++i) {
        if (SDL_IsGameController(i))
            open(i);
    }
}

// A device index shifts as pads come and go, so pads are kept by instance id, which is also what a
// removal event carries. An added event carries the index. SDL counts the opens of a pad, so
// closing a second one leaves the first in force.
void Gamepads::open(int device_index)
{
    SDL_GameController* pad = SDL_GameControllerOpen(device_index);
    if (!pad)
        return;
    if (!m_pads.emplace(SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)), pad).second)
        SDL_GameControllerClose(pad);  // open already
}

Gamepads::~Gamepads()
{
    for (auto& [id, pad] : m_pads)
        SDL_GameControllerClose(pad);
    if (m_ready)
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// True means that the event was about a pad, even when it led to no input, as with a button that
// has no control.
bool Gamepads::handle(const SDL_Event& event, std::vector<InputEvent>& events)
{
    switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
        open(event.cdevice.which);
        return true;
    case SDL_CONTROLLERDEVICEREMOVED:
        if (auto found = m_pads.find(event.cdevice.which); found != m_pads.end()) {
            SDL_GameControllerClose(found->second);
            m_pads.erase(found);
            // m_held does not say which pad holds a control, so all are let go; a button down on
            // the pad pulled out would otherwise never come up.
            release_all(events);
        }
        return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        if (auto control = control_of_button(event.cbutton.button))
            set(*control, false, event.type == SDL_CONTROLLERBUTTONDOWN, events);
        return true;
    case SDL_CONTROLLERAXISMOTION:
        lean(event.caxis.axis, event.caxis.value, events);
        return true;
    default:
        return false;
    }
}

void Gamepads::lean(int axis, int16_t value, std::vector<InputEvent>& events)
{
    const auto stick = [&](PadControl less, PadControl more) {
        // Both directions are set from one value, so a stick thrown from one side to the other
        // also lets go of the first: -20000 leans 20000 to `less` and -20000 to `more`. Negating
        // gives an int, so -32768 does not overflow.
        for (auto [control, leaning] : { std::pair { less, -value }, std::pair { more, static_cast<int>(value) } }) {
            const bool down = m_held[static_cast<size_t>(control)].by_stick ? leaning > kStickRelease : leaning > kStickPress;
            set(control, true, down, events);
        }
    };
    switch (axis) {
    case SDL_CONTROLLER_AXIS_LEFTX: stick(PadControl::Left, PadControl::Right); break;
    case SDL_CONTROLLER_AXIS_LEFTY: stick(PadControl::Up, PadControl::Down); break;
    case SDL_CONTROLLER_AXIS_RIGHTX: m_pointer_lean[0] = without_dead_zone(value); break;
    case SDL_CONTROLLER_AXIS_RIGHTY: m_pointer_lean[1] = without_dead_zone(value); break;
    default: break;
    }
}

// A control goes down when the first of its button and its stick does, and
// up when the last of them does.
void Gamepads::set(PadControl control, bool by_stick, bool down, std::vector<InputEvent>& events)
{
    Held& held = m_held[static_cast<size_t>(control)];
    const bool was_down = held.down();
    (by_stick ? held.by_stick : held.by_button) = down;
    if (held.down() == was_down)
        return;
    const PadAction& action = action_of(m_map, control);
    switch (action.kind) {
    case PadAction::Kind::Key:
        if (held.down())
            events.push_back({ .kind = InputEvent::Kind::Key, .bios_code = action.bios_code });
        // A key has no event for its release; letting go only stops the repeat.
        held.next_repeat = held.down() ? std::optional(RealClock::now() + kRepeatDelay) : std::nullopt;
        break;
    case PadAction::Kind::Click:
        events.push_back({ .kind = InputEvent::Kind::MouseButton, .button = action.button, .pressed = held.down() });
        break;
    case PadAction::Kind::Pointer:
    case PadAction::Kind::None:
        break;
    }
}

void Gamepads::release_all(std::vector<InputEvent>& events)
{
    // Both sources must be cleared, since a control comes up only when neither holds it. The lean
    // is zeroed as well, as no event would come to centre the stick of a pad that is gone.
    for (size_t i = 0; i < kPadControls; ++i) {
        set(static_cast<PadControl>(i), false, false, events);
        set(static_cast<PadControl>(i), true, false, events);
    }
    m_pointer_lean = {};
}

bool Gamepads::pointer_leans() const
{
    return action_of(m_map, PadControl::RightStick).kind == PadAction::Kind::Pointer
        && (m_pointer_lean[0] != 0 || m_pointer_lean[1] != 0);
}

void Gamepads::fetch()
{
    if (m_ready)
        SDL_GameControllerUpdate();
}

// An empty `pointer` counts as the middle of the screen, and it is filled in only once the pointer
// really moves.
void Gamepads::update(RealClock::time_point now, std::optional<ScreenPoint>& pointer, std::vector<InputEvent>& events)
{
    for (size_t i = 0; i < kPadControls; ++i) {
        Held& held = m_held[i];
        if (!held.next_repeat || *held.next_repeat > now)
            continue;
        events.push_back({ .kind = InputEvent::Kind::Key, .bios_code = m_map[i].bios_code });
        // Counting from the time it was due keeps the rate steady when calls come a little late:
        // due at 700 ms and called at 710, the next is at 740. Called at 800, that has passed too,
        // so the next is at 840 and the missed repeats are dropped, not sent in a burst.
        held.next_repeat = *held.next_repeat + kRepeatInterval;
        if (*held.next_repeat <= now)
            held.next_repeat = now + kRepeatInterval;
    }
    const auto step = std::min<RealClock::duration>(now - m_last_update, kLongestPointerStep);
    // Set even while the stick is at rest, so that the time spent idle does not count as movement
    // once it leans.
    m_last_update = now;
    if (!pointer_leans())
        return;
    const ScreenPoint from = pointer.value_or(ScreenPoint { kScreenWidth / 2, kScreenHeight / 2 });
    const float seconds = std::chrono::duration<float>(step).count();
    std::array<int, 2> to {};
    const std::array<int, 2> limits { kScreenWidth - 1, kScreenHeight - 1 };
    const std::array<int, 2> at { from.x, from.y };
    for (size_t i = 0; i < 2; ++i) {
        // The part of a pixel left over is carried to the next step, or a slight lean would never
        // move the pointer. Half a lean over 16 ms is 3.36 pixels: steps of 3, 3 and 4 follow,
        // with 0.08 left.
        const float moved = m_pointer_lean[i] * kPointerPixelsPerSecond * seconds + m_pointer_rest[i];
        const float whole = std::trunc(moved);
        m_pointer_rest[i] = moved - whole;
        to[i] = std::clamp(at[i] + static_cast<int>(whole), 0, limits[i]);
    }
    if (to == at)
        return;
    pointer = ScreenPoint { static_cast<int16_t>(to[0]), static_cast<int16_t>(to[1]) };
    events.push_back({ .kind = InputEvent::Kind::MouseMove, .x = pointer->x, .y = pointer->y });
}

// Nothing when no key repeats, the pointer is still and no pad is open, so the caller has no
// reason to wake. The time may already have passed, which means that update is due now.
std::optional<RealClock::time_point> Gamepads::next_due() const
{
    std::optional<RealClock::time_point> due;
    const auto sooner = [&](RealClock::time_point at) { due = due ? std::min(*due, at) : at; };
    for (const Held& held : m_held) {
        if (held.next_repeat)
            sooner(*held.next_repeat);
    }
    if (pointer_leans())
        sooner(m_last_update + kPointerStep);
    if (!m_pads.empty())
        sooner(RealClock::now() + kPadReadInterval);
    return due;
}

}  // namespace dosdeck
