// pxshow [-close] [TIMEOUT_MS] — waits until the browser running in this Wine session shows a
// page, then prints the frame's place on the screen and the page's text, and with -close
// closes the browser. pxshow -quit only closes the browser.
//
// The page counts as shown once a document window exists, its address is in the URL bar and
// the program answers messages outside a load (its status bar empty, or saying the page is
// secure). The text is what the browser's own Copy command
// puts on the clipboard. Output, on standard output:
//   frame X Y WIDTH HEIGHT
//   address ADDRESS
//   title TITLE
//   (a blank line, then the text)
// A message box of the browser (a failed load) is printed as "message CAPTION: TEXT" and ends
// the program with status 1; no page within the time gives status 2.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Search {
    const char *cls;
    DWORD pid;  // 0: any process
    HWND found;
};

BOOL CALLBACK FindTop(HWND hwnd, LPARAM lp) {
    auto *s = reinterpret_cast<Search *>(lp);
    char cls[64] = "";
    GetClassNameA(hwnd, cls, sizeof cls);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (strcmp(cls, s->cls) == 0 && IsWindowVisible(hwnd) && (!s->pid || pid == s->pid)) {
        s->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

HWND Top(const char *cls, DWORD pid) {
    Search s{cls, pid, nullptr};
    EnumWindows(FindTop, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

BOOL CALLBACK FindChildProc(HWND hwnd, LPARAM lp) {
    auto *s = reinterpret_cast<Search *>(lp);
    char cls[64] = "";
    GetClassNameA(hwnd, cls, sizeof cls);
    if (strcmp(cls, s->cls) == 0) {
        s->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

HWND Child(HWND parent, const char *cls) {
    Search s{cls, 0, nullptr};
    EnumChildWindows(parent, FindChildProc, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

std::string Text(HWND hwnd) {
    char text[2048] = "";
    DWORD_PTR result = 0;
    if (hwnd) SendMessageTimeoutA(hwnd, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 5000, &result);
    text[sizeof text - 1] = '\0';
    return text;
}

}  // namespace

int main(int argc, char **argv) {
    bool close = false;
    int timeout = 60000;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "-quit") == 0) {
            if (HWND frame = Top("Vorlan_Frame", 0)) PostMessageA(frame, WM_CLOSE, 0, 0);
            return 0;
        }
        if (strcmp(argv[i], "-close") == 0) close = true;
        else timeout = atoi(argv[i]);
    }
    DWORD start = GetTickCount();
    HWND frame = nullptr, document = nullptr;
    std::string address;
    for (;;) {
        if (static_cast<int>(GetTickCount() - start) > timeout) {
            fprintf(stderr, "pxshow: no page shown within %d ms\n", timeout);
            return 2;
        }
        Sleep(100);
        frame = Top("Vorlan_Frame", 0);
        if (!frame) continue;
        DWORD pid = 0;
        GetWindowThreadProcessId(frame, &pid);
        if (HWND box = Top("#32770", pid)) {
            printf("message %s: %s\n", Text(box).c_str(), Text(GetDlgItem(box, 0xFFFF)).c_str());
            return 1;
        }
        document = Child(frame, "Vorlan_HTML");
        address = Text(GetDlgItem(Child(frame, "Vorlan_GWC"), 32629));
        HWND bar = Child(frame, "Vorlan_BHBar");
        // Outside a load the status bar is empty, or says that the page is a secure one.
        std::string status = Text(bar);
        if (!document || address.empty() || (!status.empty() && status.compare(0, 11, "Secure page") != 0)) continue;
        break;
    }
    Sleep(500);  // the first paint after the load
    RECT r;
    GetWindowRect(frame, &r);
    printf("frame %ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
    printf("address %s\ntitle %s\n\n", address.c_str(), Text(document).c_str());

    DWORD_PTR result = 0;
    SendMessageTimeoutA(frame, WM_COMMAND, MAKEWPARAM(13, 0), 0, SMTO_NORMAL, 20000, &result);
    if (OpenClipboard(nullptr)) {
        if (HANDLE data = GetClipboardData(CF_TEXT)) {
            if (const char *text = static_cast<const char *>(GlobalLock(data))) {
                // The clipboard's CR LF become the terminal's line ends.
                for (const char *p = text; *p; ++p)
                    if (*p != '\r') putchar(*p);
                GlobalUnlock(data);
            }
        }
        CloseClipboard();
    }
    printf("\n");
    fflush(stdout);
    if (close) PostMessageA(frame, WM_CLOSE, 0, 0);
    return 0;
}
