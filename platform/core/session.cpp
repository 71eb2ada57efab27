#include "session.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <utility>

#include "dosdeck/shown.h"
#include "sha256.h"
#include "snapshot.h"
#include "whole_file.h"

namespace dosdeck {

namespace {

using namespace std::chrono_literals;

constexpr Nanos kIdleStep = 10ms;
// The screen's event queue counts in whole milliseconds, so the last
// fraction of a wait is slept without it.
constexpr auto kWaitGranularity = 1ms;
constexpr auto kLongestKeyWait = std::chrono::hours(1);
constexpr Nanos kHeadlessStartOfDay = 12h;
constexpr Nanos kRewindSpan = 5s;
constexpr uint16_t kRewindKey = 0x4300;  // F9, without Shift, Ctrl or Alt

Session* g_current = nullptr;

std::optional<std::string> environment(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || !*value)
        return std::nullopt;
    return std::string(value);
}

// The snapshot is written only at the end of the run; a place that could
// never take it is better refused before the run than found after it.
std::filesystem::path writable_snapshot(const std::string& value)
{
    const std::filesystem::path file(value);
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    std::error_code ignored;
    const char* problem = nullptr;
    if (std::filesystem::is_directory(file, ignored))
        problem = std::strerror(EISDIR);
    else if (!std::filesystem::exists(folder, ignored))
        problem = std::strerror(ENOENT);
    else if (!std::filesystem::is_directory(folder, ignored))
        problem = std::strerror(ENOTDIR);
    else if (access(folder.c_str(), W_OK | X_OK) != 0)
        problem = std::strerror(errno);
    else if (std::filesystem::exists(file, ignored) && access(file.c_str(), W_OK) != 0)
        problem = std::strerror(errno);
    else if (is_read_only(file))
        problem = std::strerror(EACCES);
    if (problem)
        throw std::runtime_error("DOSDECK_SNAPSHOT cannot be written to '" + shown(value) + "': " + problem);
    return file;
}

}  // namespace

Options Options::from_environment(std::string program, Nanos delay_unit)
{
    Options options;
    options.program = std::move(program);
    options.delay_unit = delay_unit;
    if (auto video = environment("DOSDECK_VIDEO")) {
        if (*video == "headless")
            options.video = VideoMode::Headless;
        else if (*video != "window")
            throw std::runtime_error("DOSDECK_VIDEO must be window or headless, not '" + *video + "'");
    }
    if (auto input = environment("DOSDECK_INPUT"))
        options.script = Script::load(*input);
    if (auto time = environment("DOSDECK_TIME")) {
        options.start_time = parse_time_of_day(*time);
        if (!options.start_time)
            throw std::runtime_error("DOSDECK_TIME must be HH:MM:SS or HH:MM:SS.hh, not '" + *time + "'");
    }
    if (auto snapshot = environment("DOSDECK_SNAPSHOT"))
        options.snapshot = writable_snapshot(*snapshot);
    if (auto hash = environment("DOSDECK_SNAPSHOT_HASH")) {
        if (*hash != "0" && *hash != "1")
            throw std::runtime_error("DOSDECK_SNAPSHOT_HASH must be 1 or 0, not '" + *hash + "'");
        options.snapshot_hash = *hash == "1";
    }
    if (auto checks = environment("DOSDECK_CHECKS")) {
        if (*checks != "report" && *checks != "stop")
            throw std::runtime_error("DOSDECK_CHECKS must be stop or report, not '" + *checks + "'");
        options.report_checks = *checks == "report";
    }
    if (auto record = environment("DOSDECK_RECORD")) {
        if (options.video == VideoMode::Headless || (options.script && !options.script->goes_live()))
            throw std::runtime_error("DOSDECK_RECORD records what is played in a window; it cannot go with "
                                     "DOSDECK_VIDEO=headless, nor with DOSDECK_INPUT unless its script ends in live");
        options.record = *record;
    }
    options.drive_c = find_drive_c();
    return options;
}

