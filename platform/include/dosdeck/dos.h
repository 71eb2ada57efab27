// The DOS services the programs use besides graphics: the BIOS keyboard, the
// program clock (delay, time of day, BIOS ticks), the mouse driver interrupt,
// random numbers, files under DOS names, and ending the program.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace dos {

// Keyboard. Codes are scan code << 8 | character.
uint16_t bioskey(int16_t cmd);  // 0: wait and remove; 1: peek, 0 when none
int16_t getch();                // wait and remove; the character (0 for keys without one)
int16_t kbhit();                // non-zero while a key waits

// Program time: delay(n) lasts n times the program's delay unit.
void delay(uint16_t milliseconds);

struct time {
    uint8_t ti_min;
    uint8_t ti_hour;
    uint8_t ti_hund;
    uint8_t ti_sec;
};
void gettime(time* t);

// BIOS ticks since the start, 18.2 a second.
int32_t clock();

union REGS {
    struct {
        uint16_t ax, bx, cx, dx, si, di, cflag, flags;
    } x;
    struct {
        uint8_t al, ah, bl, bh, cl, ch, dl, dh;
    } h;
};
// Only interrupt 0x33 (the mouse driver, functions 0, 3, 6, 7, 8) answers.
int16_t int86(int16_t intno, REGS* inregs, REGS* outregs);

// The C library's generator: next = next * 1103515245 + 12345, seed 1.
void srand(uint16_t seed);
int16_t rand();

// Files and folders under DOS names (drive C: is a folder of the user's own,
// drive Z: the native root; backslashes separate; case is ignored). A
// read-only file (no write permission for anyone) is never written: opening
// it to write, or renaming onto it, fails with EACCES.
char* getcwd(char* buffer, int16_t length);
// A file opened to append ("a", "a+") is the program's alone until it is
// closed: another program appending to it meanwhile waits, so appends are
// never mixed.
std::FILE* fopen(const char* filename, const char* mode);
int16_t rename(const char* oldname, const char* newname);  // 0, or -1 with errno set
int16_t remove(const char* filename);                     // 0, or -1 with errno set
// A new file in the folder of `filename`, under a name no other file has,
// open for writing: a file written there whole takes the place of filename
// by rename, so that no failure or second writer leaves half a file. Its DOS
// name goes to `temporary`. A FIFO or device of that name, which nothing can
// take the place of, is opened itself and `temporary` left empty: there is
// nothing to rename or remove. Null with errno set on failure.
std::FILE* fopen_beside(const char* filename, std::string& temporary);
// Cuts an open file back to `length` bytes, as one whose append failed;
// what the stream still holds is written first where it can be, so a stream
// to be cut back is best left unbuffered. 0, or -1 with errno set.
int16_t truncate(std::FILE* stream, int32_t length);
// The native file a DOS name stands for, to tell the user where it is; the
// name as it is when it stands for none.
std::string native_name(const char* filename);

// Ends the program: snapshot, window and terminal are dealt with first.
[[noreturn]] void exit(int16_t status);

}  // namespace dos
