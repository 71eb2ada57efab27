#include "session.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>
#include <unistd.h>
#include <utility>

#include "sha256.h"
#include "snapshot.h"

namespace dosdeck {

namespace {

using namespace std::chrono_literals;

constexpr Nanos kIdleStep = 10ms;
// Sleeping for less than this costs more wake-ups than it saves.
constexpr auto kMinSleep = 8ms;
// Waits pump the window on their own; this only bounds the delay of input
// for a program that is too busy to wait.
constexpr auto kPumpInterval = 8ms;
constexpr auto kWaitGranularity = 1ms;
// A program that falls this far behind real time stops trying to catch up.
constexpr auto kMaxLag = 50ms;
constexpr Nanos kHeadlessStartOfDay = 12h;

Session* g_current = nullptr;

Nanos local_time_of_day()
{
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local {};
    localtime_r(&t, &local);
    auto centis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() / 10 % 100;
    return std::chrono::hours(local.tm_hour) + std::chrono::minutes(local.tm_min)
        + std::chrono::seconds(local.tm_sec) + std::chrono::milliseconds(centis * 10);
}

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
    if (problem)
        throw std::runtime_error("DOSDECK_SNAPSHOT cannot be written to '" + value + "': " + problem);
    return file;
}

}  // namespace

// Keeps program time from running ahead of real time in a window.
class Session::Pacer {
public:
    Pacer() : m_real_anchor(RealClock::now()) {}

    RealClock::time_point deadline(Nanos program_time) const
    {
        return m_real_anchor + std::chrono::duration_cast<RealClock::duration>(program_time - m_program_anchor);
    }
    Nanos program_time_at(RealClock::time_point real) const
    {
        return m_program_anchor + std::chrono::duration_cast<Nanos>(real - m_real_anchor);
    }
    void forgive_lag(Nanos program_time, RealClock::time_point now)
    {
        if (now - deadline(program_time) > kMaxLag) {
            m_real_anchor = now;
            m_program_anchor = program_time;
        }
    }
    bool pump_due(RealClock::time_point now)
    {
        if (now - m_last_pump < kPumpInterval)
            return false;
        m_last_pump = now;
        return true;
    }

private:
    RealClock::time_point m_real_anchor;
    Nanos m_program_anchor { 0 };
    RealClock::time_point m_last_pump {};
};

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
            throw std::runtime_error("DOSDECK_TIME must be HH:MM:SS, not '" + *time + "'");
    }
    if (auto snapshot = environment("DOSDECK_SNAPSHOT"))
        options.snapshot = writable_snapshot(*snapshot);
    options.snapshot_hash = environment("DOSDECK_SNAPSHOT_HASH") == "1";
    if (auto record = environment("DOSDECK_RECORD")) {
        if (options.video == VideoMode::Headless || options.script)
            throw std::runtime_error("DOSDECK_RECORD records what is played in a window; it cannot go with "
                                     "DOSDECK_VIDEO=headless or DOSDECK_INPUT");
        options.record = *record;
    }
    options.drive_c = find_drive_c();
    return options;
}

Session::Session(Options options, std::unique_ptr<Backend> backend)
    : m_options(std::move(options))
    , m_backend(backend ? std::move(backend) : make_backend(m_options.video, m_options.program))
    , m_stdin(make_stdin_device())
    , m_names(m_options.drive_c, std::filesystem::current_path())
{
    Nanos start = m_options.start_time.value_or(m_backend->realtime() ? local_time_of_day() : kHeadlessStartOfDay);
    m_clock = ProgramClock(start);
    if (m_options.script) {
        m_player.emplace(*m_options.script);
        // So that a program that reads the clock before any input sees them.
        for (const ScriptEvent& event : m_player->take_leading_times())
            m_clock.set_time_of_day(event.time_of_day);
    }
    if (m_options.record)
        m_recorder = std::make_unique<Recorder>(*m_options.record, m_options.program, start, m_screen);
    if (m_backend->realtime())
        m_pacer = std::make_unique<Pacer>();
    m_outer = std::exchange(g_current, this);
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
    if (const int signal_number = StopSignals::pending())
        status = 128 + signal_number;
    std::fflush(stdout);
    if (m_graphics_entered && !write_end_snapshot() && status == 0)
        status = 1;
    if (m_options.snapshot_hash) {
        const std::string hash = m_snapshot_hash ? *m_snapshot_hash : sha256_hex(m_screen.pixels());
        std::fprintf(stderr, "screen sha256 %s\n", hash.c_str());
    }
    if (m_recorder) {
        if (auto error = m_recorder->finish(m_clock.now())) {
            std::fprintf(stderr, "dosdeck: %s\n", error->c_str());
            status = status == 0 ? 1 : status;
        }
    }
    if (m_backend->is_open())
        m_backend->close();
    m_stdin.restore();
    return status;
}

