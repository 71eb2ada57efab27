// Program time: the one clock behind delay, gettime and clock. It starts at 0
// and moves only when the session advances it; the time of day is an origin
// plus program time, wrapping at midnight.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace dosdeck {

using Nanos = std::chrono::nanoseconds;

inline constexpr Nanos kDay = std::chrono::hours(24);

// The latest program time whose BIOS tick count still fits in clock()'s 32
// bits: 2^31 ticks at 18.2 a second come after about 3.7 years.
inline constexpr Nanos kLatestProgramTime { static_cast<int64_t>(((uint64_t { 1 } << 30) * 10'000'000'000 - 1) / 91) };

struct TimeOfDay {
    uint8_t hour;
    uint8_t minute;
    uint8_t second;
    uint8_t hundredths;
};

// "HH:MM:SS" or "HH:MM:SS.hh"; nothing when malformed or out of range.
std::optional<Nanos> parse_time_of_day(std::string_view text);

class ProgramClock {
public:
    explicit ProgramClock(Nanos start_of_day = Nanos::zero()) : m_day_origin(start_of_day) {}

    Nanos now() const { return m_now; }
    void advance_to(Nanos t)
    {
        if (t > m_now)
            m_now = t;
    }

    void set_time_of_day(Nanos since_midnight) { m_day_origin = since_midnight - m_now; }
    TimeOfDay time_of_day() const;

    // BIOS ticks, 18.2 a second: floor(ms * 18.2 / 1000).
    int32_t ticks() const;

private:
    Nanos m_now { 0 };
    Nanos m_day_origin;
};

}  // namespace dosdeck
