// HostName.cpp — the computer name as the system reports it.
#include "HostName.h"

#include <windows.h>

#include "HTBounded.h"

size_t PL_LocalHostName(char *buffer, size_t size) {
    char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD n = sizeof name;
    if (!GetComputerNameA(name, &n)) return 0;
    size_t len = HTBoundedCopy(buffer, size, name);
    return name[len] == '\0' ? len : 0;
}
