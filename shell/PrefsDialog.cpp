// PrefsDialog.cpp — the Preferences dialog.
//
// The dialog edits a working copy of the settings; only OK copies it back and writes the four
// keys, so Cancel leaves both the record and the settings file exactly as they were.
#include "PrefsDialog.h"

#include <cstring>

#include "BHBar.h"
#include "DlgFields.h"
#include "ERR.h"
#include "HTBounded.h"
#include "HTMLWin.h"
#include "Prefs.h"
#include "Program.h"
#include "StringTable.h"
#include "StyleSheet.h"
#include "Toolbar.h"
#include "resource.h"

namespace {

// Every registered style sheet, with the current one selected. Without a selection OK keeps
// the current Default_Style_Sheet.
void FillStyleSheets(HWND list, const char *selected) {
    for (int i = 0; i < StyleSheet_count(); ++i) {
        const StyleSheet *sheet = StyleSheet_at(i);
        LRESULT at = SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(sheet->name));
        if (at >= 0 && strcmp(sheet->name, selected) == 0) SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
    }
}

// Every document cached by any document window takes the sheet and needs a new layout.
void ApplyStyleSheet(StyleSheet *sheet) {
    for (Plan *plan = HTML_WindowList(); plan; plan = plan->next) {
        for (int i = 0; i < StringTable_count(&plan->document_cache); ++i) {
            intptr_t tag = 0;
            if (StringTable_get(&plan->document_cache, i, nullptr, nullptr, &tag) != 0 || !tag) continue;
            HTDocument *document = reinterpret_cast<HTDocument *>(tag);
            document->style_sheet = sheet;
            document->needs_reformat = 1;
        }
    }
}

void ReadStyleSheet(HWND list, Preferences *work) {
    LRESULT index = SendMessageA(list, CB_GETCURSEL, 0, 0);
    if (index == CB_ERR) return;
    LRESULT length = SendMessageA(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == CB_ERR || length >= static_cast<LRESULT>(sizeof work->defaultStyleSheet)) return;
    char name[sizeof work->defaultStyleSheet] = "";
    SendMessageA(list, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(name));
    HTBoundedCopy(work->defaultStyleSheet, sizeof work->defaultStyleSheet, name);
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITDIALOG: {
        SetWindowLongPtrA(dialog, DWLP_USER, lp);
        const Preferences *work = reinterpret_cast<const Preferences *>(lp);
        CheckDlgButton(dialog, IDC_PREF_LOAD_IMAGES, work->displayInlineImages ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, IDC_PREF_UNDERLINE,
                       (work->flags & PREFS_ANCHOR_UNDERLINE) ? BST_CHECKED : BST_UNCHECKED);
        DlgFields_SetEdit(dialog, IDC_PREF_PROXY, work->proxyServer, sizeof work->proxyServer);
        FillStyleSheets(GetDlgItem(dialog, IDC_PREF_STYLE_SHEET), work->defaultStyleSheet);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK) {
            Preferences *work = reinterpret_cast<Preferences *>(GetWindowLongPtrA(dialog, DWLP_USER));
            ReadStyleSheet(GetDlgItem(dialog, IDC_PREF_STYLE_SHEET), work);
            work->displayInlineImages = IsDlgButtonChecked(dialog, IDC_PREF_LOAD_IMAGES) == BST_CHECKED;
            if (IsDlgButtonChecked(dialog, IDC_PREF_UNDERLINE) == BST_CHECKED) work->flags |= PREFS_ANCHOR_UNDERLINE;
            else work->flags &= static_cast<unsigned char>(~PREFS_ANCHOR_UNDERLINE);
            DlgFields_Get(dialog, IDC_PREF_PROXY, work->proxyServer, sizeof work->proxyServer);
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

void InvalidateDocuments() {
    for (Plan *plan = HTML_WindowList(); plan; plan = plan->next)
        if (plan->window) InvalidateRect(static_cast<HWND>(plan->window), nullptr, TRUE);
}

}  // namespace

int Prefs_RunDialog(HWND owner) {
    // Static: the record is a few kilobytes, and only one dialog runs at a time.
    static Preferences work, old;
    work = gPrefs;
    old = gPrefs;
    INT_PTR result = DialogBoxParamA(App_Instance(), MAKEINTRESOURCEA(IDD_PREFERENCES), owner, DialogProc,
                                     reinterpret_cast<LPARAM>(&work));
    if (result == -1) {
        ERR_Internal(GetLastError(), 65289, "Preferences");
        return 0;
    }
    if (result != 1) return 0;
    gPrefs = work;
    Prefs_Write();
    if (strcmp(old.defaultStyleSheet, gPrefs.defaultStyleSheet) != 0)
        ApplyStyleSheet(StyleSheet_find(gPrefs.defaultStyleSheet));
    InvalidateDocuments();
    BHBar_SetText("");
    Panel_Refresh(Panel_ActiveDocument());
    return 1;
}
