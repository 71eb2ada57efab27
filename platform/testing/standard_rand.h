// The C library's example generator, worked out here on its own, so that a
// test can say which numbers a seeded program draws without asking the
// platform that gives them.
#pragma once

#include <cstdint>

namespace dosdeck::testing {

struct StandardRand {
    uint32_t next = 1;  // the seed; 1 when srand is never called

    // 0-32767, as rand() gives them.
    int operator()()
    {
        next = next * 1103515245u + 12345u;
        return static_cast<int>(next / 65536 % 32768);
    }
};

}  // namespace dosdeck::testing
