// LayoutWin.cpp — what layout needs of a document window on Win32: its measurer, client
// rectangle, scroll bars and form controls.
//
// Layout measures on the device context the window is painting or printing with when it has
// one, so a printed page is measured on the printer; otherwise on the window's own context.
// The system font is selected first and put back afterwards.

#include "LayoutWin.h"

#include <new>

#include "DocWindow.h"
#include "FontsWin.h"
#include "HTForm.h"

namespace {

// A measurer on a window's device context, which puts back the font it found there.
class WindowMeasurer : public GdiMeasurer {
  public:
    WindowMeasurer(HWND window, HDC dc, bool owned, HGDIOBJ old)
        : GdiMeasurer(dc), window_(window), owned_(owned), old_(old) {}
    ~WindowMeasurer() override {
        SelectObject(dc(), old_);
        if (owned_) ReleaseDC(window_, dc());
    }

  private:
    HWND window_;
    bool owned_;
    HGDIOBJ old_;
};

HWND WindowOf(Plan *window) { return window ? static_cast<HWND>(window->window) : nullptr; }

Measurer *OpenMeasurer(Plan *window) {
    HWND hwnd = WindowOf(window);
    HDC dc = window ? static_cast<HDC>(window->paint_context) : nullptr;
    bool owned = false;
    if (!dc) {
        dc = GetDC(hwnd);  // the screen when there is no window
        owned = true;
    }
    if (!dc) return nullptr;
    HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    Measurer *m = new (std::nothrow) WindowMeasurer(hwnd, dc, owned, old);
    if (!m) {
        SelectObject(dc, old);
        if (owned) ReleaseDC(hwnd, dc);
    }
    return m;
}

void CloseMeasurer(Plan *, Measurer *measurer) { delete measurer; }

int ClientRect(Plan *window, HTRect *rect) {
    RECT r;
    HWND hwnd = WindowOf(window);
    if (!hwnd || !GetClientRect(hwnd, &r)) return 0;
    *rect = HTRect{r.left, r.top, r.right, r.bottom};
    return 1;
}

void SetRange(Plan *window, int vertical, int32_t range) {
    if (HWND hwnd = WindowOf(window)) SetScrollRange(hwnd, vertical ? SB_VERT : SB_HORZ, 0, range, FALSE);
}

void SetPos(Plan *window, int vertical, int32_t position) {
    if (HWND hwnd = WindowOf(window)) SetScrollPos(hwnd, vertical ? SB_VERT : SB_HORZ, position, TRUE);
}

void MoveControl(Plan *, const HTElement *element, int32_t x, int32_t y) {
    if (element->control && element->control->window)
        SetWindowPos(static_cast<HWND>(element->control->window), nullptr, x, y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Invalidate(Plan *window) {
    if (HWND hwnd = WindowOf(window)) InvalidateRect(hwnd, nullptr, TRUE);
}

}  // namespace

StyleSheet_FontHooks LayoutWin_FontHooks(void) {
    StyleSheet_FontHooks fonts = FontsWin_Hooks();
    fonts.openMeasurer = OpenMeasurer;
    fonts.closeMeasurer = CloseMeasurer;
    return fonts;
}

DocWindow_Hooks LayoutWin_WindowHooks(void) {
    DocWindow_Hooks window{};
    window.clientRect = ClientRect;
    window.setScrollRange = SetRange;
    window.setScrollPos = SetPos;
    window.moveControl = MoveControl;
    window.invalidate = Invalidate;
    return window;
}
