// Console.cpp — the terminal's echo natively: off through the terminal attributes, with the
// line end still echoed so the next output starts on a line of its own.

#include "Console.h"

#include <new>
#include <termios.h>
#include <unistd.h>

void *PL_ConsoleEchoOff(void) {
    termios saved{};
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved) != 0) return nullptr;
    termios quiet = saved;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    quiet.c_lflag |= ECHONL;
    if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) != 0) return nullptr;
    termios *token = new (std::nothrow) termios(saved);
    if (!token) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    return token;
}

void PL_ConsoleEchoRestore(void *token) {
    termios *saved = static_cast<termios *>(token);
    if (!saved) return;
    tcsetattr(STDIN_FILENO, TCSAFLUSH, saved);
    delete saved;
}
