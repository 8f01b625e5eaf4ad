// HotListDialog.cpp — the HotList/History dialog.
//
// The dialog names its document window by handle, not by record: Scan Current runs a load that
// keeps the queue moving, and a window closed meanwhile must not be reached through a record
// that is gone. The list box's lines are the table's entries in order, so a line's index is an
// entry's index; every change to the table refills the list.
#include "HotListDialog.h"

#include <string>

#include "ERR.h"
#include "HTAnchor.h"
#include "HTBounded.h"
#include "HTGlobalHistory.h"
#include "HTHotList.h"
#include "HTMLWin.h"
#include "Program.h"
#include "SaveDialog.h"
#include "StringTable.h"
#include "WAIT.h"
#include "resource.h"

namespace {

struct DialogState {
    int mode;
    HWND window;  // the document window the dialog was opened for, or null
    int chosen;   // the index chosen with Goto, or -1
};

const int kPathSize = 260;

StringTable *Table(const DialogState *state) {
    return state->mode == HOTLIST_MODE_HISTORY ? GlobalHistory_Table() : HotList_Table();
}

// The title and address of entry index of the dialog's list (either may be null).
void EntryAt(const DialogState *state, int index, const char **title, const char **address) {
    const char *key = nullptr, *value = nullptr;
    StringTable *table = Table(state);
    if (table && index >= 0 && index < StringTable_count(table)) StringTable_get(table, index, &key, &value, nullptr);
    bool history = state->mode == HOTLIST_MODE_HISTORY;
    if (title) *title = history ? value : key;
    if (address) *address = history ? key : value;
}

// The record of the dialog's document window while it is still there.
Plan *WindowPlan(const DialogState *state) { return state->window ? HTML_PlanOf(state->window) : nullptr; }

int Selected(HWND dlg) {
    LRESULT index = SendDlgItemMessageA(dlg, IDC_HOTLIST_LIST, LB_GETCURSEL, 0, 0);
    return index == LB_ERR ? -1 : static_cast<int>(index);
}

// The address field and the buttons that follow the selection and the list.
void UpdateControls(HWND dlg, const DialogState *state) {
    int selected = Selected(dlg);
    const char *address = nullptr;
    if (selected >= 0) EntryAt(state, selected, nullptr, &address);
    SetDlgItemTextA(dlg, IDC_HOTLIST_ADDRESS, address ? address : "");
    bool hotlist = state->mode == HOTLIST_MODE_HOTLIST;
    bool lines = SendDlgItemMessageA(dlg, IDC_HOTLIST_LIST, LB_GETCOUNT, 0, 0) > 0;
    EnableWindow(GetDlgItem(dlg, IDC_HOTLIST_GOTO), selected >= 0);
    EnableWindow(GetDlgItem(dlg, IDC_HOTLIST_DELETE), selected >= 0);
    EnableWindow(GetDlgItem(dlg, IDC_HOTLIST_ADD), hotlist && state->window);
    EnableWindow(GetDlgItem(dlg, IDC_HOTLIST_SCAN), hotlist && state->window);
    EnableWindow(GetDlgItem(dlg, IDC_HOTLIST_EXPORT), lines);
}

// The history newest first, the list refilled from the table with its first line selected.
void Refresh(HWND dlg, const DialogState *state) {
    if (state->mode == HOTLIST_MODE_HISTORY && GlobalHistory_Table()) StringTable_sortByTag(GlobalHistory_Table());
    HWND list = GetDlgItem(dlg, IDC_HOTLIST_LIST);
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    StringTable *table = Table(state);
    int count = table ? StringTable_count(table) : 0;
    for (int i = 0; i < count; ++i) {
        const char *title = nullptr, *address = nullptr;
        EntryAt(state, i, &title, &address);
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(title ? title : address ? address : ""));
    }
    if (count > 0) SendMessageA(list, LB_SETCURSEL, 0, 0);
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
    UpdateControls(dlg, state);
}

void Delete(HWND dlg, const DialogState *state) {
    int selected = Selected(dlg);
    StringTable *table = Table(state);
    if (selected < 0 || !table) return;
    StringTable_remove(table, selected);
    // The history is written at shutdown; the hotlist at once.
    if (state->mode == HOTLIST_MODE_HOTLIST) HotList_Save();
    Refresh(dlg, state);
}

