// Frame.cpp — the frame window and its command dispatch.
//
// Accelerators are translated for the frame (never for a document window), so every command,
// from the menu, a key or a push button, arrives here first and is forwarded from here.
#include "Frame.h"

#include <cstring>

#include "BHBar.h"
#include "DlgAbout.h"
#include "DlgOpenLocal.h"
#include "DlgPrompt.h"
#include "ERR.h"
#include "HTBounded.h"
#include "HTMLWin.h"
#include "HotListDialog.h"
#include "ImageCacheWin.h"
#include "Load.h"
#include "PageSetup.h"
#include "Prefs.h"
#include "PrefsDialog.h"
#include "PrintWin.h"
#include "Program.h"
#include "ShellWindows.h"
#include "Toolbar.h"
#include "UserMessages.h"
#include "WAIT.h"
#include "WindowClass.h"
#include "resource.h"

namespace {

HWND g_frame = nullptr;
HWND g_client = nullptr;
HWND g_toolbar = nullptr;
HWND g_statusBar = nullptr;
HWND g_commandWindow = nullptr;
HACCEL g_accelerators = nullptr;
UINT g_lastHelp = 0;

const char kClassSuffix[] = "_Frame";

// ---- Command handlers. ----

HWND ActiveDocumentWindow() {
    Plan *plan = Panel_ActiveDocument();
    return plan ? static_cast<HWND>(plan->window) : nullptr;
}

void ForwardIfActive(int command) {
    if (ActiveDocumentWindow()) CC_Forward(command);
}

void NewWindow(HWND, int) { HTML_OpenNewWindow(nullptr); }

// The last address typed, here or in the URL bar, is offered again.
void OpenUrl(HWND frame, int) {
    char address[URLBAR_ADDRESS_SIZE];
    HTBoundedCopy(address, sizeof address, URLBar_LastTyped());
    if (DlgPrompt_RunDialog(frame, "Open URL", "Enter URL", address, address, sizeof address) != 0) return;
    HTBoundedCopy(URLBar_LastTyped(), URLBAR_ADDRESS_SIZE, address);
    char meant[URLBAR_ADDRESS_SIZE];
    HTML_TypedAddress(address, meant, sizeof meant);
    HTML_OpenAddress(meant);
}

void CloseActive(HWND, int) {
    HWND child = g_client ? reinterpret_cast<HWND>(SendMessageA(g_client, WM_MDIGETACTIVE, 0, 0)) : nullptr;
    if (child) SendMessageA(child, WM_CLOSE, 0, 0);
}

void OpenLocal(HWND frame, int) { DlgOpenLocal_Run(frame); }
void About(HWND frame, int) { DlgAbout_Run(frame); }
void CloseAll(HWND, int) { Plan_closeAll(); }
void Exit(HWND frame, int) { SendMessageA(frame, WM_CLOSE, 0, 0); }
void ForwardWhenActive(HWND, int command) { ForwardIfActive(command); }
void Preferences(HWND frame, int) { Prefs_RunDialog(frame); }
void History(HWND frame, int) { HotList_Dialog(frame, HOTLIST_MODE_HISTORY, Panel_ActiveDocument()); }
void Hotlist(HWND frame, int) { HotList_Dialog(frame, HOTLIST_MODE_HOTLIST, Panel_ActiveDocument()); }
void PageSetup(HWND frame, int) { PageSetup_RunDialog(frame); }
void PrinterSetup(HWND frame, int) { DlgPrnt_RunDialog(frame, 0); }
void Tile(HWND, int) { SendMessageA(g_client, WM_MDITILE, MDITILE_SKIPDISABLED, 0); }
void Cascade(HWND, int) { SendMessageA(g_client, WM_MDICASCADE, MDITILE_SKIPDISABLED, 0); }
void ArrangeIcons(HWND, int) { SendMessageA(g_client, WM_MDIICONARRANGE, 0, 0); }

bool EndsWithHlp(const char *name) {
    size_t n = strlen(name);
    return n >= 4 && lstrcmpiA(name + n - 4, ".hlp") == 0;
}

// A help file in the help engine's format opens there; anything else (an HTML page) opens as
// a local document.
void HelpPage(HWND frame, int) {
    if (!gPrefs.helpFile[0]) return;
    char path[PREFS_PATH_SIZE];
    size_t n = HTBoundedFormat(path, sizeof path, "%s\\%s", gApp.programDirectory, gPrefs.helpFile);
    if (n + 1 >= sizeof path) return;  // cut short, it would name another file
    if (EndsWithHlp(gPrefs.helpFile)) WinHelpA(frame, path, HELP_CONTENTS, 0);
    else HTML_OpenLocalFile(path);
}

void QuitHelp(HWND frame) {
    char path[PREFS_PATH_SIZE];
    size_t n = HTBoundedFormat(path, sizeof path, "%s\\%s.hlp", gApp.programDirectory, "pxvorlan");
    if (n + 1 < sizeof path) WinHelpA(frame, path, HELP_QUIT, 0);
}

enum EntryKind { EMPTY, HANDLER, FORWARD };
struct Entry {
    EntryKind kind;
    void (*handler)(HWND frame, int command);
};

// Commands 1..30; every entry is filled.
const Entry kCommands[CMD_LAST] = {
    {HANDLER, NewWindow},          // 1 New Window
    {HANDLER, OpenUrl},            // 2 Open URL
    {HANDLER, OpenLocal},          // 3 Open Local
    {FORWARD, nullptr},            // 4 View Source
    {FORWARD, nullptr},            // 5 Save As
    {HANDLER, CloseActive},        // 6 Close
    {HANDLER, CloseAll},           // 7 Close All
    {FORWARD, nullptr},            // 8 Print
    {HANDLER, PageSetup},          // 9 Page Setup
    {HANDLER, PrinterSetup},       // 10 Printer Setup
    {HANDLER, Exit},               // 11 Exit
    {HANDLER, ForwardWhenActive},  // 12 Cut
    {HANDLER, ForwardWhenActive},  // 13 Copy
    {HANDLER, ForwardWhenActive},  // 14 Paste
    {HANDLER, ForwardWhenActive},  // 15 Clear
    {HANDLER, ForwardWhenActive},  // 16 Find
    {HANDLER, Preferences},        // 17 Preferences
    {HANDLER, ForwardWhenActive},  // 18 Back
    {HANDLER, ForwardWhenActive},  // 19 Forward
    {HANDLER, History},            // 20 History
    {FORWARD, nullptr},            // 21 Add Current To Hotlist
    {HANDLER, Hotlist},            // 22 Hotlist
    {HANDLER, Tile},               // 23 Tile
    {HANDLER, Cascade},            // 24 Cascade
    {HANDLER, ArrangeIcons},       // 25 Arrange Icons
    {HANDLER, HelpPage},           // 26 Help Page
    {HANDLER, About},              // 27 About
    {FORWARD, nullptr},            // 28 Reload
    {FORWARD, nullptr},            // 29 Load Missing Images
    {FORWARD, nullptr},            // 30 Find Again
};

// Grayed while no document window is active (Cut, Paste and Clear too: without a window there
// is no field to edit).
const int kNeedDocument[] = {18, 19, 13, 16, 30, 29, 28, 5, 8, 4, 21, 6, 7, 12, 14, 15};

bool NeedsDocument(int command) {
    for (int c : kNeedDocument)
        if (c == command) return true;
    return false;
}

// ---- The frame window. ----

void Layout(HWND frame) {
    RECT rc;
    GetClientRect(frame, &rc);
    int t = Toolbar_Height(), s = BHBar_Height();
    if (g_toolbar) MoveWindow(g_toolbar, rc.left, rc.top, rc.right - rc.left, t, TRUE);
    for (int panel = 0; panel < PANEL_COUNT; ++panel)
        if (HWND w = Panel_Window(panel)) SendMessageA(w, UM_RELAYOUT, 0, 0);
    if (g_statusBar) MoveWindow(g_statusBar, rc.left, rc.bottom - s, rc.right - rc.left, s, TRUE);
    int height = rc.bottom - s - rc.top - t;
    if (g_client) MoveWindow(g_client, rc.left, rc.top + t, rc.right - rc.left, height > 0 ? height : 0, TRUE);
}

HMENU WindowMenu(HMENU menu) {
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        HMENU sub = GetSubMenu(menu, i);
        if (sub && GetMenuItemID(sub, 0) == CMD_TILE) return sub;
    }
    return GetSubMenu(menu, 0);
}

