// The text screen: 80x25, colours as on DOS, drawn with the terminal's
// control sequences, which are written only when standard output is a
// terminal.
#pragma once

#include "host.h"

namespace dosdeck {

class TextScreen {
public:
    explicit TextScreen(Host& host);
    ~TextScreen();
    TextScreen(const TextScreen&) = delete;
    TextScreen& operator=(const TextScreen&) = delete;

    void clear();
    void move_cursor(int column, int row);
    void set_foreground(int color);
    void set_background(int color);

private:
    void apply_colors();

    Host& m_host;
    bool m_terminal;
    bool m_colored { false };
    int m_foreground { 7 };
    int m_background { 0 };
};

}  // namespace dosdeck
