// HTMLWin.cpp — the document windows: the MDI child class "Vorlan_HTML", opening and closing
// windows, scrolling, the mouse over links and image maps, and the document commands.
//
// One thread does everything, and a load or a layout keeps the interface alive by pumping
// messages, so a close can reach a window while work on its record is still on the stack.
// Such a close is put off: the work is asked to stop, and the window is closed by a posted
// WM_CLOSE once the busy state has ended. A window's record is reached through the window's
// extra data, which is cleared before the record is freed.
#include "HTMLWin.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BHBar.h"
#include "ByteBuffer.h"
#include "DocCommands.h"
#include "ERR.h"
#include "Find.h"
#include "FindDialog.h"
#include "FormSubmit.h"
#include "FormsWin.h"
#include "Frame.h"
#include "HTAccess.h"
#include "HTBounded.h"
#include "HTDraw.h"
#include "HTDrawWin.h"
#include "HTGlobalHistory.h"
#include "HotListDialog.h"
#include "HTLayout.h"
#include "LayoutWin.h"
#include "HTParse.h"
#include "HTSecure.h"
#include "ImageCache.h"
#include "ImageView.h"
#include "Load.h"
#include "Prefs.h"
#include "PrintWin.h"
#include "Program.h"
#include "ShellWindows.h"
#include "StyleSheet.h"
#include "TextExport.h"
#include "Toolbar.h"
#include "UserMessages.h"
#include "WAIT.h"
#include "WAITWin.h"
#include "WindowClass.h"
#include "resource.h"

