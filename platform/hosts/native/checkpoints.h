// Paused copies of the program's process, for rewinding in place. A copy
// is a fork made where the core asks for one; it sleeps until it is woken
// or the window's process ends. Which copies are kept is the core's choice.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <sys/types.h>
#include <vector>

#include "host.h"

namespace dosdeck {

class Checkpoints {
public:
    // `window` is the stream to the window's process, told of a hand-over;
    // `from_window` the socket whose end means that the window has gone.
    Checkpoints(int window, int from_window) : m_window(window), m_from_window(from_window) {}
    // The copies this process made or knows of end with it.
    ~Checkpoints();
    Checkpoints(const Checkpoints&) = delete;
    Checkpoints& operator=(const Checkpoints&) = delete;

    // As Host::keep_copy: returns at once in this process; in the copy only
    // once a rewind wakes it, with what the rewind handed it.
    std::optional<std::string> keep(uint64_t id);
    // As Host::wake_copy: hands copy `id` the input and ends this process
    // quietly, and with it the copies made after that one; false when that
    // copy is gone.
    bool wake(uint64_t id, const std::string& input);
    void drop(uint64_t id);

private:
    struct Kept {
        uint64_t id;
        pid_t pid;
        int pidfd;  // the process itself, whatever number it has
        int wake;   // this side of the socket it sleeps on
    };

    std::string sleep(int wake);
    void forget_ended();
    static void end(const Kept& kept);
    static void end_all(std::span<const Kept> copies);

    int m_window;
    int m_from_window;
    std::vector<Kept> m_kept;  // oldest first
};

}  // namespace dosdeck
