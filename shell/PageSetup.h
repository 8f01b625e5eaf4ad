// PageSetup.h — the "Page Setup" dialog: the print margins and the page header and footer
// templates of the settings record, kept until the program ends and never written back.
#pragma once

#include <windows.h>

// Runs dialog 1072 over owner on a copy of the page-setup settings, which OK copies back
// (margins read as decimal numbers, the four templates up to 64 characters each); Cancel
// changes nothing. Returns 1 when OK was chosen, else 0 (also when the dialog could not start,
// reported as 65289 with "Page Setup").
int PageSetup_RunDialog(HWND owner);
