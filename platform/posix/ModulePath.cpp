// ModulePath.cpp — the program's path from the kernel's link to the running executable.
#include "ModulePath.h"

#include <unistd.h>

int PL_ModuleFileName(char *buf, int size) {
    if (!buf || size <= 0) return 0;
    ssize_t n = readlink("/proc/self/exe", buf, static_cast<size_t>(size));
    // readlink does not terminate, and a result that fills the buffer may have been cut.
    if (n <= 0 || n >= size) {
        buf[0] = '\0';
        return 0;
    }
    buf[n] = '\0';
    return static_cast<int>(n);
}
