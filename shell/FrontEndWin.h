// FrontEndWin.h — the browser's front-end table: what the portable code asks of the Win32
// program, gathered from the modules that answer it.
#pragma once

#include <windows.h>

#include "FrontEnd.h"

// The table pxvorlan.exe registers, internal-error texts read from resources (null: the
// program's own module). Left out, with their defaults: the form controls (fields have no
// windows yet) and the global history (no visit is looked up or kept yet).
FrontEnd FrontEndWin_Table(HINSTANCE resources);
