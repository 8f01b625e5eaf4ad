// Terminal.cpp — standard streams natively. The interrupt handler is installed without
// SA_RESTART, so a terminal read waiting for an answer returns at once and the prompt is
// treated as cancelled (its echo setting is put back on the way out).
#include "Terminal.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

namespace {

volatile sig_atomic_t g_interrupted = 0;

void OnInterrupt(int) { g_interrupted = 1; }

}  // namespace

int PL_IsTerminal(FILE *stream) { return stream && isatty(fileno(stream)) ? 1 : 0; }

void PL_BinaryOutput(FILE *) {}

int PL_WriteDirect(FILE *stream, const void *bytes, size_t n) {
    if (!stream || fflush(stream) != 0) return -1;
    const char *p = static_cast<const char *>(bytes);
    const int fd = fileno(stream);
    while (n > 0) {
        ssize_t done = write(fd, p, n);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return -1;
        p += done;
        n -= size_t(done);
    }
    return 0;
}

void PL_CatchInterrupt(void) {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;  // the second press takes the default action
    sigaction(SIGINT, &action, nullptr);
}

int PL_Interrupted(void) { return g_interrupted ? 1 : 0; }
