// SaveDialog.cpp — the common save-file dialog and the library hook that asks through it.
//
// The dialog remembers where the user last saved, and with which filter, for the whole run.
// The name the library proposes comes from an address, which may hold characters no file name
// can: the dialog refuses to open at all with such a name, so they are replaced first.
#include "SaveDialog.h"

#include <commdlg.h>

#include <cstring>

#include "HTAccess.h"
#include "HTBounded.h"
#include "Prefs.h"
#include "ShellWindows.h"

namespace {

enum { kPathSize = SAVE_PATH_SIZE };

char g_lastFolder[kPathSize] = "";  // the folder of the last file chosen; "" until then
DWORD g_lastFilter = 1;

// The filter list of a kind, and how many filters it has.
int FilterCount(int kind) { return kind == SAVE_FILTER_HTML_TEXT ? 2 : 1; }

const char *FilterOf(int kind) {
    switch (kind) {
    case SAVE_FILTER_ALL_FILES: return "All Files (*.*)\0*.*\0";
    case SAVE_FILTER_HTML_TEXT: return "HTML (*.htm)\0*.htm\0Plain Text (*.txt)\0*.txt\0";
    case SAVE_FILTER_TEXT_FILE: return "Text File (*.txt)\0*.txt\0";
    default: return "HTML files (*.htm)\0*.htm\0";
    }
}

// Characters Windows file names cannot hold become '_'.
void MakeFileName(char *name) {
    for (char *p = name; *p; ++p)
        if (strchr("\\/:*?\"<>|", *p) || static_cast<unsigned char>(*p) < 32) *p = '_';
}

int LibrarySaveFile(const char *default_name, const char *title, char *path, size_t size) {
    char file[kPathSize];
    HTBoundedCopy(file, sizeof file, default_name);
    MakeFileName(file);
    if (ChooseSaveFile(Shell_FrameWindow(), file, SAVE_FILTER_ALL_FILES, title) < 0) return 0;
    return HTBoundedCopy(path, size, file) == strlen(file) ? 1 : 0;
}

}  // namespace

int ChooseSaveFile(HWND owner, char *path, int filterKind, const char *title) {
    if (!path) return -1;
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = FilterOf(filterKind);
    ofn.nFilterIndex = g_lastFilter <= DWORD(FilterCount(filterKind)) ? g_lastFilter : 1;
    ofn.lpstrFile = path;
    ofn.nMaxFile = kPathSize;
    ofn.lpstrInitialDir = g_lastFolder[0] ? g_lastFolder : gApp.programDirectory;
    ofn.lpstrTitle = title;
    // A download goes to a new file as often as not: the folder must exist, not the file; one
    // that does exist is only replaced when the user agrees.
    ofn.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT;
    if (!GetSaveFileNameA(&ofn)) return -1;
    if (ofn.nFileOffset > 0 && ofn.nFileOffset < kPathSize) {
        HTBoundedCopy(g_lastFolder, sizeof g_lastFolder, path);
        g_lastFolder[ofn.nFileOffset] = '\0';
    }
    g_lastFilter = ofn.nFilterIndex ? ofn.nFilterIndex : 1;
    return int(g_lastFilter);
}

int SaveDialog_ChooseForLibrary(const char *default_name, const char *title, char *path, size_t size) {
    return LibrarySaveFile(default_name, title, path, size);
}
