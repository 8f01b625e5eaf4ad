// closebox.exe CAPTION STOPFILE LOG — presses OK on every message box titled CAPTION that any
// process shows, appending each box's text (one line per box) to LOG, until STOPFILE exists or
// two minutes have passed. The relay shim greets a program with such a box at start-up, and a
// console program under test cannot close it itself.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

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

// The box's message text; presses its button.
std::string Close(HWND box) {
    std::string text;
    HWND child = nullptr, button = nullptr;
    while ((child = FindWindowExA(box, child, nullptr, nullptr)) != nullptr) {
        char cls[32] = "", buf[1024] = "";
        GetClassNameA(child, cls, sizeof cls);
        DWORD_PTR got = 0;
        SendMessageTimeoutA(child, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf), SMTO_ABORTIFHUNG, 2000,
                            &got);
        if (_stricmp(cls, "Static") == 0 && buf[0]) text = buf;
        if (_stricmp(cls, "Button") == 0) button = child;
    }
    DWORD_PTR ignored = 0;
    if (button) SendMessageTimeoutA(button, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 2000, &ignored);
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
