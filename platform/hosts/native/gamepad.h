// The gamepads plugged in while a window is open, through SDL's game
// controller API. Their presses become the program's keys and mouse as
// pad_map.h says, as the same input events the keyboard and the mouse give,
// so a recording holds them as keys and mouse. A held direction or button
// repeats as a held key does (X's defaults: after 660 ms, 25 times a second),
// and the right stick moves the pointer, faster the further it leans.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "host.h"
#include "letterbox.h"
#include "pad_map.h"

union SDL_Event;
struct _SDL_GameController;

namespace dosdeck {

class Gamepads {
public:
    // No pads, and no error, where SDL cannot read any.
    explicit Gamepads(PadMap map);
    explicit Gamepads(std::string_view program) : Gamepads(pad_map(program)) {}
    ~Gamepads();
    Gamepads(const Gamepads&) = delete;
    Gamepads& operator=(const Gamepads&) = delete;

    // Has SDL read the pads, which it does only when asked, and queue what
    // they did; before the queue is read.
    void fetch();
    // A pad's event from SDL's queue: true when it was one.
    bool handle(const SDL_Event& event, std::vector<InputEvent>& events);
    // What is due by now: held keys repeated, the pointer moved by the stick.
    void update(RealClock::time_point now, std::optional<ScreenPoint>& pointer, std::vector<InputEvent>& events);
    // When update next has something to do, while a key is held or the stick leans.
    std::optional<RealClock::time_point> next_due() const;

private:
    struct Held {
        bool by_button = false;
        bool by_stick = false;
        std::optional<RealClock::time_point> next_repeat;  // a key's
        bool down() const { return by_button || by_stick; }
    };

    void open(int device_index);
    void set(PadControl control, bool by_stick, bool down, std::vector<InputEvent>& events);
    void lean(int axis, int16_t value, std::vector<InputEvent>& events);
    bool pointer_leans() const;
    void release_all(std::vector<InputEvent>& events);

    PadMap m_map;
    bool m_ready = false;
    std::map<int32_t, _SDL_GameController*> m_pads;  // by SDL's instance id
    std::array<Held, kPadControls> m_held {};
    std::array<float, 2> m_pointer_lean {};  // -1..1, dead zone taken off
    std::array<float, 2> m_pointer_rest {};  // what a pixel's fraction left over
    RealClock::time_point m_last_update {};
};

}  // namespace dosdeck