void ForEachDocumentWindow(void (*action)(HWND)) {
    char name[64];
    HTBoundedFormat(name, sizeof name, "%s_HTML", APP_NAME);
    for (HWND child = g_client ? GetWindow(g_client, GW_CHILD) : nullptr; child;
         child = GetWindow(child, GW_HWNDNEXT)) {
        char cls[64] = "";
        GetClassNameA(child, cls, sizeof cls);
        if (strcmp(cls, name) == 0) action(child);
    }
}

void TellColourChange(HWND document) { SendMessageA(document, UM_SYSCOLORCHANGE, 0, 0); }

void Repaint(HWND document) { InvalidateRect(document, nullptr, TRUE); }

// On a 256-colour display another window may have taken the system palette: the shared one is
// realised again and the documents repainted with it. False when there is none in use.
bool RealizeSharedPalette(HWND frame) {
    if (!gPrefs.useGlobalPalette || !GlobalPalette_handle()) return false;
    HDC dc = GetDC(frame);
    GlobalPalette_select(dc);
    ReleaseDC(frame, dc);
    ForEachDocumentWindow(Repaint);
    return true;
}

int OnCreate(HWND frame) {
    g_frame = frame;
    Shell_SetFrameWindow(frame);
    g_toolbar = Toolbar_Create(frame);
    if (!g_toolbar) return -1;
    g_statusBar = BHBar_Create(frame);
    if (!g_statusBar) return -1;
    CLIENTCREATESTRUCT ccs{};
    ccs.hWindowMenu = WindowMenu(GetMenu(frame));
    ccs.idFirstChild = MDI_FIRST_CHILD_ID;
    g_client = CreateWindowA("MDICLIENT", nullptr,
                             WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL | WS_VISIBLE,
                             0, 0, 0, 0, frame, reinterpret_cast<HMENU>(static_cast<INT_PTR>(ID_MDI_CLIENT)),
                             App_Instance(), &ccs);
    if (!g_client) {
        ERR_Internal(GetLastError(), 65285, "mdiclient");
        return -1;
    }
    HMENU menu = GetMenu(frame);
    for (int command = CMD_FIRST; command <= CMD_LAST; ++command)
        if (kCommands[command - 1].kind == EMPTY) EnableMenuItem(menu, command, MF_BYCOMMAND | MF_GRAYED);
    Layout(frame);
    return 0;
}

