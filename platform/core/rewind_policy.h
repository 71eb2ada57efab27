// How a game that rewinds goes back in time, the same in every host: the
// key, how far back it goes, and how far apart the copies of the program
// are kept at each age. A rewind from an older copy plays a longer stretch
// at full speed, but only a held key reaches that far back, so the set of
// copies stays small however long the session. Through a quiet stretch (no
// input given, nothing new drawn) a copy is kept only once per `quiet`: the
// stretch plays again from the copy before it in next to no time.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>

namespace dosdeck {

struct RewindTier {
    std::chrono::nanoseconds up_to_age;  // copies younger than this...
    std::chrono::nanoseconds spacing;    // ...are kept this far apart
};

struct RewindPolicy {
    uint16_t key;                    // BIOS code; F9, without Shift, Ctrl or Alt
    const char* key_name;            // as the scripts and the page name it
    std::chrono::nanoseconds span;   // how far back one press goes
    std::array<RewindTier, 4> tiers; // youngest first; the last has no end
    std::chrono::nanoseconds quiet;  // the most a quiet stretch goes without a copy
};

inline constexpr RewindPolicy kRewindPolicy {
    .key = 0x4300,
    .key_name = "F9",
    .span = std::chrono::seconds(5),
    .tiers = { {
        { std::chrono::seconds(10), std::chrono::seconds(1) },
        { std::chrono::minutes(2), std::chrono::seconds(15) },
        { std::chrono::minutes(30), std::chrono::minutes(2) },
        { std::chrono::nanoseconds::max(), std::chrono::minutes(30) },
    } },
    .quiet = std::chrono::seconds(50),
};

}  // namespace dosdeck
