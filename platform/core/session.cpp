#include "session.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdio_ext.h>
#include <utility>


namespace dosdeck {

namespace {

using namespace std::chrono_literals;

constexpr Nanos kIdleStep = 10ms;
constexpr auto kLongestKeyWait = std::chrono::hours(1);
constexpr Nanos kHeadlessStartOfDay = 12h;

Session* g_current = nullptr;

}  // namespace

Session::Session(Options options, std::unique_ptr<Host> host)
    : m_options(std::move(options))
    , m_host(host ? std::move(host) : make_host(m_options.video))
    , m_clock(m_options.start_time.value_or(m_host->paced() ? m_host->local_time_of_day() : kHeadlessStartOfDay))
    , m_stdin(*m_host)
    , m_text_screen(*m_host)
    , m_names(m_options.drive_c, std::filesystem::current_path(), m_options.data)
    , m_pacer(*m_host)
    , m_records(m_screen, m_options.program, m_options.snapshot, m_options.snapshot_hash, check_threads())
    , m_presenter(*m_host, m_screen, m_pacer)
    , m_input(choose_input())
{
    m_outer = std::exchange(g_current, this);
    if (m_options.rewind && m_recorder)
        m_rewinder = std::make_unique<Rewinder>(*m_host);
}

// The one place where the input is chosen. A rewind plays the session
// again, so a program that offers it keeps its live session as a recording
// does, if only in memory.
std::unique_ptr<InputSource> Session::choose_input()
{
    const bool resumed = m_options.script && m_options.script->goes_live();
    if (m_options.script && !resumed)
        return make_script_input(std::move(*m_options.script), m_clock);
    if (resumed) {
        m_fast_until = m_options.script->end();
        m_pacer.run_fast();
    }
    std::unique_ptr<InputSource> input
        = resumed ? make_script_input(std::move(*m_options.script), m_clock) : make_live_input();
    // The recording starts at the time of day the script starts with.
    if (m_options.record || (m_options.rewind && m_host->paced()))
        m_recorder = std::make_unique<Recorder>(m_options.program, m_clock.day_origin(), m_options.record, m_screen);
    return input;
}

// Checks are hashed aside only where nothing is shown while the program
// runs on (no window, no checkpoints) and standard output keeps what the
// program writes until it is flushed (no terminal's lines).
unsigned Session::check_threads() const
{
    return m_host->paced() || m_host->stdout_is_terminal() ? 0 : ScreenHasher::threads_available();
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
        // A check still hashing that differs ends the program where it was,
        // whatever ended it later.
        try {
            program_main();
        } catch (...) {
            settle_checks();
            throw;
        }
        settle_checks();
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
    if (m_graphics_entered && !m_records.write_end_snapshot() && status == 0)
        status = 1;
    m_records.print_hash_if_asked();
    if (auto error = m_recorder ? m_recorder->finish(m_clock.now()) : std::nullopt) {
        std::fprintf(stderr, "%s: %s\n", m_options.program.c_str(), error->c_str());
        status = status == 0 ? 1 : status;
    }
    m_host->close_screen();
    m_stdin.restore();
    return status;
}

void Session::end(int status) { throw ProgramEnd { status }; }

// A replay whose program ended before a check or snap of its script has not
// shown what the script says it shows. Closing the window stops a replay as
// a stop signal does, and is no early end.
bool Session::script_fully_shown() const
{
    const ScriptEvent* unshown = m_quit_taken ? nullptr : m_input->unshown();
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
    settle_checks();
    errno = 0;
    if (std::fflush(stdout) != 0 && m_output_error == 0)
        m_output_error = errno;
}

void Session::enter_graphics()
{
    m_painter.reset();
    m_graphics = true;
    m_graphics_entered = true;
    m_quiet_until = Nanos::min();
    if (m_host->screen_open())
        return;
    try {
        m_host->open_screen(m_options.program);
    } catch (const NoDisplayError& error) {
        std::fprintf(stderr, "%s: %s\n", m_options.program.c_str(), error.what());
        end(1);
    }
    m_mouse.screen_opened();
    m_presenter.screen_opened();
}

void Session::leave_graphics()
{
    if (!m_graphics)
        return;
    settle_checks();
    m_records.write_end_snapshot();
    m_graphics = false;
    m_host->close_screen();
}

// Everything that happens at each point where program time may move: the
// screen's events, the input due, a frame shown.
void Session::take_input()
{
    end_if_stopped();
    follow_checks();
    if (in_quiet_stretch())
        m_taken_at = m_clock.now();
    else
        take_all_input();
}

void Session::take_all_input()
{
    const Nanos now = m_clock.now();
    // Live input is asked for only where it can be handed over at once.
    if ((now > m_taken_at || !m_input->live()) && m_pacer.pump_due())
        pump();
    if (now > m_taken_at) {
        m_taken_at = now;
        if (m_recorder)
            m_recorder->time_reached(now);
        if (m_input->live())
            hand_over_live();
    }
    // A copy woken here plays its own input from here, due now included.
    offer_copy();
    for (const ScriptEvent& event : m_input->due(now))
        give(event);
    rewind_if_asked();
    m_presenter.present_if_due();
    note_quiet_stretch(now);
}

// A replay polls the keyboard thousands of times a program second, mostly
// between its events; where nothing asks for the polls (no real time to keep,
// no window, no recording, no live input), the takes up to the next event do
// nothing but note the time.
void Session::note_quiet_stretch(Nanos now)
{
    const bool quiet = !m_pacer.paced() && !m_recorder && !(m_rewinder && m_rewinder->asked()) && !m_host->screen_open();
    m_quiet_until = quiet ? m_input->quiet_until(now) : Nanos::min();
}

// Asks the screen for its input; true when it reported any. Live input is
// handed to the program at the take that follows, at a new program time,
// which is where a replay of the session gives it. While a script plays,
// closing the window ends it; the rest waits for the live play that follows
// (a rewound copy's or a resumed session's), or, with none, is ignored.
bool Session::pump()
{
    m_events.clear();
    m_host->poll_events(m_events);
    return handle_events();
}

bool Session::handle_events()
{
    for (const InputEvent& event : m_events) {
        if (m_rewinder && m_rewinder->take(event))
            continue;
        if (event.kind == InputEvent::Kind::Screenshot)
            m_records.save_screenshot();
        else if (event.kind == InputEvent::Kind::Quit && !m_input->live()) {
            m_quit_taken = true;
            end(0);
        } else if (m_input->goes_live())
            m_pending.push_back(event);
    }
    return !m_events.empty();
}

// The live input that came, handed to the program now, as a replay of the
// session hands it.
void Session::hand_over_live()
{
    for (const InputEvent& event : m_pending) {
        if (event.kind == InputEvent::Kind::Quit)
            m_quit_taken = true;
        else if (auto given = script_event_of(event))
            give(*given);
    }
    m_pending.clear();
}

// While a game that rewinds is played, in its window, the host may keep a
// copy of it here (a resumed session's replayed part included).
void Session::offer_copy()
{
    if (!m_rewinder || !m_rewinder->in_place() || !m_host->screen_open())
        return;
    const Nanos live_at = m_pacer.paced() ? m_clock.now() : std::max(m_clock.now(), m_fast_until);
    const Rewinder::Activity activity { m_recorder->noted(), m_screen.changes() };
    if (auto woken = m_rewinder->offer(m_clock.now(), live_at, activity, [this] { return m_recorder->prepare_copy(); }))
        go_on_as_copy(*woken);
}

// A copy woken by a rewind plays at full speed what was given from here to
// the rewind's target, then goes on live.
void Session::go_on_as_copy(const std::string& handed)
{
    m_recorder->resume_copy();
    m_pending.clear();  // input of the course given up
    Script script = Script::parse(handed, "rewind");
    m_fast_until = script.end();
    m_input = make_script_input(std::move(script), m_clock);
    m_pacer.run_fast();
    m_screen.mark_dirty();
    m_presenter.screen_opened();
}

// The program goes back to five seconds before now and plays live from
// there: the newest copy of it kept before then plays at full speed to that
// moment, or, on a host that keeps none, the program starts afresh and plays
// its whole session so. Now is where the key would have reached the program,
// as any other key; input that came after it reaches the rewound program.
// With no copy left to wake, play goes on as if the key had not come.
// A close that came after the key ends the program where it is, as any
// close does: once it has read the input it was handed before the key.
void Session::rewind()
{
    const std::vector<InputEvent> after = m_rewinder->carry_out();
    if (std::any_of(after.begin(), after.end(), [](const InputEvent& event) { return event.kind == InputEvent::Kind::Quit; })) {
        m_quit_taken = true;
        return;
    }
    flush_output();
    const Nanos to = Rewinder::target(m_clock.now());
    if (m_rewinder->in_place()) {
        std::vector<ScriptEvent> then;
        for (const InputEvent& event : after) {
            if (auto given = script_event_of(event))
                then.push_back(*given);
        }
        m_rewinder->wake(to, [&](uint64_t mark, Nanos from) {
            return m_recorder->played_between(mark, from, std::max(from, to), then);
        });
        std::fprintf(stderr, "%s: cannot rewind: no copy of the program is left to go back to; play goes on\n",
            m_options.program.c_str());
        m_pending.insert(m_pending.end(), after.begin(), after.end());
        return;
    }
    m_stdin.restore();
    try {
        m_host->start_over(m_recorder->resumed_at(to));
    } catch (const std::runtime_error& error) {
        std::fprintf(stderr, "%s: cannot rewind: %s\n", m_options.program.c_str(), error.what());
        if (m_graphics && !m_host->screen_open())
            end(1);
    }
}

// An event handed to the program now, and written down if recording.
void Session::give(const ScriptEvent& given)
{
    if (given.kind != ScriptEvent::Kind::Check)
        settle_checks();
    ScriptEvent event = given;
    event.at = m_clock.now();
    if (m_recorder)
        m_recorder->note(event);
    switch (event.kind) {
    case ScriptEvent::Kind::Key:
        m_keys.push(event.key);
        break;
    case ScriptEvent::Kind::Mouse:
    case ScriptEvent::Kind::Down:
    case ScriptEvent::Kind::Up:
    case ScriptEvent::Kind::Click:
        m_mouse.give(event);
        break;
    case ScriptEvent::Kind::Time:
        m_clock.set_time_of_day(event.time_of_day());
        break;
    case ScriptEvent::Kind::Snap:
        // A script that asks for a picture it cannot get has failed; going
        // on would only make its later pictures and checks meaningless.
        if (!m_records.snap(event))
            end(1);
        break;
    case ScriptEvent::Kind::Check:
        check_screen(event);
        break;
    case ScriptEvent::Kind::Live:
        // The script's part has been played: program time follows real time.
        m_pacer.go_live(m_clock.now());
        break;
    }
}

// A replay that has gone astray stops where it first shows, leaving its
// snapshot to look at. A check hashed aside lets the program run on until
// its hash comes, as long as nothing comes of it: the session settles the
// checks before it hands the program input, writes or shows anything, or
// lets it reach a file, and the program's output is written at each check,
// so that what it wrote since is left unwritten where one differs.
void Session::check_screen(const ScriptEvent& event)
{
    if (m_records.hashes_aside() && __fpending(stdout) > 0)
        flush_output();
    stop_if_differs(m_records.check(event, m_options.report_checks));
}

void Session::settle_checks() { stop_if_differs(m_records.settle()); }

// The checks whose hashes have come; all of them where the program has
// written output since, before anything can write it.
void Session::follow_checks()
{
    if (!m_records.checks_pending())
        return;
    stop_if_differs(__fpending(stdout) > 0 ? m_records.settle() : m_records.checks_done());
}

void Session::stop_if_differs(const std::optional<ScreenRecords::Differing>& differing)
{
    if (!differing)
        return;
    if (differing->found_later)
        __fpurge(stdout);
    if (m_graphics_entered)
        m_records.write_end_snapshot();
    std::fprintf(stderr, "%s: the screen differs (%s now)\n", differing->where.c_str(), differing->hash.c_str());
    end(3);
}

// Moves program time forward, stopping at each of the input's events on the
// way; on a paced host each stop waits until real time has caught up.
void Session::advance(Nanos to)
{
    while (m_clock.now() < to) {
        if (to < m_quiet_until) {
            m_clock.advance_to(to);
            m_mouse.time_passed();
            take_input();
            return;
        }
        auto next = m_input->next_stop(m_clock.now());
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

void Session::carry_out(const InputStep& step)
{
    switch (step.kind) {
    case InputStep::Kind::RunTo:
        advance(step.to);
        break;
    case InputStep::Kind::WaitLive:
        wait_live(step.to);
        break;
    case InputStep::Kind::Ended:
        end(0);
    }
}

// A script's idle step ends at its next stop; one that the switch to live
// play cuts short goes on live, as the whole step would have in a session
// played live from the start.
void Session::idle_step()
{
    const Nanos to = m_clock.now() + kIdleStep;
    const bool was_live = m_input->live();
    carry_out(m_input->idle(m_clock.now(), to));
    if (!was_live && m_input->live() && m_clock.now() < to)
        carry_out(m_input->idle(m_clock.now(), to));
}

// Sleeps in real time until the deadline, showing frames meanwhile; input
// from the screen ends the sleep at once, so that the program sees it now.
void Session::sleep_real(RealClock::time_point deadline)
{
    flush_output();
    m_events.clear();
    m_presenter.sleep_until(deadline, m_events);
    end_if_stopped();
    handle_events();
}

bool Session::deadline_reached(RealClock::time_point deadline) const { return m_host->now() >= deadline; }

// One wait for the screen's or the terminal's input; true when some came.
// Input the screen has had since it was last asked ends the wait at once: a
// host's wait may end only for input that comes while it waits (the page's
// does), and a take at an unmoved program time does not ask for it.
bool Session::wait_for_live_input(RealClock::time_point deadline)
{
    end_if_stopped();
    m_presenter.present_if_due();
    if (m_host->screen_open()) {
        if (pump())
            return true;
        m_presenter.sleep_once(deadline);
        return pump();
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
// Input that came while the program was ahead of real time has nowhere
// later to be taken, so time moves on by the least step, as it does in the
// replay, whose next event stops time there. The screen's input that is not
// handed to the program (the rewind key, a screenshot) ends the wait at once
// but not the step, which the replay, never seeing that input, runs whole.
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
        bool came = false;
        while (!deadline_reached(deadline) && !(came = wait_for_live_input(deadline))) { }
        const bool for_the_program = !m_host->screen_open() || !m_pending.empty();
        m_clock.advance_to(came && !for_the_program ? to : std::min(to, m_pacer.program_time_at(m_host->now())));
    }
    m_mouse.time_passed();
    if (!m_pending.empty() && m_clock.now() <= m_taken_at)
        step_least();
    take_input();
}

bool Session::take_key_if_typed()
{
    if (!m_keys.empty())
        return true;
    if (!in_quiet_stretch() && m_input->live() && !m_host->screen_open()) {
        m_stdin.fill(RealClock::time_point {});
        if (auto code = m_stdin.take_key())
            m_keys.push(*code);
    }
    return !m_keys.empty();
}

void Session::rewind_if_asked()
{
    if (m_rewinder && m_rewinder->asked())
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

// A script is used up once it has given everything and the program has
// read it; live input once the window has been closed, or, with no window,
// standard input has ended, and the program has read what came before.
bool Session::used_up() const
{
    if (in_quiet_stretch() || input_unread())
        return false;
    if (!m_input->live())
        return m_input->played_out(m_clock.now());
    return m_quit_taken || (!m_host->screen_open() && m_stdin.at_end());
}

void Session::end_if_used_up()
{
    if (used_up())
        end(0);
}

bool Session::key_waiting()
{
    take_input();
    if (take_key_if_typed()) {
        m_delay_since_poll = false;
        m_key_at_last_poll = true;
        return true;
    }
    end_if_used_up();
    if (!m_delay_since_poll) {
        settle_wait_after_key();
        idle_step();
    }
    m_delay_since_poll = false;
    m_key_at_last_poll = false;
    return false;
}

// The empty poll that follows a key has had no delay since the poll that
// found the key, and so is an idle step of program time, as every recording
// has it. A game that delays between its empty polls counts its steps in
// those delays alone: were this step also waited for in real time, each key
// would make the game 10 ms slower. So the step's wait is skipped, and owed
// again if the program polls on without a delay, as a loop that only polls
// keeps time by its idle steps. Replays run in program time alone and are
// unchanged.
void Session::settle_wait_after_key()
{
    if (m_wait_skipped)
        m_pacer.owe_wait(kIdleStep);
    m_wait_skipped = m_key_at_last_poll;
    if (m_wait_skipped)
        m_pacer.skip_wait(kIdleStep);
}

uint16_t Session::wait_key()
{
    take_input();
    flush_output();
    for (;;) {
        take_key_if_typed();
        if (auto key = m_keys.pop()) {
            m_delay_since_poll = false;
            m_key_at_last_poll = true;
            return *key;
        }
        end_if_used_up();
        carry_out(m_input->key_wait(m_clock.now()));
    }
}

void Session::delay(uint16_t milliseconds)
{
    m_delay_since_poll = true;
    m_wait_skipped = false;
    advance(m_clock.now() + m_options.delay_unit * milliseconds);
}

bool Session::mouse_call(dos::REGS& regs)
{
    if (MouseGateway::resets(regs)) {
        const bool answered = m_mouse.call(regs);
        take_input();
        return answered;
    }
    take_input();
    if (MouseGateway::reads_buttons(regs))
        end_if_used_up();
    return m_mouse.call(regs);
}

DosNames& Session::names()
{
    settle_checks();
    return m_names;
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
