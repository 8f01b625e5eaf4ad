// WindowClass.h — the browser's window classes: each is named after the program with a
// suffix of its own ("Vorlan_Frame", "Vorlan_HTML", ...) and registered the same way.
#pragma once

#include <windows.h>

#include <cstddef>

// APP_NAME followed by suffix, cut to size and terminated.
void WindowClass_Name(char *buf, size_t size, const char *suffix);

// Registers wc under WindowClass_Name(suffix), which it fills in as the class name (valid for
// the call). A class already registered counts as done. A failure is reported as internal
// error 65286 naming the class, unless report is false. Returns 0, or -1 on failure.
int WindowClass_Register(WNDCLASSA *wc, const char *suffix, bool report = true);
