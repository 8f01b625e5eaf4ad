// ModulePath.cpp — the program's path from the system's module table.
#include "ModulePath.h"

#include <windows.h>

int PL_ModuleFileName(char *buf, int size) {
    if (!buf || size <= 0) return 0;
    DWORD n = GetModuleFileNameA(nullptr, buf, static_cast<DWORD>(size));
    // A path that filled the buffer may have been cut, which would name another folder.
    if (n == 0 || n >= static_cast<DWORD>(size)) {
        buf[0] = '\0';
        return 0;
    }
    return static_cast<int>(n);
}
