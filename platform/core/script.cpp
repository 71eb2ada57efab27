/*
 * Reads an input script into timed events, turns events back into script lines, and hands events
 * out as program time passes. Script::load reads the file whole and Script::parse goes through it
 * line by line: waits move a running time on, and other commands become events stamped with it, so
 * events stand in time order. ScriptPlayer relies on that order: m_next is the first event not yet
 * taken, take_leading_times and take_due move it forward, and the other queries look ahead from
 * it. A bad line ends the parse with a ScriptError naming file and line.
 */
#include "script.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <cstdio>
#include <memory>
#ifndef __EMSCRIPTEN__
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "dosdeck/shown.h"
#include "keys.h"

namespace dosdeck {

namespace {

// The words are views into the line, so they last only as long as its text does. Runs of blanks
// count as one gap, and trailing blanks add no empty word.
std::vector<std::string_view> split_words(std::string_view line)
{
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        if (i > start)
            words.push_back(line.substr(start, i - start));
    }
    return words;
}

// The longest wait a script may give, in whole milliseconds: 2^31 - 1.
constexpr int64_t kLongestWaitMs = 2'147'483'647;
// What a message quotes of a script's word, in characters.
constexpr size_t kLongestQuote = 80;

// A byte as a message shows it: printable ASCII as it is, a backslash
// doubled, everything else as \xHH, so that no control sequence reaches
// the terminal.
std::string shown_byte(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\\')
        return "\\\\";
    if (byte >= 0x20 && byte < 0x7F)
        return std::string(1, c);
    static constexpr char kDigits[] = "0123456789abcdef";
    return { '\\', 'x', kDigits[byte >> 4], kDigits[byte & 0x0F] };
}

// A word of the script in quotes, cut with an ellipsis after 80 characters.
std::string quoted(std::string_view word)
{
    std::string shown;
    size_t i = 0;
    for (; i < word.size(); ++i) {
        std::string piece = shown_byte(word[i]);
        // Counted as shown, in whole pieces, so an escape is never cut in half: of bytes such as
        // 0x01, four characters each, 20 fit.
        if (shown.size() + piece.size() > kLongestQuote)
            break;
        shown += piece;
    }
    return "'" + shown + (i < word.size() ? "\u2026'" : "'");
}

// A NUL would cut the name short, a carriage return hide in it.
bool has_control_byte(std::string_view text)
{
    for (char c : text) {
        // Unsigned, so that the bytes of UTF-8 names from 0x80 up do not compare as below 0x20
        // where char is signed.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            return true;
    }
    return false;
}

// The whole word must be the number: "12x", "+5", an empty word and a value beyond int give
// nothing, while "-5" is read and left to the caller's range check.
std::optional<int> parse_int(std::string_view text)
{
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// An empty text is refused too, which makes parse_millis turn down both ".5" and "5.".
bool all_digits(std::string_view text)
{
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return !text.empty();
}

// Text that is no number leaves valid false. A number over the limit sets both valid and too_long
// and may leave span at zero, so parse_wait looks at span last.
struct Millis {
    bool valid { false };
    bool too_long { false };
    Nanos span {};
};

// Milliseconds, whole or with up to six decimals, kept exactly in
// nanoseconds; longer than kLongestWaitMs is too long, however many digits.
Millis parse_millis(std::string_view text)
{
    size_t dot = text.find('.');
    std::string_view whole = text.substr(0, dot);
    std::string_view fraction = dot == std::string_view::npos ? std::string_view {} : text.substr(dot + 1);
    if (!all_digits(whole) || fraction.size() > 6 || (dot != std::string_view::npos && !all_digits(fraction)))
        return {};
    int64_t ms = 0;
    auto [end, error] = std::from_chars(whole.data(), whole.data() + whole.size(), ms);
    // Only digits are left, so an error here means a number too large for int64_t. The limit is
    // tested before the multiplication below, which could otherwise overflow.
    if (error != std::errc() || ms > kLongestWaitMs)
        return { .valid = true, .too_long = true };
    int64_t ns = ms * 1'000'000;
    // Each decimal weighs a tenth of the one before: "1.25" gives 1,000,000 + 2 * 100,000 + 5 *
    // 10,000 = 1,250,000 ns.
    int64_t scale = 100'000;
    for (char c : fraction) {
        ns += (c - '0') * scale;
        scale /= 10;
    }
    // The fraction can still pass the limit: 2147483647.5 has an allowed whole part but is too
    // long.
    return { .valid = true, .too_long = ns > kLongestWaitMs * 1'000'000, .span = Nanos(ns) };
}

// "123.456789": milliseconds with as many decimals as the span needs.
std::string millis_text(Nanos span)
{
    const int64_t ns = span.count();
    std::string text = std::to_string(ns / 1'000'000);
    int64_t fraction = ns % 1'000'000;
    if (fraction == 0)
        return text;
    std::string digits = std::to_string(fraction);
    // Leading zeros are put back before trailing ones go: 1,050,000 ns leaves 50000, then 050000,
    // and gives 1.05. The fraction is not zero here, so the stripping stops at a digit.
    digits.insert(0, 6 - digits.size(), '0');
    while (digits.back() == '0')
        digits.pop_back();
    return text + "." + digits;
}

std::optional<MouseButton> parse_button(std::string_view text)
{
    if (text == "left")
        return MouseButton::Left;
    if (text == "right")
        return MouseButton::Right;
    return std::nullopt;
}

bool is_screen_hash(std::string_view text)
{
    auto lower_hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
    return text.size() == 64 && std::all_of(text.begin(), text.end(), lower_hex);
}

// Ties errors to one line of the script. It keeps only a view of the file name, which must outlive
// it.
class LineParser {
public:
    LineParser(std::string_view file, int line) : m_file(file), m_line(line) {}

    std::string where() const { return std::string(m_file) + ":" + std::to_string(m_line); }

    [[noreturn]] void fail(const std::string& what) const { throw ScriptError(where() + ": " + what); }

    void expect_args(const std::vector<std::string_view>& words, size_t count, const char* usage) const
    {
        if (words.size() != count + 1)
            fail(std::string("expected: ") + usage);
    }

private:
    std::string_view m_file;
    int m_line;
};

// Needs at least one word, which parse makes sure of; expect_args then vouches for the others
// before they are read. The event comes back without its time, which parse sets afterwards. As
// fail does not return, a value tested before it needs no second test below.
ScriptEvent parse_event(const std::vector<std::string_view>& words, const LineParser& p)
{
    std::string_view command = words[0];
    ScriptEvent event;
    if (command == "key") {
        p.expect_args(words, 1, "key NAME");
        auto code = parse_key(words[1]);
        if (!code)
            p.fail("unknown key name " + quoted(words[1]));
        event.kind = ScriptEvent::Kind::Key;
        event.key = *code;
    } else if (command == "mouse") {
        p.expect_args(words, 2, "mouse X Y");
        auto x = parse_int(words[1]);
        auto y = parse_int(words[2]);
        if (!x || !y)
            p.fail("mouse position must be two whole numbers");
        // Tested as int, before the narrowing to int16_t could turn 65536 into 0.
        if (*x < 0 || *x > 639 || *y < 0 || *y > 479)
            p.fail("mouse position is off the 640x480 screen");
        event.kind = ScriptEvent::Kind::Mouse;
        event.x = static_cast<int16_t>(*x);
        event.y = static_cast<int16_t>(*y);
    } else if (command == "down" || command == "up" || command == "click") {
        p.expect_args(words, 1, (std::string(command) + " left|right").c_str());
        auto button = parse_button(words[1]);
        if (!button)
            p.fail("button must be left or right, not " + quoted(words[1]));
        event.kind = command == "down" ? ScriptEvent::Kind::Down
            : command == "up"          ? ScriptEvent::Kind::Up
                                       : ScriptEvent::Kind::Click;
        event.button = *button;
    } else if (command == "time") {
        p.expect_args(words, 1, "time HH:MM:SS[.hh]");
        auto t = parse_time_of_day(words[1]);
        if (!t)
            p.fail("time must be HH:MM:SS or HH:MM:SS.hh, not " + quoted(words[1]));
        event = ScriptEvent::time(*t);
    } else if (command == "live") {
        p.expect_args(words, 0, "live");
        event.kind = ScriptEvent::Kind::Live;
    } else if (command == "snap") {
        p.expect_args(words, 1, "snap FILE");
        if (has_control_byte(words[1]))
            p.fail("a file name has no control characters, not " + quoted(words[1]));
        event = ScriptEvent::snap(std::string(words[1]), p.where());
    } else if (command == "check") {
        p.expect_args(words, 1, "check HASH");
        if (!is_screen_hash(words[1]))
            p.fail("check needs 64 lower-case hex digits, not " + quoted(words[1]));
        event = ScriptEvent::check(std::string(words[1]), p.where());
    } else {
        p.fail("unknown command " + quoted(command));
    }
    return event;
}

// A wait's span, which must neither be too long by itself nor take the
// script past the latest program time after the waits before it.
Nanos parse_wait(std::string_view text, Nanos before, const LineParser& p)
{
    Millis ms = parse_millis(text);
    if (!ms.valid)
        p.fail("wait needs milliseconds, not " + quoted(text));
    if (ms.too_long)
        p.fail("a wait lasts at most " + std::to_string(kLongestWaitMs) + " ms, not " + quoted(text));
    // Written as a subtraction so that no sum can overflow; before is within kLatestProgramTime
    // because each earlier wait passed this same test.
    if (ms.span > kLatestProgramTime - before)
        p.fail("the waits add up to more than " + millis_text(kLatestProgramTime) + " ms, the longest program time");
    return ms.span;
}

// At least the number of events the text gives, counted without parsing it,
// so that the events are stored once at their final size.
size_t events_at_most(std::string_view text)
{
    size_t count = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = std::min(text.find('\n', pos), text.size());
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string_view::npos || line[first] == '#')
            continue;
        line.remove_prefix(first);
        // Waits make no event. Where this test is narrower than the parser's, as on "wait"
        // followed by a carriage return, the line is counted, which only raises the estimate.
        const bool wait = line.starts_with("wait") && (line.size() == 4 || line[4] == ' ' || line[4] == '\t');
        count += wait ? 0 : 1;
    }
    return count;
}

