// WindowClass.cpp — naming and registering the browser's window classes.
#include "WindowClass.h"

#include "ERR.h"
#include "HTBounded.h"
#include "Program.h"

// Composes window class names from the program name and a suffix, and registers classes under
// them, lending the caller's record a local name buffer.
void WindowClass_Name(char *buf, size_t size, const char *suffix) {
    HTBoundedFormat(buf, size, "%s%s", APP_NAME, suffix);
}

int WindowClass_Register(WNDCLASSA *wc, const char *suffix, bool report) {
    char name[64];
    WindowClass_Name(name, sizeof name, suffix);
    wc->lpszClassName = name;
    const bool ok = RegisterClassA(wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    if (!ok && report) ERR_Internal(GetLastError(), 65286, name);
    // The buffer dies with this frame, so the caller's record must not keep pointing at it.
    wc->lpszClassName = nullptr;
    return ok ? 0 : -1;
}
