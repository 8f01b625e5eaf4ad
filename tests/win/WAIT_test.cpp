// The busy pump with real windows under Wine: cancel gestures, input thrown away, painting
// and timers passed on, the panel's busy messages and the wait cursor.
#include "WAIT.h"
#include "WAITWin.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../common/TestFrontEnd.h"
#include "ShellWindows.h"
#include "UserMessages.h"

namespace {

const UINT kPrivate = WM_APP + 1;
// Other test programs share the desktop and its mouse and keyboard, so the input this test
// posts carries a mark that no real input has (as a point it lies far off the screen).
const LPARAM kMark = 0x13572468;

struct Seen {
    HWND hwnd;
    UINT message;
    WPARAM wp;
    LPARAM lp;
    int busy;  // WAIT_IsBusy() while the message was handled
};
std::vector<Seen> g_seen;

LRESULT CALLBACK RecordProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    g_seen.push_back({hwnd, msg, wp, lp, WAIT_IsBusy()});
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

int CountSeen(HWND hwnd, UINT message) {
    int n = 0;
    for (const Seen &s : g_seen) n += s.hwnd == hwnd && s.message == message;
    return n;
}

int CountPosted(HWND hwnd, UINT message) {
    int n = 0;
    for (const Seen &s : g_seen) n += s.hwnd == hwnd && s.message == message && s.lp == kMark;
    return n;
}

bool Queued(UINT message) {
    MSG msg;
    return PeekMessageA(&msg, nullptr, message, message, PM_NOREMOVE) != 0;
}

// Dispatches everything queued, as the main loop would between operations.
void DrainQueue() {
    MSG msg;
    for (int round = 0; round < 20; ++round) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(5);
    }
}

// An update that reaches the top frame's total is never throttled, so it always pumps.
int PumpNow() { return WAIT_Update(WAIT_Top()->total); }

std::vector<std::string> g_status;
void RecordText(const char *text) { g_status.push_back(std::string("text:") + text); }
void RecordGauge(int percent) { g_status.push_back("gauge:" + std::to_string(percent)); }

class WAITWinTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_seen.clear();
        g_status.clear();
        WNDCLASSA wc{};
        wc.lpfnWndProc = RecordProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = "WAITTest_Window";
        RegisterClassA(&wc);
        frame_ = CreateWindowA("WAITTest_Window", "Busy frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100,
                               100, 400, 300, nullptr, nullptr, wc.hInstance, nullptr);
        ASSERT_NE(nullptr, frame_);
        panel_ = CreateWindowA("WAITTest_Window", "", WS_CHILD | WS_VISIBLE, 0, 0, 400, 40, frame_,
                               nullptr, wc.hInstance, nullptr);
        edit_ = CreateWindowA("EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 60, 200, 24, frame_,
                              nullptr, wc.hInstance, nullptr);
        ASSERT_NE(nullptr, panel_);
        ASSERT_NE(nullptr, edit_);
        Shell_SetFrameWindow(frame_);
        Shell_SetActivePanel(panel_);
        TestFrontEnd_change([](FrontEnd &t) {
            t.progress = WAITWin_Hooks();
            t.printing = WAITWin_PrintHooks();
        });
        WAITWin_SetStatusBar(RecordText, RecordGauge);
        DrainQueue();
        g_seen.clear();
    }
    void TearDown() override {
        WAIT_AfterMessage();
        WAITWin_SetPrintJob(nullptr, nullptr);
        TestFrontEnd_reset();
        DestroyWindow(frame_);
        Shell_SetFrameWindow(nullptr);
        Shell_SetActivePanel(nullptr);
    }
    std::string EditText() {
        char text[64] = "";
        GetWindowTextA(edit_, text, sizeof text);
        return text;
    }
    HWND frame_ = nullptr, panel_ = nullptr, edit_ = nullptr;
};

}  // namespace

TEST_F(WAITWinTest, EscOrRightClickCancelsUntilTheOutermostPop) {
    struct Gesture {
        const char *name;
        UINT message;
        WPARAM wp;
    };
    const Gesture gestures[] = {{"Esc", WM_KEYDOWN, VK_ESCAPE}, {"right click", WM_RBUTTONDOWN, MK_RBUTTON}};
    for (const Gesture &g : gestures) {
        SCOPED_TRACE(g.name);
        g_seen.clear();
        WaitFrame outer, inner;
        WaitFrame *base = WAIT_Push(&outer, 1, "Accessing URL: http://h/");
        PostMessageA(panel_, g.message, g.wp, kMark);
        PostMessageA(frame_, kPrivate, 1, 0);
        EXPECT_NE(0, PumpNow());
        EXPECT_EQ(0, CountPosted(panel_, g.message)) << "the gesture is consumed";
        EXPECT_EQ(0, CountSeen(frame_, kPrivate)) << "pumping stops at the gesture";
        EXPECT_TRUE(Queued(kPrivate));

        // Cancelled: no more pumping, however much time passes, through nested frames too.
        Sleep(30);
        EXPECT_NE(0, WAIT_Update(-1));
        WaitFrame *o = WAIT_Push(&inner, 1, "Fetching image: a.gif");
        Sleep(30);
        EXPECT_NE(0, PumpNow());
        WAIT_Pop(o);
        EXPECT_NE(0, WAIT_Update(-1));
        EXPECT_EQ(0, CountSeen(frame_, kPrivate));
        EXPECT_TRUE(Queued(kPrivate));
        WAIT_Pop(base);
        EXPECT_FALSE(WAIT_IsBusy());

        // The next busy period starts uncancelled and pumps what was left queued.
        WaitFrame next;
        base = WAIT_Push(&next, 1, "Accessing URL: http://h/2");
        EXPECT_EQ(0, PumpNow());
        EXPECT_EQ(1, CountSeen(frame_, kPrivate));
        WAIT_Pop(base);
    }
}