void OnDestroyed() {
    g_frame = g_client = g_toolbar = g_statusBar = g_commandWindow = nullptr;
    Shell_SetFrameWindow(nullptr);
}

LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_CREATE:
        return OnCreate(hwnd);
    case WM_SIZE:
    case UM_RELAYOUT:
        Layout(hwnd);
        return 0;
    case WM_CLOSE:
        // A load or layout on the stack may hold a window's record: it stops first.
        if (HTML_DeferFrameClose(hwnd)) return 0;
        Plan_closeAll();
        QuitHelp(hwnd);
        DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_NCDESTROY:
        OnDestroyed();
        break;
    case WM_QUERYENDSESSION:
        Plan_closeAll();
        return TRUE;
    case WM_ENDSESSION:
        // The process may end without ever leaving the main loop.
        if (wp) App_SaveGlobalHistory();
        return 0;
    case WM_SETCURSOR:
        if (WAIT_IsBusy()) {
            SetCursor(LoadCursorA(nullptr, IDC_WAIT));
            return TRUE;
        }
        break;
    case WM_COMMAND:
        CC_OnCommand(hwnd, LOWORD(wp), reinterpret_cast<HWND>(lp), HIWORD(wp));
        return 0;
    case WM_INITMENU:
        CC_OnInitMenu(hwnd, reinterpret_cast<HMENU>(wp));
        return 0;
    case WM_MENUSELECT:
        CC_OnMenuSelect(LOWORD(wp), HIWORD(wp), reinterpret_cast<HMENU>(lp));
        break;
    case WM_PALETTECHANGED:
        if (reinterpret_cast<HWND>(wp) != hwnd && RealizeSharedPalette(hwnd)) return TRUE;
        break;
    case WM_QUERYNEWPALETTE:
        if (RealizeSharedPalette(hwnd)) return TRUE;
        break;
    case WM_SYSCOLORCHANGE:
        Shell_RecreateFaceBrush();
        ForEachDocumentWindow(TellColourChange);
        break;
    case UM_RESETCOMMANDWINDOW:
        CC_SetCommandWindow(hwnd);
        Panel_Select(PANEL_NONE, nullptr, 0);
        return 0;
    }
    return DefFrameProcA(hwnd, g_client, msg, wp, lp);
}

}  // namespace