// The whole file, or a ScriptError that says why it cannot be had.
std::string read_script_file(const std::filesystem::path& file)
{
    const std::string name = shown(file.string());
    // The C library opens a folder for reading, and reading it gives nothing.
    std::error_code ignored;
    if (std::filesystem::is_directory(file, ignored))
        throw ScriptError(name + ": cannot open the input script: " + std::strerror(EISDIR));
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(file.c_str(), "rb"), std::fclose);
    if (!in)
        throw ScriptError(name + ": cannot open the input script: " + std::strerror(errno));
    std::string text;
    try {
        const auto size = std::filesystem::file_size(file, ignored);
        if (size != static_cast<std::uintmax_t>(-1))
            text.reserve(std::min<std::uintmax_t>(size, Script::kLargestFileBytes));
        char chunk[65536];
        size_t got = 0;
        while ((got = std::fread(chunk, 1, sizeof chunk, in.get())) > 0) {
            // Counted from the bytes read, not from the size told above, which is only a hint for
            // reserving; a file that grows meanwhile is held to the limit too. Exactly the limit
            // still passes.
            if (text.size() + got > Script::kLargestFileBytes)
                throw ScriptError(name + ": the input script is larger than "
                    + std::to_string(Script::kLargestFileBytes >> 20) + " MiB, the most a script may be");
            text.append(chunk, got);
        }
    } catch (const std::bad_alloc&) {
        throw ScriptError(name + ": not enough memory to read the input script");
    }
    // fread gives 0 both at the end and on an error; ferror tells a half-read file from a whole
    // one.
    if (std::ferror(in.get()))
        throw ScriptError(name + ": cannot read the input script: " + std::strerror(errno));
    return text;
}