void Session::end(int status) { throw ProgramEnd { status }; }

void Session::enter_graphics()
{
    m_painter.reset();
    m_graphics = true;
    m_graphics_entered = true;
    if (m_backend->is_open())
        return;
    try {
        m_backend->open(m_options.program);
    } catch (const NoDisplayError& error) {
        std::fprintf(stderr, "%s: %s\n", m_options.program.c_str(), error.what());
        end(1);
    }
    m_backend->show_system_pointer(!m_hide_pointer);
    m_next_present = RealClock::now();
}

void Session::leave_graphics()
{
    if (!m_graphics)
        return;
    write_end_snapshot();
    m_graphics = false;
    if (m_backend->is_open())
        m_backend->close();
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
// window's events, the script's due events, a frame shown.
void Session::take_input()
{
    end_if_stopped();
    // A game loop comes here thousands of times a second; asking the window
    // system that often costs more than the game.
    if (m_pacer && m_pacer->pump_due(RealClock::now()))
        pump_backend();
    if (m_player) {
        for (const ScriptEvent& event : m_player->take_due(m_clock.now()))
            apply(event);
    }
    take_recorded_input();
    present_if_due();
}

void Session::take_recorded_input()
{
    if (!m_recorder)
        return;
    for (const ScriptEvent& event : m_recorder->take(m_clock.now()))
        apply(event);
}

// A replay stops when program time reaches the next event. Live input that
// came while the program was ahead of real time has nowhere later to stop,
// so time moves on by the least step, as it does in the replay.
void Session::take_recorded_input_after_wait()
{
    if (!m_recorder)
        return;
    if (m_recorder->holding() && !m_recorder->time_moved(m_clock.now())) {
        m_clock.advance_to(m_clock.now() + Nanos(1));
        m_mouse.time_passed();
    }
    take_recorded_input();
}

void Session::pump_backend()
{
    if (!m_backend->is_open())
        return;
    m_events.clear();
    m_backend->poll(m_events);
    for (const InputEvent& event : m_events)
        apply(event);
}

void Session::present_if_due()
{
    if (!m_backend->is_open() || !m_screen.dirty())
        return;
    auto now = RealClock::now();
    if (now < m_next_present)
        return;
    m_backend->present(m_screen);
    m_screen.mark_presented();
    m_next_present = now + m_backend->refresh_interval();
}

void Session::apply(const InputEvent& event)
{
    switch (event.kind) {
    case InputEvent::Kind::Quit:
        if (!m_recorder)
            end(0);
        m_recorder->hold(event);
        return;
    case InputEvent::Kind::Screenshot:
        save_screenshot();
        return;
    default:
        break;
    }
    if (m_player)
        return;  // a script replaces the window's keys and mouse
    if (m_recorder) {
        m_recorder->hold(event);
        return;
    }
    switch (event.kind) {
    case InputEvent::Kind::Key:
        m_keys.push(event.bios_code);
        break;
    case InputEvent::Kind::MouseMove:
        m_mouse.move_to(event.x, event.y);
        break;
    case InputEvent::Kind::MouseButton:
        if (event.pressed)
            m_mouse.press(event.button);
        else
            m_mouse.release(event.button);
        break;
    default:
        break;
    }
}

void Session::apply(const ScriptEvent& event)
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
        m_clock.set_time_of_day(event.time_of_day);
        break;
    case ScriptEvent::Kind::Snap:
        snap(event.file);
        break;
    case ScriptEvent::Kind::Check:
        check_screen(event);
        break;
    }
}

// A replay that has gone astray stops where it first shows, leaving its
// snapshot to look at.
void Session::check_screen(const ScriptEvent& event)
{
    const std::string now = sha256_hex(m_screen.pixels());
    if (now == event.screen_hash)
        return;
    if (m_graphics_entered)
        write_end_snapshot();
    std::fprintf(stderr, "%s: the screen differs (%s now)\n", event.where.c_str(), now.c_str());
    end(3);
}