namespace {

const char kKindDescriptor[] = "HTML";  // shared by every window of the one kind there is

HWND g_creating = nullptr;                // the window being created: its activation waits
std::vector<HWND> g_pendingCloses;        // windows whose close waits for the busy state to end
HWND g_pendingFrameClose = nullptr;       // the frame, when its close waits likewise

const char kClassSuffix[] = "_HTML";

HWND WindowOf(const Plan *plan) { return plan ? static_cast<HWND>(plan->window) : nullptr; }

void ShowStatus(const char *text) { BHBar_SetText(text); }

// ---- What navigation and layout need of a window. ----

// The Windows menu lists the windows by their titles; the MDI client takes a new title into
// its list only when asked to.
void SetTitle(Plan *window, const char *title) {
    HWND hwnd = WindowOf(window);
    if (!hwnd) return;
    SetWindowTextA(hwnd, title);
    if (HWND client = CC_MDIClient()) SendMessageA(client, WM_MDIREFRESHMENU, 0, 0);
    if (HWND frame = Shell_FrameWindow()) DrawMenuBar(frame);
}

void InvalidateWindow(Plan *window) {
    if (HWND hwnd = WindowOf(window)) InvalidateRect(hwnd, nullptr, TRUE);
}

void ClearStatus() { ShowStatus(""); }

void RefreshPanel(Plan *window) { Panel_Refresh(window); }

void Scrolled(Plan *window) {
    ClearStatus();
    RefreshPanel(window);
}

void LayoutRectHook(Plan *window, HTRect *rect) { HTML_WindowLayoutRect(window, rect); }

void StopRunningWork() {
    HTInterrupted = 1;
    WAITWin_RequestCancel();
}

// ---- Scrolling. ----

void ScrollBy(Plan *plan, bool vertical, int32_t target) {
    HWND hwnd = WindowOf(plan);
    int32_t &current = vertical ? plan->scroll_y : plan->scroll_x;
    if (target == current) return;
    int32_t delta = current - target;
    current = target;
    SetScrollPos(hwnd, vertical ? SB_VERT : SB_HORZ, target, TRUE);
    if (vertical)
        ScrollWindow(hwnd, 0, delta, nullptr, nullptr);
    else
        ScrollWindow(hwnd, delta, 0, nullptr, nullptr);
    UpdateWindow(hwnd);
}

void OnScroll(Plan *plan, bool vertical, int code, int thumb) {
    HTDocument *d = plan ? plan->document : nullptr;
    if (!d || code > NAVIGATE_SB_BOTTOM) return;
    RECT client;
    GetClientRect(WindowOf(plan), &client);
    int32_t extent = vertical ? client.bottom - client.top : client.right - client.left;
    int32_t range = vertical ? d->vscroll_range : d->hscroll_range;
    int32_t current = vertical ? plan->scroll_y : plan->scroll_x;
    ScrollBy(plan, vertical, Navigate_ScrollTarget(current, code, thumb, extent, range));
}

// ---- The mouse. ----

// Scrolls by whole notches of the wheel, each the system's number of lines (three unless set
// otherwise) of the page's normal text, as text editors do; a part notch waits for the rest.
void OnWheel(Plan *plan, int delta) {
    static Plan *wheeled = nullptr;
    static int rest = 0;
    if (wheeled != plan) rest = 0;
    wheeled = plan;
    HTDocument *d = plan->document;
    if (!d || d->vscroll_range <= 0) return;
    rest += delta;
    int notches = rest / WHEEL_DELTA;
    rest -= notches * WHEEL_DELTA;
    if (notches == 0) return;
    UINT lines = 3;
    SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    int64_t step;
    if (lines == WHEEL_PAGESCROLL) {
        RECT client;
        GetClientRect(WindowOf(plan), &client);
        int32_t h = client.bottom - client.top + 1;
        step = h - h / 8;
    } else {
        const FontVariant *normal = d->style_sheet ? StyleSheet_getFont(d->style_sheet, STYLE_NORMAL, 0) : nullptr;
        int32_t line = normal ? normal->metrics.height + normal->metrics.external_leading : 16;
        step = int64_t(lines) * (line > 0 ? line : 16);
    }
    int64_t target = int64_t(plan->scroll_y) - int64_t(notches) * step;
    target = std::max<int64_t>(0, std::min<int64_t>(d->vscroll_range, target));
    ScrollBy(plan, true, static_cast<int32_t>(target));
}

// A client point in document coordinates.
POINT DocumentPoint(const Plan *plan, LPARAM lp) {
    POINT p = {static_cast<short>(LOWORD(lp)) + plan->scroll_x, static_cast<short>(HIWORD(lp)) + plan->scroll_y};
    return p;
}

std::string HrefOf(const HTDocument *d, int32_t element) {
    const HTElement &e = d->elements[element];
    return std::string(HTElement_href(d, &e), e.href_length);
}

void OnMouseMove(Plan *plan, LPARAM lp) {
    HTDocument *d = plan->document;
    if (!d || d->count <= 0) return;
    POINT at = DocumentPoint(plan, lp);
    int32_t from = d->first_visible > 0 && d->first_visible < d->count ? d->first_visible : 0;
    for (int32_t i = HTDocument_elementAt(d, at.x, at.y, from, 0); i >= 0;) {
        if (i == d->element_under_mouse) return;
        d->element_under_mouse = i;
        if (d->elements[i].in_anchor && d->elements[i].href_length) {
            char *shown = HTMaskPassword(HrefOf(d, i).c_str());
            std::string text = std::string("Link: ") + (shown ? shown : "");
            free(shown);
            ShowStatus(text.c_str());
            return;
        }
        int32_t next = d->elements[i].next;
        i = next >= 0 ? HTDocument_elementAt(d, at.x, at.y, next, 0) : -1;
    }
    if (d->element_under_mouse != -1) {
        ClearStatus();
        d->element_under_mouse = -1;
    }
}

bool ImageLoaded(const HTElement &e) { return e.image && ImageView_of(e.image).state == IMAGE_LOADED; }

void OnLeftButtonUp(Plan *plan, LPARAM lp) {
    HTDocument *d = plan->document;
    if (!d || d->count <= 0) return;
    HWND hwnd = WindowOf(plan);
    POINT at = DocumentPoint(plan, lp);
    SetFocus(hwnd);
    int32_t i = HTDocument_elementAt(d, at.x, at.y, 0, 1);
    if (i < 0) return;
    const HTElement &e = d->elements[i];
    if (e.kind == ELEMENT_IMAGE_BUTTON) {
        const HTPoint point = {static_cast<int32_t>(at.x), static_cast<int32_t>(at.y)};
        HTDocument_submitForm(plan, i, &point);
        return;
    }
    std::string href = HrefOf(d, i);
    if (e.is_map && e.kind == ELEMENT_IMAGE) {
        if (!ImageLoaded(e)) {
            MessageBoxA(hwnd, "An image which is not loaded cannot be used as an image map.", APP_NAME, MB_OK);
            return;
        }
        int32_t x = 0, y = 0;
        HTDocument_imagePoint(d, i, at.x, at.y, &x, &y);
        char suffix[32];
        HTBoundedFormat(suffix, sizeof suffix, "?%d,%d", static_cast<int>(x), static_cast<int>(y));
        href += suffix;
    }
    // The load routine refuses an address longer than its buffer rather than cutting it.
    if (GetKeyState(VK_MENU) < 0) {
        if (!href.empty() && href[0] == '#' && d->anchor && d->anchor->address) href = d->anchor->address + href;
        HTML_OpenNewWindow(href.c_str());
    } else if (GetKeyState(VK_CONTROL) < 0) {
        HTML_DownloadAddress(href.c_str());
    } else {
        HTML_LoadAddress(plan, href.c_str(), 1, 0, 0, 0);
    }
}

// Fetches at once every image under the point that failed or waits to be asked for.
void OnRightButtonUp(Plan *plan, LPARAM lp) {
    HTDocument *d = plan->document;
    if (!d || d->count <= 0) return;
    POINT at = DocumentPoint(plan, lp);
    for (int32_t i = HTDocument_elementAt(d, at.x, at.y, 0, 0); i >= 0;) {
        const HTElement &e = d->elements[i];
        int state = e.image ? e.image->state : IMAGE_LOADED;
        if ((e.kind == ELEMENT_IMAGE || e.kind == ELEMENT_IMAGE_BUTTON) &&
            (state == IMAGE_FAILED || (state & IMAGE_DELAYED))) {
            // The record's address is absolute, so it names the picture whatever the base.
            std::string src = e.image->address;
            if (ImageCache_get(plan, src.c_str(), d->anchor, plan->image_request, 0)) {
                // The fetch pumps messages: the window may show another document by now.
                if (HTDocument *shown = plan->document) {
                    shown->has_delayed_images = HTDocument_hasDelayedImages(shown);
                    shown->needs_reformat = 1;
                }
                InvalidateWindow(plan);
                ClearStatus();
                RefreshPanel(plan);
            }
            d = plan->document;
            if (!d) return;
        }
        int32_t next = i < d->count ? d->elements[i].next : -1;
        i = next >= 0 ? HTDocument_elementAt(d, at.x, at.y, next, 0) : -1;
    }
}

// ---- Closing. ----

void DestroySelf(HWND hwnd) {
    if (HWND client = CC_MDIClient()) SendMessageA(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(hwnd), 0);
    else DestroyWindow(hwnd);
}

// ---- Commands. ----

bool FocusInToolbar(HWND *focus) {
    HWND f = GetFocus();
    HWND toolbar = Toolbar_Window();
    if (focus) *focus = f;
    return f && toolbar && (f == toolbar || IsChild(toolbar, f));
}

void Warn(HWND owner, const char *text) { MessageBoxA(owner, text, APP_NAME, MB_OK | MB_ICONEXCLAMATION); }

void CopyDocument(Plan *plan) {
    HWND hwnd = WindowOf(plan);
    ByteBuffer *text = plan->document ? HTML_ExportPlainText(plan->document) : nullptr;
    bool copied = false;
    if (text) {
        int32_t n = ByteBuffer_length(text);
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<SIZE_T>(n) + 1);
        if (char *p = memory ? static_cast<char *>(GlobalLock(memory)) : nullptr) {
            if (n > 0) memcpy(p, ByteBuffer_data(text), static_cast<size_t>(n));
            p[n] = '\0';
            GlobalUnlock(memory);
            if (OpenClipboard(hwnd)) {
                EmptyClipboard();
                copied = SetClipboardData(CF_TEXT, memory) != nullptr;
                CloseClipboard();
            }
        }
        if (memory && !copied) GlobalFree(memory);
        ByteBuffer_free(text);
    }
    if (!copied) Warn(hwnd, "Unable to copy text");
}

