#include "terminal.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <termios.h>
#include <unistd.h>

namespace dosdeck {

namespace {

// Signal handlers can reach nothing else, so the saved settings live here.
struct termios g_saved_settings {};
volatile sig_atomic_t g_saved = 0;

void restore_saved()
{
    if (g_saved)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved_settings);
}

void restore_and_reraise(int signal_number)
{
    restore_saved();
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

void install_restorers()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    std::atexit(restore_saved);
    for (int s : { SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE })
        std::signal(s, restore_and_reraise);
}

}  // namespace

TerminalMode::TerminalMode() : m_terminal(isatty(STDIN_FILENO) == 1) {}

TerminalMode::~TerminalMode() { cooked(); }

void TerminalMode::raw()
{
    if (!m_terminal || m_raw)
        return;
    if (!g_saved) {
        if (tcgetattr(STDIN_FILENO, &g_saved_settings) != 0)
            return;
        g_saved = 1;
        install_restorers();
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
