// The dos:: calls, each handed to the running session.
#include <cerrno>
#include <cstring>
#include <memory>
#include <unistd.h>
#include <utility>

#include "dosdeck/conio.h"
#include "dosdeck/dos.h"
#include "session.h"

namespace dos {

using dosdeck::Session;

// Command 1 looks for a key and gives 0 when there is none; every other value of cmd waits for
// one.
uint16_t bioskey(int16_t cmd)
{
    Session& session = Session::current();
    if (cmd == 1)
        return session.poll_key().value_or(0);
    return session.wait_key();
}

// Keeps the character in the low byte and drops the scan code above it: 0x1E61 gives 0x61, 'a',
// while a key that types no character, such as 0x3B00, gives 0.
int16_t getch() { return static_cast<int16_t>(Session::current().wait_key() & 0xFF); }

int16_t kbhit() { return Session::current().key_waiting() ? 1 : 0; }

void delay(uint16_t milliseconds) { Session::current().delay(milliseconds); }

void gettime(time* t)
{
    dosdeck::TimeOfDay now = Session::current().clock().time_of_day();
    t->ti_hour = now.hour;
    t->ti_min = now.minute;
    t->ti_sec = now.second;
    t->ti_hund = now.hundredths;
}

int32_t clock() { return Session::current().clock().ticks(); }

int16_t int86(int16_t intno, REGS* inregs, REGS* outregs)
{
    // Working on a copy leaves inregs untouched and lets a caller pass the same REGS as input and
    // output.
    REGS regs = *inregs;
    // Only the mouse interrupt is served; for any other number the registers come back as they
    // were given.
    if (intno == 0x33)
        Session::current().mouse_call(regs);
    *outregs = regs;
    return static_cast<int16_t>(regs.x.ax);
}

void srand(uint16_t seed) { Session::current().srand(seed); }

int16_t rand() { return Session::current().rand(); }

char* getcwd(char* buffer, int16_t length)
{
    std::string cwd = Session::current().names().cwd_dos_form();
    // The size counts the closing NUL, so "C:\TC" needs a length of 6. A negative length must be
    // refused before the cast, which would turn it into a huge size.
    if (!buffer || length <= 0 || cwd.size() + 1 > static_cast<size_t>(length))
        return nullptr;
    std::memcpy(buffer, cwd.c_str(), cwd.size() + 1);
    return buffer;
}

// A FIFO or device may keep the open waiting; a stop signal ends it with
// EINTR, and the program then ends as at any other stop.
std::FILE* fopen(const char* filename, const char* mode)
{
    Session& session = Session::current();
    std::FILE* file = session.names().open(filename, mode);
    if (!file && errno == EINTR)
        session.end_if_stopped();
    return file;
}

// An empty `temporary` after success means that the named FIFO or device itself was opened, so
// there is no new file to rename into place.
std::FILE* fopen_beside(const char* filename, std::string& temporary)
{
    if (!filename) {
        errno = EINVAL;
        return nullptr;
    }
    Session& session = Session::current();
    std::FILE* file = session.names().create_beside(filename, temporary);
    if (!file && errno == EINTR)
        session.end_if_stopped();
    return file;
}

int16_t truncate(std::FILE* stream, int32_t length)
{
    if (!stream || length < 0) {
        errno = EINVAL;
        return -1;
    }
    // Text still in the stream's buffer has to reach the file before the cut; written afterwards,
    // it could make the file longer again.
    std::fflush(stream);
    return ftruncate(fileno(stream), length) == 0 ? 0 : -1;
}

int16_t rename(const char* oldname, const char* newname)
{
    if (!oldname || !newname) {
        errno = EINVAL;
        return -1;
    }
    return static_cast<int16_t>(Session::current().names().rename(oldname, newname));
}

int16_t remove(const char* filename)
{
    if (!filename) {
        errno = EINVAL;
        return -1;
    }
    return static_cast<int16_t>(Session::current().names().remove(filename));
}

// Resolves as for reading, so no folders are made and a data file may come back as its copy in the
// data folder. A name that cannot be resolved, such as "D:X", is returned unchanged, and null
// gives an empty string.
std::string native_name(const char* filename)
{
    auto path = Session::current().names().resolve(filename ? filename : "", false);
    return path ? path->string() : std::string(filename ? filename : "");
}

void exit(int16_t status) { Session::current().end(status); }

void clrscr() { Session::current().text_screen().clear(); }

void gotoxy(int16_t column, int16_t row) { Session::current().text_screen().move_cursor(column, row); }

void textcolor(int16_t color) { Session::current().text_screen().set_foreground(color); }

void textbackground(int16_t color) { Session::current().text_screen().set_background(color); }

std::optional<std::string> read_word() { return Session::current().read_word(); }

}  // namespace dos