void AddCurrent(HWND dlg, const DialogState *state) {
    if (Plan *plan = WindowPlan(state)) HotList_AddCurrent(plan);
    Refresh(dlg, state);
}

void Scan(HWND dlg, const DialogState *state) {
    Plan *plan = WindowPlan(state);
    if (plan && plan->document && plan->document->anchor) {
        WaitFrameGuard scanning(0, "Scanning...");
        HotList_Scan(plan->document->anchor);
    }
    Refresh(dlg, state);
}

void Export(HWND dlg, const DialogState *state) {
    bool history = state->mode == HOTLIST_MODE_HISTORY;
    char path[kPathSize];
    HTBoundedCopy(path, sizeof path, history ? "history-export.htm" : "hotlist-export.htm");
    if (ChooseSaveFile(dlg, path, SAVE_FILTER_HTML_FILES, history ? "Export History" : "Export Hotlist") < 0) return;
    int written = history ? GlobalHistory_Save(path) : HotList_Export(path);
    if (written != 0) {
        // The user asked for this file: unlike the quiet automatic saves, a failure is told.
        ERR_Report(2, path, nullptr);
        return;
    }
    // The history was sorted for the file; the list shows it in that order too.
    if (history) Refresh(dlg, state);
    HTML_OpenLocalFile(path);
}

void Goto(HWND dlg, DialogState *state) {
    state->chosen = Selected(dlg);
    EndDialog(dlg, IDOK);
}

INT_PTR CALLBACK HotListProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    auto *state = reinterpret_cast<DialogState *>(GetWindowLongPtrA(dlg, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dlg, DWLP_USER, lp);
        state = reinterpret_cast<DialogState *>(lp);
        SetWindowTextA(dlg, state->mode == HOTLIST_MODE_HISTORY ? "History" : "HotList");
        Refresh(dlg, state);
        return TRUE;
    case WM_COMMAND:
        if (!state) break;
        switch (LOWORD(wp)) {
        case IDC_HOTLIST_LIST:
            if (HIWORD(wp) == LBN_SELCHANGE) UpdateControls(dlg, state);
            else if (HIWORD(wp) == LBN_DBLCLK && Selected(dlg) >= 0) Goto(dlg, state);
            return TRUE;
        case IDOK:  // Enter
        case IDC_HOTLIST_GOTO:
            if (Selected(dlg) >= 0) Goto(dlg, state);
            return TRUE;
        case IDC_HOTLIST_DELETE: Delete(dlg, state); return TRUE;
        case IDC_HOTLIST_ADD:
            if (state->mode == HOTLIST_MODE_HOTLIST) AddCurrent(dlg, state);
            return TRUE;
        case IDC_HOTLIST_SCAN:
            if (state->mode == HOTLIST_MODE_HOTLIST) Scan(dlg, state);
            return TRUE;
        case IDC_HOTLIST_EXPORT: Export(dlg, state); return TRUE;
        case IDCANCEL:  // Esc
        case IDC_HOTLIST_CLOSE: EndDialog(dlg, IDCANCEL); return TRUE;
        }
        break;
    }
    return FALSE;
}

}  // namespace

int HotList_AddCurrent(Plan *window) {
    HTDocument *document = window ? window->document : nullptr;
    if (!document || !document->anchor || !document->anchor->address) return -1;
    return HotList_Add(HTAnchor_title(document->anchor), document->anchor->address);
}

void HotList_Dialog(HWND owner, int mode, Plan *window) {
    DialogState state{mode, window ? static_cast<HWND>(window->window) : nullptr, -1};
    INT_PTR result = DialogBoxParamA(App_Instance(), MAKEINTRESOURCEA(IDD_HOTLIST), owner, HotListProc,
                                     reinterpret_cast<LPARAM>(&state));
    if (result != IDOK && result != IDCANCEL) {
        ERR_Internal(GetLastError(), 65289, "HotList");
        return;
    }
    if (mode == HOTLIST_MODE_HOTLIST) HotList_Save();
    if (result != IDOK || state.chosen < 0) return;
    const char *address = nullptr;
    EntryAt(&state, state.chosen, nullptr, &address);
    if (!address) return;
    // The load records a visit, which changes the history table the address lives in.
    std::string chosen = address;
    if (Plan *plan = WindowPlan(&state)) HTML_LoadAddress(plan, chosen.c_str(), 1, 0, 0, 0);
    else HTML_OpenNewWindow(chosen.c_str());
}
