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

int PL_WriteDirect(FILE *stream, const void *bytes, size_t n) {
    if (!stream || fflush(stream) != 0) return -1;
    const char *p = static_cast<const char *>(bytes);
    const int fd = _fileno(stream);
    while (n > 0) {
        const unsigned part = n > (1u << 30) ? (1u << 30) : static_cast<unsigned>(n);
        const int done = _write(fd, p, part);
        if (done <= 0) return -1;
        p += done;
        n -= static_cast<size_t>(done);
    }
    return 0;
}

void PL_CatchInterrupt(void) { signal(SIGINT, OnInterrupt); }

int PL_Interrupted(void) { return g_interrupted ? 1 : 0; }
