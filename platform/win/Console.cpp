// Console.cpp — a console's echo on Windows: off through the console mode; from a pipe or a
// file nothing is echoed anyway.

#include "Console.h"

#include <cstdio>
#include <new>
#include <windows.h>

namespace {

struct Saved {
    HANDLE input;
    DWORD mode;
};

}  // namespace

void *PL_ConsoleEchoOff(void) {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (!GetConsoleMode(input, &mode)) return nullptr;
    Saved *token = new (std::nothrow) Saved{input, mode};
    if (!token) return nullptr;
    if (!SetConsoleMode(input, mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT))) {
        delete token;
        return nullptr;
    }
    return token;
}

void PL_ConsoleEchoRestore(void *token) {
    Saved *saved = static_cast<Saved *>(token);
    if (!saved) return;
    SetConsoleMode(saved->input, saved->mode);
    fputc('\n', stderr);  // the Enter that was not echoed
    delete saved;
}
