// DlgFields.cpp — bounded dialog fields.
//
// GetDlgItemTextA leaves the buffer untouched when the control is missing and its count is an
// int, so the buffer is emptied first and its size capped; the terminator is written here, not
// left to the control.

#include "DlgFields.h"

#include <climits>

void DlgFields_SetEdit(HWND dialog, int id, const char *text, size_t size) {
    WPARAM limit = size > 1 ? static_cast<WPARAM>(size - 1) : 1;
    SendDlgItemMessageA(dialog, id, EM_LIMITTEXT, limit, 0);
    SetDlgItemTextA(dialog, id, text ? text : "");
}

size_t DlgFields_Get(HWND dialog, int id, char *buf, size_t size) {
    if (!buf || size == 0) return 0;
    buf[0] = '\0';
    int room = size > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(size);
    UINT n = GetDlgItemTextA(dialog, id, buf, room);
    if (n >= static_cast<UINT>(room)) n = static_cast<UINT>(room - 1);
    buf[n] = '\0';
    return n;
}
