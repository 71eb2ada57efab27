#include "web_backend.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "palette.h"
#include "web_keys.h"
#include "web_page.h"

namespace dosdeck {

namespace {

using namespace std::chrono_literals;

// A page that gets no turn for longer than a frame stutters.
constexpr auto kLongestWithoutTurn = 16ms;
constexpr auto kRefresh = std::chrono::duration_cast<RealClock::duration>(std::chrono::nanoseconds(1'000'000'000 / 60));
constexpr int kCodeSize = 32;

// The canvas takes bytes in memory order red, green, blue, alpha.
constexpr std::array<uint32_t, 16> rgba_palette()
{
    std::array<uint32_t, 16> colours {};
    for (size_t i = 0; i < colours.size(); ++i) {
        const Rgb& c = kVgaPalette[i];
        colours[i] = 0xFF000000u | uint32_t { c.b } << 16 | uint32_t { c.g } << 8 | c.r;
    }
    return colours;
}

constexpr std::array<uint32_t, 16> kRgba = rgba_palette();

Modifiers modifiers_of(int32_t bits)
{
    return { .shift = (bits & kShift) != 0,
        .ctrl = (bits & kCtrl) != 0,
        .alt = (bits & kAlt) != 0,
        .caps_lock = (bits & kCapsLock) != 0,
        .num_lock = (bits & kNumLock) != 0 };
}

std::optional<InputEvent> translate(const std::array<int32_t, 4>& f, const char* code)
{
    switch (static_cast<PageEvent>(f[0])) {
    case PageEvent::Key: {
        uint16_t bios = web_key_code(code, static_cast<char>(f[2]), modifiers_of(f[1]));
        if (bios == 0)
            return std::nullopt;
        return InputEvent { .kind = InputEvent::Kind::Key, .bios_code = bios };
    }
    case PageEvent::NamedKey: {
        std::optional<uint16_t> bios = parse_key(code);
        if (!bios)
            return std::nullopt;
        return InputEvent { .kind = InputEvent::Kind::Key, .bios_code = *bios };
    }
    case PageEvent::MouseMove:
        return InputEvent { .kind = InputEvent::Kind::MouseMove,
            .x = static_cast<int16_t>(std::clamp(f[1], 0, kScreenWidth - 1)),
            .y = static_cast<int16_t>(std::clamp(f[2], 0, kScreenHeight - 1)) };
    case PageEvent::MouseButton:
        return InputEvent { .kind = InputEvent::Kind::MouseButton,
            .button = static_cast<PageButton>(f[1]) == PageButton::Left ? MouseButton::Left : MouseButton::Right,
            .pressed = f[2] != 0 };
    case PageEvent::Quit:
        return InputEvent { .kind = InputEvent::Kind::Quit };
    }
    return std::nullopt;
}

}  // namespace

WebBackend::WebBackend(bool paced) : m_paced(paced), m_last_turn(page_now()) { dosdeck_web_attach(); }

void WebBackend::open(std::string_view title)
{
    m_open = true;
    dosdeck_web_open(std::string(title).c_str());
}

void WebBackend::close()
{
    m_open = false;
    dosdeck_web_close();
}

void WebBackend::present(const Framebuffer& frame)
{
    std::span<const uint8_t, kScreenPixels> pixels = frame.pixels();
    for (size_t i = 0; i < pixels.size(); ++i)
        m_rgba[i] = kRgba[pixels[i]];
    dosdeck_web_present(reinterpret_cast<const uint8_t*>(m_rgba.data()));
    if (!m_paced)
        let_page_run();
}

RealClock::duration WebBackend::refresh_interval() const { return kRefresh; }

void WebBackend::poll(std::vector<InputEvent>& events)
{
    let_page_run();
    std::array<int32_t, 4> fields {};
    char code[kCodeSize] {};
    while (dosdeck_web_next_event(fields.data(), code, kCodeSize)) {
        if (auto event = translate(fields, code))
            events.push_back(*event);
    }
}

// Rounded up: a browser's timer counts whole milliseconds, and one that
// fires a little early would leave the session to spin away the rest. A
// deadline already passed hands the thread over only when the page is due a
// turn: each turn costs the browser a task and the program a rewind of its
// stack, and a program catching up on idle steps would take one a step.
void WebBackend::wait(RealClock::time_point deadline)
{
    const double milliseconds = std::ceil(std::chrono::duration<double, std::milli>(deadline - page_now()).count());
    if (milliseconds <= 0) {
        let_page_run();
        return;
    }
    dosdeck_web_wait(milliseconds);
    m_last_turn = page_now();
}

void WebBackend::show_system_pointer(bool shown) { dosdeck_web_show_pointer(shown ? 1 : 0); }

// A program busy with itself still lets the page draw and take input.
void WebBackend::let_page_run()
{
    const auto now = page_now();
    if (now - m_last_turn < kLongestWithoutTurn)
        return;
    dosdeck_web_wait(0);
    m_last_turn = page_now();
}

}  // namespace dosdeck