TEST_F(WAITWinTest, GesturesDuringANonCancellableFrameAreDiscarded) {
    WaitFrame init, inner;
    WaitFrame *base = WAIT_Push(&init, 0, "Initializing...");
    WaitFrame *i = WAIT_Push(&inner, 1, "Loading");  // asks for cancel, inherits "no"
    PostMessageA(frame_, WM_KEYDOWN, VK_ESCAPE, kMark);
    PostMessageA(frame_, WM_RBUTTONDOWN, MK_RBUTTON, kMark);
    PostMessageA(frame_, kPrivate, 0, 0);
    EXPECT_EQ(0, PumpNow());
    EXPECT_EQ(1, CountSeen(frame_, kPrivate)) << "the pump went on past the gestures";
    EXPECT_EQ(0, CountPosted(frame_, WM_KEYDOWN));
    EXPECT_EQ(0, CountPosted(frame_, WM_RBUTTONDOWN));
    WAIT_Pop(i);
    WAIT_Pop(base);

    // Nothing of them is left over to cancel the next operation.
    WaitFrame next;
    base = WAIT_Push(&next, 1, "Accessing URL: x");
    EXPECT_EQ(0, PumpNow());
    WAIT_Pop(base);
    DrainQueue();
    EXPECT_EQ(0, CountPosted(frame_, WM_KEYDOWN));
    EXPECT_EQ(0, CountPosted(frame_, WM_RBUTTONDOWN));
}

TEST_F(WAITWinTest, InputPostedWhileBusyIsLost) {
    const UINT input[] = {WM_KEYDOWN,     WM_CHAR,        WM_SYSKEYDOWN, WM_KEYUP,    WM_MOUSEMOVE,
                          WM_LBUTTONDOWN, WM_LBUTTONUP,   WM_MBUTTONDBLCLK, WM_NCLBUTTONDOWN,
                          WM_NCMOUSEMOVE, WM_NCMBUTTONDBLCLK, 0x0380,     0x038F,      WM_RBUTTONUP};
    WaitFrame frame;
    WaitFrame *base = WAIT_Push(&frame, 1, "Accessing URL: x");
    for (UINT m : input) PostMessageA(frame_, m, 'A', kMark);
    PostMessageA(edit_, WM_CHAR, 'q', 0);
    PostMessageA(frame_, kPrivate, 0, 0);
    EXPECT_EQ(0, PumpNow());
    EXPECT_EQ(1, CountSeen(frame_, kPrivate));
    WAIT_Pop(base);
    DrainQueue();  // what the main loop would get afterwards: nothing of it
    for (UINT m : input) EXPECT_EQ(0, CountPosted(frame_, m)) << std::hex << m;
    EXPECT_EQ(std::string::npos, EditText().find('q'));
}

namespace {
// Types one key (down and up) on the keyboard, but only while window is in the foreground,
// so the key is not typed into another test program's window. Returns whether it typed.
bool TypeKey(HWND window, WORD vk) {
    if (GetForegroundWindow() != window) return false;
    INPUT keys[2] = {};
    for (int k = 0; k < 2; ++k) {
        keys[k].type = INPUT_KEYBOARD;
        keys[k].ki.wVk = vk;
        keys[k].ki.dwFlags = k ? KEYEVENTF_KEYUP : 0;
    }
    SendInput(2, keys, sizeof(INPUT));
    Sleep(30);
    return true;
}
}  // namespace

TEST_F(WAITWinTest, KeysTypedWhileBusyAreLost) {
    // Other test programs share the desktop and may take the keyboard focus for a moment, so
    // a round counts only when the keys typed before and after the busy one both arrived.
    std::string text;
    for (int round = 0; round < 5; ++round) {
        SetForegroundWindow(frame_);
        SetFocus(edit_);
        SetWindowTextA(edit_, "");
        DrainQueue();
        if (!TypeKey(frame_, 'A')) continue;
        DrainQueue();
        WaitFrame frame;
        WaitFrame *base = WAIT_Push(&frame, 1, "Accessing URL: x");
        bool typed = TypeKey(frame_, 'X');
        EXPECT_EQ(0, PumpNow());
        WAIT_Pop(base);
        DrainQueue();
        typed = TypeKey(frame_, 'B') && typed;
        DrainQueue();
        text = EditText();
        ASSERT_EQ(std::string::npos, text.find('x')) << "a key typed while busy arrived: " << text;
        if (typed && text == "ab") break;
        text = "(round disturbed: " + text + ")";
    }
    EXPECT_EQ("ab", text);
}

