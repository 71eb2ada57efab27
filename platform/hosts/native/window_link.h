// What the window's process and the program's process say to each other
// when a game that rewinds runs in a window (see window_process.h).
//
// To the program, on a socket of packets, one message each: the window
// opened (with its refresh interval) or could not, its input events, and
// the loss of the window system, which ends the program as a failure.
// To the window, on a stream: frames, the system pointer shown or hidden,
// the window closed or opened again, and a rewind's hand-over to another
// process of the program. Only one process of the program writes at a time,
// each message whole.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "host.h"

namespace dosdeck::window_link {

struct ToProgram {
    enum class Kind : uint8_t { Opened, Failed, Input, Lost };

    Kind kind {};
    InputEvent event {};         // Input
    int64_t refresh_ns {};       // Opened
    char reason[1024] {};        // Failed, Lost: ends in a zero byte; the advice with no display is long
};

struct ToWindow {
    // Frame: kScreenPixels colour numbers follow. HandOver: `value` is the
    // process that is the program from now on.
    enum class Kind : uint32_t { Frame, Pointer, Close, Open, HandOver };

    Kind kind {};
    int32_t value {};
};

// A descriptor that tells when the process ends (-1 when it is gone): both
// sides of the link watch the program's processes.
inline int pidfd_of(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

// Writes all of it, unless the other side is gone (false then, with no
// SIGPIPE, which would end the process).
inline bool write_all(int fd, const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::send(fd, bytes, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Reads exactly `size` bytes; false at the end of the stream or on an error.
inline bool read_all(int fd, void* data, size_t size)
{
    auto* bytes = static_cast<uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::read(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace dosdeck::window_link
