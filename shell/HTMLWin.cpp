// HTMLWin.cpp — the document window class, and the entries of the document windows that the
// frame already calls.
//
// The windows themselves (loading, navigation, cache and history) are not built yet: each
// entry that needs them says so with the internal error "Feature not implemented", and no
// document window is ever created, so the window list stays empty.
#include "HTMLWin.h"

#include "App.h"
#include "ERR.h"
#include "HTBounded.h"
#include "Prefs.h"
#include "resource.h"

namespace {

LRESULT CALLBACK DocumentProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    return DefMDIChildProcA(hwnd, msg, wp, lp);
}

int NotBuilt(const char *entry) {
    ERR_Internal(0, 65280, entry, 0);
    return -1;
}

}  // namespace

int HTML_RegisterClass(HINSTANCE instance) {
    char name[64];
    HTBoundedFormat(name, sizeof name, "%s_HTML", APP_NAME);
    WNDCLASSA wc{};
    wc.style = CS_OWNDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = DocumentProc;
    wc.cbWndExtra = sizeof(void *);
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_DOCUMENT_ICON));
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = gPrefs.greyBackground ? static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH))
                                             : reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = name;
    if (!RegisterClassA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return -1;
    return 0;
}

int32_t HTML_OpenNewWindow(const char *) { return NotBuilt("HTML_OpenNewWindow"); }
int32_t HTML_OpenAddress(const char *) { return NotBuilt("HTML_OpenAddress"); }
int32_t HTML_OpenLocalFile(const char *) { return NotBuilt("HTML_OpenLocalFile"); }
int HTML_DownloadAddress(const char *) { return NotBuilt("HTML_DownloadAddress"); }

int Plan_closeAll(void) { return 0; }

Plan *HTML_WindowList(void) { return nullptr; }
