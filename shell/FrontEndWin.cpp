// FrontEndWin.cpp — assembles the browser's front-end table from the shell's and the Win32
// display's answers.

#include "FrontEndWin.h"

#include "DlgPrompt.h"
#include "ERRWin.h"
#include "FormsWin.h"
#include "HTMLWin.h"
#include "ImageCacheWin.h"
#include "LayoutWin.h"
#include "Program.h"
#include "SaveDialog.h"
#include "WAITWin.h"

namespace {

// The library names every temporary file it makes for a viewer; shutdown deletes them.
void RememberTempFile(const char *path) { App_RegisterTempFile(path); }

// The busy state has ended: after the toolbar panel has heard of it, the closes that waited
// for it are posted.
void BusyEnd() {
    WAITWin_Hooks().busyEnd();
    HTMLWin_FlushPendingCloses();
}

}  // namespace

FrontEnd FrontEndWin_Table(HINSTANCE resources) {
    FrontEnd table{};
    table.errors = ERRWin_Hooks(resources);
    table.questions = DlgPrompt_Hooks();
    table.questions.choose_save_file = SaveDialog_ChooseForLibrary;
    table.progress = WAITWin_Hooks();
    table.progress.busyEnd = BusyEnd;
    table.window = HTMLWin_WindowHooks();
    table.fonts = LayoutWin_FontHooks();
    table.images = ImageCacheWin_Hooks();
    table.forms = FormsWin_Hooks();
    table.history = HTMLWin_HistoryHooks();
    table.files.temp_file = RememberTempFile;
    table.printing = WAITWin_PrintHooks();
    return table;
}
