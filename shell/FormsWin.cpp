// FormsWin.cpp — the form controls of a document window.
//
// A submission runs a whole load inside the control's own message handler, and that load may
// free the document and so destroy the control: after one, the handler returns at once and
// touches neither the control nor the element again.

#include "FormsWin.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "DocWindow.h"
#include "FormSubmit.h"
#include "HTDocument.h"
#include "HTMLWin.h"
#include "StyleSheet.h"

namespace {

const char kOldProc[] = "Vorlan_FormProc";  // the control class's own procedure, kept on the control

// The element is an index into the document's element array, not a pointer, and it may be used
// only while plan is non-null.
struct Field {
    Plan *plan;
    int32_t element;
};

// The window and element behind a control, or a null plan when either is gone.
Field FieldOf(HWND control) {
    // The window leads to its plan through the parent, and the user data holds the element index.
    // The index alone proves nothing once another document is shown, so it must lie in range and
    // that element's control must be this very window. Index 7 against a document of 5 elements,
    // for instance, gives a null plan.
    Field f{HTML_PlanOf(GetParent(control)), static_cast<int32_t>(GetWindowLongPtrA(control, GWLP_USERDATA))};
    HTDocument *d = f.plan ? f.plan->document : nullptr;
    if (!d || f.element < 0 || f.element >= d->count || !d->elements[f.element].control ||
        d->elements[f.element].control->window != control)
        f.plan = nullptr;
    return f;
}

LRESULT CallOld(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // EDIT, BUTTON, LISTBOX and COMBOBOX each have their own procedure, so it is read from the
    // control itself instead of from one shared variable.
    auto old = reinterpret_cast<WNDPROC>(GetPropA(hwnd, kOldProc));
    return old ? CallWindowProcA(old, hwnd, msg, wp, lp) : DefWindowProcA(hwnd, msg, wp, lp);
}

bool IsList(int kind) { return kind == ELEMENT_DROPDOWN || kind == ELEMENT_LISTBOX || kind == ELEMENT_MULTI_LISTBOX; }

// Tab, Shift+Tab and Esc in every control; Enter as the form's rules say.
LRESULT CALLBACK ControlProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_KEYDOWN: {
        Field f = FieldOf(hwnd);
        if (!f.plan) break;
        HWND page = static_cast<HWND>(f.plan->window);
        if (wp == VK_TAB) {
            // GetKeyState is negative while the key is down, so Shift makes the move go backwards.
            HTDocument_focusNextControl(f.plan, f.element, GetKeyState(VK_SHIFT) < 0);
            return 0;
        }
        if (wp == VK_ESCAPE) {
            // Esc gives the focus back to the page; with Shift held the key is swallowed and the
            // focus stays.
            if (GetKeyState(VK_SHIFT) >= 0) SetFocus(page);
            return 0;
        }
        // Enter in a list, like every key not handled above, goes on to the control's own
        // procedure.
        if (wp != VK_RETURN || IsList(f.plan->document->elements[f.element].kind)) break;
        switch (HTForm_enterAction(f.plan->document, f.element)) {
        case FORM_ENTER_SUBMIT:
            // The focus moves before the submission, because afterwards the control may no longer
            // exist.
            SetFocus(page);
            HTDocument_submitForm(f.plan, f.element, nullptr);
            return 0;
        case FORM_ENTER_INDEX:
            SetFocus(page);
            HTDocument_submitIndex(f.plan, f.element);
            return 0;
        case FORM_ENTER_RESET:
            HTDocument_resetForm(f.plan, f.element);
            return 0;
        default:
            // With no form action for Enter the key reaches the control, which is how a multi-line
            // edit gets its new line.
            break;
        }
        break;
    }
    case WM_CHAR:
        // Tab and Esc never reach the control; an Enter the form took would only beep.
        if (wp == '\t' || wp == 27) return 0;
        if (wp == '\r') {
            // Looked up afresh, since the key-down that came before this character may have
            // started a load and replaced the document.
            Field f = FieldOf(hwnd);
            if (f.plan && HTForm_enterAction(f.plan->document, f.element) != FORM_ENTER_NOTHING) return 0;
        }
        break;
    case WM_GETDLGCODE:
        // Added to the class's own answer, so that dialog-style keyboard handling leaves Tab,
        // Enter and Esc to ControlProc.
        return CallOld(hwnd, msg, wp, lp) | DLGC_WANTALLKEYS;
    case WM_NCDESTROY: {
        // The old procedure runs first because CallOld finds it through the property; the property
        // must be gone before the window is.
        LRESULT r = CallOld(hwnd, msg, wp, lp);
        RemovePropA(hwnd, kOldProc);
        return r;
    }
    }
    return CallOld(hwnd, msg, wp, lp);
}

