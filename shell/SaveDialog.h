// SaveDialog.h — the common save-file dialog of the program, and the library's save-file hook
// that asks through it (downloads, content no viewer takes, viewers without temporary files).
#pragma once

#include <windows.h>

#include <cstddef>

// Filter kinds of ChooseSaveFile.
enum {
    SAVE_FILTER_HTML_FILES = 1,  // "HTML files (*.htm)" (every kind but 2 to 4)
    SAVE_FILTER_ALL_FILES = 2,   // "All Files (*.*)"
    SAVE_FILTER_HTML_TEXT = 3,   // "HTML (*.htm)" and "Plain Text (*.txt)"
    SAVE_FILTER_TEXT_FILE = 4,   // "Text File (*.txt)"
};

enum { SAVE_PATH_SIZE = 260 };  // the path ChooseSaveFile fills, terminator included

// Runs the system's save-file dialog over owner with title. path (SAVE_PATH_SIZE bytes) holds the proposed
// file name, "" for none, and receives the full path chosen. A new name may be typed; its
// folder must exist, and choosing a file that exists asks before it is replaced. The dialog
// opens in the folder of the last file chosen (at first the program's folder) with the filter
// last chosen. Returns the filter index chosen (from 1), or -1 when cancelled.
int ChooseSaveFile(HWND owner, char *path, int filterKind, const char *title);

// The save-file chooser of the program's front-end table (HTUserInterface choose_save_file):
// ChooseSaveFile over the frame window with "All Files" and the library's title; the proposed
// name is made fit for a file name first. Returns 1 with path filled, or 0 when cancelled.
int SaveDialog_ChooseForLibrary(const char *default_name, const char *title, char *path, size_t size);
