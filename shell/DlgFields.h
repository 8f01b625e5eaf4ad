// DlgFields.h — the text fields of the program's dialogs, filled and read within the size of
// the buffer behind them.
#pragma once

#include <windows.h>

#include <cstddef>

// Limits edit field id of dialog to size - 1 characters and fills it with text (null: "").
void DlgFields_SetEdit(HWND dialog, int id, const char *text, size_t size);

// Reads the text of control id into buf (size bytes), cut to size - 1 characters and always
// terminated ("" when there is no such control). Returns the length read.
size_t DlgFields_Get(HWND dialog, int id, char *buf, size_t size);
