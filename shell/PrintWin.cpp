// PrintWin.cpp — the print job of a document window and the Print dialog's settings.
//
// A job borrows the window's record: for its duration the window's device context is the
// printer's, its scroll position is 0 and its document wears the style sheet scaled to the
// printer, so layout and the ordinary drawing code work on the page unchanged. Everything is
// put back on every way out, and the window is laid out again for the screen before it next
// paints. While the job runs, messages flow only through its abort procedure, which keeps the
// "Now Printing" dialog alive; the window itself must not paint meanwhile.

#include "PrintWin.h"

#include <commdlg.h>

#include <cstdlib>
#include <ctime>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "DocWindow.h"
#include "ERR.h"
#include "HTAnchor.h"
#include "HTBounded.h"
#include "HTDrawWin.h"
#include "HTLayout.h"
#include "HTParse.h"
#include "Prefs.h"
#include "Print.h"
#include "Program.h"
#include "ShellWindows.h"
#include "StyleSheet.h"
#include "Toolbar.h"
#include "WAITWin.h"
#include "resource.h"

namespace {

enum { kPreStyle = 11 };  // the paragraph style whose plain font prints headers and footers

PRINTDLGA *g_settings = nullptr;  // the kept printer settings, from first use to shutdown

struct Job {
    HDC dc;
    Plan *window;
    int32_t page, total;
    int cancelled;
    HWND dialog;
};
Job g_job{};
char g_expanded[PRINT_EXPANSION_SIZE];

HWND WindowOf(const Plan *plan) { return plan ? static_cast<HWND>(plan->window) : nullptr; }

void FreeSettings() {
    if (!g_settings) return;
    if (g_settings->hDevMode) GlobalFree(g_settings->hDevMode);
    if (g_settings->hDevNames) GlobalFree(g_settings->hDevNames);
    if (g_settings->hDC) DeleteDC(g_settings->hDC);
    delete g_settings;
    g_settings = nullptr;
}

// ---- The "Now Printing" dialog and the abort procedure. ----

void EnableFrame() {
    if (HWND frame = Shell_FrameWindow()) EnableWindow(frame, TRUE);
}

// The dialog's Cancel: the job is aborted at once and the window given back to the user; the
// page loop stops at its next page start or end.
void CancelJob() {
    if (g_job.cancelled) return;
    g_job.cancelled = 1;
    if (g_job.dc) AbortDoc(g_job.dc);
    EnableFrame();
    if (g_job.dialog) {
        HWND dialog = g_job.dialog;
        g_job.dialog = nullptr;
        DestroyWindow(dialog);
    }
}

INT_PTR CALLBACK NowPrintingProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITDIALOG: {
        const Plan *plan = g_job.window;
        SetDlgItemTextA(dialog, IDC_PRINTING_TITLE, reinterpret_cast<const char *>(lp));
        SetDlgItemTextA(dialog, IDC_PRINTING_PAGE, "");
        ShowWindow(GetDlgItem(dialog, IDC_PRINTING_ICON), plan && plan->kind == PLAN_KIND_HTML ? SW_SHOW : SW_HIDE);
        EnableMenuItem(GetSystemMenu(dialog, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wp) == IDCANCEL) {
            CancelJob();
            return TRUE;
        }
        break;
    }
    return FALSE;
}

