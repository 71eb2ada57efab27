/*
 * Switches the terminal between raw and line input and writes the text screen's colour and cursor
 * sequences. The saved settings and two flags are globals shared by the classes, the exit hook and
 * restore_terminal_now, so that the terminal can be put back even when no destructor runs.
 */
#include "terminal.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <termios.h>
#include <unistd.h>

namespace dosdeck {

namespace {

// What restore_terminal_now needs, where a signal handler can reach it.
struct termios g_saved_settings {};
volatile sig_atomic_t g_saved = 0;
volatile sig_atomic_t g_colored = 0;

constexpr char kDefaultColors[] = "\x1b[0m";

void restore_saved()
{
    // TCSAFLUSH also discards input not yet read, so keys typed ahead do not reach the shell.
    if (g_saved)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved_settings);
}

// DOS colour numbers to ANSI colour indices.
constexpr int kAnsiColor[8] = { 0, 4, 2, 6, 1, 5, 3, 7 };

}  // namespace

void restore_terminal_now()
{
    restore_saved();
    if (g_colored) {
        // Uses write because stdio may not be called from a signal handler; the - 1 leaves out the
        // string's closing NUL.
        [[maybe_unused]] ssize_t written = write(STDOUT_FILENO, kDefaultColors, sizeof kDefaultColors - 1);
        g_colored = 0;
    }
}

TerminalMode::TerminalMode() : m_terminal(isatty(STDIN_FILENO) == 1) {}

TerminalMode::~TerminalMode() { cooked(); }

void TerminalMode::raw()
{
    if (!m_terminal || m_raw)
        return;
    if (!g_saved) {
        if (tcgetattr(STDIN_FILENO, &g_saved_settings) != 0)
            return;
        // Set only after tcgetattr has filled in the settings, so restore_saved cannot apply empty
        // ones. It never goes back to 0, so the first settings stay the reference and the exit
        // hook is registered once.
        g_saved = 1;
        std::atexit(restore_saved);
    }
    struct termios settings = g_saved_settings;
    settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    // A read returns as soon as one byte is there, with no timeout of its own.
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &settings);
    m_raw = true;
}

void TerminalMode::cooked()
{
    if (!m_raw)
        return;
    // m_raw is true only once raw has the settings saved, so there is something valid to go back
    // to.
    tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_settings);
    m_raw = false;
}

TextScreen::TextScreen() : m_terminal(isatty(STDOUT_FILENO) == 1) {}

// The terminal gets its own colours back when the program ends.
TextScreen::~TextScreen()
{
    if (m_colored) {
        std::fputs(kDefaultColors, stdout);
        std::fflush(stdout);
        g_colored = 0;
    }
}

void TextScreen::clear()
{
    if (!m_terminal)
        return;
    apply_colors();
    std::fputs("\x1b[2J\x1b[H", stdout);
}

void TextScreen::move_cursor(int column, int row)
{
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
    // Set before the sequence is printed, so that a signal arriving in between still resets the
    // colours.
    g_colored = 1;
    // Bit 3 picks the bright range: colour 12 is 4 plus 8, and index 1 plus 90 gives 91, bright
    // red.
    int fg = kAnsiColor[m_foreground & 7] + (m_foreground & 8 ? 90 : 30);
    std::printf("\x1b[0;%d;%dm", fg, 40 + kAnsiColor[m_background]);
}

}  // namespace dosdeck
