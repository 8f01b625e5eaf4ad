// DlgViewSource.cpp — the View Source dialog.
//
// The source goes into a read-only multi-line edit, whose text limit is lifted first: by
// default an edit field takes about 32 KB and would cut a page short without a word.

#include "DlgViewSource.h"

#include <cstdlib>

#include "ERR.h"
#include "FileSave.h"
#include "HTParse.h"
#include "Program.h"
#include "SaveDialog.h"
#include "resource.h"

namespace {

struct Shown {
    const char *address;
    const char *source;
    size_t length;
    HFONT font;
};

// "Courier New" of 9 points for the screen the dialog is on.
HFONT FixedFont(HWND dialog) {
    HDC dc = GetDC(dialog);
    int height = -MulDiv(9, GetDeviceCaps(dc, LOGPIXELSY), 72);
    ReleaseDC(dialog, dc);
    return CreateFontA(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, PROOF_QUALITY, FIXED_PITCH | FF_MODERN, "Courier New");
}

void SaveSource(HWND dialog, const Shown *shown) {
    char path[SAVE_PATH_SIZE] = "";
    if (ChooseSaveFile(dialog, path, SAVE_FILTER_HTML_FILES, "Save HTML") < 0) return;
    if (PL_SaveFile(path, shown->source, shown->length) != 0)
        MessageBoxA(dialog, "Could not write to file", APP_NAME, MB_OK | MB_ICONEXCLAMATION);
}

INT_PTR CALLBACK ViewSourceProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITDIALOG: {
        SetWindowLongPtrA(dialog, DWLP_USER, lp);
        auto *shown = reinterpret_cast<Shown *>(lp);
        HWND edit = GetDlgItem(dialog, IDC_SOURCE_TEXT);
        shown->font = FixedFont(dialog);
        if (shown->font) SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(shown->font), FALSE);
        char *masked = HTMaskPassword(shown->address ? shown->address : "");
        SetDlgItemTextA(dialog, IDC_SOURCE_ADDRESS, masked ? masked : "");
        free(masked);
        SendMessageA(edit, EM_LIMITTEXT, 0, 0);
        SetWindowTextA(edit, shown->source ? shown->source : "");
        SetFocus(edit);
        SendMessageA(edit, EM_SETSEL, 0, 0);
        return FALSE;  // the focus is set
    }
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDCANCEL:
        case IDOK:
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        case IDC_SOURCE_SAVE:
            SaveSource(dialog, reinterpret_cast<const Shown *>(GetWindowLongPtrA(dialog, DWLP_USER)));
            return TRUE;
        }
        break;
    }
    return FALSE;
}

}  // namespace

void DlgViewSource_Run(HWND owner, const char *address, const char *source, size_t length) {
    Shown shown{address, source, length, nullptr};
    INT_PTR result = DialogBoxParamA(App_Instance(), MAKEINTRESOURCEA(IDD_VIEW_SOURCE), owner, ViewSourceProc,
                                     reinterpret_cast<LPARAM>(&shown));
    if (shown.font) DeleteObject(shown.font);
    if (result == -1) ERR_Internal(GetLastError(), 65289, "View Source");
}
