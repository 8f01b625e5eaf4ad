// startup.exe [RUNS] — how long pxvorlan.exe takes from launch to its frame painted and to its
// start page painted, under Wine, beside Wine's own notepad.exe started the same way as the peer.
// startup.exe -page FILE WORD PXDUMP [RUNS] — how long pxvorlan.exe takes from launch to the page
// FILE painted in its window, and beyond the time it takes for the page WORD of one word (both
// Windows paths without spaces), beside PXDUMP (pxdump.exe) printing FILE to NUL from launch to
// exit, and the ratios.
//
// "Painted" is when the frame window is visible and its thread answers a message: start-up
// paints the frame (UpdateWindow) before it enters the main loop, so an answer comes only after
// the first paint. The start page counts as painted once its document window exists, the URL
// bar shows its address (set when the load and the layout have ended), the thread answers a
// message after that and the document window has nothing left to paint.
// Each run starts the program, measures, and closes it. Prints the median and the range of each.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
        // The thread answers sent messages before it paints: wait for the paint itself.
        HWND html = ChildOf(window, "Vorlan_HTML");
        for (int i = 0; painted && i < 20000 && GetUpdateRect(html, nullptr, FALSE); ++i) Sleep(1);
    }
    QueryPerformanceCounter(&end);
    if (window) PostMessageA(window, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(pi.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    if (!painted) return -1;
    return 1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(freq.QuadPart);
}

// Milliseconds from CreateProcess to the exit of a console program writing to NUL, or -1 when
// it fails.
double MeasureToExit(const std::string &exe, const std::string &args) {
    std::string line = "\"" + exe + "\" " + args;
    std::vector<char> buf(line.begin(), line.end());
    buf.push_back('\0');
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE null = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = null;
    si.hStdOutput = null;
    si.hStdError = null;
    PROCESS_INFORMATION pi{};
    LARGE_INTEGER freq, start, end;
    QueryPerformanceFrequency(&freq);
    QueryPerformanceCounter(&start);
    bool started = CreateProcessA(nullptr, buf.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    CloseHandle(null);
    if (!started) return -1;
    DWORD status = 1;
    bool ended = WaitForSingleObject(pi.hProcess, 120000) == WAIT_OBJECT_0 && GetExitCodeProcess(pi.hProcess, &status);
    QueryPerformanceCounter(&end);
    if (!ended) TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    if (!ended || status != 0) return -1;
    return 1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(freq.QuadPart);
}

// Prints the median and range of times; returns the best, or -1 when every run failed.
double Report(const char *name, std::vector<double> times) {
    times.erase(std::remove(times.begin(), times.end(), -1.0), times.end());
    if (times.empty()) {
        printf("%-28s failed\n", name);
        return -1;
    }
    std::sort(times.begin(), times.end());
    printf("%-28s median %7.1f ms   min %7.1f ms   max %7.1f ms   (%zu runs)\n", name, times[times.size() / 2],
           times.front(), times.back(), times.size());
    return times.front();
}

// The browser showing one large page against pxdump.exe printing it. The browser's own start-up
// (the frame, its controls, the settings) is what it takes to show a page of one word; the
// rest, from the load's start to the page painted, is what the large page costs beyond it.
int PagePainted(const std::string &exe, const std::string &dist, const std::string &page, const std::string &empty,
                const std::string &pxdump, int runs) {
    // The browser takes its address as it stands on the command line, quotes and all.
    const std::string args = "-nosplash -local " + page, none = "-nosplash -local " + empty;
    Measure(exe, args, "Vorlan_Frame", dist, true);
    MeasureToExit(pxdump, "\"" + page + "\"");
    std::vector<double> ours, start, peer;
    for (int i = 0; i < runs; ++i) {
        start.push_back(Measure(exe, none, "Vorlan_Frame", dist, true));
        ours.push_back(Measure(exe, args, "Vorlan_Frame", dist, true));
        peer.push_back(MeasureToExit(pxdump, "\"" + page + "\""));
    }
    printf("the page painted in the browser, against pxdump.exe printing it, under Wine\n");
    double word = Report("pxvorlan.exe, one word", start);
    double best = Report("pxvorlan.exe, the page", ours);
    double dump = Report("pxdump.exe, the page", peer);
    if (word < 0 || best < 0 || dump < 0) return 1;
    const double load = best - word;
    printf("best from launch to the page painted: %.1f ms, %.2f times pxdump.exe's %.1f ms\n", best, best / dump, dump);
    printf("best from the load's start to the page painted (beyond one word): %.1f ms, %.2f times pxdump.exe's "
           "(goal: at most 2): %s\n",
           load, load / dump, load <= 2 * dump ? "met" : "NOT met");
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    const bool pageMode = argc > 4 && strcmp(argv[1], "-page") == 0;
    int runs = pageMode ? (argc > 5 ? atoi(argv[5]) : 5) : argc > 1 ? atoi(argv[1]) : 10;
    if (runs < 1) runs = 1;
    char self[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::string dir = self;
    dir = dir.substr(0, dir.find_last_of('\\'));
    const char *program = getenv("VORLAN_DIST");  // the program directory, Windows form
    std::string dist = program ? program : dir + "\\..\\dist";
    std::string exe = dist + "\\pxvorlan.exe";
    if (pageMode) return PagePainted(exe, dist, argv[2], argv[3], argv[4], runs);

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
