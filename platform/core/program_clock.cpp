/*
 * Converts between text, program time, time of day and BIOS ticks, all in integer arithmetic that
 * rounds down. The time of day adds an origin to program time, while ticks use program time alone,
 * so setting the time of day leaves them unchanged.
 */
#include "program_clock.h"

#include <charconv>

namespace dosdeck {

namespace {

bool parse_two_digits(std::string_view text, int limit, int& value)
{
    // from_chars accepts a minus sign, so "-5" reaches the range check; "5x" stops after one digit
    // and fails the end check.
    if (text.size() != 2)
        return false;
    auto [end, error] = std::from_chars(text.data(), text.data() + 2, value);
    return error == std::errc() && end == text.data() + 2 && value >= 0 && value < limit;
}

}  // namespace

std::optional<Nanos> parse_time_of_day(std::string_view text)
{
    int hour = 0, minute = 0, second = 0, hundredths = 0;
    if (text.size() != 8 && text.size() != 11)
        return std::nullopt;
    if (text[2] != ':' || text[5] != ':' || (text.size() == 11 && text[8] != '.'))
        return std::nullopt;
    if (!parse_two_digits(text.substr(0, 2), 24, hour) || !parse_two_digits(text.substr(3, 2), 60, minute)
        || !parse_two_digits(text.substr(6, 2), 60, second))
        return std::nullopt;
    if (text.size() == 11 && !parse_two_digits(text.substr(9, 2), 100, hundredths))
        return std::nullopt;
    using namespace std::chrono;
    return hours(hour) + minutes(minute) + seconds(second) + milliseconds(hundredths * 10);
}

TimeOfDay ProgramClock::time_of_day() const
{
    using namespace std::chrono;
    // The remainder keeps the sum's sign, so a negative sum needs a day added: -1 s becomes
    // 23:59:59.
    Nanos t = (m_day_origin + m_now) % kDay;
    if (t < Nanos::zero())
        t += kDay;
    auto centis = duration_cast<milliseconds>(t).count() / 10;
    return TimeOfDay {
        static_cast<uint8_t>(centis / 360000),
        static_cast<uint8_t>(centis / 6000 % 60),
        static_cast<uint8_t>(centis / 100 % 60),
        static_cast<uint8_t>(centis % 100),
    };
}

int32_t ProgramClock::ticks() const
{
    // floor(ns * 182 / 10^10) in two parts, so that nothing overflows 64 bits.
    constexpr int64_t kTenSeconds = 10'000'000'000;
    const int64_t ns = m_now.count();
    // Ten seconds are exactly 182 ticks, so only the remainder rounds: 3600 s gives 360 * 182 =
    // 65520.
    return static_cast<int32_t>(ns / kTenSeconds * 182 + ns % kTenSeconds * 182 / kTenSeconds);
}

}  // namespace dosdeck
