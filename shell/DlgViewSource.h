// DlgViewSource.h — the View Source dialog: a document's address and its page source in a
// fixed font, with Save... to write the source to a file.
#pragma once

#include <windows.h>

#include <cstddef>

// Runs dialog 768 modally over owner with the address (shown with any password masked) and the
// source text (length bytes, terminated, lines ending in CR LF). "Save..." asks for a file
// ("Save HTML", "HTML files (*.htm)") and writes the text to it as it is; a file that cannot be
// written gives "Could not write to file" over the dialog, which stays open. A dialog that
// cannot be started is reported (65289 "View Source").
void DlgViewSource_Run(HWND owner, const char *address, const char *source, size_t length);
