// Console.cpp — terminal questions on Windows: a console's echo is switched off around a
// hidden answer; from a pipe or file nothing is echoed anyway.

#include "Console.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <windows.h>

namespace {

class EchoOff {
  public:
    explicit EchoOff(bool wanted) : input_(GetStdHandle(STD_INPUT_HANDLE)) {
        if (!wanted || !GetConsoleMode(input_, &saved_)) return;
        active_ = SetConsoleMode(input_, saved_ & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) != 0;
    }
    ~EchoOff() {
        if (!active_) return;
        SetConsoleMode(input_, saved_);
        fputc('\n', stderr);  // the Enter that was not echoed
    }

  private:
    HANDLE input_;
    DWORD saved_ = 0;
    bool active_ = false;
};

}  // namespace

char *PL_ConsoleReadLine(const char *prompt, int hidden) {
    if (prompt) {
        fputs(prompt, stderr);
        fflush(stderr);
    }
    std::string line;
    bool any = false;
    {
        EchoOff echo(hidden != 0);
        int c;
        while ((c = getchar()) != EOF) {
            any = true;
            if (c == '\n') break;
            line += static_cast<char>(c);
        }
    }
    if (!any) return nullptr;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    char *copy = static_cast<char *>(malloc(line.size() + 1));
    if (copy) memcpy(copy, line.c_str(), line.size() + 1);
    volatile char *p = line.empty() ? nullptr : &line[0];
    for (size_t i = 0; p && i < line.size(); ++i) p[i] = '\0';
    return copy;
}