const char* button_name(MouseButton button) { return button == MouseButton::Left ? "left" : "right"; }

std::string two_digits(int value)
{
    return { static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10) };
}

}  // namespace

// The time lives in the detail behind a pointer, as do the texts of snap and check, so an event
// without one, such as a key, carries no strings.
ScriptEvent ScriptEvent::time(Nanos time_of_day)
{
    ScriptEvent event;
    event.kind = Kind::Time;
    Detail detail;
    detail.time_of_day = time_of_day;
    event.m_detail = DetailPointer(std::move(detail));
    return event;
}

ScriptEvent ScriptEvent::snap(std::string file, std::string where)
{
    ScriptEvent event;
    event.kind = Kind::Snap;
    event.m_detail = DetailPointer({ .text = std::move(file), .where = std::move(where) });
    return event;
}

ScriptEvent ScriptEvent::check(std::string screen_hash, std::string where)
{
    ScriptEvent event;
    event.kind = Kind::Check;
    event.m_detail = DetailPointer({ .text = std::move(screen_hash), .where = std::move(where) });
    return event;
}

const std::string& ScriptEvent::text() const
{
    static const std::string kNone;
    return m_detail ? m_detail->text : kNone;
}

const std::string& ScriptEvent::where() const
{
    static const std::string kNone;
    return m_detail ? m_detail->where : kNone;
}

