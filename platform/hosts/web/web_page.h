// The calls into the page that hosts the program (library.js puts them on
// the page's side). All of them return at once except dosdeck_web_wait and
// the two calls of the program's copies, which give the browser its thread
// back through Asyncify.
#pragma once

#include <chrono>
#include <cstdint>

extern "C" {

// Standard output and error go to the page byte by byte, escape sequences and all.
void dosdeck_web_attach();

void dosdeck_web_open(const char* title);
void dosdeck_web_close();
// 640x480 pixels, four bytes each: red, green, blue, opaque.
void dosdeck_web_present(const uint8_t* rgba);
void dosdeck_web_show_pointer(int shown);

// One input event: kind and numbers in fields[0..3], and in code a key's
// place (KeyboardEvent.code) or, for a key on the page's own buttons, its
// name as a script writes it. 0 when none is waiting.
int dosdeck_web_next_event(int32_t* fields, char* code, int code_size);

// Typed bytes for standard input; -1 once the input has ended.
int dosdeck_web_read_stdin(uint8_t* buffer, int size);
// Raw: each key as typed. Not raw: lines, echoed and edited by the page.
void dosdeck_web_set_raw(int raw);

// The real clock, in milliseconds, as the page reads it.
double dosdeck_web_now();

// Until the milliseconds have passed or the page's next input, whichever is
// first; 0 only lets the browser run what is waiting.
void dosdeck_web_wait(double milliseconds);

// The program is to start afresh and play this script, which ends in live;
// the page takes it from there and wakes the program no more.
void dosdeck_web_start_over(const char* script);

// Keeps a copy of the program as copy `id`: 0 at once in the run that goes
// on; 1 in the copy, once dosdeck_web_wake_copy woke it, with the input it
// was handed waiting in the page (dosdeck_web_take_handed).
int dosdeck_web_keep_copy(double id);
// Wakes copy `id` with `input` and never returns; 0, at once, when that copy
// is gone.
int dosdeck_web_wake_copy(double id, const char* input);
void dosdeck_web_drop_copy(double id);
// The input handed to a woken copy: its size in bytes with the closing zero,
// then the bytes.
int dosdeck_web_handed_size();
void dosdeck_web_take_handed(char* buffer, int size);
}

// The page's clock as the host's real clock.
inline std::chrono::steady_clock::time_point page_now()
{
    return std::chrono::steady_clock::time_point(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double, std::milli>(dosdeck_web_now())));
}

// What the page's events say, in fields[0]; the page's own copy of these
// numbers is web/shared.js, which page_shared writes from here.
enum class PageEvent : int32_t { Key = 1, MouseMove = 2, MouseButton = 3, Quit = 4, NamedKey = 5 };
// A Key event's modifiers, in fields[1].
enum ModifierBit : int32_t { kShift = 1, kCtrl = 2, kAlt = 4, kCapsLock = 8, kNumLock = 16 };
// A MouseButton event's button, in fields[1] (fields[2] is 1 pressed, 0 let go).
enum class PageButton : int32_t { Left = 0, Right = 1 };
