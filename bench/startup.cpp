// startup.exe [RUNS] — how long pxvorlan.exe takes from launch to its frame painted and to its
// start page painted, under Wine, beside Wine's own notepad.exe started the same way as the peer.
//
// "Painted" is when the frame window is visible and its thread answers a message: start-up
// paints the frame (UpdateWindow) before it enters the main loop, so an answer comes only after
// the first paint. The start page counts as painted once its document window exists, the URL
// bar shows its address (set when the load has ended) and the thread answers a message after
// that, which it can only do from the main loop once the page's first paint is dispatched.
// Each run starts the program, measures, and closes it. Prints the median and the range of each.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Search {
    DWORD pid;
    const char *cls;
    HWND found;
};

BOOL CALLBACK FindTop(HWND hwnd, LPARAM lp) {
    Search *s = reinterpret_cast<Search *>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    char cls[64] = "";
    GetClassNameA(hwnd, cls, sizeof cls);
    if (pid == s->pid && IsWindowVisible(hwnd) && lstrcmpA(cls, s->cls) == 0) {
        s->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK FindChildClass(HWND hwnd, LPARAM lp) {
    Search *s = reinterpret_cast<Search *>(lp);
    char cls[64] = "";
    GetClassNameA(hwnd, cls, sizeof cls);
    if (lstrcmpA(cls, s->cls) == 0) {
        s->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

HWND ChildOf(HWND parent, const char *cls) {
    Search s{0, cls, nullptr};
    EnumChildWindows(parent, FindChildClass, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

// The start page is shown: a document window and its address in the URL bar.
bool PageShown(HWND frame) {
    if (!ChildOf(frame, "Vorlan_HTML")) return false;
    HWND field = GetDlgItem(ChildOf(frame, "Vorlan_GWC"), 32629);
    char text[16] = "";
    DWORD_PTR n = 0;
    return field && SendMessageTimeoutA(field, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_NORMAL,
                                        20000, &n) && text[0];
}

// Milliseconds from CreateProcess to the painted window of class cls (with page, to its start
// page painted as well), or -1.
double Measure(const std::string &exe, const std::string &args, const char *cls, const std::string &dir,
               bool page = false) {
    std::string line = "\"" + exe + "\" " + args;
    std::vector<char> buf(line.begin(), line.end());
    buf.push_back('\0');
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    LARGE_INTEGER freq, start, end;
    QueryPerformanceFrequency(&freq);
    QueryPerformanceCounter(&start);
    if (!CreateProcessA(nullptr, buf.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        dir.empty() ? nullptr : dir.c_str(), &si, &pi))
        return -1;
    HWND window = nullptr;
    for (int i = 0; i < 6000 && !window; ++i) {
        Search s{pi.dwProcessId, cls, nullptr};
        EnumWindows(FindTop, reinterpret_cast<LPARAM>(&s));
        window = s.found;
        if (!window) Sleep(2);
    }
    DWORD_PTR answer = 0;
    bool painted = window && SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 20000, &answer);
    if (painted && page) {
        painted = false;
        for (int i = 0; i < 20000 && !painted; ++i) {
            painted = PageShown(window);
            if (!painted) Sleep(1);
        }
        painted = painted && SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 20000, &answer);
    }
    QueryPerformanceCounter(&end);
    if (window) PostMessageA(window, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(pi.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    if (!painted) return -1;
    return 1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(freq.QuadPart);
}

void Report(const char *name, std::vector<double> times) {
    times.erase(std::remove(times.begin(), times.end(), -1.0), times.end());
    if (times.empty()) {
        printf("%-28s failed\n", name);
        return;
    }
    std::sort(times.begin(), times.end());
    printf("%-28s median %7.1f ms   min %7.1f ms   max %7.1f ms   (%zu runs)\n", name, times[times.size() / 2],
           times.front(), times.back(), times.size());
}

}  // namespace

int main(int argc, char **argv) {
    int runs = argc > 1 ? atoi(argv[1]) : 10;
    if (runs < 1) runs = 1;
    char self[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::string dir = self;
    dir = dir.substr(0, dir.find_last_of('\\'));
    const char *program = getenv("VORLAN_DIST");  // the program directory, Windows form
    std::string dist = program ? program : dir + "\\..\\dist";
    std::string exe = dist + "\\pxvorlan.exe";

    // One unmeasured start of each warms Wine's caches the same way for both.
    Measure(exe, "-nosplash -local", "Vorlan_Frame", dist);
    Measure("notepad.exe", "", "Notepad", "");
    std::vector<double> ours, page, peer;
    for (int i = 0; i < runs; ++i) {
        ours.push_back(Measure(exe, "-nosplash -local", "Vorlan_Frame", dist));
        page.push_back(Measure(exe, "-nosplash -local", "Vorlan_Frame", dist, true));
        peer.push_back(Measure("notepad.exe", "", "Notepad", ""));
    }
    printf("launch to painted, under Wine (goal for the start page: under 1000 ms)\n");
    Report("pxvorlan.exe frame", ours);
    Report("pxvorlan.exe start page", page);
    Report("notepad.exe (peer)", peer);
    return 0;
}
