// MessageBoxes.h — answering another process's message box as a user would, for the Windows
// test programs that meet the boxes a program under test shows.
#pragma once

#include <windows.h>

#include <string>

// Reads the message text of box (its last non-empty static control) into *text and presses
// its button. False when the box has no button.
inline bool CloseMessageBox(HWND box, std::string *text) {
    HWND child = nullptr;
    HWND button = nullptr;
    while ((child = FindWindowExA(box, child, nullptr, nullptr)) != nullptr) {
        char cls[32] = "";
        GetClassNameA(child, cls, sizeof cls);
        char buf[1024] = "";
        DWORD_PTR got = 0;
        SendMessageTimeoutA(child, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf), SMTO_ABORTIFHUNG, 2000,
                            &got);
        if (_stricmp(cls, "Static") == 0 && buf[0]) *text = buf;
        if (_stricmp(cls, "Button") == 0) button = child;
    }
    if (!button) return false;
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(button, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 2000, &ignored);
    return true;
}