// Click never comes from here, as a press and a release arrive apart and become down and up. The
// time is left for the caller to set; a screenshot or quit has no script command and gives
// nothing.
std::optional<ScriptEvent> script_event_of(const InputEvent& event)
{
    ScriptEvent given;
    switch (event.kind) {
    case InputEvent::Kind::Key:
        given.kind = ScriptEvent::Kind::Key;
        given.key = event.bios_code;
        return given;
    case InputEvent::Kind::MouseMove:
        given.kind = ScriptEvent::Kind::Mouse;
        given.x = event.x;
        given.y = event.y;
        return given;
    case InputEvent::Kind::MouseButton:
        given.kind = event.pressed ? ScriptEvent::Kind::Down : ScriptEvent::Kind::Up;
        given.button = event.button;
        return given;
    case InputEvent::Kind::Screenshot:
    case InputEvent::Kind::Quit:
        break;
    }
    return std::nullopt;
}

std::string script_line(const ScriptEvent& event)
{
    switch (event.kind) {
    case ScriptEvent::Kind::Key:
        return "key " + key_name(event.key);
    case ScriptEvent::Kind::Mouse:
        return "mouse " + std::to_string(event.x) + " " + std::to_string(event.y);
    case ScriptEvent::Kind::Down:
        return std::string("down ") + button_name(event.button);
    case ScriptEvent::Kind::Up:
        return std::string("up ") + button_name(event.button);
    case ScriptEvent::Kind::Click:
        return std::string("click ") + button_name(event.button);
    case ScriptEvent::Kind::Time: {
        TimeOfDay t = ProgramClock(event.time_of_day()).time_of_day();
        return "time " + two_digits(t.hour) + ":" + two_digits(t.minute) + ":" + two_digits(t.second) + "."
            + two_digits(t.hundredths);
    }
    case ScriptEvent::Kind::Snap:
        return "snap " + event.file();
    case ScriptEvent::Kind::Check:
        return "check " + event.screen_hash();
    case ScriptEvent::Kind::Live:
        return "live";
    }
    return {};
}

// Exact, as six decimals of a millisecond reach down to one nanosecond: 1,500,001 ns gives "wait
// 1.500001".
std::string wait_line(Nanos span) { return "wait " + millis_text(span); }

Script Script::parse(std::string_view text, std::string_view file_name)
{
    return parse(text, file_name, nullptr);
}

// When parsed is given, it is called about once a MiB with the number of bytes that will not be
// read again and may lose their content. This holds because events keep copies of their words, not
// views, and events_at_most has gone through the whole text before the first call.
Script Script::parse(std::string_view text, std::string_view file_name, void (*parsed)(std::string_view, size_t))
{
    constexpr size_t kTellEvery = size_t { 1 } << 20;
    size_t told = 0;
    Script script;
    script.m_events.reserve(events_at_most(text));
    Nanos at { 0 };
    int line_number = 0;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        // Tells where the current line starts, not where it ends, as the line has yet to be split.
        if (parsed && pos - told >= kTellEvery)
            parsed(text, told = pos);
        pos = end + 1;
        ++line_number;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        auto words = split_words(line);
        if (words.empty() || words[0].front() == '#')
            continue;
        LineParser p(file_name, line_number);
        // What came after the switch to live play would never be carried out.
        if (script.goes_live())
            p.fail("nothing but comments may follow 'live'");
        // Waits come after the test for live, so one that follows it is refused as well. A wait
        // stores no event and only moves the time forward, which keeps m_events in time order.
        if (words[0] == "wait") {
            p.expect_args(words, 1, "wait MS");
            at += parse_wait(words[1], at, p);
            continue;
        }
        ScriptEvent event = parse_event(words, p);
        event.at = at;
        script.m_events.push_back(std::move(event));
    }
    // Waits after the last event count too: wait 10, a key, wait 5 puts the key at 10 ms and the
    // end at 15 ms.
    script.m_end = at;
    return script;
}