// A script that asks for a picture it cannot get has failed; going on
// would only make its later pictures and checks meaningless.
void Session::snap(const std::filesystem::path& file)
{
    if (auto error = write_snapshot(m_screen, file)) {
        std::fprintf(stderr, "dosdeck: %s\n", error->c_str());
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

// Moves program time forward, stopping at each script event on the way; in a
// window each stop waits until real time has caught up.
void Session::advance(Nanos to)
{
    while (m_clock.now() < to) {
        Nanos stop = to;
        if (m_player) {
            auto next = m_player->next_event_time();
            if (next && *next > m_clock.now() && *next < to)
                stop = *next;
        }
        m_clock.advance_to(stop);
        m_mouse.time_passed();
        if (m_pacer) {
            auto now = RealClock::now();
            m_pacer->forgive_lag(m_clock.now(), now);
            auto deadline = m_pacer->deadline(m_clock.now());
            if (deadline - now >= kMinSleep)
                wait_real(deadline);
        }
        take_input();
    }
}

// Sleeps in real time until the deadline, showing frames and taking the
// window's events meanwhile.
void Session::wait_real(RealClock::time_point deadline)
{
    for (;;) {
        end_if_stopped();
        present_if_due();
        if (finish_if_close(deadline))
            return;
        if (m_backend->is_open()) {
            m_backend->wait(m_screen.dirty() ? std::min(deadline, m_next_present) : deadline);
            pump_backend();
        } else {
            std::fflush(stdout);
            m_backend->wait(deadline);
        }
    }
}

// The event queue's waits count in whole milliseconds, so the last fraction
// of a wait is slept here; true once the deadline has come.
bool Session::finish_if_close(RealClock::time_point deadline)
{
    auto now = RealClock::now();
    if (deadline - now >= kWaitGranularity)
        return false;
    if (now < deadline)
        std::this_thread::sleep_until(deadline);
    return true;
}

void Session::idle_step()
{
    Nanos target = m_clock.now() + kIdleStep;
    if (m_player) {
        if (auto stop = m_player->next_stop(m_clock.now()); stop && *stop < target)
            target = *stop;
        advance(target);
        return;
    }
    if (!m_pacer) {
        advance(target);
        return;
    }
    // Live input: the step ends early when a key or the mouse comes.
    std::fflush(stdout);
    auto deadline = m_pacer->deadline(target);
    while (!finish_if_close(deadline) && !wait_for_live_input(deadline)) { }
    m_clock.advance_to(std::min(target, m_pacer->program_time_at(RealClock::now())));
    m_mouse.time_passed();
    take_recorded_input_after_wait();
}

// One wait for the window's or the terminal's input; true when some came.
bool Session::wait_for_live_input(RealClock::time_point deadline)
{
    end_if_stopped();
    present_if_due();
    if (m_backend->is_open()) {
        m_backend->wait(m_screen.dirty() ? std::min(deadline, m_next_present) : deadline);
        pump_backend();
        return !m_events.empty();
    }
    if (m_stdin.at_end()) {
        m_backend->wait(deadline);
        return false;
    }
    m_stdin.fill(deadline);
    return m_stdin.has_bytes();
}

bool Session::stdin_gives_keys() const { return !m_player && !m_backend->is_open(); }

void Session::take_stdin_key()
{
    m_stdin.fill(RealClock::time_point {});
    if (auto code = m_stdin.take_key())
        m_keys.push(*code);
}

void Session::end_if_stopped()
{
    if (int signal_number = StopSignals::pending())
        end(128 + signal_number);
}

void Session::end_if_used_up()
{
    if (m_recorder && m_recorder->quit_taken() && m_keys.empty() && !m_mouse.scripted_release_waiting())
        end(0);
    if (m_player) {
        if (m_player->played_out(m_clock.now()) && m_keys.empty() && !m_mouse.scripted_release_waiting())
            end(0);
        return;
    }
    if (stdin_gives_keys() && m_stdin.at_end() && m_keys.empty())
        end(0);
}

std::optional<uint16_t> Session::poll_key()
{
    take_input();
    if (m_keys.empty() && stdin_gives_keys())
        take_stdin_key();
    if (auto key = m_keys.peek()) {
        m_delay_since_poll = false;
        return key;
    }
    end_if_used_up();
    if (!m_delay_since_poll)
        idle_step();
    m_delay_since_poll = false;
    return std::nullopt;
}

uint16_t Session::wait_key()
{
    take_input();
    std::fflush(stdout);
    for (;;) {
        if (m_keys.empty() && stdin_gives_keys())
            take_stdin_key();
        if (auto key = m_keys.pop()) {
            m_delay_since_poll = false;
            return *key;
        }
        end_if_used_up();
        if (m_player) {
            auto stop = m_player->next_stop(m_clock.now());
            if (!stop)
                end(0);  // nothing the script still holds can be a key
            advance(*stop);
            continue;
        }
        if (m_recorder && m_recorder->quit_taken())
            end(0);  // as in the replay, whose script is used up
        auto far = RealClock::now() + std::chrono::hours(1);
        wait_for_live_input(far);
        if (m_pacer)
            m_clock.advance_to(m_pacer->program_time_at(RealClock::now()));
        m_mouse.time_passed();
        take_recorded_input_after_wait();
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
        if (m_backend->is_open())
            m_backend->show_system_pointer(false);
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
    std::fflush(stdout);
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
