// Console.cpp — terminal questions natively: echo is switched off around a hidden answer and
// switched back on whatever happens.

#include "Console.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

class EchoOff {
  public:
    explicit EchoOff(bool wanted) {
        if (!wanted || !isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved_) != 0) return;
        termios quiet = saved_;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        quiet.c_lflag |= ECHONL;
        active_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
    }
    ~EchoOff() {
        if (active_) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
    }

  private:
    termios saved_{};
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
