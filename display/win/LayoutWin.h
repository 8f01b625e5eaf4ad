// LayoutWin.h — the Win32 side of layout: the measurer on the window's device context, its
// client rectangle, scroll bars and form controls.
#pragma once

#include <windows.h>

#include "DocWindow.h"
#include "StyleSheet.h"

// The fonts group of the program's front-end table: the style sheets' GDI fonts (FontsWin.h)
// and measurers on the device context of a document window whose Plan holds the window handle
// and, while painting or printing, the device context.
StyleSheet_FontHooks LayoutWin_FontHooks(void);

// The window group's entries of layout: client rectangle, scroll bars, form controls and
// repainting of such a window. The document window adds the rest (HTMLWin.h).
DocWindow_Hooks LayoutWin_WindowHooks(void);