void NotBuilt(const char *entry, unsigned value) { ERR_Internal(0, 65280, entry, value); }

// ---- The window procedure. ----

LRESULT CALLBACK DocumentProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Plan *plan = reinterpret_cast<Plan *>(GetWindowLongPtrA(hwnd, 0));
    switch (msg) {
    case WM_CREATE: {
        g_creating = hwnd;
        auto *cs = reinterpret_cast<CREATESTRUCTA *>(lp);
        auto *mcs = cs ? static_cast<MDICREATESTRUCTA *>(cs->lpCreateParams) : nullptr;
        plan = mcs ? reinterpret_cast<Plan *>(mcs->lParam) : nullptr;
        SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(plan));
        if (plan) {
            plan->window = hwnd;
            plan->kind_descriptor = kKindDescriptor;
        }
        break;
    }
    case WM_DESTROY:
        if (CC_CommandWindow() == hwnd)
            if (HWND frame = Shell_FrameWindow()) SendMessageA(frame, UM_RESETCOMMANDWINDOW, 0, 0);
        if (plan) plan->window = nullptr;
        return 0;
    case WM_SIZE:
        if (plan && plan->document) plan->document->needs_reformat = 1;
        break;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        // While a print job holds the record, its device context is the printer's.
        if (plan && !Print_Holds(plan)) {
            plan->paint_context = dc;
            HTRect rect;
            HTML_WindowLayoutRect(plan, &rect);
            HTDocument_paint(plan, &rect, 0);
            plan->paint_context = nullptr;
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_CLOSE:
        if (plan) Plan_close(plan);
        else DestroySelf(hwnd);
        return 0;
    case WM_KEYDOWN:
        switch (wp) {
        case VK_UP: SendMessageA(hwnd, UM_SCROLLCMD, SB_LINEUP, 0); return 0;
        case VK_DOWN: SendMessageA(hwnd, UM_SCROLLCMD, SB_LINEDOWN, 0); return 0;
        case VK_PRIOR: SendMessageA(hwnd, UM_SCROLLCMD, SB_PAGEUP, 0); return 0;
        case VK_NEXT: SendMessageA(hwnd, UM_SCROLLCMD, SB_PAGEDOWN, 0); return 0;
        case VK_HOME: SendMessageA(hwnd, UM_SCROLLCMD, SB_TOP, 0); return 0;
        case VK_END: SendMessageA(hwnd, UM_SCROLLCMD, SB_BOTTOM, 0); return 0;
        case VK_TAB:
            if (HWND toolbar = Toolbar_Window()) SendMessageA(toolbar, UM_TOOLBARFOCUS, 0, 0);
            return 0;
        }
        break;
    case WM_COMMAND:
        if (plan) HTML_OnCommand(plan, LOWORD(wp), reinterpret_cast<HWND>(lp), HIWORD(wp));
        return 0;
    case WM_CTLCOLORSTATIC: {
        // Check boxes and radio buttons of forms stand on the page's own background.
        const bool grey = gPrefs.greyBackground;
        SetBkColor(reinterpret_cast<HDC>(wp), grey ? RGB(192, 192, 192) : GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<LRESULT>(grey ? static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH))
                                              : GetSysColorBrush(COLOR_WINDOW));
    }
    case WM_VSCROLL:
    case WM_HSCROLL:
        if (plan) {
            int thumb = static_cast<short>(HIWORD(wp));
            if (LOWORD(wp) == SB_THUMBTRACK || LOWORD(wp) == SB_THUMBPOSITION) {
                // The 16 bits of the message cut long documents short; the bar knows the whole value.
                SCROLLINFO si{};
                si.cbSize = sizeof si;
                si.fMask = SIF_TRACKPOS;
                if (GetScrollInfo(hwnd, msg == WM_VSCROLL ? SB_VERT : SB_HORZ, &si)) thumb = si.nTrackPos;
            }
            OnScroll(plan, msg == WM_VSCROLL, LOWORD(wp), thumb);
        }
        return 0;
    case UM_SCROLLCMD:
        if (plan) OnScroll(plan, true, static_cast<int>(wp), 0);
        return 0;
    case WM_INITMENU:
        if (plan) HTML_OnInitMenu(plan, reinterpret_cast<HMENU>(wp));
        return 0;
    case WM_MOUSEMOVE:
        if (plan) OnMouseMove(plan, lp);
        return 0;
    case WM_MOUSEWHEEL:
        if (plan) OnWheel(plan, GET_WHEEL_DELTA_WPARAM(wp));
        return 0;
    case WM_LBUTTONDOWN:
        return 0;
    case WM_LBUTTONUP:
        if (plan) OnLeftButtonUp(plan, lp);
        return 0;
    case WM_RBUTTONUP:
        if (plan) OnRightButtonUp(plan, lp);
        SetFocus(hwnd);
        return 0;
    case WM_MDIACTIVATE:
        if (plan && reinterpret_cast<HWND>(lp) == hwnd && hwnd != g_creating) Panel_Select(PANEL_URL, plan, 1);
        // Another page is in front: the resting text says how it came.
        if (!WAIT_IsBusy()) ClearStatus();
        break;
    case UM_MDIDESTROYSELF:
        DestroySelf(hwnd);
        return 0;
    case UM_SYSCOLORCHANGE:
        return 0;
    }
    return DefMDIChildProcA(hwnd, msg, wp, lp);
}