Session::Session(Options options, std::unique_ptr<Host> host)
    : m_options(std::move(options))
    , m_host(host ? std::move(host) : make_host(m_options.video))
    , m_clock(m_options.start_time.value_or(m_host->paced() ? m_host->local_time_of_day() : kHeadlessStartOfDay))
    , m_stdin(*m_host)
    , m_text_screen(*m_host)
    , m_names(m_options.drive_c, std::filesystem::current_path(), m_options.data)
    , m_pacer(*m_host)
    , m_input(choose_input())
{
    m_outer = std::exchange(g_current, this);
    if (m_options.script && m_options.script->goes_live())
        m_fast_until = m_options.script->end();
    if (m_options.rewind && m_recorder)
        m_host->keep_checkpoints();
}

// A rewind plays the session again, so a program that offers it keeps its
// live session as a recording does, if only in memory.
std::unique_ptr<InputSource> Session::choose_input()
{
    const bool resumed = m_options.script && m_options.script->goes_live();
    if (m_options.script && !resumed)
        return make_script_input(std::move(*m_options.script), m_clock);
    if (resumed) {
        // The recording starts at the time of day the script starts with.
        ScriptPlayer player(*m_options.script);
        for (const ScriptEvent& event : player.take_leading_times())
            m_clock.set_time_of_day(event.time_of_day());
        m_pacer.run_fast();
    }
    if (m_options.record || (m_options.rewind && m_host->paced()))
        m_recorder = std::make_unique<Recorder>(m_options.program, m_clock.day_origin(), m_options.record, m_screen);
    auto live = m_recorder ? make_recorded_input(*m_recorder, m_stdin) : make_live_input(m_stdin);
    if (!resumed)
        return live;
    return make_resumed_input(std::move(*m_options.script), m_clock, std::move(live), m_recorder.get());
}

Session::~Session()
{
    if (g_current == this)
        g_current = m_outer;
}

Session& Session::current()
{
    if (!g_current) {
        std::fputs("dosdeck: a platform call was made outside a running program\n", stderr);
        std::abort();
    }
    return *g_current;
}

int Session::run(const std::function<void()>& program_main)
{
    int status = 0;
    try {
        program_main();
    } catch (const ProgramEnd& end) {
        status = end.status;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", m_options.program.c_str(), error.what());
        status = 1;
    }
    if (const int stopped = stopped_status())
        status = stopped;
    else if (status == 0)
        status = script_fully_shown() ? 0 : 3;
    if (!standard_output_written() && status == 0)
        status = 1;
    if (m_graphics_entered && !write_end_snapshot() && status == 0)
        status = 1;
    if (m_options.snapshot_hash) {
        const std::string hash = m_snapshot_hash ? *m_snapshot_hash : sha256_hex(m_screen.pixels());
        std::fprintf(stderr, "screen sha256 %s\n", hash.c_str());
    }
    if (auto error = m_input->finish(m_clock.now())) {
        std::fprintf(stderr, "dosdeck: %s\n", error->c_str());
        status = status == 0 ? 1 : status;
    }
    m_host->close_screen();
    m_stdin.restore();
    return status;
}

void Session::end(int status) { throw ProgramEnd { status }; }

// A replay whose program ended before a check or snap of its script has not
// shown what the script says it shows.
bool Session::script_fully_shown() const
{
    const ScriptEvent* unshown = m_input->unshown();
    if (!unshown)
        return true;
    std::fprintf(stderr, "%s: the program ended before this line\n", unshown->where().c_str());
    return false;
}

// Output that could not be written is a failure, if only at the end.
bool Session::standard_output_written()
{
    flush_output();
    if (!std::ferror(stdout))
        return true;
    const int error = m_output_error ? m_output_error : EIO;
    std::fprintf(stderr, "%s: cannot write the standard output: %s\n", m_options.program.c_str(), std::strerror(error));
    return false;
}

// The stream keeps only that it failed; the reason is the system's at the time.
void Session::flush_output()
{
    errno = 0;
    if (std::fflush(stdout) != 0 && m_output_error == 0)
        m_output_error = errno;
}

