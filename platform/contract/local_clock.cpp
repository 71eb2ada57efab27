/*
 * Reads the system clock once and turns it into local time since midnight, to the hundredth of a
 * second.
 */
#include <ctime>

#include "host.h"

namespace dosdeck {

std::chrono::nanoseconds system_time_of_day()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local {};
    localtime_r(&t, &local);
    // Cuts instead of rounding: 987 ms gives 98, then 980 ms.
    const auto centis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() / 10 % 100;
    return std::chrono::hours(local.tm_hour) + std::chrono::minutes(local.tm_min)
        + std::chrono::seconds(local.tm_sec) + std::chrono::milliseconds(centis * 10);
}

}  // namespace dosdeck
