// MainLoopPump.h — for in-process tests of the shell's windows: dispatches messages the way
// the program's main loop does (the frame's accelerators and the MDI keys first).
#pragma once

#include <windows.h>

#include "App.h"

// Dispatches for ms milliseconds.
inline void PumpLikeTheMainLoop(int ms) {
    DWORD end = GetTickCount() + static_cast<DWORD>(ms);
    do {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (!App_TranslateMessage(&msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        }
        Sleep(5);
    } while (static_cast<int>(end - GetTickCount()) > 0);
}
