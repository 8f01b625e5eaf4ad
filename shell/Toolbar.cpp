// Toolbar.cpp — the toolbar, its panels and the URL bar.
//
// The address field reports Tab, Enter, Esc and focus changes to the toolbar, which decides
// with the panel what they mean. The field's text is the active document's address unless the
// user has typed (the modified flag): leaving the field any other way than by Enter or Tab puts
// the shown address back.
#include "Toolbar.h"

#include <cstring>

#include "BHBar.h"
#include "Buttons.h"
#include "ERR.h"
#include "Frame.h"
#include "HTBounded.h"
#include "HTList.h"
#include "HTMLWin.h"
#include "HTParse.h"
#include "Load.h"
#include "Program.h"
#include "ShellWindows.h"
#include "UserMessages.h"
#include "WindowClass.h"
#include "resource.h"

namespace {

// One row of the panel table. The URL panel fills window and fields while it is created and clears
// them in its WM_DESTROY. Code that walks fields stops at the first null and does not check the
// array size, so the last slot must stay null: with two slots, a panel can list one field.
struct Panel {
    HWND window;
    int height;
    HWND fields[2];  // ended by null
};

// Indexed by panel number. Entry 0 has no window, so tests for a null window also cover the case
// where no panel is shown. Its height of 2 counts in Toolbar_Height like that of a real panel.
Panel g_panels[PANEL_COUNT] = {{nullptr, 2, {nullptr, nullptr}}, {nullptr, 0, {nullptr, nullptr}}};
int g_current = PANEL_NONE;
// A borrowed pointer that is kept between messages and later passed to Refresh and
// HTML_LoadAddress. Another window, or none, must be selected before the Plan it points to is
// freed.
Plan *g_active = nullptr;
HWND g_toolbar = nullptr;
// Nonzero while Enter is being carried out. It keeps the loss of focus that Enter itself causes
// from replacing the typed text before Go has read it.
int g_entering = 0;

// The URL bar.
int g_labelWidth = 0;
// This and g_labelWidth are 0 until URLBar_ComputeMetrics has run, so that call must come before
// Toolbar_Create, which places the field by them.
int g_comboHeight = 0;
HWND g_field = nullptr, g_back = nullptr, g_forward = nullptr, g_logo = nullptr;
WNDPROC g_fieldProc = nullptr;
int g_fieldEnabled = 0;
int g_modified = 0;
char g_lastTyped[URLBAR_ADDRESS_SIZE] = "";

const char kLabel[] = "URL:";

// Shared by both window classes here. The redraw styles repaint the whole window on a size change,
// which the toolbar needs because its line is drawn at the current bottom edge. A system colour
// passed as a class brush must be its index plus 1.
int Register(HINSTANCE instance, const char *suffix, WNDPROC proc) {
    WNDCLASSA wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    return WindowClass_Register(&wc, suffix);
}

// Derived from the border unit on each call: with a unit of 1 the panel is 4 + 32 = 36 pixels
// high.
int UrlPanelHeight() {
    int h = 4 * App_BorderUnit() + 32;
    return h + (h & 1);
}

// Centres something of the given height in the toolbar: with a border unit of 1 the toolbar is 38
// high, so the 36-pixel URL panel starts at (38 - 36) / 2 = 1.
int TopOf(int height) { return (Toolbar_Height() - height) / 2; }

// ---- The generic child: runs the window procedure it was created with. ----

LRESULT CALLBACK GenericProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // The real procedure arrives as the creation parameter and is installed here, so Windows calls
    // it directly from then on. Messages sent before WM_CREATE have had default handling only. The
    // procedure gets WM_CREATE by hand, with a copy of the creation data whose parameter is
    // cleared. Without a procedure, -1 makes the creation fail.
    if (msg == WM_CREATE) {
        CREATESTRUCTA cs = *reinterpret_cast<CREATESTRUCTA *>(lp);
        WNDPROC proc = reinterpret_cast<WNDPROC>(cs.lpCreateParams);
        if (!proc) return -1;
        SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
        cs.lpCreateParams = nullptr;
        return CallWindowProcA(proc, hwnd, msg, wp, reinterpret_cast<LPARAM>(&cs));
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

// ---- The address field. ----

bool IsFieldKey(WPARAM key) { return key == VK_TAB || key == VK_RETURN || key == VK_ESCAPE; }

bool g_clickedIn = false;  // the button went down in the field while it did not have the focus

// Runs in front of the edit control's own procedure, which g_fieldProc holds. Keys that mean
// something to the toolbar are sent there and not passed on, so the edit control never acts on
// them; what is not returned early falls through to the original procedure.
LRESULT CALLBACK FieldProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_LBUTTONDOWN:
        g_clickedIn = GetFocus() != hwnd;
        break;
    case WM_LBUTTONUP: {
        // A click into the field selects the whole address, as address fields do, unless the
        // mouse was dragged over part of it.
        LRESULT r = CallWindowProcA(g_fieldProc, hwnd, msg, wp, lp);
        // Read after the edit control has handled the button release, so the selection is final. A
        // plain click leaves both ends equal, say 5 and 5, and the whole text is selected; a drag
        // from 2 to 7 is left alone.
        DWORD from = 0, to = 0;
        SendMessageA(hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
        if (g_clickedIn && from == to) SendMessageA(hwnd, EM_SETSEL, 0, -1);
        g_clickedIn = false;
        return r;
    }
    case WM_SETFOCUS:
        SendMessageA(g_toolbar, UM_FIELDSETFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
        break;
    case WM_KILLFOCUS:
        // wp is the window that gets the focus, and null when it goes to another application. The
        // toolbar compares it with the panel's fields to decide whether the field was really left.
        SendMessageA(g_toolbar, UM_FIELDKILLFOCUS, reinterpret_cast<WPARAM>(hwnd), static_cast<LPARAM>(wp));
        break;
    case WM_KEYDOWN:
        if (wp == VK_TAB) return SendMessageA(g_toolbar, UM_FIELDTAB, reinterpret_cast<WPARAM>(hwnd), 0), 0;
        if (wp == VK_RETURN) return SendMessageA(g_toolbar, UM_FIELDENTER, reinterpret_cast<WPARAM>(hwnd), 0), 0;
        if (wp == VK_ESCAPE) return SendMessageA(g_toolbar, UM_FIELDESCAPE, reinterpret_cast<WPARAM>(hwnd), 0), 0;
        if (wp == 'A' && GetKeyState(VK_CONTROL) < 0) return SendMessageA(hwnd, EM_SETSEL, 0, -1), 0;
        break;
    case WM_KEYUP:
        if (IsFieldKey(wp)) return 0;
        break;
    case WM_CHAR:
        // Tab, Enter and Esc have the same value as key codes and as characters (9, 13 and 27), so
        // one test serves both. Their characters must be dropped too, since the key-down was
        // already used and a single-line edit control would beep at them.
        if (IsFieldKey(wp) || wp == 1) return 0;  // 1: the character of Ctrl+A
        break;
    }
    return CallWindowProcA(g_fieldProc, hwnd, msg, wp, lp);
}

// ---- The URL-bar panel. ----

void Refresh(Plan *window) {
    g_fieldEnabled = 1;
    g_modified = 0;
    EnableWindow(g_field, TRUE);
    const char *address = "";
    if (window && window->document && window->document->anchor && window->document->anchor->address)
        address = window->document->anchor->address;
    // The field shows the address, but never a password in it.
    char shown[URLBAR_ADDRESS_SIZE];
    HTMaskPasswordInto(shown, sizeof shown, address);
    SetWindowTextA(g_field, shown);
    SendMessageA(g_field, EM_SETSEL, 0, -1);
    int index = window ? window->history_index : 0;
    int length = window ? HTList_count(window->history) : 0;
    // Index 0 is the newest history entry and larger ones are older. With 3 entries, index 0
    // allows only Back (1 < 3), index 1 allows both, and index 2 only Forward (3 < 3 fails).
    // Without a window both buttons are off.
    EnableWindow(g_back, window && index + 1 < length);
    EnableWindow(g_forward, window && index > 0);
}

void Go() {
    if (!g_fieldEnabled || !g_modified) return;
    // The text is kept as typed, before HTML_TypedAddress turns it into an address, because
    // URLBar_LastTyped hands out this buffer.
    GetWindowTextA(g_field, g_lastTyped, sizeof g_lastTyped);
    g_lastTyped[sizeof g_lastTyped - 1] = '\0';
    char address[URLBAR_ADDRESS_SIZE];
    HTML_TypedAddress(g_lastTyped, address, sizeof address);
    // Shift is tested first, so it wins when Ctrl is held as well. Only the plain case loads into
    // the active document window.
    if (GetKeyState(VK_SHIFT) < 0) HTML_OpenNewWindow(address);
    else if (GetKeyState(VK_CONTROL) < 0) HTML_DownloadAddress(address);
    else HTML_LoadAddress(g_active, address, 1, 0, 0, 0);
}

// Needs the field and the logo to exist already. With a border unit of 1, a 28-pixel label and a
// panel 640 wide, the field starts at 36 + 40 + 28 = 104 and ends at 592, so it is 488 wide. In a
// very narrow frame the width is held at 0 instead of going negative.
void PlaceParts(HWND panel) {
    RECT rc;
    GetClientRect(panel, &rc);
    const int b = App_BorderUnit();
    int left = 36 * b + 40 + g_labelWidth;
    int right = rc.right - 48;
    MoveWindow(g_field, left, 8 * b, right > left ? right - left : 0, g_comboHeight, TRUE);
    int size = 2 * b + 32;
    MoveWindow(g_logo, rc.right - 36, (rc.bottom - 32) / 2 - 1, size, size, TRUE);
}

LRESULT CALLBACK UrlPanelProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    const int b = App_BorderUnit();
    switch (msg) {
    case WM_CREATE: {
        g_field = CreateWindowA("EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL,
                                36 * b + 40 + g_labelWidth, 8 * b, 100, g_comboHeight, hwnd,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(ID_URL_FIELD)), App_Instance(),
                                nullptr);
        if (!g_field) {
            ERR_Internal(GetLastError(), 65285, "EDIT");
            return -1;
        }
        SendMessageA(g_field, WM_SETFONT, reinterpret_cast<WPARAM>(BHBar_Font()), FALSE);
        // 1023 characters, so that a read into the 1024-byte address buffer keeps them all.
        SendMessageA(g_field, EM_LIMITTEXT, URLBAR_ADDRESS_SIZE - 1, 0);
        // Replaces the edit control's procedure and keeps the old one, which FieldProc needs for
        // every message it passes on.
        g_fieldProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(g_field, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FieldProc)));
        g_back = PushButton_Create(hwnd, 8 * b, CMD_BACK, IDB_BACK_PRESSED, IDB_BACK_DISABLED);
        g_forward = PushButton_Create(hwnd, 14 * b + 20, CMD_FORWARD, IDB_FORWARD_PRESSED, IDB_FORWARD_DISABLED);
        RECT rc;
        GetClientRect(hwnd, &rc);
        g_logo = AnimButton_Create(hwnd, rc.right - 36, IDB_LOGO_FIRST);
        // Returning -1 makes Windows destroy the panel along with the children already made, and
        // the toolbar then fails its own creation in turn.
        if (!g_back || !g_forward || !g_logo) return -1;
        g_panels[PANEL_URL].fields[0] = g_field;
        PlaceParts(hwnd);
        return 0;
    }
    case WM_SIZE:
        PlaceParts(hwnd);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        HGDIOBJ old = SelectObject(dc, BHBar_Font());
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        TextOutA(dc, 28 * b + 40, 9 * b, kLabel, static_cast<int>(strlen(kLabel)));
        SelectObject(dc, old);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_COMMAND:
        if (HIWORD(wp) == EN_CHANGE && reinterpret_cast<HWND>(lp) == g_field) g_modified = 1;
        return 0;
    case WM_CTLCOLORBTN:
        SetBkColor(reinterpret_cast<HDC>(wp), GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<LRESULT>(Shell_FaceBrush());
    case UM_RELAYOUT: {
        RECT rc;
        GetClientRect(GetParent(hwnd), &rc);
        // Both the position and the height are computed afresh, so a changed border unit is
        // followed. If the size changes, WM_SIZE follows and places the field and logo again.
        MoveWindow(hwnd, 0, TopOf(UrlPanelHeight()), rc.right, UrlPanelHeight(), TRUE);
        return 0;
    }
    case UM_PANELHIDE:
        ShowWindow(hwnd, SW_HIDE);
        return 0;
    case UM_PANELSHOW:
        Refresh(reinterpret_cast<Plan *>(lp));
        ShowWindow(hwnd, SW_SHOW);
        return 0;
    case UM_PANELUPDATE:
        Refresh(reinterpret_cast<Plan *>(lp));
        return 0;
    case UM_FIELDTAB:
        // Go must read the field before the focus moves. Tab does not set g_entering, so losing
        // the focus makes the toolbar send UM_PANELRESET, which overwrites the typed text. The
        // result 1 tells the toolbar not to move the focus itself.
        Go();
        SetFocus(Shell_FrameWindow());
        return 1;
    case UM_FIELDENTER:
        // The opposite order to Tab works here because the toolbar has set g_entering, so the
        // typed text survives the focus change. The result 1 keeps the toolbar from sending
        // UM_PANELGO as well, which would run Go twice.
        SetFocus(Shell_FrameWindow());
        Go();
        return 1;
    case UM_PANELGO:
        Go();
        return 0;
    case UM_PANELRESET:
        Refresh(g_active);
        return 0;
    case UM_PANELINITMENU:
        return 0;
    case UM_BUSYBEGIN:
        AnimButton_Start(g_logo);
        return 0;
    case UM_BUSYEND:
        AnimButton_Stop(g_logo);
        return 0;
    case WM_DESTROY:
        g_field = g_back = g_forward = g_logo = nullptr;
        g_panels[PANEL_URL].fields[0] = nullptr;
        g_panels[PANEL_URL].window = nullptr;
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

// ---- The toolbar. ----

bool IsPanelField(const Panel &panel, HWND window) {
    for (int i = 0; panel.fields[i]; ++i)
        if (window == panel.fields[i] || IsChild(panel.fields[i], window)) return true;
    return false;
}

// Steps to the next field, or to the previous one with Shift, going round at the ends. Adding
// count - 1 is a step back without a negative remainder: with 3 fields, from 0, (0 + 2) % 3 = 2. A
// window not in the list counts as field 0. Reached only when the panel answers UM_FIELDTAB with
// 0.
void MoveFocus(const Panel &panel, HWND from) {
    int count = 0, at = 0;
    while (panel.fields[count]) {
        if (panel.fields[count] == from) at = count;
        ++count;
    }
    if (count == 0) return;
    int step = GetKeyState(VK_SHIFT) < 0 ? count - 1 : 1;
    SetFocus(panel.fields[(at + step) % count]);
}

LRESULT CALLBACK ToolbarProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // Taken once on entry, so a handler that sends several messages keeps talking to the same
    // panel even if one of them leads to another being selected.
    HWND panel = g_panels[g_current].window;
    switch (msg) {
    case WM_CREATE: {
        g_toolbar = hwnd;
        char name[64];
        WindowClass_Name(name, sizeof name, "_GWC");
        RECT rc;
        GetClientRect(hwnd, &rc);
        // Created without WS_VISIBLE: the panel stays hidden until Panel_Select sends
        // UM_PANELSHOW. The class "_GWC" must be registered by now, and the procedure travels as
        // the creation parameter.
        HWND url = CreateWindowA(name, "", WS_CHILD | WS_CLIPCHILDREN, 0, TopOf(UrlPanelHeight()), rc.right,
                                 UrlPanelHeight(), hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(ID_URL_PANEL)),
                                 App_Instance(), reinterpret_cast<LPVOID>(UrlPanelProc));
        if (!url) {
            ERR_Internal(GetLastError(), 65285, name);
            return -1;
        }
        g_panels[PANEL_URL].window = url;
        return 0;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT rc;
        GetClientRect(hwnd, &rc);
        rc.top = rc.bottom - App_BorderUnit();
        FillRect(dc, &rc, GetSysColorBrush(COLOR_WINDOWTEXT));
        EndPaint(hwnd, &ps);
        return 0;
    }
    case UM_FIELDTAB:
        if (panel && !SendMessageA(panel, UM_FIELDTAB, wp, lp))
            MoveFocus(g_panels[g_current], reinterpret_cast<HWND>(wp));
        return 0;
    case UM_FIELDESCAPE:
        if (panel) {
            SendMessageA(panel, UM_PANELRESET, 0, 0);
            SetFocus(Shell_FrameWindow());
        }
        return 0;
    case UM_FIELDENTER:
        if (panel) {
            g_entering = 1;
            if (!SendMessageA(panel, UM_FIELDENTER, wp, lp)) {
                SendMessageA(panel, UM_PANELGO, 0, 0);
                SetFocus(Shell_FrameWindow());
            }
            g_entering = 0;
        }
        return 0;
    case UM_FIELDKILLFOCUS:
        // The text is put back only when the focus leaves the panel's fields altogether. Going to
        // another application counts as leaving, since the null window matches no field.
        if (panel && !g_entering && !IsPanelField(g_panels[g_current], reinterpret_cast<HWND>(lp)))
            SendMessageA(panel, UM_PANELRESET, 0, 0);
        return 0;
    case UM_FIELDSETFOCUS:
        return 0;
    case UM_TOOLBARFOCUS:
        if (panel && g_panels[g_current].fields[0]) SetFocus(g_panels[g_current].fields[0]);
        return 0;
    case WM_DESTROY:
        if (g_toolbar == hwnd) g_toolbar = nullptr;
        // A parent gets WM_DESTROY before its children, so with no panel current any late field
        // message finds a null panel and does nothing.
        g_current = PANEL_NONE;
        g_active = nullptr;
        Shell_SetActivePanel(nullptr);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace

int GWC_RegisterClass(HINSTANCE instance) { return Register(instance, "_GWC", GenericProc); }

int URLBar_ComputeMetrics(void) {
    // A combo box sets its closed height from its font, so a hidden one is made, given the bar's
    // font, measured and destroyed. The 100 asked for does not matter: for a drop-down list the
    // window rectangle covers only the closed part.
    HWND combo = CreateWindowA("COMBOBOX", "", WS_POPUP | CBS_DROPDOWNLIST, 0, 0, 100, 100, nullptr, nullptr,
                               App_Instance(), nullptr);
    if (!combo) {
        ERR_Internal(GetLastError(), 65285, "COMBOBOX");
        return -1;
    }
    SendMessageA(combo, WM_SETFONT, reinterpret_cast<WPARAM>(BHBar_Font()), FALSE);
    RECT rc;
    GetWindowRect(combo, &rc);
    g_comboHeight = rc.bottom - rc.top;
    DestroyWindow(combo);

    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, BHBar_Font());
    SIZE size = {0, 0};
    GetTextExtentPoint32A(screen, kLabel, static_cast<int>(strlen(kLabel)), &size);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    g_labelWidth = size.cx;
    g_panels[PANEL_URL].height = UrlPanelHeight();
    return 0;
}

