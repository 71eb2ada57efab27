#include "remote_window.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "window_link.h"

namespace dosdeck {
namespace {

using namespace std::chrono_literals;

// The times this thread has given up the processor to wait.
long waits_so_far()
{
    std::ifstream status("/proc/thread-self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("voluntary_ctxt_switches:"))
            return std::stol(line.substr(line.find(':') + 1));
    }
    return -1;
}

// The program's side of the link, to a window's process that has answered
// that its window is open.
struct Link {
    Link()
    {
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, from_window), 0);
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, to_window), 0);
        const window_link::ToProgram opened { .kind = window_link::ToProgram::Kind::Opened, .refresh_ns = 16'666'667 };
        EXPECT_EQ(send(from_window[1], &opened, sizeof opened, 0), static_cast<ssize_t>(sizeof opened));
    }
    ~Link()
    {
        for (int fd : { from_window[0], from_window[1], to_window[0], to_window[1] })
            close(fd);
    }

    int from_window[2] {};
    int to_window[2] {};
};

// A wait for part of a millisecond more than whole ones ends at its deadline
// having woken the program once, not once for the whole milliseconds and
// again for the rest.
TEST(RemoteWindow, AWaitToItsDeadlineWakesTheProgramOnce)
{
    Link link;
    RemoteWindow window(link.from_window[0], link.to_window[0], -1, false);
    const long before = waits_so_far();
    ASSERT_GE(before, 0);
    const auto deadline = RealClock::now() + 5ms + 500us;
    window.wait(deadline);
    EXPECT_GE(RealClock::now(), deadline);
    EXPECT_EQ(waits_so_far() - before, 1);
}

}  // namespace
}  // namespace dosdeck
