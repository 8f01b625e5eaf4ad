// WinMain.cpp — the program entry of pxvorlan.exe: the entry sequence, the frame window and
// the main loop.
//
// Error reports and progress are installed first, so that anything later in start-up can
// report a failure or keep the interface alive. The busy state never outlives one message:
// the main loop ends it after every message it dispatches.
#include <windows.h>

#include "ERR.h"
#include "ERRWin.h"
#include "Prefs.h"
#include "ShellWindows.h"
#include "WAIT.h"
#include "WAITWin.h"

static LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_SETCURSOR:
        if (WAIT_IsBusy()) {
            SetCursor(LoadCursor(nullptr, IDC_WAIT));
            return TRUE;
        }
        break;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR args, int show) {
    ERRWin_Install(instance);
    WAITWin_Install();

    Prefs_FindSettingsFile();
    WaitFrame initializing;
    WaitFrame *previous = WAIT_Push(&initializing, 0, "Initializing...");
    Prefs_ReadCommandLine(args);
    Prefs_SetDefaults();
    Prefs_Read();
    Prefs_ResolveStartAddress();

    WNDCLASSA wc{};
    wc.lpfnWndProc = FrameProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
    wc.lpszClassName = "Vorlan_Frame";
    if (!RegisterClassA(&wc)) {
        ERR_Internal(GetLastError(), 65286, "Vorlan_Frame");
        WAIT_Pop(previous);
        return 1;
    }
    HWND frame = CreateWindowA("Vorlan_Frame", "Vorlan", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                               CW_USEDEFAULT, 800, 600, nullptr, nullptr, instance, nullptr);
    if (!frame) {
        ERR_Internal(GetLastError(), 65285, "Vorlan_Frame");
        WAIT_Pop(previous);
        return 1;
    }
    Shell_SetFrameWindow(frame);
    ShowWindow(frame, show);
    UpdateWindow(frame);
    WAIT_Pop(previous);

    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
        WAIT_AfterMessage();
    }
    return static_cast<int>(msg.wParam);
}