int Toolbar_RegisterClass(HINSTANCE instance) { return Register(instance, "_TBar", ToolbarProc); }

HWND Toolbar_Create(HWND frame) {
    char name[64];
    WindowClass_Name(name, sizeof name, "_TBar");
    RECT rc;
    GetClientRect(frame, &rc);
    HWND toolbar = CreateWindowA(name, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0,
                                 rc.right, Toolbar_Height(), frame,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(ID_TOOLBAR)), App_Instance(), nullptr);
    if (!toolbar) ERR_Internal(GetLastError(), 65285, name);
    return toolbar;
}

int Toolbar_Height(void) {
    // The URL panel's height is refreshed first, so the result follows the current border unit.
    // With a unit of 1 it is 36 + 2 = 38.
    g_panels[PANEL_URL].height = UrlPanelHeight();
    int tallest = 0;
    for (const Panel &p : g_panels)
        if (p.height > tallest) tallest = p.height;
    return tallest + 2 * App_BorderUnit();
}

HWND Toolbar_Window(void) { return g_toolbar; }

void Panel_Select(int panel, Plan *window, int makeCommand) {
    if (panel < 0 || panel >= PANEL_COUNT) panel = PANEL_NONE;
    if (panel == PANEL_NONE) window = nullptr;
    // Changing between two documents of the same kind under the same panel only refreshes the
    // contents, which avoids hiding and showing the panel and redrawing the menu bar.
    if (panel == g_current && window && g_active && window->kind == g_active->kind) {
        if (g_current == PANEL_NONE) return;
        g_active = window;
        if (makeCommand) CC_SetCommandWindow(static_cast<HWND>(window->window));
        SendMessageA(g_panels[g_current].window, UM_PANELUPDATE, 0, reinterpret_cast<LPARAM>(window));
        return;
    }
    HWND frame = Shell_FrameWindow();
    if (g_current != PANEL_NONE && g_panels[g_current].window) {
        SendMessageA(g_panels[g_current].window, UM_PANELHIDE, 0, 0);
        if (frame) DrawMenuBar(frame);
    }
    // Both are set before UM_PANELSHOW goes out, so whatever the panel does while being shown
    // already finds the new state.
    g_current = panel;
    g_active = window;
    Shell_SetActivePanel(g_panels[panel].window);
    if (makeCommand) CC_SetCommandWindow(window ? static_cast<HWND>(window->window) : frame);
    if (panel != PANEL_NONE && g_panels[panel].window) {
        SendMessageA(g_panels[panel].window, UM_PANELSHOW, 0, reinterpret_cast<LPARAM>(window));
        UpdateWindow(g_panels[panel].window);
        if (frame) DrawMenuBar(frame);
    }
}

void Panel_Refresh(Plan *window) {
    // A window in the background needs no refresh, because Panel_Select fills the panel from the
    // Plan when that window becomes active.
    if (window && window == g_active && g_panels[g_current].window)
        SendMessageA(g_panels[g_current].window, UM_PANELUPDATE, 0, reinterpret_cast<LPARAM>(window));
}

int Panel_Current(void) { return g_current; }
HWND Panel_Window(int panel) { return panel >= 0 && panel < PANEL_COUNT ? g_panels[panel].window : nullptr; }
Plan *Panel_ActiveDocument(void) { return g_active; }

HWND URLBar_Field(void) { return g_field; }
HWND URLBar_BackButton(void) { return g_back; }
HWND URLBar_ForwardButton(void) { return g_forward; }
HWND URLBar_Logo(void) { return g_logo; }

// Returns the buffer itself, not a copy: a caller may write up to URLBAR_ADDRESS_SIZE bytes
// including the terminator, and Go overwrites it with the next address typed.
char *URLBar_LastTyped(void) { return g_lastTyped; }
