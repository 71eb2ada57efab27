// Input scripts: one command a line, each happening at the program time that
// the waits before it add up to. The whole script is checked before the
// program starts.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host.h"
#include "program_clock.h"

namespace dosdeck {

// 24 bytes: a long script of keys takes about three times its own size. The
// rare events that carry more (a time of day, a file, a hash) keep it apart.
class ScriptEvent {
public:
    // Live: the script's part ends and live play goes on from here.
    enum class Kind : uint8_t { Key, Mouse, Down, Up, Click, Time, Snap, Check, Live };

    Nanos at {};
    Kind kind {};
    MouseButton button {};
    uint16_t key {};
    int16_t x {};
    int16_t y {};

    static ScriptEvent time(Nanos time_of_day);
    // where: "FILE:LINE", for the reports of a snap or check.
    static ScriptEvent snap(std::string file, std::string where);
    static ScriptEvent check(std::string screen_hash, std::string where);

    Nanos time_of_day() const { return m_detail ? m_detail->time_of_day : Nanos {}; }
    const std::string& file() const { return text(); }
    const std::string& screen_hash() const { return text(); }  // what a check expects
    const std::string& where() const;

private:
    struct Detail {
        Nanos time_of_day {};
        std::string text;
        std::string where;
    };
    // Copies what it points to, as a member of the event would be copied.
    class DetailPointer {
    public:
        DetailPointer() = default;
        explicit DetailPointer(Detail detail) : m_detail(std::make_unique<Detail>(std::move(detail))) {}
        DetailPointer(const DetailPointer& other) : m_detail(other ? std::make_unique<Detail>(*other) : nullptr) {}
        DetailPointer(DetailPointer&&) noexcept = default;
        DetailPointer& operator=(const DetailPointer& other)
        {
            if (this != &other)
                m_detail = other ? std::make_unique<Detail>(*other) : nullptr;
            return *this;
        }
        DetailPointer& operator=(DetailPointer&&) noexcept = default;
        explicit operator bool() const { return m_detail != nullptr; }
        const Detail* operator->() const { return m_detail.get(); }
        const Detail& operator*() const { return *m_detail; }

    private:
        std::unique_ptr<Detail> m_detail;
    };

    const std::string& text() const;

    DetailPointer m_detail;
};

// The line that gives the event in a script ("key Up", "mouse 10 20",
// "time 10:59:30.05"); the time it happens at is the waits' business.
std::string script_line(const ScriptEvent& event);

// The script's event for the screen's key, mouse move or button; nothing for
// the others.
std::optional<ScriptEvent> script_event_of(const InputEvent& event);

// "wait MS" for the span, in milliseconds with as many decimals as it needs.
std::string wait_line(Nanos span);

// "FILE:LINE: what is wrong"
class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Script {
public:
    // The largest script load() reads: 64 MiB, some three million key lines.
    static constexpr size_t kLargestFileBytes = size_t { 64 } << 20;

    static Script parse(std::string_view text, std::string_view file_name);
    // Throws ScriptError "FILE: what is wrong" for a script that cannot be
    // read whole or is larger than kLargestFileBytes.
    static Script load(const std::filesystem::path& file);

    std::span<const ScriptEvent> events() const { return m_events; }
    // When the last wait runs out.
    Nanos end() const { return m_end; }
    // Whether the script ends in a `live` line, after which play goes on live.
    bool goes_live() const { return !m_events.empty() && m_events.back().kind == ScriptEvent::Kind::Live; }

private:
    // parse, telling `parsed` how far into the text it has come now and then:
    // what lies before that is never read again.
    static Script parse(std::string_view text, std::string_view file_name, void (*parsed)(std::string_view, size_t));

    std::vector<ScriptEvent> m_events;
    Nanos m_end { 0 };
};

// Hands out a script's events as program time reaches them.
class ScriptPlayer {
public:
    explicit ScriptPlayer(Script script) : m_script(std::move(script)) {}

    // The events due at or before now, not handed out before.
    std::span<const ScriptEvent> take_due(Nanos now);
    // Checks are left out: they only look at the screen, which stays as it
    // is while time moves, so time need not stop for them.
    std::optional<Nanos> next_event_time() const;
    // The time lines before the first wait and before every other line: they
    // give the time of day from the very start.
    std::span<const ScriptEvent> take_leading_times();
    // The next time at which something happens: an event or the end of the last wait.
    std::optional<Nanos> next_stop(Nanos now) const;
    // Until when nothing is due after now, checks included: the time of the
    // next event not handed out, or the end of the last wait; now itself
    // once the script has played out.
    Nanos quiet_until(Nanos now) const;
    bool played_out(Nanos now) const;
    // The first check or snap not handed out yet, if any: a replay whose
    // program ends before it has not shown what the script says it shows.
    const ScriptEvent* next_unshown() const;

private:
    Script m_script;
    size_t m_next { 0 };
    // The first event at or after m_next that is not a check; it only moves
    // on, as m_next does, so a run of checks is passed over once in all.
    mutable size_t m_next_input { 0 };
};

}  // namespace dosdeck
