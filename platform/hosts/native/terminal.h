// The terminal behind standard input: raw mode for key reads, restored at
// exit, on Ctrl+C, on SIGTERM and SIGHUP.
#pragma once

#include <cstdint>

namespace dosdeck {

class TerminalMode {
public:
    TerminalMode();
    ~TerminalMode();
    TerminalMode(const TerminalMode&) = delete;
    TerminalMode& operator=(const TerminalMode&) = delete;

    bool is_terminal() const { return m_terminal; }
    // No echo, no line buffering; Ctrl+C still interrupts.
    void raw();
    // As the terminal was, for typed lines.
    void cooked();

private:
    bool m_terminal { false };
    bool m_raw { false };
};

}  // namespace dosdeck
