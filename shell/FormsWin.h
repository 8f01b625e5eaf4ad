// FormsWin.h — the form fields of a page as real Windows controls of its document window: the
// forms group of the program's front-end table, the keys inside the controls, the controls'
// commands, and Tab between them.
// Exports FormsWin_, HTDocument_focusNextControl.
//
// Every field that shows is a child control (EDIT, BUTTON, LISTBOX, COMBOBOX) made hidden while
// its page is built, in the style sheet's normal font and sized from it; layout places it like
// a picture and the document window shows, hides, moves and destroys it with its document.
// Each control keeps its element index as its user data and is subclassed for Tab, Shift+Tab,
// Esc and Enter.
#pragma once

#include <windows.h>

#include <cstdint>

#include "HTForm.h"

struct Plan;

// The forms group of the program's table.
FormControl_Hooks FormsWin_Hooks(void);

// A command from a control of the window's document (identifiers from 8192 on): a click on a
// radio button checks it and clears the others of its name in its form, one on a submit button
// submits the form, one on a reset button resets it. Other notifications are the controls' own.
void FormsWin_OnCommand(Plan *window, HWND control, UINT notification);

// Moves the focus from the field element to the next control (backwards: the previous one) in
// document order, wrapping within its form, and scrolls it into view.
void HTDocument_focusNextControl(Plan *window, int32_t element, int backwards);