int Frame_RegisterClass(HINSTANCE instance) {
    WNDCLASSA wc{};
    wc.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = FrameProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_APPLICATION_ICON));
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
    wc.lpszMenuName = MAKEINTRESOURCEA(IDR_FRAME_MENU);
    if (WindowClass_Register(&wc, kClassSuffix) != 0) return -1;
    if (!g_accelerators) g_accelerators = LoadAcceleratorsA(instance, MAKEINTRESOURCEA(IDR_FRAME_ACCEL));
    return 0;
}

HWND Frame_Create(HINSTANCE instance) {
    char name[64], title[64];
    WindowClass_Name(name, sizeof name, kClassSuffix);
    HTBoundedFormat(title, sizeof title, "%s %s", APP_VENDOR, APP_NAME);
    HWND frame = CreateWindowA(name, title, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
    if (!frame) {
        ERR_Internal(GetLastError(), 65285, name);
        OnDestroyed();
        return nullptr;
    }
    SendMessageA(frame, UM_RESETCOMMANDWINDOW, 0, 0);
    return frame;
}

HWND CC_MDIClient(void) { return g_client; }
HACCEL CC_Accelerators(void) { return g_accelerators; }
HWND CC_CommandWindow(void) { return g_commandWindow; }
void CC_SetCommandWindow(HWND window) { g_commandWindow = window ? window : g_frame; }

void CC_OnCommand(HWND frame, int command, HWND control, UINT notification) {
    if (command == IDB_LOGO_FIRST) {
        // A click on the logo while nothing loads opens the start page.
        if (!WAIT_IsBusy()) HTML_OpenHome();
        return;
    }
    if (command < CMD_FIRST || command > CMD_LAST) {
        DefFrameProcA(frame, g_client, WM_COMMAND, MAKEWPARAM(command, notification),
                      reinterpret_cast<LPARAM>(control));
        return;
    }
    // While a load or a layout runs only the closes are carried out (they wait for the work to
    // stop); any other command would start inside the running one.
    if (WAIT_IsBusy() && command != CMD_CLOSE && command != CMD_CLOSE_ALL && command != CMD_EXIT) return;
    const Entry &entry = kCommands[command - 1];
    switch (entry.kind) {
    case HANDLER:
        entry.handler(frame, command);
        break;
    case FORWARD:
        CC_Forward(command);
        break;
    case EMPTY:
        ERR_Internal(0, 65280, "CC_OnCommand", command);
        break;
    }
}

void CC_Forward(int command) {
    if (HWND document = ActiveDocumentWindow())
        SendMessageA(document, WM_COMMAND, MAKEWPARAM(command, 0), 0);
    else
        ERR_Internal(0, ERR_ID_OWN_FORMAT, "CC_Forward: unable to forward message 0x%x.\n", command);
}

void CC_OnInitMenu(HWND frame, HMENU menu) {
    if (g_commandWindow && g_commandWindow != frame) {
        SendMessageA(g_commandWindow, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
        return;
    }
    // A document window that was active may have grayed other items; without one, every
    // command that has an entry and needs no document is available again.
    for (int command = CMD_FIRST; command <= CMD_LAST; ++command) {
        UINT state = kCommands[command - 1].kind == EMPTY || NeedsDocument(command) ? MF_GRAYED : MF_ENABLED;
        EnableMenuItem(menu, command, MF_BYCOMMAND | state);
    }
}

void CC_OnMenuSelect(UINT item, UINT flags, HMENU menu) {
    if (!g_statusBar) return;
    UINT id;
    if ((flags == 0xFFFF && !menu) || (flags & MF_SYSMENU) || (flags & MF_POPUP)) id = IDS_BLANK;
    else if (item >= IDS_WINDOW_LIST_ITEM && item <= IDS_WINDOW_LIST_ITEM + 8) id = IDS_WINDOW_LIST_ITEM;
    else if (item == IDS_WINDOW_LIST_MORE) id = IDS_WINDOW_LIST_MORE;
    else id = item;
    if (id == g_lastHelp) return;
    g_lastHelp = id;
    char text[BHBAR_TEXT_MAX + 1] = "";
    if (id != IDS_BLANK) LoadStringA(App_Instance(), id, text, sizeof text);
    BHBar_SetText(text);
}