// True for a name that can be opened for reading as a file.
bool Readable(const char *name) {
    HANDLE h = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
}

std::string FileAddress(const std::string &path) {
    std::vector<char> buf(path.begin(), path.end());
    buf.push_back('\0');
    HTML_PathToAddress(buf.data());
    return std::string("file:///") + buf.data();
}

// The status bar's resting text: whether the active window's page came over a secure
// connection, and whether its certificate passed its check.
const char *SecurityText() {
    Plan *plan = Panel_ActiveDocument();
    HTDocument *d = plan ? plan->document : nullptr;
    if (!d || plan->loading) return "";
    switch (d->secure) {
    case HT_SECURE_CHECKED: return "Secure page: the server's certificate was checked.";
    case HT_SECURE_CONSENTED: return "Secure page, but its certificate failed the check: you chose to go on.";
    default: return "";
    }
}

}  // namespace

int HTML_RegisterClass(HINSTANCE instance) {
    BHBar_SetRestingText(SecurityText);
    WNDCLASSA wc{};
    wc.style = CS_OWNDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = DocumentProc;
    wc.cbWndExtra = sizeof(void *);
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_DOCUMENT_ICON));
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = gPrefs.greyBackground ? static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH))
                                             : reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    return WindowClass_Register(&wc, kClassSuffix, false) != 0 ? -1 : 0;
}