BOOL CALLBACK AbortProc(HDC, int) {
    MSG msg;
    while (!g_job.cancelled && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Put back for the main loop, which must still see it.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (g_job.dialog && IsDialogMessageA(g_job.dialog, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return !g_job.cancelled;
}

// ---- Pages. ----

enum PageStart { PAGE_PRINT, PAGE_SKIP, PAGE_CANCEL };

// How many characters of text fit in width pixels of the selected font.
int Fit(HDC dc, const char *text, int width) {
    int n = lstrlenA(text), fit = 0;
    SIZE size;
    if (width <= 0) return 0;
    if (!GetTextExtentExPointA(dc, text, n, width, &fit, nullptr, &size)) return n;
    return fit < n ? fit : n;
}

// One header or footer line: the left text cut so that it ends before the right one begins.
void DrawLine(HDC dc, const PrintArea &a, int gap, int y, UINT vertical, const char *leftTemplate,
              const char *rightTemplate) {
    char left[PRINT_EXPANSION_SIZE];
    HTBoundedCopy(left, sizeof left, Print_ExpandTemplate(g_job.window, leftTemplate));
    const char *right = Print_ExpandTemplate(g_job.window, rightTemplate);
    const int line = (a.right - gap) - (a.left + gap);
    int rightCount = Fit(dc, right, line);
    SIZE size{};
    if (rightCount > 0) GetTextExtentPoint32A(dc, right, rightCount, &size);
    int leftRoom = line - (rightCount > 0 ? size.cx + gap : 0);
    int leftCount = Fit(dc, left, leftRoom);
    SetTextAlign(dc, TA_LEFT | vertical | TA_NOUPDATECP);
    if (leftCount > 0) TextOutA(dc, a.left + gap, y, left, leftCount);
    SetTextAlign(dc, TA_RIGHT | vertical | TA_NOUPDATECP);
    if (rightCount > 0) TextOutA(dc, a.right - gap, y, right, rightCount);
}

PageStart StartOnePage(const PrintArea &a, int32_t vertical, StyleSheet *sheet) {
    if (g_job.cancelled) return PAGE_CANCEL;
    ++g_job.page;
    if (g_settings && (g_settings->Flags & PD_PAGENUMS) &&
        (g_job.page < g_settings->nFromPage || g_job.page > g_settings->nToPage))
        return PAGE_SKIP;
    if (StartPage(g_job.dc) <= 0) return PAGE_CANCEL;
    if (g_job.dialog) {
        char text[64];
        HTBoundedFormat(text, sizeof text, "Page %d of %d...", static_cast<int>(g_job.page),
                        static_cast<int>(g_job.total));
        SetDlgItemTextA(g_job.dialog, IDC_PRINTING_PAGE, text);
        if (HWND item = GetDlgItem(g_job.dialog, IDC_PRINTING_PAGE)) {
            InvalidateRect(item, nullptr, TRUE);
            UpdateWindow(item);
        }
    }
    HDC dc = g_job.dc;
    HGDIOBJ oldFont = nullptr;
    if (const FontVariant *v = StyleSheet_getFont(sheet, kPreStyle, 0))
        oldFont = SelectObject(dc, static_cast<HFONT>(v->font));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SIZE space{};
    GetTextExtentPoint32A(dc, " ", 1, &space);
    const int gap = space.cx / 2, height = tm.tmHeight;
    COLORREF oldColour = SetTextColor(dc, RGB(0, 0, 0));
    int oldMode = SetBkMode(dc, TRANSPARENT);
    UINT oldAlign = GetTextAlign(dc);
    if (2 * height < a.top)
        DrawLine(dc, a, gap, a.top - height, TA_BOTTOM, gPrefs.headerLeft, gPrefs.headerRight);
    if (a.bottom + 2 * height < vertical)
        DrawLine(dc, a, gap, a.bottom + height + tm.tmExternalLeading, TA_TOP, gPrefs.footerLeft,
                 gPrefs.footerRight);
    SetTextAlign(dc, oldAlign);
    SetBkMode(dc, oldMode);
    SetTextColor(dc, oldColour);
    if (oldFont) SelectObject(dc, oldFont);
    return PAGE_PRINT;
}

StyleSheet *ScreenSheet(const HTDocument *d) {
    if (d->style_sheet) return d->style_sheet;
    StyleSheet *sheet = StyleSheet_find(gPrefs.defaultStyleSheet);
    return sheet ? sheet : StyleSheet_find(STYLESHEET_DEFAULT_NAME);
}

// The window lent to a job: while the loan lasts, the window's device context is the
// printer's, its scroll position is 0 and its document wears the printer's style sheet and is
// laid out for the page. The end of the loan gives everything back and asks for the screen
// layout again.
class Loan {
  public:
    explicit Loan(Plan *window)
        : window_(window), document_(window->document), scrollX_(window->scroll_x), scrollY_(window->scroll_y),
          screenDC_(window->paint_context), ownSheet_(document_->style_sheet) {}
    ~Loan() {
        window_->scroll_x = scrollX_;
        window_->scroll_y = scrollY_;
        window_->paint_context = screenDC_;
        if (HTDocument *shown = window_->document) {
            if (shown == document_) document_->style_sheet = ownSheet_;
            shown->needs_reformat = 1;
        }
        if (screenDC_) SetWindowOrgEx(static_cast<HDC>(screenDC_), 0, 0, nullptr);
        Panel_Refresh(window_);
    }
    Loan(const Loan &) = delete;
    Loan &operator=(const Loan &) = delete;

    // Lays the document out for the page of dc. False when it cannot be.
    bool LayOut(HDC dc) {
        horizontal_ = GetDeviceCaps(dc, HORZRES);
        vertical_ = GetDeviceCaps(dc, VERTRES);
        const int32_t dpiX = GetDeviceCaps(dc, LOGPIXELSX), dpiY = GetDeviceCaps(dc, LOGPIXELSY);
        StyleSheet *screen = ScreenSheet(document_);
        printer_ = screen ? StyleSheet_forPrinter(screen->name, dpiY > 0 ? dpiY : 72) : nullptr;
        if (!printer_) return false;
        window_->scroll_x = window_->scroll_y = 0;
        window_->paint_context = dc;
        document_->style_sheet = printer_;
        area_ = Print_Area(horizontal_, vertical_, dpiX, dpiY, gPrefs.marginLeft, gPrefs.marginTop,
                           gPrefs.marginRight, gPrefs.marginBottom);
        HTRect rect{area_.left, area_.top, area_.right, area_.bottom};
        if (HTDocument_reformat(window_, &rect) != 0) return false;
        // The abort procedure may have let the window change meanwhile.
        if (window_->document != document_) return false;
        document_->needs_reformat = 0;
        return true;
    }

    // Prints the pages laid out, from a started document.
    void PrintPages(HDC dc) {
        HTDocument *d = document_;
        if (window_->document != d) return;
        g_job.total = Print_CountPages(d, area_);
        const PrintArea &a = area_;
        int64_t offset = a.top;
        for (int32_t n = 0; n < g_job.total; ++n) {
            PageStart start = StartOnePage(a, vertical_, printer_);
            if (start == PAGE_CANCEL) break;
            int32_t limit = a.bottom;
            const int32_t height = Print_PageHeight(d, offset, a, &limit);
            if (start == PAGE_PRINT) {
                POINT old;
                OffsetWindowOrgEx(dc, -a.left, static_cast<int>(-offset), &old);
                HRGN clip = CreateRectRgn(a.left, a.top, a.right, limit);
                SelectClipRgn(dc, clip);
                // Only what the page shows is drawn: text outside the clip would still be in
                // the printer's data, where a reader of the file finds it twice.
                const int64_t from = int64_t(a.top) - offset, to = int64_t(limit) - offset;
                HTRect shown{0, int32_t(from), d->width > 0 ? d->width : 0, int32_t(to)};
                HTDocument_paint(window_, &shown, 1);
                SetWindowOrgEx(dc, old.x, old.y, nullptr);
                SelectClipRgn(dc, nullptr);
                if (clip) DeleteObject(clip);
                // Wine's printer driver does not call the abort procedure itself, so the job
                // lets the dialog (and its Cancel) have its turn after every page.
                if (EndPage(dc) <= 0 || !AbortProc(dc, 0)) break;
            }
            offset -= height;
        }
    }

  private:
    Plan *window_;
    HTDocument *document_;
    int32_t scrollX_, scrollY_;
    void *screenDC_;
    StyleSheet *ownSheet_;
    StyleSheet *printer_ = nullptr;
    int32_t horizontal_ = 0, vertical_ = 0;
    PrintArea area_{};
};

}  // namespace

int DlgPrnt_RunDialog(HWND owner, int returnDC) {
    bool fresh = false;
    if (!g_settings) {
        g_settings = new (std::nothrow) PRINTDLGA{};
        if (!g_settings) {
            ERR_OutOfMemory("DlgPrnt", "RunDialog");
            return 0;
        }
        g_settings->lStructSize = sizeof(PRINTDLGA);
        g_settings->Flags = PD_NOSELECTION | PD_USEDEVMODECOPIES | PD_HIDEPRINTTOFILE;
        g_settings->nFromPage = 1;
        g_settings->nToPage = 1;
        g_settings->nMinPage = 1;
        g_settings->nMaxPage = 65535;
        g_settings->nCopies = 1;
        fresh = true;
        static bool registered = false;
        if (!registered) registered = App_AtExit(FreeSettings) == 0;
    }
    g_settings->hwndOwner = owner;
    g_settings->hInstance = nullptr;
    if (returnDC) g_settings->Flags |= PD_RETURNDC;
    else g_settings->Flags &= ~static_cast<DWORD>(PD_RETURNDC);
    if (g_settings->hDC) {
        DeleteDC(g_settings->hDC);
        g_settings->hDC = nullptr;
    }
    if (g_settings->hDevNames) {
        if (auto *names = static_cast<DEVNAMES *>(GlobalLock(g_settings->hDevNames))) {
            names->wDefault &= static_cast<WORD>(~DN_DEFAULTPRN);
            GlobalUnlock(g_settings->hDevNames);
        }
    }
    if (PrintDlgA(g_settings)) return 1;
    if (DWORD error = CommDlgExtendedError())
        ERR_Internal(0, ERR_ID_OWN_FORMAT_A, "DlgPrnt_RunDialog: PrintDlg error %x", static_cast<unsigned>(error));
    if (fresh) FreeSettings();
    return 0;
}

HDC Print_GetPrinterDC(HWND owner) {
    if (g_settings && g_settings->hDevNames && g_settings->hDevMode) {
        HDC dc = nullptr;
        auto *names = static_cast<DEVNAMES *>(GlobalLock(g_settings->hDevNames));
        auto *mode = static_cast<DEVMODEA *>(GlobalLock(g_settings->hDevMode));
        if (names && mode) {
            const char *base = reinterpret_cast<const char *>(names);
            dc = CreateDCA(base + names->wDriverOffset, base + names->wDeviceOffset, base + names->wOutputOffset, mode);
            if (dc) ResetDCA(dc, mode);
        }
        if (mode) GlobalUnlock(g_settings->hDevMode);
        if (names) GlobalUnlock(g_settings->hDevNames);
        // A printer that has gone away since: the user chooses again.
        if (dc) return dc;
    }
    if (!DlgPrnt_RunDialog(owner, 1) || !g_settings) return nullptr;
    HDC dc = g_settings->hDC;
    g_settings->hDC = nullptr;  // the job owns it now
    return dc;
}

void Print_RunJob(Plan *window) {
    HWND hwnd = WindowOf(window);
    if (!hwnd || !window->document || g_job.dc) return;
    HDC dc = Print_GetPrinterDC(hwnd);
    if (!dc) return;
    // The dialog may have let the window change its document meanwhile.
    if (!window->document || WindowOf(window) != hwnd) {
        DeleteDC(dc);
        return;
    }

    char title[256];
    if (GetWindowTextA(hwnd, title, sizeof title) <= 0) title[0] = '\0';
    g_job = Job{dc, window, 0, 0, 0, nullptr};
    g_job.dialog = CreateDialogParamA(App_Instance(), MAKEINTRESOURCEA(IDD_PRINTING), hwnd, NowPrintingProc,
                                      reinterpret_cast<LPARAM>(title));
    if (g_job.dialog) {
        ShowWindow(g_job.dialog, SW_SHOW);
        UpdateWindow(g_job.dialog);
    }
    if (HWND frame = Shell_FrameWindow()) EnableWindow(frame, FALSE);
    SetAbortProc(dc, AbortProc);
    WAITWin_SetPrintJob(AbortProc, dc);

    DOCINFOA info{};
    info.cbSize = sizeof info;
    info.lpszDocName = title;
    bool failed = false;
    {
        // Laid out before the document starts, so that a document that cannot be laid out,
        // or a Cancel during layout, sends nothing to the printer at all.
        Loan loan(window);
        if (!loan.LayOut(dc)) {
            failed = !g_job.cancelled;
        } else if (g_job.cancelled) {
            // Cancelled while laying out: nothing was started.
        } else if (StartDocA(dc, &info) > 0) {
            loan.PrintPages(dc);
            if (!g_job.cancelled) failed = EndDoc(dc) <= 0;
        } else {
            failed = !g_job.cancelled;
        }
    }

    WAITWin_SetPrintJob(nullptr, nullptr);
    DeleteDC(dc);
    g_job.dc = nullptr;
    EnableFrame();
    if (g_job.dialog) DestroyWindow(g_job.dialog);
    g_job = Job{};
    // Paints that came while the job held the window were only put off: it is repainted whole.
    if (WindowOf(window) == hwnd) InvalidateRect(hwnd, nullptr, TRUE);
    if (failed) ERR_Internal(GetLastError(), ERR_ID_OWN_FORMAT_A, "Print_RunJob: the document could not be printed");
}

const char *Print_ExpandTemplate(Plan *window, const char *text) {
    char title[PRINT_EXPANSION_SIZE] = "";
    if (HWND hwnd = WindowOf(window)) GetWindowTextA(hwnd, title, sizeof title);
    const HTDocument *d = window ? window->document : nullptr;
    // A printed address is a shown one: its password is masked.
    char address[PRINT_EXPANSION_SIZE] = "";
    if (d && d->anchor) HTMaskPasswordInto(address, sizeof address, d->anchor->address);
    time_t now = time(nullptr);
    struct tm local{};
    const struct tm *t = localtime(&now);
    if (t) local = *t;
    PrintFields fields{title, address, g_job.page, g_job.total, t ? &local : nullptr};
    Print_ExpandText(&fields, text, g_expanded, sizeof g_expanded);
    return g_expanded;
}

int Print_Holds(const Plan *window) { return window && g_job.dc && g_job.window == window; }

int Print_PrinterSetup(const char **driver, const char **device, const char **output, const void **deviceMode) {
    // Copies, since the settings' memory is movable and only valid while locked.
    static std::string driverName, deviceName, outputName;
    static std::vector<char> mode;
    if (!g_settings || !g_settings->hDevNames || !g_settings->hDevMode) return 0;
    auto *names = static_cast<const DEVNAMES *>(GlobalLock(g_settings->hDevNames));
    auto *devmode = static_cast<const DEVMODEA *>(GlobalLock(g_settings->hDevMode));
    const size_t namesSize = GlobalSize(g_settings->hDevNames), modeSize = GlobalSize(g_settings->hDevMode);
    int held = 0;
    if (names && devmode) {
        const char *base = reinterpret_cast<const char *>(names);
        // Each name is read only up to the end of the block, whatever its offset claims.
        auto name = [&](WORD offset) {
            if (offset >= namesSize) return std::string();
            return std::string(base + offset, strnlen(base + offset, namesSize - offset));
        };
        driverName = name(names->wDriverOffset);
        deviceName = name(names->wDeviceOffset);
        outputName = name(names->wOutputOffset);
        const size_t wanted = size_t(devmode->dmSize) + devmode->dmDriverExtra;
        mode.assign(reinterpret_cast<const char *>(devmode),
                    reinterpret_cast<const char *>(devmode) + (wanted < modeSize ? wanted : modeSize));
        if (mode.size() < sizeof(DEVMODEA)) mode.resize(sizeof(DEVMODEA), 0);
        held = !driverName.empty() || !deviceName.empty();
    }
    if (devmode) GlobalUnlock(g_settings->hDevMode);
    if (names) GlobalUnlock(g_settings->hDevNames);
    if (!held) return 0;
    *driver = driverName.c_str();
    *device = deviceName.c_str();
    *output = outputName.c_str();
    *deviceMode = mode.data();
    return 1;
}
