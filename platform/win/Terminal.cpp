// Terminal.cpp — standard streams on Windows: consoles, and binary mode through the C
// runtime, so the program's own line ends reach the file or pipe unchanged.
#include "Terminal.h"

#include <fcntl.h>
#include <io.h>
#include <signal.h>

namespace {

volatile sig_atomic_t g_interrupted = 0;

void OnInterrupt(int) {
    g_interrupted = 1;
    signal(SIGINT, SIG_DFL);  // the second press ends the program
}

}  // namespace

int PL_IsTerminal(FILE *stream) { return stream && _isatty(_fileno(stream)) ? 1 : 0; }

void PL_BinaryOutput(FILE *stream) {
    if (stream) _setmode(_fileno(stream), _O_BINARY);
}

void PL_CatchInterrupt(void) { signal(SIGINT, OnInterrupt); }

int PL_Interrupted(void) { return g_interrupted ? 1 : 0; }