DocWindow_Hooks HTMLWin_WindowHooks(void) {
    DocWindow_Hooks hooks = LayoutWin_WindowHooks();
    hooks.setTitle = SetTitle;
    hooks.invalidate = InvalidateWindow;
    hooks.clearStatus = ClearStatus;
    hooks.refreshPanel = RefreshPanel;
    hooks.scrolled = Scrolled;
    hooks.layoutRect = LayoutRectHook;
    return hooks;
}

HTDraw_HistoryHooks HTMLWin_HistoryHooks(void) {
    HTDraw_HistoryHooks hooks{};
    hooks.isVisited = HTML_IsVisited;
    hooks.lastVisit = GlobalHistory_LastVisit;
    hooks.recordVisit = GlobalHistory_RecordVisit;
    return hooks;
}

void HTMLWin_FlushPendingCloses(void) {
    std::vector<HWND> windows;
    windows.swap(g_pendingCloses);
    for (HWND hwnd : windows)
        if (IsWindow(hwnd)) PostMessageA(hwnd, WM_CLOSE, 0, 0);
    if (g_pendingFrameClose) {
        HWND frame = g_pendingFrameClose;
        g_pendingFrameClose = nullptr;
        if (IsWindow(frame)) PostMessageA(frame, WM_CLOSE, 0, 0);
    }
}

