// LoadKit.h — for in-process tests of loads under Wine: a sink that collects what a load
// delivers, and a window that counts its paints while the real busy pump runs (Esc or a right
// click posted to it cancels the load, as in the program).
#pragma once

#include <windows.h>

#include <string>

#include "../common/TestFrontEnd.h"
#include "HTAccess.h"
#include "HTFormat.h"
#include "ShellWindows.h"
#include "WAIT.h"
#include "WAITWin.h"

namespace loadkit {

// What a collecting sink received, kept after the sink has ended.
struct Collected {
    std::string bytes;
    int freed = 0;
    int aborted = 0;
};

struct CollectingSink : HTSink {
    Collected *into;
};
inline void CollectFree(HTSink *me) {
    ++static_cast<CollectingSink *>(me)->into->freed;
    delete static_cast<CollectingSink *>(me);
}
inline void CollectAbort(HTSink *me, int) {
    ++static_cast<CollectingSink *>(me)->into->aborted;
    delete static_cast<CollectingSink *>(me);
}
inline void CollectChar(HTSink *me, char c) { static_cast<CollectingSink *>(me)->into->bytes += c; }
inline void CollectString(HTSink *me, const char *s) { static_cast<CollectingSink *>(me)->into->bytes += s; }
inline void CollectBlock(HTSink *me, const char *b, int n) {
    static_cast<CollectingSink *>(me)->into->bytes.append(b, static_cast<size_t>(n));
}
inline const HTSinkClass kCollecting = {"Collecting", CollectFree, CollectAbort, CollectChar,
                                        CollectString, CollectBlock};

// A new request whose output, whatever the content, is a collecting sink filling into.
inline HTRequest *CollectingRequest(Collected *into) {
    HTRequest *request = HTRequest_new();
    request->output_format = WWW_ANY();
    CollectingSink *sink = new CollectingSink;
    sink->isa = &kCollecting;
    sink->into = into;
    request->output_stream = sink;
    return request;
}

// The bytes of a file, or "(missing PATH)".
inline std::string FileBytes(const std::string &path) {
    FILE *fp = fopen(path.c_str(), "rb");
    if (!fp) return "(missing " + path + ")";
    std::string bytes;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, fp)) > 0) bytes.append(buf, n);
    fclose(fp);
    return bytes;
}

// A visible window that the progress routine treats as the frame: it repaints every 30 ms and
// counts its paints. The busy pump is the program's (WAITWin); everything is undone at the end.
class PaintingWindow {
  public:
    PaintingWindow() {
        WNDCLASSA wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "LoadKitPaintCounter";
        RegisterClassA(&wc);
        hwnd_ = CreateWindowA(wc.lpszClassName, "Loading", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40,
                              300, 200, nullptr, nullptr, wc.hInstance, nullptr);
        Shell_SetFrameWindow(hwnd_);
        TestFrontEnd_change([](FrontEnd &t) {
            t.progress = WAITWin_Hooks();
            t.printing = WAITWin_PrintHooks();
        });
        SetTimer(hwnd_, 1, 30, nullptr);
        paints() = 0;
    }
    ~PaintingWindow() {
        WAIT_AfterMessage();
        KillTimer(hwnd_, 1);
        TestFrontEnd_change([](FrontEnd &t) {
            t.progress = WAIT_Hooks{};
            t.printing = WAIT_PrintHooks{};
        });
        Shell_SetFrameWindow(nullptr);
        DestroyWindow(hwnd_);
    }
    PaintingWindow(const PaintingWindow &) = delete;
    PaintingWindow &operator=(const PaintingWindow &) = delete;

    HWND hwnd() const { return hwnd_; }
    static int &paints() {
        static int n = 0;
        return n;
    }

  private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
        switch (msg) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            BeginPaint(hwnd, &ps);
            EndPaint(hwnd, &ps);
            ++paints();
            return 0;
        }
        case WM_TIMER:
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        }
        return DefWindowProcA(hwnd, msg, wp, lp);
    }
    HWND hwnd_ = nullptr;
};

}  // namespace loadkit
