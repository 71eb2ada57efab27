// The terminal behind standard input and output: raw mode for key reads,
// restored at exit, and the text screen's control sequences, written only
// when standard output is a terminal.
#pragma once

#include <cstdint>

namespace dosdeck {

// Gives the terminal its modes and colours back at once; safe in a signal
// handler, for a process that must end without its usual clean-up.
void restore_terminal_now();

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

// The text screen: 80x25, colours as on DOS.
class TextScreen {
public:
    TextScreen();
    ~TextScreen();
    TextScreen(const TextScreen&) = delete;
    TextScreen& operator=(const TextScreen&) = delete;

    void clear();
    void move_cursor(int column, int row);
    void set_foreground(int color);
    void set_background(int color);

private:
    void apply_colors();

    bool m_terminal;
    bool m_colored { false };
    int m_foreground { 7 };
    int m_background { 0 };
};

}  // namespace dosdeck
