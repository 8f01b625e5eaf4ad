// LayoutWin.h — the Win32 side of layout: the measurer on the window's device context, its
// client rectangle, scroll bars and form controls.
#pragma once

#include <windows.h>

// Installs the style sheets' GDI fonts and the layout hooks (HTLayout.h) for document windows
// whose Plan holds the window handle and, while painting or printing, the device context.
// Hooks the document window adds later (scrolled, printing) are kept.
void LayoutWin_Install(void);
