// UserMessages.h — the browser's private window messages, all WM_USER + n.
#pragma once

#include <windows.h>

// The busy state began or ended; sent to the active toolbar panel, whose logo turns meanwhile.
#define UM_BUSYBEGIN (WM_USER + 328)
#define UM_BUSYEND (WM_USER + 329)
