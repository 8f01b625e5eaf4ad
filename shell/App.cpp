// App.cpp — start-up, the main loop and shutdown.
//
// Start-up and shutdown are fixed ordered lists, one line per step. The user-interface steps
// must each succeed; after the frame exists the rest runs without checking, and shutdown runs
// whatever happened before it. Clean-up functions registered along the way run last, newest
// first.
#include "App.h"

#include <cstdio>

#include "BHBar.h"
#include "Buttons.h"
#include "DlgSysInfo.h"
#include "ERR.h"
#include "HTAABrow.h"
#include "Frame.h"
#include "FrontEndWin.h"
#include "HTAccess.h"
#include "HTAnchor.h"
#include "HTAtom.h"
#include "HTBounded.h"
#include "HTFTP.h"
#include "HTFWriter.h"
#include "HTFile.h"
#include "HTGlobalHistory.h"
#include "HTHotList.h"
#include "HTMLWin.h"
#include "HTNews.h"
#include "HTTCP.h"
#include "ImageCache.h"
#include "ImageCacheWin.h"
#include "Net.h"
#include "Prefs.h"
#include "PrintWin.h"
#include "Program.h"
#include "ShellWindows.h"
#include "WindowClass.h"
#include "StringTable.h"
#include "StyleSheet.h"
#include "Toolbar.h"
#include "WAIT.h"
#include "WAITWin.h"
#include "resource.h"