namespace {

// A long script's text is given back to the system as it is parsed, so that
// the text and its events are not both held whole: some 9 bytes a key line
// against 24 for its event.
void give_back_parsed([[maybe_unused]] std::string_view text, [[maybe_unused]] size_t parsed)
{
#ifndef __EMSCRIPTEN__
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<uintptr_t>(text.data());
    // Only whole pages inside the parsed part may go, so the start is rounded up and the end down:
    // the edge pages can hold other data or text still to be read. With pages of 4096 bytes, a
    // start at 10000 and 20000 bytes parsed, that is 12288 up to 28672.
    const uintptr_t first = (start + page - 1) / page * page;
    const uintptr_t end = (start + parsed) / page * page;
    if (end > first)
        madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
#endif
}

}  // namespace

Script Script::load(const std::filesystem::path& file)
{
    const std::string text = read_script_file(file);
    const std::string name = shown(file.string());
    try {
        return parse(text, name, give_back_parsed);
    } catch (const std::bad_alloc&) {
        throw ScriptError(name + ": not enough memory for the input script's events");
    }
}

// Takes just the unbroken run of time lines at zero: time, time, key, time gives the first two and
// leaves the last to take_due. The result is a view into the script's events.
std::span<const ScriptEvent> ScriptPlayer::take_leading_times()
{
    auto events = m_script.events();
    size_t first = m_next;
    while (m_next < events.size() && events[m_next].at == Nanos::zero() && events[m_next].kind == ScriptEvent::Kind::Time)
        ++m_next;
    return events.subspan(first, m_next - first);
}

// Moves past the events it returns, so none is given twice; a time before the next event gives an
// empty span. The scan can stop at the first later event because they stand in time order.
std::span<const ScriptEvent> ScriptPlayer::take_due(Nanos now)
{
    auto events = m_script.events();
    size_t first = m_next;
    while (m_next < events.size() && events[m_next].at <= now)
        ++m_next;
    return events.subspan(first, m_next - first);
}

// Checks are passed over, so they alone give no time here. m_next_input remembers how far the
// search came: what lies from m_next up to it is all checks, so repeated calls do not walk the
// same run again, and std::max pulls it along once m_next has gone past.
std::optional<Nanos> ScriptPlayer::next_event_time() const
{
    auto events = m_script.events();
    m_next_input = std::max(m_next_input, m_next);
    while (m_next_input < events.size() && events[m_next_input].kind == ScriptEvent::Kind::Check)
        ++m_next_input;
    if (m_next_input == events.size())
        return std::nullopt;
    return events[m_next_input].at;
}

// With nothing but checks left, the script's end is the last stop, so a trailing wait still
// counts: with the end at 15 ms, 12 gives 15 and 15 gives nothing.
std::optional<Nanos> ScriptPlayer::next_stop(Nanos now) const
{
    if (auto t = next_event_time())
        return t;
    if (now < m_script.end())
        return m_script.end();
    return std::nullopt;
}

// Unlike next_event_time this counts checks, so it reaches no further than the next event of any
// kind. After the last one it gives the end, or now once that has passed.
Nanos ScriptPlayer::quiet_until(Nanos now) const
{
    auto events = m_script.events();
    if (m_next < events.size())
        return events[m_next].at;
    return std::max(now, m_script.end());
}

// Looks ahead without taking anything; null means no check or snap is left.
const ScriptEvent* ScriptPlayer::next_unshown() const
{
    auto events = m_script.events();
    for (size_t i = m_next; i < events.size(); ++i) {
        if (events[i].kind == ScriptEvent::Kind::Check || events[i].kind == ScriptEvent::Kind::Snap)
            return &events[i];
    }
    return nullptr;
}

// Both halves are needed: the last event may be taken while a trailing wait still runs.
bool ScriptPlayer::played_out(Nanos now) const
{
    return m_next >= m_script.events().size() && now >= m_script.end();
}

}  // namespace dosdeck
