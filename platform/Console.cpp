// Console.cpp — terminal questions: the line is read the same way everywhere; only switching
// the echo off is the platform's. The echo comes back whatever happens, and the typed answer
// is wiped from our own buffer before it is handed over.

#include "Console.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

class EchoOff {
  public:
    explicit EchoOff(bool wanted) : token_(wanted ? PL_ConsoleEchoOff() : nullptr) {}
    ~EchoOff() { PL_ConsoleEchoRestore(token_); }
    EchoOff(const EchoOff &) = delete;
    EchoOff &operator=(const EchoOff &) = delete;

  private:
    void *token_;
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
