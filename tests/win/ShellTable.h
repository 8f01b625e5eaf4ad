// ShellTable.h — the program's own front-end table for the tests of its windows: its progress,
// printing, window and history groups, failures recorded by the test and, when the test lays
// documents out, its fonts. Its questions keep the library's answers and no picture is fetched.
#pragma once

#include "../common/TestFrontEnd.h"
#include "FrontEndWin.h"

inline void ShellTable_register(ERR_BoxHook showBox, bool withFonts) {
    const FrontEnd program = FrontEndWin_Table(nullptr);
    TestFrontEnd_change([&](FrontEnd &t) {
        t.errors.showBox = showBox;
        t.progress = program.progress;
        t.printing = program.printing;
        t.window = program.window;
        t.history = program.history;
        if (withFonts) t.fonts = program.fonts;
    });
}
