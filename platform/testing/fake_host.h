// A host on a clock of its own, for testing what the session does in real
// time without waiting for it: real time passes only while the session
// sleeps or waits for input, or when a test says the program was busy.
// Input arrives at given real times, on the screen or on standard input,
// and wakes a sleep on the screen as a window's input does.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <string>
#include <vector>

#include "host.h"

namespace dosdeck::testing {

// Thrown out of the run by start_over, as the other hosts end the run there.
struct RunReplaced { };

// Thrown out of the run by a wake_copy that found its copy: the run ends
// there, and the copy goes on in a run made with FakeHost::woken().
struct CopyWoken {
    uint64_t id;
    std::string input;
    RealClock::time_point at;  // the real time the rewind woke it at
};

class FakeHost final : public Host {
public:
    // Real time since the host was made.
    using Since = RealClock::duration;

    static constexpr Since kRefresh = std::chrono::milliseconds(16);

    explicit FakeHost(bool paced = true) : m_paced(paced) {}

    // Input for the screen, which it reports once it is open.
    void arrive(Since at, InputEvent event);
    // Bytes on standard input; the input ends after the last of them unless
    // it is kept open, as a terminal nobody types on.
    void type(Since at, std::string bytes);
    void keep_stdin_open() { m_stdin_ends = false; }
    // As the page's: a sleep ends for the screen's input that arrives while
    // it sleeps, not for input that came before it and is not yet polled.
    void wake_only_for_new_input() { m_wakes_for_queued_input = false; }
    // The program computes for a while without calling the platform.
    void spend(Since busy) { m_now += busy; }
    void stop(int signal_number) { m_stop_signal = signal_number; }

    Since elapsed() const { return m_now - kStart; }
    int frames_shown() const { return m_frames_shown; }
    // The frame shown last, as the window would show it.
    const Framebuffer& last_shown() const { return m_last_shown; }
    // The scripts the session asked to start afresh with.
    const std::vector<std::string>& started_over() const { return m_started_over; }
    // From now on the program cannot be started afresh: start_over throws
    // std::runtime_error(why), as a host that cannot hand on the script does.
    void refuse_start_over(std::string why) { m_start_over_refused = std::move(why); }
    int sleeps() const { return m_sleeps; }

    // Copies of the program, kept by running it again: keep_copy notes the
    // copy, and a rewind that wakes one throws CopyWoken. The host that
    // woken() makes has the same input; the program run on it from the start
    // reaches the same copy at the same call, and there it wakes, at the
    // rewind's real time, with the input handed to it, the screen's input
    // of the run given up left out.
    void can_keep_copies() { m_keeps_copies = true; }
    std::unique_ptr<FakeHost> woken(const CopyWoken& wake) const;
    // The copies there are, oldest first.
    const std::vector<uint64_t>& copies() const { return m_copies; }
    // From now on, each copy ends as soon as it is kept, as the kernel may end them.
    void copies_die()
    {
        m_copies_die = true;
        m_copies.clear();
    }
    // The program time each copy was kept at, in the order kept, dropped ones too.
    const std::vector<std::pair<uint64_t, std::chrono::nanoseconds>>& kept() const { return m_kept; }

    bool paced() const override { return m_paced; }
    RealClock::time_point now() const override { return m_now; }
    std::chrono::nanoseconds local_time_of_day() const override { return std::chrono::hours(9); }
    void sleep_until(RealClock::time_point deadline) override;

    void open_screen(std::string_view) override { m_screen_open = true; }
    void close_screen() override { m_screen_open = false; }
    bool screen_open() const override { return m_screen_open; }
    bool present(const Framebuffer& frame) override;
    RealClock::duration refresh_interval() const override { return kRefresh; }
    void show_system_pointer(bool) override { }
    void poll_events(std::vector<InputEvent>& events) override;

    bool read_stdin(std::deque<uint8_t>& bytes, RealClock::time_point deadline) override;
    void set_stdin_raw(bool) override { }
    bool stdout_is_terminal() const override { return false; }
    void set_stdout_colored(bool) override { }
    void start_over(const std::string& script) override
    {
        if (m_start_over_refused)
            throw std::runtime_error(*m_start_over_refused);
        m_started_over.push_back(script);
        throw RunReplaced {};
    }
    int stop_signal() const override { return m_stop_signal; }
    bool keep_copies() override { return m_keeps_copies; }
    std::optional<std::string> keep_copy(uint64_t id) override;
    bool wake_copy(uint64_t id, const std::string& input) override;
    void drop_copy(uint64_t id) override;

private:
    template <typename T>
    struct Timed {
        RealClock::time_point at;
        T what;
    };
    static constexpr RealClock::time_point kStart = RealClock::time_point {} + std::chrono::hours(1);

    bool take_typed(std::deque<uint8_t>& bytes);

    bool m_paced;
    RealClock::time_point m_now { kStart };
    std::deque<Timed<InputEvent>> m_screen_input;
    std::deque<Timed<std::string>> m_typed;
    std::deque<Timed<InputEvent>> m_all_screen_input;  // as arrive() was told, for woken()
    std::deque<Timed<std::string>> m_all_typed;
    bool m_stdin_ends { true };
    bool m_wakes_for_queued_input { true };
    bool m_screen_open { false };
    int m_stop_signal { 0 };
    int m_frames_shown { 0 };
    Framebuffer m_last_shown;
    int m_sleeps { 0 };
    std::vector<std::string> m_started_over;
    std::optional<std::string> m_start_over_refused;
    bool m_keeps_copies { false };
    bool m_copies_die { false };
    std::vector<uint64_t> m_copies;
    std::vector<std::pair<uint64_t, std::chrono::nanoseconds>> m_kept;
    std::deque<CopyWoken> m_wakes;  // where the run goes on in copies, the first first
};

}  // namespace dosdeck::testing