namespace {

int NetworkAvailable() { return NET_IsAvailable(); }

void ShowNoNetworkWarning(HWND frame) {
    MessageBoxA(frame,
                "Cannot find support for Windows Sockets.  Your TCP/IP network may not be functioning "
                "properly.  Proceeding without network support",
                APP_NAME, MB_OK);
}

// ---- The splash window. ----

HBITMAP g_splashBitmap = nullptr;
const UINT_PTR kSplashTimer = 1;

const char kSplashSuffix[] = "_Splash";

// Paints the splash picture and, on its single timer tick, takes down everything Splash_Show
// built. Both work on g_splashBitmap, which stays set for as long as the window may need to paint.
LRESULT CALLBACK SplashProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        BITMAP bm;
        // The size is read from the bitmap on each paint. Without a bitmap nothing is drawn, but
        // BeginPaint and EndPaint still run: they validate the window, and without them WM_PAINT
        // would keep coming.
        if (g_splashBitmap && GetObjectA(g_splashBitmap, sizeof bm, &bm)) {
            HDC memory = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(memory, g_splashBitmap);
            BitBlt(dc, 0, 0, bm.bmWidth, bm.bmHeight, memory, 0, 0, SRCCOPY);
            // The old bitmap goes back before the DC is deleted, so the picture is not left
            // selected in a DC when the timer branch deletes it.
            SelectObject(memory, old);
            DeleteDC(memory);
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_TIMER:
        if (wp == kSplashTimer) {
            // A window timer repeats until it is killed, so it is stopped first and the clean-up
            // runs once.
            KillTimer(hwnd, kSplashTimer);
            // The window must go before its class, because UnregisterClassA fails while a window
            // of the class still exists.
            DestroyWindow(hwnd);
            if (g_splashBitmap) DeleteObject(g_splashBitmap);
            g_splashBitmap = nullptr;
            char name[64];
            WindowClass_Name(name, sizeof name, kSplashSuffix);
            UnregisterClassA(name, App_Instance());
        }
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace

// The font comes first because its measured height sets the status bar's height, and the bar
// selects the font when it is created. A failure returns at once and undoes nothing here: the font
// and the face brush are deleted by the functions they registered with App_AtExit.
int App_InitUserInterface(HINSTANCE instance) {
    if (BHBar_CreateFont() != 0) return -1;
    if (Shell_CreateFaceBrush() != 0) return -1;
    if (Frame_RegisterClass(instance) != 0) return -1;
    if (GWC_RegisterClass(instance) != 0) return -1;
    if (URLBar_ComputeMetrics() != 0) return -1;
    if (Toolbar_RegisterClass(instance) != 0) return -1;
    if (BHBar_RegisterClass(instance) != 0) return -1;
    if (HTML_RegisterClass(instance) != 0) return -1;
    if (PushButton_RegisterClass(instance) != 0) return -1;
    if (AnimButton_RegisterClass(instance) != 0) return -1;
    return 0;
}

// The MDI client is asked before the accelerator table, so its system keys win over an equal
// accelerator. The null tests let this be called before the windows or the table exist.
int App_TranslateMessage(MSG *msg) {
    HWND client = CC_MDIClient();
    if (client && TranslateMDISysAccel(client, msg)) return 1;
    HWND frame = Shell_FrameWindow();
    HACCEL table = CC_Accelerators();
    return frame && table && TranslateAcceleratorA(frame, table, msg);
}

int App_RunMainLoop(void) {
    MSG msg{};
    // GetMessageA gives 0 for WM_QUIT and -1 on an error, so testing for more than 0 ends the loop
    // on both.
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        // Runs before the accelerators and the dispatch, so whatever it changes in msg is what
        // they see.
        HTML_RouteWheel(&msg);
        if (!App_TranslateMessage(&msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        // Stands outside the if, so it also follows messages that an accelerator consumed.
        WAIT_AfterMessage();
    }
    return static_cast<int>(msg.wParam);
}

// The hotlist and the global history, read from the pages beside the program. Quiet: a missing
// page is an empty list.
static void LoadLists() {
    // One buffer serves both lists, the second path overwriting the first. A list whose default
    // path is not available is loaded with null.
    char path[PREFS_PATH_SIZE];
    HotList_Load(HotList_DefaultPath(path, sizeof path) ? path : nullptr);
    GlobalHistory_Load(GlobalHistory_DefaultPath(path, sizeof path) ? path : nullptr);
}

// Also runs when no frame was created, and then the network was never bound and no lists or style
// sheets were loaded. A step added here has to cope with that.
void App_Shutdown(void) {
    // The history must be saved before GlobalHistory_Release below lets go of it.
    App_SaveGlobalHistory();
    ImageCache_freeAll();
    HotList_Release();
    GlobalHistory_Release();
    StyleSheet_freeAll();
    HTAA_deleteAll();
    HTAnchor_deleteAll();
    HTAtom_deleteAll();
    // The library's own lists: the protocols and the suffixes. (The HTTP client keeps none:
    // its lookup cache holds no allocation.)
    HTAccess_deleteAll();
    HTSuffix_deleteAll();
    HTConn_freeLocalHostName();
    // These two tests mirror the ones in App_Main, so the preferences must still hold their
    // start-up meaning here.
    if (gPrefs.useGlobalPalette) GlobalPalette_free();
    if (gPrefs.useTemporaryFiles) App_DeleteTempFiles();
    Placeholders_free();
    // Kept FTP and news connections are closed while the socket library is still bound.
    HTFTP_closeAll();
    HTNews_closeConnection();
    NET_Unbind();
    // Last, because the registered functions delete shared drawing objects such as the status-bar
    // font and the face brush.
    App_RunAtExit();
}

int App_Main(HINSTANCE instance, HINSTANCE previous, const char *args, int show) {
    FrontEnd table = FrontEndWin_Table(instance);
    // This is the one exit that bypasses App_Shutdown; it gives code 1.
    if (FrontEnd_register(&table) != 0) return 1;
    // The bar does not exist yet. Until it does, BHBar_SetText and BHBar_SetGauge only store their
    // values, so progress reported during start-up is kept and shown at the bar's first paint.
    WAITWin_SetStatusBar(BHBar_SetText, BHBar_SetGauge);
    DlgSysInfo_SetPrinterSetup(Print_PrinterSetup);

    App_SetInstance(instance);
    Prefs_FindSettingsFile();
    App_ReadSystemValues();
    WaitFrame initializing;
    // The busy frame lives on this function's stack, so both branches below pop it before App_Main
    // can return.
    WaitFrame *base = WAIT_Push(&initializing, 0, "Initializing...");
    if (previous) ERR_Internal(0, ERR_ID_OWN_FORMAT, "hPrevInstance not NULL");
    Prefs_ReadCommandLine(args);
    Prefs_SetDefaults();
    Prefs_Read();
    Prefs_ResolveStartAddress();
    // The result is ignored: a missing splash does not stop start-up. Its timer needs a running
    // message loop, so the picture can stay longer than its 3 seconds when start-up is slow.
    if (!gApp.noSplash) Splash_Show(instance);

    int code = 0;
    HWND frame = nullptr;
    // A failed step and a failed frame both leave frame null and share the else branch, which ends
    // with code 0.
    if (App_InitUserInterface(instance) == 0) frame = Frame_Create(instance);
    if (frame) {
        NET_Bind(gApp.network);
        HTAnchor_initRegistry();
        LoadLists();
        StyleSheet_loadAll();
        if (gPrefs.useTemporaryFiles) App_KeepTempFiles();
        if (gPrefs.useGlobalPalette) GlobalPalette_create();
        Placeholders_load();
        ShowWindow(frame, show);
        UpdateWindow(frame);
        // The handle is tested as well as the preference, since the palette may not have been
        // created.
        if (gPrefs.useGlobalPalette && GlobalPalette_handle()) {
            HDC dc = GetDC(frame);
            GlobalPalette_select(dc);
            ReleaseDC(frame, dc);
        }

        // The busy state ends before the warning box, which would otherwise wait for the user with
        // "Initializing..." still open.
        WAIT_Pop(base);
        if (gApp.network && !NetworkAvailable()) ShowNoNetworkWarning(frame);
        // A start document that fails to load closes its window again; the frame stays.
        HTML_OpenNewWindow(gApp.startAddress[0] ? gApp.startAddress : nullptr);
        code = App_RunMainLoop();
    } else {
        WAIT_Pop(base);
    }
    App_Shutdown();
    return code;
}

// Until the timer is set, each resource is this function's to release; afterwards SplashProc
// releases bitmap, window and class together.
HWND Splash_Show(HINSTANCE instance) {
    char name[64], title[64];
    WindowClass_Name(name, sizeof name, kSplashSuffix);
    HTBoundedFormat(title, sizeof title, "%s %s", APP_VENDOR, APP_NAME);
    g_splashBitmap = LoadBitmapA(instance, MAKEINTRESOURCEA(IDB_SPLASH));
    BITMAP bm;
    if (!g_splashBitmap || !GetObjectA(g_splashBitmap, sizeof bm, &bm)) return nullptr;
    WNDCLASSA wc{};
    wc.lpfnWndProc = SplashProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    if (WindowClass_Register(&wc, kSplashSuffix) != 0) {
        // No window will ever run the timer branch, so the bitmap is deleted here.
        DeleteObject(g_splashBitmap);
        g_splashBitmap = nullptr;
        return nullptr;
    }
    // The border takes one pixel on each side, so the picture fills the client area exactly.
    int width = bm.bmWidth + 2, height = bm.bmHeight + 2;
    // A picture 400 pixels wide gives a width of 402, and on a 1024-pixel screen x is (1024 - 402)
    // / 2 = 311. A picture larger than the screen gets a negative position and is cut equally on
    // both sides.
    int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    HWND splash = CreateWindowExA(WS_EX_TOPMOST, name, title, WS_POPUP | WS_BORDER, x, y, width, height, nullptr,
                                  nullptr, instance, nullptr);
    if (!splash) {
        // Reported before the clean-up, whose own calls could replace the last error.
        ERR_Internal(GetLastError(), 65285, name);
        DeleteObject(g_splashBitmap);
        g_splashBitmap = nullptr;
        UnregisterClassA(name, instance);
        return nullptr;
    }
    ShowWindow(splash, SW_SHOWNORMAL);
    // Forces the first WM_PAINT now; otherwise the picture would wait until messages are
    // dispatched.
    UpdateWindow(splash);
    SetTimer(splash, kSplashTimer, 3000, nullptr);
    return splash;
}
