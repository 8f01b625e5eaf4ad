// ShellWindows.cpp — where the frame window and the active toolbar panel are recorded.
#include "ShellWindows.h"

namespace {
HWND g_frame = nullptr;
HWND g_panel = nullptr;
}  // namespace

void Shell_SetFrameWindow(HWND frame) { g_frame = frame; }
HWND Shell_FrameWindow(void) { return g_frame; }
void Shell_SetActivePanel(HWND panel) { g_panel = panel; }
HWND Shell_ActivePanel(void) { return g_panel; }
