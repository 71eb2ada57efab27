// The terminal behind standard input: raw mode for key reads, restored at
// exit.
#pragma once

namespace dosdeck {

// Gives the terminal its modes and colours back at once; safe in a signal
// handler, for a process that must end without its usual clean-up.
void restore_terminal_now();
// Whether the text screen has changed the colours that restore_terminal_now gives back.
void note_terminal_colored(bool colored);

class TerminalMode {
public:
    TerminalMode();
    ~TerminalMode();
    TerminalMode(const TerminalMode&) = delete;
    TerminalMode& operator=(const TerminalMode&) = delete;

    // No echo, no line buffering; Ctrl+C still interrupts.
    void raw();
    // As the terminal was, for typed lines.
    void cooked();

private:
    bool m_terminal { false };
    bool m_raw { false };
};

}  // namespace dosdeck
