// Profile.cpp — INI files through the system's private-profile calls.
#include "Profile.h"

#include <windows.h>

#include <new>

int PL_GetProfileString(const char *section, const char *key, const char *def, char *buf, int size,
                        const char *file) {
    if (!buf || size <= 0) return 0;
    // A null section or key would list names, which callers never want from here.
    if (!section || !key || !file) {
        buf[0] = '\0';
        return 0;
    }
    return static_cast<int>(GetPrivateProfileStringA(section, key, def ? def : "", buf,
                                                     static_cast<DWORD>(size), file));
}

int PL_GetProfileInt(const char *section, const char *key, int def, const char *file) {
    if (!section || !key || !file) return def;
    return static_cast<int>(GetPrivateProfileIntA(section, key, def, file));
}

int PL_WriteProfileString(const char *section, const char *key, const char *value, const char *file) {
    try {
        std::string clean;
        if (!file || !pl_profile::PrepareWrite(section, key, value, clean)) return -1;
        return WritePrivateProfileStringA(section, key, clean.c_str(), file) ? 0 : -1;
    } catch (const std::bad_alloc &) {
        return -1;
    }
}
