/*
 * Draws the text screen through stdout, and tells the host while colours are in force. Setting a
 * colour stores it and sends both colours again; without a terminal the value is kept but nothing
 * is written.
 */
#include "text_screen.h"

#include <cstdio>

namespace dosdeck {

namespace {

// DOS colour numbers to ANSI colour indices.
constexpr int kAnsiColor[8] = { 0, 4, 2, 6, 1, 5, 3, 7 };

}  // namespace

TextScreen::TextScreen(Host& host) : m_host(host), m_terminal(host.stdout_is_terminal()) {}

// The terminal gets its own colours back when the program ends.
TextScreen::~TextScreen()
{
    if (m_colored) {
        std::fputs("\x1b[0m", stdout);
        std::fflush(stdout);
        m_host.set_stdout_colored(false);
    }
}

void TextScreen::clear()
{
    if (!m_terminal)
        return;
    // Colours go out first, since many terminals erase with the current background.
    apply_colors();
    std::fputs("\x1b[2J\x1b[H", stdout);
}

void TextScreen::move_cursor(int column, int row)
{
    // The sequence wants the row first: column 10, row 5 sends 5;10.
    if (m_terminal)
        std::printf("\x1b[%d;%dH", row, column);
}

void TextScreen::set_foreground(int color)
{
    m_foreground = color & 0x0F;
    apply_colors();
}

void TextScreen::set_background(int color)
{
    m_background = color & 0x07;
    apply_colors();
}

void TextScreen::apply_colors()
{
    if (!m_terminal)
        return;
    m_colored = true;
    m_host.set_stdout_colored(true);
    int fg = kAnsiColor[m_foreground & 7] + (m_foreground & 8 ? 90 : 30);
    // The leading 0 clears earlier attributes; yellow (14) on blue (1) becomes 0;93;44.
    std::printf("\x1b[0;%d;%dm", fg, 40 + kAnsiColor[m_background]);
}

}  // namespace dosdeck