// The text extent of text in font.
SIZE Extent(HFONT font, const char *text, int n) {
    // With a null font the screen context's default font is measured. The previous font is
    // selected back before the context is released.
    SIZE s{0, 0};
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    GetTextExtentPoint32A(dc, text, n, &s);
    if (old) SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return s;
}

TEXTMETRICA Metrics(HFONT font) {
    TEXTMETRICA tm{};
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    GetTextMetricsA(dc, &tm);
    if (old) SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return tm;
}

// Texts are stored as offset and length in the document's text; the copy supplies the terminator
// the window calls need.
std::string Text(const HTDocument *d, uint32_t offset, uint32_t length) { return std::string(d->text + offset, length); }

// Makes the control of one element at 0,0 and without WS_VISIBLE, leaving placing and showing for
// later. An element that already has a window is left alone, so a repeated call makes no second
// control.
void Create(Plan *window, HTDocument *d, int32_t element) {
    HWND parent = window ? static_cast<HWND>(window->window) : nullptr;
    if (!parent || !d || element < 0 || element >= d->count) return;
    HTElement &e = d->elements[element];
    FormControl *c = e.control;
    if (!c || c->window) return;
    const FontVariant *v = d->style_sheet ? StyleSheet_getFont(d->style_sheet, e.style, 0) : nullptr;
    HFONT font = v ? static_cast<HFONT>(v->font) : nullptr;
    const TEXTMETRICA tm = Metrics(font);
    const char *cls = "EDIT";
    DWORD style = WS_CHILD;
    int width = 0, height = 0;
    std::string text;
    switch (e.kind) {
    case ELEMENT_TEXT_FIELD:
    case ELEMENT_PASSWORD:
        style |= WS_BORDER | ES_AUTOHSCROLL;
        if (c->multi_line) style |= ES_MULTILINE | ES_WANTRETURN;
        if (e.kind == ELEMENT_PASSWORD) style |= ES_PASSWORD;
        // With an average width of 7 and a height of 16, 20 columns and 1 row give 140 by 26.
        width = tm.tmAveCharWidth * c->columns;
        height = tm.tmHeight * c->rows + 10;
        text = Text(d, c->value_offset, c->value_length);
        break;
    case ELEMENT_TEXTAREA:
        style |= WS_BORDER | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_AUTOHSCROLL | ES_AUTOVSCROLL | ES_WANTRETURN;
        width = tm.tmAveCharWidth * c->columns;
        height = tm.tmHeight * c->rows + 26;
        text = Text(d, c->value_offset, c->value_length);
        break;
    case ELEMENT_CHECKBOX:
    case ELEMENT_RADIO:
        cls = "BUTTON";
        // A check box toggles itself when clicked; a radio button does not, and changes only
        // through FormsWin_OnCommand.
        style |= e.kind == ELEMENT_CHECKBOX ? BS_AUTOCHECKBOX : BS_RADIOBUTTON;
        width = 20;
        height = 14;
        break;
    case ELEMENT_SUBMIT:
    case ELEMENT_RESET: {
        cls = "BUTTON";
        style |= BS_PUSHBUTTON;
        text = Text(d, c->caption_offset, c->caption_length);
        // The button is sized from its caption: a text of 40 by 16 gives 50 by 23.
        SIZE s = Extent(font, text.data(), int(text.size()));
        width = s.cx + 10;
        height = s.cy + 7;
        break;
    }
    case ELEMENT_DROPDOWN:
        cls = "COMBOBOX";
        style |= CBS_DROPDOWNLIST | WS_VSCROLL;
        width = 160;
        // For a drop-down combo box this height covers the opened list too, not just the closed
        // field.
        height = 100;
        break;
    case ELEMENT_LISTBOX:
    case ELEMENT_MULTI_LISTBOX:
        cls = "LISTBOX";
        style |= WS_BORDER | WS_VSCROLL | (e.kind == ELEMENT_MULTI_LISTBOX ? LBS_EXTENDEDSEL : 0);
        width = tm.tmMaxCharWidth * 20;
        height = tm.tmHeight * c->rows;
        break;
    default:
        return;
    }
    HWND hwnd = CreateWindowExA(0, cls, text.c_str(), style, 0, 0, width, height, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(c->id)), GetModuleHandleA(nullptr), nullptr);
    // On failure c->window stays null, so the element simply counts as having no control.
    if (!hwnd) return;
    if (font) SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    // FieldOf depends on this index and on c->window, so both are set before ControlProc takes
    // over.
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, element);
    c->window = hwnd;
    // The limit holds for typing only: a longer initial value, already in the field, is not cut.
    // Zero is not sent, as the edit control would read it as a request for its largest limit.
    if ((e.kind == ELEMENT_TEXT_FIELD || e.kind == ELEMENT_PASSWORD) && c->max_length > 0)
        SendMessageA(hwnd, EM_LIMITTEXT, WPARAM(c->max_length), 0);
    if (e.kind == ELEMENT_CHECKBOX || e.kind == ELEMENT_RADIO)
        SendMessageA(hwnd, BM_SETCHECK, c->initial_check ? BST_CHECKED : BST_UNCHECKED, 0);
    if (IsList(e.kind)) {
        const bool combo = e.kind == ELEMENT_DROPDOWN;
        // No sorting style is set, so item k of the list is option k; IsSelected and SetSelected
        // count on that.
        for (int32_t k = 0; k < c->option_count; ++k) {
            std::string label = Text(d, c->options[k].label_offset, c->options[k].label_length);
            SendMessageA(hwnd, combo ? CB_ADDSTRING : LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label.c_str()));
        }
        // Selection waits until all items exist. If options 1 and 3 are both marked, a
        // single-choice list ends with 3, while a multiple one keeps both.
        for (int32_t k = 0; k < c->option_count; ++k) {
            if (!c->options[k].selected) continue;
            if (combo) SendMessageA(hwnd, CB_SETCURSEL, WPARAM(k), 0);
            else if (e.kind == ELEMENT_LISTBOX) SendMessageA(hwnd, LB_SETCURSEL, WPARAM(k), 0);
            else SendMessageA(hwnd, LB_SETSEL, TRUE, LPARAM(k));
        }
    }
    // Subclassed last: the set-up above needs none of the keys.
    LONG_PTR old = SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ControlProc));
    SetPropA(hwnd, kOldProc, reinterpret_cast<HANDLE>(old));
}

