/*
 * Switches standard input between raw mode and the settings it had before the process first went
 * raw. TerminalMode moves between the two in normal running, while an exit hook and
 * restore_terminal_now put the saved settings back when the process ends with raw mode still on.
 * They share the globals below, so a signal handler needs no object to find what to restore.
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
    if (g_saved)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved_settings);
}

}  // namespace

void restore_terminal_now()
{
    restore_saved();
    if (g_colored) {
        [[maybe_unused]] ssize_t written = write(STDOUT_FILENO, kDefaultColors, sizeof kDefaultColors - 1);
        g_colored = 0;
    }
}

void note_terminal_colored(bool colored) { g_colored = colored ? 1 : 0; }

TerminalMode::TerminalMode() : m_terminal(isatty(STDIN_FILENO) == 1) {}

TerminalMode::~TerminalMode() { cooked(); }

void TerminalMode::raw()
{
    if (!m_terminal || m_raw)
        return;
    if (!g_saved) {
        if (tcgetattr(STDIN_FILENO, &g_saved_settings) != 0)
            return;
        // Set only once the settings are filled in, so that a signal in between cannot restore an
        // empty struct.
        g_saved = 1;
        std::atexit(restore_saved);
    }
    struct termios settings = g_saved_settings;
    settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &settings);
    m_raw = true;
}

void TerminalMode::cooked()
{
    if (!m_raw)
        return;
    tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_settings);
    m_raw = false;
}

}  // namespace dosdeck