TEST_F(WAITWinTest, PaintingTimersAndPrivateMessagesGoOn) {
    WaitFrame frame;
    WaitFrame *base = WAIT_Push(&frame, 1, "Accessing URL: x");
    InvalidateRect(frame_, nullptr, TRUE);
    SetTimer(frame_, 7, 1, nullptr);
    PostMessageA(panel_, kPrivate, 0, 0);
    DWORD start = GetTickCount();
    while (GetTickCount() - start < 3000 &&
           (CountSeen(frame_, WM_PAINT) == 0 || CountSeen(frame_, WM_TIMER) < 2 || CountSeen(panel_, kPrivate) == 0)) {
        EXPECT_EQ(0, WAIT_Update(-1));
        Sleep(1);
    }
    KillTimer(frame_, 7);
    EXPECT_GE(CountSeen(frame_, WM_PAINT), 1);
    EXPECT_GE(CountSeen(frame_, WM_TIMER), 2);
    EXPECT_EQ(1, CountSeen(panel_, kPrivate));
    for (const Seen &s : g_seen) EXPECT_EQ(1, s.busy) << std::hex << s.message;
    WAIT_Pop(base);
}

TEST_F(WAITWinTest, BusyStateTellsThePanelAndShowsTheWaitCursor) {
    HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    WaitFrame frame;
    WaitFrame *base = WAIT_Push(&frame, 1, "Accessing URL: x");
    EXPECT_EQ(wait, GetCursor());
    ASSERT_EQ(1, CountSeen(panel_, UM_BUSYBEGIN));
    WAIT_SetRange(0, 100, 4);
    EXPECT_EQ(0, WAIT_Update(4));
    WAIT_Pop(base);
    ASSERT_EQ(1, CountSeen(panel_, UM_BUSYEND));
    for (const Seen &s : g_seen) {
        if (s.message == UM_BUSYBEGIN || s.message == UM_BUSYEND) {
            EXPECT_EQ(s.message == UM_BUSYBEGIN ? 1 : 0, s.busy);
        }
    }
    // The set-range may or may not pump (and draw 0) depending on the time since the push.
    std::vector<std::string> status;
    for (const std::string &s : g_status)
        if (s != "gauge:0") status.push_back(s);
    const std::vector<std::string> want = {"text:Accessing URL: x", "gauge:100", "gauge:-1", "text:"};
    EXPECT_EQ(want, status);
}

TEST_F(WAITWinTest, QuitRequestedWhileBusyReachesTheMainLoop) {
    WaitFrame frame;
    WaitFrame *base = WAIT_Push(&frame, 1, "Accessing URL: x");
    PostQuitMessage(3);
    EXPECT_EQ(0, PumpNow());
    WAIT_Pop(base);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(3u, msg.wParam);
}

namespace {
int g_abortCalls = 0;
HDC g_abortDC = nullptr;
BOOL CALLBACK CountingAbortProc(HDC dc, int) {
    ++g_abortCalls;
    g_abortDC = dc;
    return TRUE;
}
}  // namespace

TEST_F(WAITWinTest, PrintJobPumpsThroughItsAbortProcedure) {
    HDC dc = GetDC(frame_);
    WAITWin_SetPrintJob(CountingAbortProc, dc);
    WaitFrame frame;
    WaitFrame *base = WAIT_Push(&frame, 1, "Printing");
    PostMessageA(frame_, kPrivate, 0, 0);
    EXPECT_EQ(0, PumpNow());
    EXPECT_EQ(1, g_abortCalls);
    EXPECT_EQ(dc, g_abortDC);
    EXPECT_EQ(0, CountSeen(frame_, kPrivate)) << "the busy pump stays out of the print job";
    WAITWin_SetPrintJob(nullptr, nullptr);
    EXPECT_EQ(0, PumpNow());
    EXPECT_EQ(1, CountSeen(frame_, kPrivate));
    WAIT_Pop(base);
    ReleaseDC(frame_, dc);
}

TEST_F(WAITWinTest, BusyEndLetsTheWindowUnderTheCursorSetItAgain) {
    // On top of the other test programs' windows, so the cursor is over ours.
    SetWindowPos(frame_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    RECT rect;
    GetWindowRect(frame_, &rect);
    struct Case {
        const char *where;
        POINT at;
        bool inside;
    };
    const Case cases[] = {
        {"outside", {rect.right + 40, rect.bottom + 40}, false},
        {"inside", {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2}, true},
    };
    for (const Case &c : cases) {
        SetCursorPos(c.at.x, c.at.y);
        DrainQueue();
        g_seen.clear();
        WaitFrame frame;
        WaitFrame *base = WAIT_Push(&frame, 1, "Accessing URL: x");
        WAIT_Pop(base);
        DrainQueue();
        int asked = CountSeen(frame_, WM_SETCURSOR);
        if (c.inside) {
            EXPECT_GE(asked, 1) << c.where;
        } else {
            EXPECT_EQ(0, asked) << c.where;
        }
    }
}
