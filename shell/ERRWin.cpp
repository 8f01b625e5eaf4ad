// ERRWin.cpp — message boxes and string-table texts for the error reporter.
#include "ERRWin.h"

#include "ERR.h"
#include "ShellWindows.h"

namespace {

HINSTANCE g_resources = nullptr;

void ShowBox(const ERR_Box *box) {
    HWND owner = box->owner ? static_cast<HWND>(box->owner) : Shell_FrameWindow();
    // A box owned by a window that no longer exists would not show at all.
    if (owner && !IsWindow(owner)) owner = nullptr;
    MessageBoxA(owner, box->text, box->caption, MB_OK | box->icon);
}

int LoadText(unsigned id, char *buf, int size) {
    if (size <= 0) return 0;
    buf[0] = '\0';
    return LoadStringA(g_resources, id, buf, size);
}

}  // namespace

ERR_Hooks ERRWin_Hooks(HINSTANCE resources) {
    g_resources = resources ? resources : GetModuleHandleA(nullptr);
    return ERR_Hooks{ShowBox, LoadText};
}
