// PageSetup.cpp — the "Page Setup" dialog over the page-setup fields of the settings record.
//
// The dialog works on a copy, so a Cancel leaves every field as it was. A margin that is not a
// number reads as 0, as the decimal conversion gives it; printing keeps any margin inside the
// page (Print_Area).

#include "PageSetup.h"

#include <cstdlib>

#include "ERR.h"
#include "HTBounded.h"
#include "Prefs.h"
#include "Program.h"
#include "resource.h"

namespace {

// Carries four margins and four header and footer texts from gPrefs through a modal dialog and
// back. PageSetup_RunDialog fills a PageFields on its own stack, passes its address to DialogProc
// as the creation parameter, and copies it back only when the dialog ends with 1. One index ties
// each array slot to its control id and its setting.
struct PageFields {
    float margins[4];  // left, top, right, bottom
    // Header left, header right, footer left, footer right.
    char texts[4][PREFS_TEMPLATE_SIZE];
};

// Both id tables must keep the slot order of FromSettings and ToSettings, or a value lands in
// another setting.
const int kMarginIds[4] = {IDC_MARGIN_LEFT, IDC_MARGIN_TOP, IDC_MARGIN_RIGHT, IDC_MARGIN_BOTTOM};
const int kTextIds[4] = {IDC_HEADER_LEFT, IDC_HEADER_RIGHT, IDC_FOOTER_LEFT, IDC_FOOTER_RIGHT};

PageFields FromSettings() {
    PageFields f{{gPrefs.marginLeft, gPrefs.marginTop, gPrefs.marginRight, gPrefs.marginBottom}, {}};
    HTBoundedCopy(f.texts[0], sizeof f.texts[0], gPrefs.headerLeft);
    HTBoundedCopy(f.texts[1], sizeof f.texts[1], gPrefs.headerRight);
    HTBoundedCopy(f.texts[2], sizeof f.texts[2], gPrefs.footerLeft);
    HTBoundedCopy(f.texts[3], sizeof f.texts[3], gPrefs.footerRight);
    return f;
}

void ToSettings(const PageFields &f) {
    gPrefs.marginLeft = f.margins[0];
    gPrefs.marginTop = f.margins[1];
    gPrefs.marginRight = f.margins[2];
    gPrefs.marginBottom = f.margins[3];
    HTBoundedCopy(gPrefs.headerLeft, sizeof gPrefs.headerLeft, f.texts[0]);
    HTBoundedCopy(gPrefs.headerRight, sizeof gPrefs.headerRight, f.texts[1]);
    HTBoundedCopy(gPrefs.footerLeft, sizeof gPrefs.footerLeft, f.texts[2]);
    HTBoundedCopy(gPrefs.footerRight, sizeof gPrefs.footerRight, f.texts[3]);
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITDIALOG: {
        // lp carries the record only in this message, so it is kept for IDOK; the record outlives
        // the dialog because DialogBoxParamA returns only after it ends.
        SetWindowLongPtrA(dialog, DWLP_USER, lp);
        auto *f = reinterpret_cast<PageFields *>(lp);
        for (int i = 0; i < 4; ++i) {
            char text[32];
            // OK reads this rounded text back, so a margin of 1.256 becomes 1.26 even if left
            // unedited.
            HTBoundedFormat(text, sizeof text, "%4.2f", static_cast<double>(f->margins[i]));
            SetDlgItemTextA(dialog, kMarginIds[i], text);
            // Leaves room for the terminator, so typed text fits the slot that IDOK reads it into.
            SendDlgItemMessageA(dialog, kTextIds[i], EM_LIMITTEXT, PREFS_TEMPLATE_SIZE - 1, 0);
            SetDlgItemTextA(dialog, kTextIds[i], f->texts[i]);
        }
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK) {
            auto *f = reinterpret_cast<PageFields *>(GetWindowLongPtrA(dialog, DWLP_USER));
            for (int i = 0; i < 4; ++i) {
                char text[64] = "";
                GetDlgItemTextA(dialog, kMarginIds[i], text, sizeof text);
                // atof stops at the first character that cannot continue a number: "1.5x" gives
                // 1.5.
                f->margins[i] = static_cast<float>(atof(text));
                GetDlgItemTextA(dialog, kTextIds[i], f->texts[i], sizeof f->texts[i]);
            }
            EndDialog(dialog, 1);
            return TRUE;
        }
        if (LOWORD(wp) == IDCANCEL) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

}  // namespace

// Returns 1 once the settings are changed, 0 on Cancel or failure alike.
int PageSetup_RunDialog(HWND owner) {
    PageFields work = FromSettings();
    INT_PTR result = DialogBoxParamA(App_Instance(), MAKEINTRESOURCEA(IDD_PAGE_SETUP), owner, DialogProc,
                                     reinterpret_cast<LPARAM>(&work));
    if (result == -1) {
        ERR_Internal(GetLastError(), 65289, "Page Setup");
        return 0;
    }
    if (result != 1) return 0;
    ToSettings(work);
    return 1;
}
