// HostName.cpp — the host name as the system reports it.
#include "HostName.h"

#include <unistd.h>

#include "HTBounded.h"

size_t PL_LocalHostName(char *buffer, size_t size) {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return 0;
    size_t len = HTBoundedCopy(buffer, size, name);
    return name[len] == '\0' ? len : 0;
}
