// ERRWin.h — the failure messages of ERR.h as real message boxes.
#pragma once

#include <windows.h>

#include "ERR.h"

// The errors group of the program's front-end table: ERR's boxes shown with MessageBoxA, owned
// by the window the caller names or else the frame window, and internal-error texts read from
// the string table of resources (null: the program's own module).
ERR_Hooks ERRWin_Hooks(HINSTANCE resources);