void HTMLWin_ShowArrived(void) {
    // A few passes a second: each lays out only the lines completed since the one before.
    static DWORD last = 0;
    const DWORD interval = 250;
    DWORD now = GetTickCount();
    if (now - last < interval) return;
    last = now;
    Plan *window = nullptr;
    if (!HTDocument_building(&window) || !window || !WindowOf(window) || !window->loading) return;
    HTDocument_showArrived(window, now);
}

Plan *HTML_PlanOf(HWND window) {
    if (!window || !IsWindow(window)) return nullptr;
    char cls[64] = "", name[64];
    WindowClass_Name(name, sizeof name, kClassSuffix);
    GetClassNameA(window, cls, sizeof cls);
    if (strcmp(cls, name) != 0) return nullptr;
    return reinterpret_cast<Plan *>(GetWindowLongPtrA(window, 0));
}

void HTML_WindowLayoutRect(Plan *window, HTRect *rect) {
    if (!rect) return;
    *rect = HTRect{0, 0, 0, 0};
    RECT r;
    if (HWND hwnd = WindowOf(window); hwnd && GetClientRect(hwnd, &r)) {
        // Room for the vertical scroll bar is kept whether it shows or not, so that a page
        // never runs under it and showing it never changes the width pages are laid out to.
        int32_t width = r.right - r.left;
        if (!(GetWindowLongA(hwnd, GWL_STYLE) & WS_VSCROLL)) width -= GetSystemMetrics(SM_CXVSCROLL);
        *rect = HTRect{0, 0, width > 0 ? width : 0, r.bottom - r.top};
    }
}

void HTML_RouteWheel(MSG *msg) {
    if (!msg || msg->message != WM_MOUSEWHEEL) return;
    POINT at = {static_cast<short>(LOWORD(msg->lParam)), static_cast<short>(HIWORD(msg->lParam))};
    for (HWND w = WindowFromPoint(at); w; w = GetParent(w))
        if (HTML_PlanOf(w)) {
            msg->hwnd = w;
            return;
        }
}

std::string HTML_StartTarget(const char *address) {
    bool local = !address || strchr(address, '\\') || !strchr(address, ':') || Readable(address);
    std::string name = address ? address : gApp.startAddress;
    if (!local) return name;
    if (name.find('\\') != std::string::npos) return FileAddress(name);
    return FileAddress(std::string(gApp.programDirectory) + "\\") + name;
}

int32_t HTML_OpenHome(void) {
    const char *home = gPrefs.homePage[0] ? gPrefs.homePage : PREFS_DEFAULT_HOME_PAGE;
    std::string target = HTML_StartTarget(home);
    if (Plan *active = Panel_ActiveDocument()) return HTML_LoadAddress(active, target.c_str(), 1, 0, 0, 0);
    return HTML_OpenNewWindow(home);
}

int32_t HTML_OpenNewWindow(const char *address) {
    HWND client = CC_MDIClient();
    // A null argument is the start address, always a local name; otherwise an address unless
    // it looks like a local file name or names a file that exists.
    std::string target = HTML_StartTarget(address);

    Plan *plan = Plan_new(PLAN_KIND_HTML);
    if (!plan) return -1;
    char cls[64];
    WindowClass_Name(cls, sizeof cls, kClassSuffix);
    BOOL maximized = FALSE;
    HWND active = client ? reinterpret_cast<HWND>(
                               SendMessageA(client, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximized)))
                         : nullptr;
    MDICREATESTRUCTA mcs{};
    mcs.szClass = cls;
    mcs.szTitle = "Untitled";
    mcs.hOwner = App_Instance();
    mcs.x = mcs.y = CW_USEDEFAULT;
    mcs.cx = gPrefs.windowWidth;
    mcs.cy = gPrefs.windowHeight;
    mcs.style = WS_VSCROLL | WS_HSCROLL;
    const bool maximize = !active || maximized;
    mcs.lParam = reinterpret_cast<LPARAM>(plan);
    HWND hwnd = client ? reinterpret_cast<HWND>(SendMessageA(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)))
                       : nullptr;
    g_creating = nullptr;
    if (!hwnd) {
        ERR_Internal(GetLastError(), 65284, cls);
        Plan_free(plan);
        return -1;
    }
    if (maximize) SendMessageA(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(hwnd), 0);
    SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(hwnd), 0);
    // The MDI client does not activate a window that is active already, so make sure the
    // URL bar hears of it.
    if (Panel_ActiveDocument() != plan) Panel_Select(PANEL_URL, plan, 1);
    SetFocus(hwnd);

    int result = HTML_LoadAddress(plan, target.c_str(), 1, 0, 0, 0);
    if (result < 0 && IsWindow(hwnd) && HTML_PlanOf(hwnd) == plan) {
        SendMessageA(hwnd, WM_CLOSE, 0, 0);
        // The window was painted maximized over the frame's workspace and menu bar: nothing of
        // it may stay there.
        if (client) RedrawWindow(client, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
        if (HWND frame = Shell_FrameWindow()) DrawMenuBar(frame);
    }
    return result;
}

