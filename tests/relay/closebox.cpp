// closebox.exe CAPTION STOPFILE LOG — presses OK on every message box titled CAPTION that any
// process shows, appending each box's text (one line per box) to LOG, until STOPFILE exists or
// two minutes have passed. The relay shim greets a program with such a box at start-up, and a
// console program under test cannot close it itself.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "../common/MessageBoxes.h"

namespace {

const char *gCaption;

BOOL CALLBACK FindBox(HWND hwnd, LPARAM param) {
    char cls[32] = "", title[128] = "";
    GetClassNameA(hwnd, cls, sizeof cls);
    GetWindowTextA(hwnd, title, sizeof title);
    if (strcmp(cls, "#32770") == 0 && strcmp(title, gCaption) == 0 && IsWindowVisible(hwnd)) {
        *reinterpret_cast<HWND *>(param) = hwnd;
        return FALSE;
    }
    return TRUE;
}

// The box's message text on one line; presses its button.
std::string Close(HWND box) {
    std::string text;
    CloseMessageBox(box, &text);
    for (char &c : text)
        if (c == '\r' || c == '\n') c = ' ';
    return text;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: closebox CAPTION STOPFILE LOG\n");
        return 2;
    }
    gCaption = argv[1];
    const DWORD start = GetTickCount();
    while (GetFileAttributesA(argv[2]) == INVALID_FILE_ATTRIBUTES && GetTickCount() - start < 120000) {
        HWND box = nullptr;
        EnumWindows(FindBox, reinterpret_cast<LPARAM>(&box));
        if (box) {
            std::string text = Close(box);
            if (FILE *log = fopen(argv[3], "ab")) {
                fprintf(log, "%s\n", text.c_str());
                fclose(log);
            }
            Sleep(300);  // the box takes a moment to go
        } else {
            Sleep(50);
        }
    }
    return 0;
}
