// DlgPrompt.h — the prompt dialog: a one-line question with an edit field, used by Open URL and
// by the library's prompt hooks (access authorization asks for a user name and a password
// through it). Its password form hides what is typed.
#pragma once

#include <windows.h>

#include "HTAccess.h"

#include <cstddef>

// Runs the prompt dialog (resource 520) modally over owner: title (null: "Vorlan"), the prompt
// text, and an edit field holding deflt and taking at most size - 1 characters. OK copies the
// field into out (size bytes, always terminated) and returns 0; Cancel leaves out as it was
// and returns 1. A dialog that cannot be created is reported (65289 "Prompt Dialog") and
// answers Cancel: nobody agreed to the default.
int DlgPrompt_RunDialog(HWND owner, const char *title, const char *prompt, const char *deflt, char *out,
                        size_t size);

// The password form: the same dialog with an empty field whose characters show as '*'.
int DlgPrompt_RunPassword(HWND owner, const char *title, const char *prompt, char *out, size_t size);

// The questions group of the program's front-end table: questions as a Yes/No message box over
// the frame (caption "Vorlan"), text prompts and password prompts as the dialogs above with
// room for 200 characters. Alerts are the library's own (error report 24); the save-file
// chooser is SaveDialog.h's.
HTUserInterface DlgPrompt_Hooks(void);
