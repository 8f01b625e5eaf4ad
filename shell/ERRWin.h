// ERRWin.h — the failure messages of ERR.h as real message boxes.
#pragma once

#include <windows.h>

// Shows ERR's boxes with MessageBoxA, owned by the window the caller names or else the frame
// window, and reads internal-error texts from the string table of resources (null: the
// program's own module).
void ERRWin_Install(HINSTANCE resources);
