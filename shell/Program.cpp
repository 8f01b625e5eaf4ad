// Program.cpp — the process-wide values and lists every window of the program needs.
//
// Set once at start-up (the instance, the system values) or filled along the way (the
// clean-up list, the temporary files) and emptied by shutdown; nothing here opens a window.
#include "Program.h"

#include <new>
#include <vector>

#include "ERR.h"
#include "HTGlobalHistory.h"
#include "StringTable.h"

const char APP_NAME[] = "Vorlan";
const char APP_VENDOR[] = "Pelorix";

namespace {

HINSTANCE g_instance = nullptr;
int g_border = 1;
int g_smallScreen = 0;
int g_win32s = 0;
int g_majorVersion = 0;
std::vector<void (*)(void)> *g_atExit = nullptr;
StringTable *g_tempFiles = nullptr;

}  // namespace

HINSTANCE App_Instance(void) { return g_instance ? g_instance : GetModuleHandleA(nullptr); }
void App_SetInstance(HINSTANCE instance) { g_instance = instance; }

int App_BorderUnit(void) { return g_border; }
int App_SmallScreen(void) { return g_smallScreen; }
int App_Win32s(void) { return g_win32s; }
int App_MajorVersion(void) { return g_majorVersion; }

void App_ReadSystemValues(void) {
    g_border = GetSystemMetrics(SM_CYBORDER);
    if (g_border < 1) g_border = 1;
    g_smallScreen = GetSystemMetrics(SM_CXFULLSCREEN) <= 800;
    DWORD version = GetVersion();
    g_win32s = (version & 0x80000000u) != 0;
    g_majorVersion = static_cast<int>(version & 0xff);
}

int App_AtExit(void (*cleanup)(void)) {
    if (!g_atExit) g_atExit = new (std::nothrow) std::vector<void (*)(void)>();
    if (!g_atExit) {
        ERR_OutOfMemory("App", "AtExit");
        return -1;
    }
    try {
        g_atExit->push_back(cleanup);
    } catch (...) {
        ERR_OutOfMemory("App", "AtExit");
        return -1;
    }
    return 0;
}

void App_RunAtExit(void) {
    if (!g_atExit) return;
    std::vector<void (*)(void)> *list = g_atExit;
    g_atExit = nullptr;
    for (auto it = list->rbegin(); it != list->rend(); ++it)
        if (*it) (*it)();
    delete list;
}

int App_KeepTempFiles(void) {
    if (!g_tempFiles) g_tempFiles = StringTable_new();
    return g_tempFiles ? 0 : -1;
}

int App_RegisterTempFile(const char *path) {
    if (!g_tempFiles || !path) return -1;
    return StringTable_add(g_tempFiles, path, nullptr, 0) >= 0 ? 0 : -1;
}

void App_DeleteTempFiles(void) {
    if (!g_tempFiles) return;
    for (int i = 0; i < StringTable_count(g_tempFiles); ++i) {
        const char *name = nullptr;
        if (StringTable_get(g_tempFiles, i, &name, nullptr, nullptr) == 0 && name) DeleteFileA(name);
    }
    StringTable_free(g_tempFiles);
    g_tempFiles = nullptr;
}

void App_SaveGlobalHistory(void) {
    // Quiet: a history that cannot be written costs this run's visits, never the old file.
    GlobalHistory_SaveLoaded();
}
