// PlaceholderIds.h — the resource numbers of the placeholder pictures of unloaded images, which
// the Win32 image code loads and every program that draws images carries in its resources.
//
// Read by the resource compiler too (through the program's resource.h), so it holds only
// #define lines.
#pragma once

#define IDB_PLACEHOLDER_FAILED 321
#define IDB_PLACEHOLDER_NO_SOURCE 322
#define IDB_PLACEHOLDER_DELAYED 323
