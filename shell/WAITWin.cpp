// WAITWin.cpp — the busy pump and the rest of what the busy state does on Win32.
//
// While busy, windows must go on painting, ticking and being sized, but no input may start a
// command inside the running one; so keyboard, mouse and pen messages are thrown away here
// rather than queued, and only Esc or a right click gets through, as a cancel. The ways a
// person closes a window are the exception: the close box, the menus (where only the close
// commands are carried out while busy), Alt+F4 and Ctrl+F4 reach the windows, and the close
// they ask for stops the work and waits for it to return. A page that arrives is laid out
// from here as it comes, and painted by the messages pumped.
#include "WAITWin.h"

#include "Frame.h"
#include "HTMLWin.h"
#include "ShellWindows.h"
#include "UserMessages.h"
#include "WAIT.h"

namespace {

void (*g_setText)(const char *) = nullptr;
void (*g_setGauge)(int) = nullptr;
ABORTPROC g_abortProc = nullptr;
HDC g_printDC = nullptr;
int g_cancelRequested = 0;

void ShowText(const char *text) {
    if (g_setText) g_setText(text);
}

void ShowGauge(int percent) {
    if (g_setGauge) g_setGauge(percent);
}

void TellPanel(UINT message) {
    if (HWND panel = Shell_ActivePanel()) SendMessageA(panel, message, 0, 0);
}

void BusyBegin() { TellPanel(UM_BUSYBEGIN); }
void BusyEnd() {
    TellPanel(UM_BUSYEND);
    g_cancelRequested = 0;
}

void WaitCursor() { SetCursor(LoadCursorA(nullptr, IDC_WAIT)); }

// Moving the cursor onto itself makes the window under it answer WM_SETCURSOR again, which
// takes the wait cursor away at once instead of at the next mouse move.
void RefreshCursor() {
    HWND frame = Shell_FrameWindow();
    POINT at;
    RECT rect;
    if (frame && GetCursorPos(&at) && GetWindowRect(frame, &rect) && PtInRect(&rect, at))
        SetCursorPos(at.x, at.y);
}

int Printing() { return g_abortProc != nullptr; }
void PrintAbort() {
    if (g_abortProc) g_abortProc(g_printDC, 0);
}

bool IsCancelGesture(const MSG &msg) {
    return msg.message == WM_RBUTTONDOWN || (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE);
}

// Input that may close a window: a click on a close box, a menu bar or a system-menu box,
// Alt+F4, the keys that open the menu bar, and Ctrl+F4.
bool IsCloseGesture(const MSG &msg) {
    switch (msg.message) {
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
        return msg.wParam == HTCLOSE || msg.wParam == HTMENU || msg.wParam == HTSYSMENU;
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        // Alt+F4, and Alt or F10 alone, which open the menu bar (the menus run on their own).
        return msg.wParam == VK_F4 || msg.wParam == VK_MENU || msg.wParam == VK_F10;
    case WM_KEYDOWN:
        return msg.wParam == VK_F4 && GetKeyState(VK_CONTROL) < 0;
    }
    return false;
}

bool IsUserInput(UINT message) {
    return (message >= 0x0100 && message <= 0x0108)     // keyboard
           || (message >= 0x0200 && message <= 0x0209)  // client-area mouse
           || (message >= 0x00A0 && message <= 0x00A9)  // non-client mouse
           || (message >= 0x0380 && message <= 0x038F); // pen
}

}  // namespace

WAIT_Hooks WAITWin_Hooks(void) {
    WAIT_Hooks hooks{};
    hooks.showText = ShowText;
    hooks.showGauge = ShowGauge;
    hooks.busyBegin = BusyBegin;
    hooks.busyEnd = BusyEnd;
    hooks.waitCursor = WaitCursor;
    hooks.refreshCursor = RefreshCursor;
    hooks.pump = WAITWin_Pump;
    return hooks;
}

WAIT_PrintHooks WAITWin_PrintHooks(void) { return WAIT_PrintHooks{Printing, PrintAbort}; }

void WAITWin_SetStatusBar(void (*setText)(const char *text), void (*setGauge)(int percent)) {
    g_setText = setText;
    g_setGauge = setGauge;
}

void WAITWin_SetPrintJob(ABORTPROC abortProc, HDC dc) {
    g_abortProc = abortProc;
    g_printDC = abortProc ? dc : nullptr;
}

int WAITWin_Pump(void) {
    // A page arriving into a window shows what has come so far, painted by the messages below.
    HTMLWin_ShowArrived();
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Taken from the queue it would be lost and the main loop would never end: put
            // it back for the main loop and stop, since the queue now always holds it.
            PostQuitMessage(static_cast<int>(msg.wParam));
            return 0;
        }
        if (WAIT_Top()->cancellable && IsCancelGesture(msg)) return 1;
        if (IsCloseGesture(msg)) {
            HWND client = CC_MDIClient();
            if (!(client && TranslateMDISysAccel(client, &msg))) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            if (g_cancelRequested && WAIT_Top()->cancellable) break;
            continue;
        }
        if (IsUserInput(msg.message)) continue;
        HTML_RouteWheel(&msg);
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
        if (g_cancelRequested && WAIT_Top()->cancellable) break;
    }
    if (g_cancelRequested && WAIT_Top()->cancellable) {
        g_cancelRequested = 0;
        return 1;
    }
    return 0;
}

void WAITWin_RequestCancel(void) { g_cancelRequested = 1; }