void Session::enter_graphics()
{
    m_painter.reset();
    m_graphics = true;
    m_graphics_entered = true;
    if (m_host->screen_open())
        return;
    try {
        m_host->open_screen(m_options.program);
    } catch (const NoDisplayError& error) {
        std::fprintf(stderr, "%s: %s\n", m_options.program.c_str(), error.what());
        end(1);
    }
    m_host->show_system_pointer(!m_hide_pointer);
    m_next_present = m_host->now();
}

void Session::leave_graphics()
{
    if (!m_graphics)
        return;
    write_end_snapshot();
    m_graphics = false;
    m_host->close_screen();
}

// False when the snapshot asked for could not be written.
bool Session::write_end_snapshot()
{
    if (m_snapshot_taken)
        return !m_snapshot_failed;
    m_snapshot_taken = true;
    if (m_options.snapshot_hash)
        m_snapshot_hash = sha256_hex(m_screen.pixels());
    if (!m_options.snapshot)
        return true;
    if (auto error = write_snapshot(m_screen, *m_options.snapshot)) {
        std::fprintf(stderr, "dosdeck: %s\n", error->c_str());
        m_snapshot_failed = true;
    }
    return !m_snapshot_failed;
}

// Everything that happens at each point where program time may move: the
// screen's events, the input due, a frame shown.
void Session::take_input()
{
    end_if_stopped();
    if (m_pacer.pump_due())
        pump();
    m_input->take_due(*this);
    offer_checkpoint();
    rewind_if_asked();
    present_if_due();
}

// What comes after F9 is the rewound program's input.
void Session::pump()
{
    m_events.clear();
    m_host->poll_events(m_events);
    for (const InputEvent& event : m_events) {
        if (m_rewind_asked)
            m_after_rewind.push_back(event);
        else if (event.kind == InputEvent::Kind::Screenshot)
            save_screenshot();
        else if (asks_rewind(event))
            m_rewind_asked = true;
        else
            m_input->offer(event, *this);
    }
}

// While a game that rewinds is played, in its window, the host may keep a
// copy of it here (a resumed session's replayed part included). A copy woken by a rewind plays at full speed what was given from
// here to the rewind's target, then goes on live.
void Session::offer_checkpoint()
{
    if (!m_options.rewind || !m_recorder || !m_host->screen_open())
        return;
    const Nanos live_at = m_pacer.paced() ? m_clock.now() : std::max(m_clock.now(), m_fast_until);
    auto woken = m_host->offer_checkpoint(m_clock.now(), live_at, [this] { return m_recorder->prepare_copy(); });
    if (!woken)
        return;
    m_recorder->resume_copy();
    Script handed = Script::parse(*woken, "rewind");
    m_fast_until = handed.end();
    m_input = make_resumed_input(std::move(handed), m_clock, make_recorded_input(*m_recorder, m_stdin),
        m_recorder.get());
    m_pacer.run_fast();
    m_screen.mark_dirty();
    m_next_present = m_host->now();
}

bool Session::asks_rewind(const InputEvent& event) const
{
    return m_options.rewind && event.kind == InputEvent::Kind::Key && event.bios_code == kRewindKey;
}

// The program goes back to five seconds before now and plays live from
// there: the newest copy of it kept before then plays at full speed to that
// moment, or, on a host that keeps none, the program starts afresh and plays
// its whole session so. Now is where the key would have reached the program,
// as any other key; input that came after it reaches the rewound program.
void Session::rewind()
{
    m_rewind_asked = false;
    std::vector<InputEvent> after = std::exchange(m_after_rewind, {});
    if (!m_recorder)
        return;
    flush_output();
    const Nanos to = std::max(Nanos::zero(), m_clock.now() - kRewindSpan);
    std::vector<ScriptEvent> then;
    for (const InputEvent& event : after) {
        auto given = script_event_of(event);
        if (given && !asks_rewind(event))
            then.push_back(*given);
    }
    m_host->rewind_in_place(to, [&](uint64_t mark, Nanos from) {
        return m_recorder->played_between(mark, from, std::max(from, to), then);
    });
    m_stdin.restore();
    try {
        m_host->start_over(m_recorder->resumed_at(std::max(Nanos::zero(), m_clock.now() - kRewindSpan)));
    } catch (const std::runtime_error& error) {
        std::fprintf(stderr, "dosdeck: cannot rewind: %s\n", error.what());
        if (m_graphics && !m_host->screen_open())
            end(1);
    }
}

