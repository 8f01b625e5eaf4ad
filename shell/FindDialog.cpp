// FindDialog.cpp — the Find dialog and the searches it and Find Again start.
//
// The dialog shows and takes the process-wide search settings; the search itself, with the
// rules of what matches, is the portable Find module's.

#include "FindDialog.h"

#include "DlgFields.h"
#include "ERR.h"
#include "Find.h"
#include "HTLayout.h"
#include "HTMLWin.h"
#include "Program.h"
#include "resource.h"

namespace {

struct Answer {
    char text[FIND_TEXT_SIZE];
    int matchCase;
    int fromTop;
};

INT_PTR CALLBACK FindProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dialog, DWLP_USER, lp);
        DlgFields_SetEdit(dialog, IDC_FIND_TEXT, Find_SearchText(), FIND_TEXT_SIZE);
        CheckDlgButton(dialog, IDC_FIND_MATCH_CASE, Find_MatchCase() ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, IDC_FIND_FROM_TOP, BST_CHECKED);
        SendDlgItemMessageA(dialog, IDC_FIND_TEXT, EM_SETSEL, 0, -1);
        SetFocus(GetDlgItem(dialog, IDC_FIND_TEXT));
        return FALSE;  // the focus is set
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK) {
            auto *answer = reinterpret_cast<Answer *>(GetWindowLongPtrA(dialog, DWLP_USER));
            DlgFields_Get(dialog, IDC_FIND_TEXT, answer->text, sizeof answer->text);
            answer->matchCase = IsDlgButtonChecked(dialog, IDC_FIND_MATCH_CASE) == BST_CHECKED;
            answer->fromTop = IsDlgButtonChecked(dialog, IDC_FIND_FROM_TOP) == BST_CHECKED;
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (LOWORD(wp) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

struct Selection {
    int32_t startElement, startOffset, endElement, endOffset;
};

Selection SelectionOf(const HTDocument *d) {
    return {d->sel_start_element, d->sel_start_offset, d->sel_end_element, d->sel_end_offset};
}

void Select(HTDocument *d, const Selection &s) {
    d->sel_start_element = s.startElement;
    d->sel_start_offset = s.startOffset;
    d->sel_end_element = s.endElement;
    d->sel_end_offset = s.endOffset;
}

// Find_Next on the document shown now, with its selection put back when nothing was found. The
// search reports and scrolls without pumping messages, so the document stays the one shown.
void SearchKeepingSelection(Plan *window, bool fromTop) {
    HTDocument *d = window ? window->document : nullptr;
    if (!d) return;
    const Selection before = SelectionOf(d);
    if (fromTop) Select(d, {-1, -1, -1, -1});
    if (!Find_Next(window) && window->document == d) Select(d, before);
}

}  // namespace

void Find_RunDialog(Plan *window) {
    if (!window || !window->document) return;
    static Answer answer;
    HWND hwnd = static_cast<HWND>(window->window);
    INT_PTR result =
        DialogBoxParamA(App_Instance(), MAKEINTRESOURCEA(IDD_FIND), hwnd, FindProc, reinterpret_cast<LPARAM>(&answer));
    if (result == -1) {
        ERR_Internal(GetLastError(), 65289, "Find");
        return;
    }
    if (result != IDOK) return;
    Find_SetSearch(answer.text, answer.matchCase);
    // The dialog ran its own message loop: the window may have closed, or moved on to another
    // document, meanwhile.
    if (HTML_PlanOf(hwnd) == window) SearchKeepingSelection(window, answer.fromTop != 0);
}

int Find_Next(Plan *window) {
    HTDocument *d = window ? window->document : nullptr;
    if (!d) return 0;
    const char *text = Find_SearchText();
    if (!*text) {
        MessageBeep(MB_ICONWARNING);
        return 0;
    }
    if (!Find_SelectNext(d, text, Find_MatchCase())) {
        ERR_Report(ERR_NOT_FOUND, text, nullptr);
        return 0;
    }
    HTDocument_scrollToElement(window, d->sel_start_element);
    return 1;
}

void Find_Again(Plan *window) { SearchKeepingSelection(window, false); }
