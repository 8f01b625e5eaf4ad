// DlgOpenLocal.h — the Open Local dialog: the system's open-file dialog for a local page,
// which remembers its folder and its file type for the rest of the run.
#pragma once

#include <windows.h>

// Runs "Open Local" over owner ("HTML files (*.htm)" or "All Files (*.*)") in the folder and
// with the type last used (at first the program directory and HTML files), and opens the file
// chosen with HTML_OpenLocalFile. Cancel does nothing.
void DlgOpenLocal_Run(HWND owner);

// The folder and the type index the next Open Local starts with.
const char *DlgOpenLocal_Folder(void);
int DlgOpenLocal_TypeIndex(void);