void Session::present_if_due()
{
    if (!m_host->screen_open() || !m_screen.dirty())
        return;
    auto now = m_host->now();
    if (now < m_next_present || !m_host->present(m_screen))
        return;
    m_screen.mark_presented();
    m_pacer.note_frame();
    m_next_present = now + m_host->refresh_interval();
}

void Session::give(const ScriptEvent& event)
{
    switch (event.kind) {
    case ScriptEvent::Kind::Key:
        m_keys.push(event.key);
        break;
    case ScriptEvent::Kind::Mouse:
        m_mouse.move_to(event.x, event.y);
        break;
    case ScriptEvent::Kind::Down:
        m_mouse.press(event.button);
        break;
    case ScriptEvent::Kind::Up:
        m_mouse.release(event.button);
        m_mouse.mark_release_scripted(event.button);
        break;
    case ScriptEvent::Kind::Click:
        m_mouse.press(event.button);
        m_mouse.release(event.button);
        m_mouse.mark_release_scripted(event.button);
        break;
    case ScriptEvent::Kind::Time:
        m_clock.set_time_of_day(event.time_of_day());
        break;
    case ScriptEvent::Kind::Snap:
        snap(event);
        break;
    case ScriptEvent::Kind::Check:
        check_screen(event);
        break;
    case ScriptEvent::Kind::Live:
        break;
    }
}

// A replay that has gone astray stops where it first shows, leaving its
// snapshot to look at.
void Session::check_screen(const ScriptEvent& event)
{
    const std::string now = sha256_hex(m_screen.pixels());
    if (m_options.report_checks) {
        std::fprintf(stderr, "%s: screen %s\n", event.where().c_str(), now.c_str());
        return;
    }
    if (now == event.screen_hash())
        return;
    if (m_graphics_entered)
        write_end_snapshot();
    std::fprintf(stderr, "%s: the screen differs (%s now)\n", event.where().c_str(), now.c_str());
    end(3);
}

// A script that asks for a picture it cannot get has failed; going on
// would only make its later pictures and checks meaningless.
void Session::snap(const ScriptEvent& event)
{
    if (auto error = write_snapshot(m_screen, event.file())) {
        std::fprintf(stderr, "%s: %s\n", event.where().c_str(), error->c_str());
        end(1);
    }
}

void Session::save_screenshot()
{
    std::filesystem::path file;
    do {
        file = std::filesystem::current_path()
            / (m_options.program + "-screenshot-" + std::to_string(++m_screenshot_count) + ".bmp");
    } while (std::filesystem::exists(file));
    if (auto error = write_snapshot(m_screen, file))
        std::fprintf(stderr, "dosdeck: %s\n", error->c_str());
    else
        std::fprintf(stderr, "screenshot saved to %s\n", file.c_str());
}

// Moves program time forward, stopping at each of the input's events on the
// way; on a paced host each stop waits until real time has caught up.
void Session::advance(Nanos to)
{
    while (m_clock.now() < to) {
        auto next = m_input->next_event_time(m_clock.now());
        m_clock.advance_to(next && *next < to ? *next : to);
        m_mouse.time_passed();
        if (auto deadline = m_pacer.sleep_needed(m_clock.now()))
            sleep_real(*deadline);
        take_input();
    }
}

void Session::step_least()
{
    m_clock.advance_to(m_clock.now() + Nanos(1));
    m_mouse.time_passed();
}

// While dirty, the screen is shown at the next refresh even mid-sleep.
RealClock::time_point Session::next_wake(RealClock::time_point deadline) const
{
    return m_screen.dirty() ? std::min(deadline, m_next_present) : deadline;
}

// Sleeps in real time until the deadline, showing frames meanwhile; input
// from the screen ends the sleep at once, so that the program sees it now.
void Session::sleep_real(RealClock::time_point deadline)
{
    flush_output();
    for (;;) {
        end_if_stopped();
        present_if_due();
        if (deadline_reached(deadline))
            return;
        m_host->sleep_until(next_wake(deadline));
        pump();
        if (!m_events.empty())
            return;
    }
}

