// The whole contract between the platform core and the host it runs on: the
// screen and its events, the real clock, standard input, text output and the
// terminal. The core owns program time, the key buffer, the mouse driver and
// the input scripts; a host only shows frames, reports input, tells the time
// and sleeps.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "framebuffer.h"

namespace dosdeck {

using RealClock = std::chrono::steady_clock;

enum class MouseButton : uint8_t { Left, Right };

struct InputEvent {
    // Screenshot asks the core to save the screen; Quit ends the program.
    enum class Kind : uint8_t { Key, MouseMove, MouseButton, Screenshot, Quit };

    Kind kind {};
    uint16_t bios_code {};  // Key: scan code << 8 | character
    int16_t x {};           // MouseMove: screen coordinates
    int16_t y {};
    MouseButton button {};  // MouseButton
    bool pressed {};
};

// Raised by open_screen() when there is no display to show a window on.
class NoDisplayError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What every host does, grouped by job. Each function means the same in
// every host (the native one, the page, the test host).
class Host {
public:
    virtual ~Host() = default;

    // The clock.
    // True when program time is paced to real time (a window), false when it
    // runs as fast as the machine allows (headless).
    virtual bool paced() const = 0;
    virtual RealClock::time_point now() const = 0;
    // Since local midnight, for a program started without a time of day.
    virtual std::chrono::nanoseconds local_time_of_day() const = 0;
    // Returns at the deadline, not before, unless the screen's input arrives
    // first; however finely the host's own waits count, it sleeps the rest.
    // Input that arrived before the call ends it at once in the native host
    // and the test host, not in the page: the core polls before it sleeps.
    virtual void sleep_until(RealClock::time_point deadline) = 0;

    // The screen: a window or the page's canvas.
    virtual void open_screen(std::string_view title) = 0;
    virtual void close_screen() = 0;
    virtual bool screen_open() const = 0;
    // Shows the frame; false when no screen is open to show it on.
    virtual bool present(const Framebuffer& frame) = 0;
    virtual RealClock::duration refresh_interval() const = 0;
    // The system's own pointer over the screen; the programs draw their own.
    virtual void show_system_pointer(bool shown) = 0;
    // Appends the screen's input that arrived since the last call, without waiting.
    virtual void poll_events(std::vector<InputEvent>& events) = 0;

    // The console: standard input and output and the terminal.
    // Appends standard input's bytes that have arrived, waiting until the
    // deadline at most (a deadline in the past only looks); false once the
    // input has ended.
    virtual bool read_stdin(std::deque<uint8_t>& bytes, RealClock::time_point deadline) = 0;
    // Raw: every key as it is typed, without echo, for the key reads. Not
    // raw: typed lines, echoed and edited, for the console reads. The host
    // gives the terminal back as it was however the process ends.
    virtual void set_stdin_raw(bool raw) = 0;
    // Whether standard output shows the text screen's control sequences.
    virtual bool stdout_is_terminal() const = 0;
    // Whether the text screen has changed the terminal's colours, which a
    // process that must end at once gives back.
    virtual void set_stdout_colored(bool colored) = 0;

    // The run.
    // Replaces this run with a fresh start of the program playing the
    // script, which the core wrote and which goes on live: the program gets
    // no more input or time in this run. The native host executes the
    // program again in this process and does not return; the page halts
    // the run where it next waits and loads itself again; the test host
    // notes the script and throws testing::RunReplaced out of the run.
    // Throws std::runtime_error when it cannot, and the run goes on.
    virtual void start_over(const std::string& script) = 0;

    // Copies of the running program, for rewinding in place. The core
    // decides when a copy is kept, which are let go and which one a rewind
    // wakes (rewind_policy.h); a host only keeps them. Asked once, before
    // the screen opens, in a session that rewinds: false from a host that
    // keeps no copies, whose rewinds start over instead.
    virtual bool keep_copies() { return false; }
    // Keeps a paused copy of the whole program as it is now, as copy `id`
    // (each id larger than the last). Returns nothing, at once, in the run
    // that goes on, and also when no copy could be kept. In the copy it
    // returns only when wake_copy(id) wakes it, with the input handed over.
    virtual std::optional<std::string> keep_copy(uint64_t /*id*/) { return std::nullopt; }
    // Wakes copy `id` with `input` and ends this run quietly: the copy goes
    // on as the program, on the same screen, and the copies kept after it,
    // which it never knew, are let go. Returns false, and the run goes on,
    // when that copy is gone.
    virtual bool wake_copy(uint64_t /*id*/, const std::string& /*input*/) { return false; }
    // Lets copy `id` go; one already gone, or never kept, is no fault.
    virtual void drop_copy(uint64_t /*id*/) { }

    // A signal asking the program to stop, noted since the host started; 0
    // for none. The session ends the program at its next poll or wait.
    virtual int stop_signal() const = 0;
};

enum class VideoMode : uint8_t { Window, Headless };

// The system's local time of day, to the hundredth of a second, as hosts
// with a real clock give it.
std::chrono::nanoseconds system_time_of_day();

// Defined by each host, so that the core never includes one.
std::unique_ptr<Host> make_host(VideoMode mode);

// Once the session has cleaned up: a stop signal that came during the run,
// or since, ends the process as that signal does.
void end_if_signalled();

}  // namespace dosdeck