int32_t HTML_OpenAddress(const char *address) {
    if (Plan *active = Panel_ActiveDocument()) return HTML_LoadAddress(active, address, 1, 0, 0, 0);
    return HTML_OpenNewWindow(address);
}

int32_t HTML_OpenLocalFile(const char *path) {
    std::string address = FileAddress(path ? path : "");
    return HTML_OpenAddress(address.c_str());
}

int HTML_DownloadAddress(const char *address) { return Load_Download(address); }

void Plan_close(Plan *plan) {
    if (!plan) return;
    HWND hwnd = WindowOf(plan);
    if (WAIT_IsBusy()) {
        // Whatever runs may hold this record: stop it, and close once it has returned.
        if (hwnd && std::find(g_pendingCloses.begin(), g_pendingCloses.end(), hwnd) == g_pendingCloses.end())
            g_pendingCloses.push_back(hwnd);
        StopRunningWork();
        return;
    }
    if (hwnd) {
        HWND client = CC_MDIClient();
        if (client && IsZoomed(hwnd) &&
            reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0)) == hwnd) {
            SendMessageA(client, WM_MDINEXT, reinterpret_cast<WPARAM>(hwnd), 0);
            HWND next = reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0));
            if (next && next != hwnd && IsIconic(next))
                SendMessageA(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(next), 0);
        }
        // The window must never reach a freed record.
        SetWindowLongPtrA(hwnd, 0, 0);
        SendMessageA(hwnd, UM_MDIDESTROYSELF, 0, 0);
        plan->window = nullptr;
    }
    g_pendingCloses.erase(std::remove(g_pendingCloses.begin(), g_pendingCloses.end(), hwnd), g_pendingCloses.end());
    if (Panel_ActiveDocument() == plan) Panel_Select(PANEL_NONE, nullptr, 0);
    if (plan->kind != PLAN_KIND_HTML) {
        ERR_Internal(0, 65280, "Plan_close", static_cast<unsigned>(plan->kind));
    }
    Plan_free(plan);
}

int Plan_closeAll(void) {
    HWND client = CC_MDIClient();
    if (client) ShowWindow(client, SW_HIDE);
    // Plan_close unlinks the record it frees; a put-off close leaves it in the list.
    std::vector<Plan *> all;
    for (Plan *p = Plan_first(); p; p = p->next) all.push_back(p);
    for (Plan *p : all) Plan_close(p);
    if (client) ShowWindow(client, SW_SHOW);
    return 0;
}

int HTML_DeferFrameClose(HWND frame) {
    if (!WAIT_IsBusy()) return 0;
    g_pendingFrameClose = frame;
    StopRunningWork();
    return 1;
}

Plan *HTML_WindowList(void) { return Plan_first(); }

void HTML_ScrollIntoView(Plan *window, int32_t element) {
    HTDocument *d = window ? window->document : nullptr;
    HWND hwnd = WindowOf(window);
    if (!d || !hwnd || d->vscroll_range == 0 || element < 0 || element >= d->count) return;
    RECT client;
    GetClientRect(hwnd, &client);
    const HTRect &box = d->elements[element].box;
    int32_t top = box.top - window->scroll_y, bottom = box.bottom - window->scroll_y;
    if (top >= client.top && bottom <= client.bottom) return;
    int32_t delta = top < client.top ? top - client.top - 2 : bottom - client.bottom + 2;
    int32_t target = std::max<int32_t>(0, std::min<int32_t>(d->vscroll_range, window->scroll_y + delta));
    ScrollBy(window, true, target);
}

