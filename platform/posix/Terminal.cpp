// Terminal.cpp — standard streams natively. The interrupt handler is installed without
// SA_RESTART, so a terminal read waiting for an answer returns at once and the prompt is
// treated as cancelled (its echo setting is put back on the way out).
#include "Terminal.h"

#include <signal.h>
#include <unistd.h>

namespace {

volatile sig_atomic_t g_interrupted = 0;

void OnInterrupt(int) { g_interrupted = 1; }

}  // namespace

int PL_IsTerminal(FILE *stream) { return stream && isatty(fileno(stream)) ? 1 : 0; }

void PL_BinaryOutput(FILE *) {}

void PL_CatchInterrupt(void) {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;  // the second press takes the default action
    sigaction(SIGINT, &action, nullptr);
}

int PL_Interrupted(void) { return g_interrupted ? 1 : 0; }
