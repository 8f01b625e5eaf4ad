// DlgOpenLocal.cpp — the Open Local dialog.
//
// The folder remembered is the chosen path without its file name and without the backslash
// before it, except for the root of a drive, which keeps it: "C:" alone would name the current
// folder of drive C, not its root.

#include "DlgOpenLocal.h"

#include <commdlg.h>

#include "HTBounded.h"
#include "HTMLWin.h"
#include "Prefs.h"

namespace {

enum { kPathSize = 260 };

char g_folder[kPathSize] = "";  // "" until the first use: the program directory
DWORD g_typeIndex = 1;

}  // namespace

const char *DlgOpenLocal_Folder(void) { return g_folder[0] ? g_folder : gApp.programDirectory; }
int DlgOpenLocal_TypeIndex(void) { return static_cast<int>(g_typeIndex); }

void DlgOpenLocal_Run(HWND owner) {
    char path[kPathSize] = "";
    char folder[kPathSize];
    HTBoundedCopy(folder, sizeof folder, DlgOpenLocal_Folder());
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = "HTML files (*.htm)\0*.htm\0All Files (*.*)\0*.*\0";
    ofn.nFilterIndex = g_typeIndex;
    ofn.lpstrFile = path;
    ofn.nMaxFile = sizeof path;
    ofn.lpstrInitialDir = folder[0] ? folder : nullptr;
    ofn.lpstrTitle = "Open Local";
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
    if (!GetOpenFileNameA(&ofn)) return;
    path[sizeof path - 1] = '\0';
    g_typeIndex = ofn.nFilterIndex ? ofn.nFilterIndex : 1;
    size_t cut = ofn.nFileOffset;
    if (cut > 0 && cut < sizeof path) {
        if (cut >= 2 && path[cut - 1] == '\\' && !(cut == 3 && path[1] == ':')) --cut;
        HTBoundedCopy(g_folder, sizeof g_folder, path);
        g_folder[cut] = '\0';
    }
    HTML_OpenLocalFile(path);
}