// True once the deadline has come; the last fraction is slept here.
bool Session::deadline_reached(RealClock::time_point deadline)
{
    const auto remaining = deadline - m_host->now();
    if (remaining >= kWaitGranularity)
        return false;
    if (remaining > RealClock::duration::zero())
        m_host->sleep_until(deadline);
    return true;
}

// One wait for the screen's or the terminal's input; true when some came.
bool Session::wait_for_live_input(RealClock::time_point deadline)
{
    end_if_stopped();
    present_if_due();
    if (m_host->screen_open()) {
        m_host->sleep_until(next_wake(deadline));
        pump();
        return !m_events.empty();
    }
    if (m_stdin.at_end()) {
        m_host->sleep_until(deadline);
        return false;
    }
    m_stdin.fill(deadline);
    return m_stdin.has_bytes();
}

// Live input: an idle step ends early when a key or the mouse comes; a key
// wait waits for them however long they take. Program time then follows
// real time on a paced host; on an unpaced one an idle step is a plain step.
void Session::wait_live(Nanos to)
{
    flush_output();
    if (to == Nanos::max()) {
        wait_for_live_input(m_host->now() + kLongestKeyWait);
        if (m_pacer.paced())
            m_clock.advance_to(m_pacer.program_time_at(m_host->now()));
    } else if (!m_pacer.paced()) {
        advance(to);
        return;
    } else {
        auto deadline = m_pacer.idle_deadline(to, m_screen.dirty());
        while (!deadline_reached(deadline) && !wait_for_live_input(deadline)) { }
        m_clock.advance_to(std::min(to, m_pacer.program_time_at(m_host->now())));
    }
    m_mouse.time_passed();
    rewind_if_asked();
}

bool Session::take_key_if_typed()
{
    if (!m_keys.empty())
        return true;
    if (auto code = m_input->typed_key(*this))
        m_keys.push(*code);
    return !m_keys.empty();
}

void Session::rewind_if_asked()
{
    if (m_rewind_asked)
        rewind();
}

// The status of a process ended by the stop signal the host noted, or 0.
int Session::stopped_status() const
{
    const int signal_number = m_host->stop_signal();
    return signal_number ? 128 + signal_number : 0;
}

void Session::end_if_stopped()
{
    if (const int stopped = stopped_status())
        end(stopped);
}

void Session::end_if_used_up()
{
    if (m_input->used_up(*this))
        end(0);
}

std::optional<uint16_t> Session::poll_key()
{
    take_input();
    take_key_if_typed();
    if (auto key = m_keys.peek()) {
        m_delay_since_poll = false;
        return key;
    }
    end_if_used_up();
    if (!m_delay_since_poll)
        m_input->idle_step(*this, kIdleStep);
    m_delay_since_poll = false;
    return std::nullopt;
}

uint16_t Session::wait_key()
{
    take_input();
    flush_output();
    for (;;) {
        take_key_if_typed();
        if (auto key = m_keys.pop()) {
            m_delay_since_poll = false;
            return *key;
        }
        end_if_used_up();
        if (!m_input->wait_for_key(*this))
            end(0);
    }
}

void Session::delay(uint16_t milliseconds)
{
    m_delay_since_poll = true;
    advance(m_clock.now() + m_options.delay_unit * milliseconds);
}

bool Session::mouse_call(dos::REGS& regs)
{
    if (regs.x.ax == 0) {
        // Reset first, so that input given for this moment (a script's
        // opening "mouse X Y") lands on the fresh driver.
        m_hide_pointer = true;
        m_host->show_system_pointer(false);
        bool answered = m_mouse.call(regs);
        take_input();
        return answered;
    }
    take_input();
    if (regs.x.ax == 3)
        end_if_used_up();
    return m_mouse.call(regs);
}

std::optional<std::string> Session::read_word()
{
    flush_output();
    auto word = m_stdin.read_word();
    end_if_stopped();
    return word;
}

int16_t Session::rand()
{
    m_random = m_random * 1103515245u + 12345u;
    return static_cast<int16_t>((m_random / 65536) % 32768);
}

}  // namespace dosdeck