void HTML_OnCommand(Plan *window, int command, HWND control, UINT notification) {
    HWND hwnd = WindowOf(window);
    HWND focus = nullptr;
    bool toolbar = FocusInToolbar(&focus);
    switch (command) {
    case CMD_CUT:
        if (toolbar) SendMessageA(focus, WM_CUT, 0, 0);
        return;
    case CMD_COPY:
        if (toolbar) SendMessageA(focus, WM_COPY, 0, 0);
        else CopyDocument(window);
        return;
    case CMD_PASTE:
        if (toolbar) SendMessageA(focus, WM_PASTE, 0, 0);
        return;
    case CMD_CLEAR:
        if (toolbar) SendMessageA(focus, WM_CLEAR, 0, 0);
        return;
    case CMD_BACK:
        if (Navigate_HistoryGo(window, 1) == NAVIGATE_NO_HISTORY_ENTRY) MessageBoxA(hwnd, "Cannot go back", APP_NAME, MB_OK);
        return;
    case CMD_FORWARD:
        if (Navigate_HistoryGo(window, -1) == NAVIGATE_NO_HISTORY_ENTRY)
            MessageBoxA(hwnd, "Cannot go forward", APP_NAME, MB_OK);
        return;
    case CMD_RELOAD:
        Navigate_Reload(window);
        return;
    case CMD_VIEW_SOURCE:
        HTML_ViewSource(window);
        return;
    case CMD_SAVE_AS:
        HTML_SaveAs(window);
        return;
    case CMD_FIND:
        Find_RunDialog(window);
        return;
    case CMD_FIND_AGAIN:
        if (window->document) Find_Again(window);
        return;
    case CMD_LOAD_MISSING_IMAGES:
        if (HTDocument_loadImages(window, 0)) {
            InvalidateWindow(window);
            ClearStatus();
            RefreshPanel(window);
        }
        return;
    case CMD_ADD_TO_HOTLIST:
        HotList_AddCurrent(window);
        return;
    case CMD_PRINT:
        if (window->document) Print_RunJob(window);
        return;
    }
    // Control identifiers from 8192 on belong to the form controls.
    if (command >= 8192) {
        FormsWin_OnCommand(window, control, notification);
        return;
    }
    NotBuilt("HTML_OnCommand", static_cast<unsigned>(command));
}

void HTML_OnInitMenu(Plan *window, HMENU menu) {
    if (HWND panel = Shell_ActivePanel()) SendMessageA(panel, UM_PANELINITMENU, reinterpret_cast<WPARAM>(menu), 0);
    const bool d = window && window->document;
    const bool t = FocusInToolbar(nullptr);
    auto enable = [menu](int command, bool on) {
        EnableMenuItem(menu, static_cast<UINT>(command), MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
    };
    enable(CMD_CUT, t);
    enable(CMD_PASTE, t);
    enable(CMD_CLEAR, t);
    enable(CMD_COPY, d || t);
    enable(CMD_BACK, Navigate_CanGoBack(window));
    enable(CMD_FORWARD, Navigate_CanGoForward(window));
    enable(CMD_LOAD_MISSING_IMAGES, d && window->document->has_delayed_images);
    for (int command : {CMD_RELOAD, CMD_ADD_TO_HOTLIST, CMD_VIEW_SOURCE, CMD_PRINT, CMD_FIND}) enable(command, d);
    enable(CMD_SAVE_AS, d && window->document->source && ByteBuffer_length(window->document->source) > 0);
    for (int command : {CMD_PRINT, CMD_VIEW_SOURCE, CMD_ADD_TO_HOTLIST, CMD_CLOSE, CMD_CLOSE_ALL})
        enable(command, true);
    enable(CMD_FIND_AGAIN, d && Find_SearchText()[0] != '\0');
}