void Show(void *control, int show) { ShowWindow(static_cast<HWND>(control), show); }
void Destroy(void *control) { DestroyWindow(static_cast<HWND>(control)); }

// Returns a malloc'd, terminated copy that the caller owns, or null when memory runs out, in which
// case length is not written.
char *GetText(void *control, size_t *length) {
    HWND hwnd = static_cast<HWND>(control);
    int n = GetWindowTextLengthA(hwnd);
    char *text = static_cast<char *>(malloc(size_t(n) + 1));
    if (!text) return nullptr;
    // The length reported beforehand may be larger than the text, so the count actually copied
    // decides the terminator and the result.
    int got = n > 0 ? GetWindowTextA(hwnd, text, n + 1) : 0;
    text[got] = '\0';
    if (length) *length = size_t(got);
    return text;
}

void SetText(void *control, const char *text) { SetWindowTextA(static_cast<HWND>(control), text ? text : ""); }
int GetCheck(void *control) { return SendMessageA(static_cast<HWND>(control), BM_GETCHECK, 0, 0) == BST_CHECKED; }
void SetCheck(void *control, int checked) {
    SendMessageA(static_cast<HWND>(control), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

// Without a selection the single-choice queries return -1, which matches no item. LB_GETSEL also
// returns -1 on an error, hence the test for greater than zero.
int IsSelected(void *control, int kind, int32_t item) {
    HWND hwnd = static_cast<HWND>(control);
    switch (kind) {
    case ELEMENT_DROPDOWN: return SendMessageA(hwnd, CB_GETCURSEL, 0, 0) == item;
    case ELEMENT_LISTBOX: return SendMessageA(hwnd, LB_GETCURSEL, 0, 0) == item;
    default: return SendMessageA(hwnd, LB_GETSEL, WPARAM(item), 0) > 0;
    }
}

// In single-choice lists a request to deselect is ignored, since selecting another item replaces
// the old one: with item 1 chosen, clearing 1 changes nothing and setting 2 moves the choice. Only
// the multiple list switches items one by one.
void SetSelected(void *control, int kind, int32_t item, int selected) {
    HWND hwnd = static_cast<HWND>(control);
    switch (kind) {
    case ELEMENT_DROPDOWN:
        if (selected) SendMessageA(hwnd, CB_SETCURSEL, WPARAM(item), 0);
        break;
    case ELEMENT_LISTBOX:
        if (selected) SendMessageA(hwnd, LB_SETCURSEL, WPARAM(item), 0);
        break;
    default:
        SendMessageA(hwnd, LB_SETSEL, selected ? TRUE : FALSE, LPARAM(item));
        break;
    }
}

}  // namespace

FormControl_Hooks FormsWin_Hooks(void) {
    FormControl_Hooks hooks{};
    hooks.create = Create;
    hooks.show = Show;
    hooks.destroy = Destroy;
    hooks.getText = GetText;
    hooks.setText = SetText;
    hooks.getCheck = GetCheck;
    hooks.setCheck = SetCheck;
    hooks.isSelected = IsSelected;
    hooks.setSelected = SetSelected;
    return hooks;
}

void FormsWin_OnCommand(Plan *window, HWND control, UINT notification) {
    HTDocument *d = window ? window->document : nullptr;
    if (!d || notification != BN_CLICKED) return;
    // The element is found from the control's window; a control that belongs to no element of this
    // document gives a negative index and is ignored.
    const int32_t element = HTForm_elementOfWindow(d, control);
    if (element < 0) return;
    switch (d->elements[element].kind) {
    case ELEMENT_RADIO:
        HTDocument_selectRadio(d, element);
        break;
    case ELEMENT_SUBMIT:
        // As with Enter, the focus leaves the button before the load that may destroy it, and
        // nothing of the document is used afterwards.
        SetFocus(static_cast<HWND>(window->window));
        HTDocument_submitForm(window, element, nullptr);
        break;
    case ELEMENT_RESET:
        HTDocument_resetForm(window, element);
        break;
    // Check boxes end here, having already toggled themselves.
    default:
        break;
    }
}

void HTDocument_focusNextControl(Plan *window, int32_t element, int backwards) {
    HTDocument *d = window ? window->document : nullptr;
    const int32_t next = HTForm_nextControl(d, element, backwards);
    // A negative index means there is no control to move to, and the focus stays where it is.
    if (next < 0) return;
    SetFocus(static_cast<HWND>(d->elements[next].control->window));
    HTML_ScrollIntoView(window, next);
}
