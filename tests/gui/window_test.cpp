// What a person meets in the browser's window, driven from outside under Wine with real keys
// and clicks: closing a window or the program while a page trickles in, the mouse wheel,
// addresses typed the way people type them, a click into the URL field, failures that say why
// and leave nothing behind, the logo, and pages that fit their window. Every test here uses
// the HTTP peers ("Live").
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "GuiDriver.h"

using gui::Box;
using gui::Program;

namespace {

const char kSettings[] =
    "[Main]\r\n"
    "Display Inline Images=no\r\n"
    "Anchor Underline=yes\r\n"
    "[Document Caching]\r\n"
    "Number=4\r\n";

const int kLoad = 20000;  // ms a page may take to show

class Window : public ::testing::Test {
  protected:
    void SetUp() override {
        peers_ = gui::ReadPeers();
        ASSERT_TRUE(peers_.Valid()) << "no HTTP peers";
    }
    gui::Peers peers_;
};

// The screen point of a window's close box, found by asking the window what is where along its
// caption; {-1, -1} when it has none.
POINT CloseBox(HWND window) {
    RECT r;
    GetWindowRect(window, &r);
    for (int y = r.top + 2; y < r.top + 40 && y < r.bottom; y += 2)
        for (int x = r.right - 2; x > r.right - 80 && x > r.left; x -= 2) {
            LRESULT hit = SendMessageA(window, WM_NCHITTEST, 0, MAKELPARAM(x, y));
            if (hit == HTCLOSE) return POINT{x - 3, y + 2};
        }
    return POINT{-1, -1};
}

// How far the picture inside area moved up between two screenshots, in 0..limit pixels; -1 when
// no shift makes them agree.
int ShiftUp(const gui::Image &before, const gui::Image &after, const RECT &area, int limit) {
    int best = -1;
    double bestScore = 0;
    for (int dy = 0; dy <= limit; ++dy) {
        long same = 0, all = 0;
        for (int y = area.top; y + dy < area.bottom; y += 2)
            for (int x = area.left; x < area.right; x += 3) {
                ++all;
                same += after.At(x, y) == before.At(x, y + dy);
            }
        double score = all ? double(same) / all : 0;
        if (score > bestScore) {
            bestScore = score;
            best = dy;
        }
    }
    return bestScore > 0.995 ? best : -1;
}

RECT ClientOnScreen(HWND window) {
    RECT r;
    GetClientRect(window, &r);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT *>(&r), 2);
    return r;
}

}  // namespace

TEST_F(Window, LiveClosingDuringALoadStopsItAndClosesWithoutAMessage) {
    std::string dir = gui::MakeProgramDir("window-close", kSettings);
    const std::string trickle = peers_.Fixture("/trickle?n=400&ms=25");
    enum Gesture { CLOSE_BOX, CTRL_F4, ALT_F4, FILE_EXIT, ESC };
    struct Case {
        const char *name;
        Gesture gesture;
        bool ends;  // the program ends, rather than the window closing
    };
    const Case cases[] = {
        {"the window's close box", CLOSE_BOX, false},
        {"Ctrl+F4", CTRL_F4, false},
        {"Alt+F4", ALT_F4, true},
        {"File > Exit", FILE_EXIT, true},
        {"Esc", ESC, false},
    };
    for (const Case &c : cases) {
        Program program(dir, "-nosplash " + peers_.Nginx("/nav/1.html"));
        HWND frame = program.Frame();
        ASSERT_NE(nullptr, frame) << c.name;
        SetWindowPos(frame, HWND_TOP, 0, 0, 800, 600, SWP_SHOWWINDOW);
        HWND doc = gui::WaitForDocument(frame, "Nav 1", kLoad);
        ASSERT_NE(nullptr, doc) << c.name;
        POINT box{-1, -1};
        if (c.gesture == CLOSE_BOX) {
            // A window of its own size has its close box on its own caption.
            PostMessageA(GetParent(doc), WM_MDIRESTORE, reinterpret_cast<WPARAM>(doc), 0);
            gui::Wait(500);
            box = CloseBox(doc);
            ASSERT_GE(box.x, 0) << c.name;
        }
        ASSERT_TRUE(gui::OpenUrl(program, frame, trickle));
        HWND bar = gui::StatusBar(frame);
        ASSERT_TRUE(gui::WaitUntil([&] { return gui::WindowText(bar) == "Accessing URL: " + trickle; }, kLoad))
            << c.name;
        gui::Wait(300);
        ASSERT_TRUE(gui::BringToFront(frame)) << c.name;
        DWORD start = GetTickCount();
        switch (c.gesture) {
        case CLOSE_BOX: gui::Click(box); break;
        case CTRL_F4: gui::Keys({VK_CONTROL, VK_F4}); break;
        case ALT_F4: gui::Keys({VK_MENU, VK_F4}); break;
        case FILE_EXIT:
            gui::Keys({VK_MENU});  // into the menu bar
            gui::Keys({'F'});
            gui::Keys({'X'});
            break;
        case ESC: gui::Keys({VK_ESCAPE}); break;
        }
        if (c.ends) {
            EXPECT_EQ(0, program.WaitForExit(8000)) << c.name;
        } else if (c.gesture == ESC) {
            // A cancel is no failure: the page shown before stays, without a message.
            EXPECT_NE(nullptr, gui::WaitForDocument(frame, "Nav 1", 8000)) << c.name;
            EXPECT_TRUE(IsWindow(doc)) << c.name;
        } else {
            EXPECT_TRUE(gui::WaitUntil([&] { return !IsWindow(doc); }, 8000)) << c.name;
            EXPECT_TRUE(gui::Documents(frame).empty()) << c.name;
        }
        EXPECT_LT(GetTickCount() - start, 8000u) << c.name << ": the load stopped rather than ran out";
        Box message = gui::WaitForBox(program, "Vorlan", 500);
        EXPECT_FALSE(message.found) << c.name << ": " << message.text;
        if (!c.ends) {
            EXPECT_EQ(0, program.Close()) << c.name;
        }
    }
}

namespace {

// Pixels of text (dark) in the rows top..bottom of area, every other pixel.
int DarkPixels(const gui::Image &shot, const RECT &area, int top, int bottom) {
    int dark = 0;
    for (int y = top; y < bottom && y < area.bottom; y += 2)
        for (int x = area.left; x < area.right; x += 2) {
            COLORREF c = shot.At(x, y);
            dark += GetRValue(c) + GetGValue(c) + GetBValue(c) < 300;
        }
    return dark;
}

// Pixels that differ between two screenshots inside area.
int Differences(const gui::Image &a, const gui::Image &b, const RECT &area) {
    int differ = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) differ += a.At(x, y) != b.At(x, y);
    return differ;
}

}  // namespace

TEST_F(Window, LiveAPageThatTricklesInShowsItsFirstScreenGrowsAndEndsAsIfItCameAtOnce) {
    std::string dir = gui::MakeProgramDir("window-arriving", kSettings);
    // A heading and 120 lines, one every quarter second: half a minute.
    const std::string slow = peers_.Fixture("/trickle-page?lines=120&ms=250");
    const std::string fast = peers_.Fixture("/trickle-page?lines=120&ms=0");
    Program program(dir, "-nosplash " + peers_.Nginx("/nav/1.html"));
    HWND frame = program.Frame();
    ASSERT_NE(nullptr, frame);
    SetWindowPos(frame, HWND_TOP, 0, 0, 800, 600, SWP_SHOWWINDOW);
    HWND doc = gui::WaitForDocument(frame, "Nav 1", kLoad);
    ASSERT_NE(nullptr, doc);
    gui::Wait(500);
    const RECT client = ClientOnScreen(doc);  // the short page has no scroll bar
    const int height = client.bottom - client.top;
    // The text column, clear of where the vertical scroll bar comes, and two bands of it: the
    // middle of the window and its foot, both empty on the short page.
    const RECT text = {client.left, client.top, client.left + (client.right - client.left) / 2, client.bottom};
    const int middle = client.top + height * 2 / 5, foot = client.top + height * 4 / 5;
    gui::Image old = gui::Screenshot("arriving-old");
    ASSERT_TRUE(old.Valid());
    ASSERT_EQ(0, DarkPixels(old, text, middle, client.bottom)) << "the short page leaves the window's lower part empty";
    HWND bar = gui::StatusBar(frame);
    auto loading = [&](const std::string &address) { return gui::WindowText(bar) == "Accessing URL: " + address; };
    // A screenshot, taken while the page still arrives, with text from rows top to bottom of
    // the text column; an empty picture when none came.
    auto arrived = [&](const std::string &name, int top, int bottom) {
        DWORD start = GetTickCount();
        while (GetTickCount() - start < 25000 && loading(slow)) {
            gui::Image shot = gui::Screenshot(name);
            if (shot.Valid() && loading(slow) && DarkPixels(shot, text, top, bottom) > 0) return shot;
            gui::Wait(200);
        }
        return gui::Image();
    };
    // The lowest row of the text column with text in it.
    auto lowest = [&](const gui::Image &shot) {
        for (int y = client.bottom - 1; y >= client.top; --y)
            if (DarkPixels(shot, text, y, y + 1) > 0) return y;
        return -1;
    };

    // Cancelled once it shows, the arriving page goes and the one before comes back.
    ASSERT_TRUE(gui::OpenUrl(program, frame, slow));
    ASSERT_TRUE(gui::WaitUntil([&] { return loading(slow); }, kLoad));
    ASSERT_TRUE(arrived("arriving-shown", middle, foot).Valid()) << "nothing showed while the page arrived";
    ASSERT_TRUE(gui::BringToFront(frame));
    gui::Keys({VK_ESCAPE});
    ASSERT_NE(nullptr, gui::WaitForDocument(frame, "Nav 1", 8000));
    gui::Wait(500);
    gui::Image back = gui::Screenshot("arriving-cancelled");
    EXPECT_EQ(0, Differences(old, back, client)) << "the page shown before, as it was";
    EXPECT_FALSE(gui::WaitForBox(program, "Vorlan", 300).found) << "a cancel is no failure";

    // Loaded to its end: the page shows while it arrives, grows line by line down to the foot
    // of the window long before it ends, and what it showed stays where it was.
    ASSERT_TRUE(gui::OpenUrl(program, frame, slow));
    DWORD start = GetTickCount();
    ASSERT_TRUE(gui::WaitUntil([&] { return loading(slow); }, kLoad));
    gui::Image shown = arrived("arriving-shown", middle, foot);
    ASSERT_TRUE(shown.Valid()) << "nothing showed while the page arrived";
    gui::Image full = arrived("arriving-full", foot, client.bottom);
    ASSERT_TRUE(full.Valid()) << "the first screen never filled while the page arrived";
    EXPECT_LT(GetTickCount() - start, 15000u) << "a window of lines arrives in about 7 seconds, the page in 30";
    EXPECT_GT(lowest(full), lowest(shown)) << "the page grew";
    const RECT above = {text.left, text.top, text.right, lowest(shown) - 20};
    EXPECT_EQ(0, Differences(shown, full, above)) << "what was shown stays";
    ASSERT_NE(nullptr, gui::WaitForDocument(frame, "Trickle", 45000));
    gui::Wait(500);
    gui::Image ended = gui::Screenshot("arriving-ended");

    // The same page in one go looks the same, scroll bar and all.
    ASSERT_TRUE(gui::OpenUrl(program, frame, fast));
    ASSERT_TRUE(gui::WaitUntil([&] { return gui::UrlField(frame) == fast; }, kLoad));
    ASSERT_NE(nullptr, gui::WaitForDocument(frame, "Trickle", kLoad));
    gui::Wait(500);
    gui::Image once = gui::Screenshot("arriving-at-once");
    ASSERT_TRUE(ended.Valid() && once.Valid());
    EXPECT_GT(DarkPixels(once, text, foot, client.bottom), 0);
    EXPECT_EQ(0, Differences(ended, once, client));
    EXPECT_FALSE(gui::WaitForBox(program, "Vorlan", 300).found);
    EXPECT_EQ(0, program.Close());
}

TEST_F(Window, LiveTheWheelScrollsTheWindowUnderThePointerThreeLinesANotch) {
    std::string dir = gui::MakeProgramDir("window-wheel", kSettings);
    const std::string page = peers_.Nginx("/nav/long.html");
    Program program(dir, "-nosplash " + page);
    HWND frame = program.Frame();
    ASSERT_NE(nullptr, frame);
    SetWindowPos(frame, HWND_TOP, 0, 0, 900, 700, SWP_SHOWWINDOW);
    HWND first = gui::WaitForDocument(frame, "Long", kLoad);
    ASSERT_NE(nullptr, first);
    // A second window on the same page takes the focus; the two are tiled side by side.
    ASSERT_TRUE(gui::BringToFront(frame));
    gui::Keys({VK_TAB});
    SendMessageA(gui::UrlFieldWindow(frame), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(page.c_str()));
    gui::Keys({VK_SHIFT, VK_RETURN});
    ASSERT_TRUE(gui::WaitUntil([&] { return gui::Documents(frame).size() == 2; }, kLoad));
    ASSERT_NE(nullptr, gui::WaitForDocument(frame, "Long", kLoad));
    HWND second = gui::Documents(frame)[0] == first ? gui::Documents(frame)[1] : gui::Documents(frame)[0];
    PostMessageA(frame, WM_COMMAND, 23, 0);  // Tile
    gui::Wait(800);

    const RECT a = ClientOnScreen(first), b = ClientOnScreen(second);
    POINT over = {(a.left + a.right) / 2, (a.top + a.bottom) / 2};
    gui::Image before = gui::Screenshot("wheel-before");
    gui::Wheel(over, -1);
    gui::Image after = gui::Screenshot("wheel-after");
    ASSERT_TRUE(before.Valid() && after.Valid());
    const int moved = ShiftUp(before, after, a, 120);
    // Three lines of the page's 12-point text.
    EXPECT_GE(moved, 3 * 14) << "the window under the pointer";
    EXPECT_LE(moved, 3 * 24) << "the window under the pointer";
    EXPECT_EQ(0, ShiftUp(before, after, b, 120)) << "the window with the focus stays";

    // Back up by the same notch, and the other way round for the other window.
    gui::Wheel(over, 1);
    gui::Image back = gui::Screenshot("wheel-back");
    EXPECT_EQ(0, ShiftUp(before, back, a, 120));
    gui::Wheel(POINT{(b.left + b.right) / 2, (b.top + b.bottom) / 2}, -2);
    gui::Image two = gui::Screenshot("wheel-two");
    EXPECT_EQ(2 * moved, ShiftUp(back, two, b, 200)) << "two notches";
    EXPECT_EQ(0, program.Close());
}

TEST_F(Window, LiveAddressesAsPeopleTypeThemAndAClickSelectsTheField) {
    std::string dir = gui::MakeProgramDir("window-typed", kSettings);
    Program program(dir, "-nosplash " + peers_.Nginx("/nav/1.html"));
    HWND frame = program.Frame();
    ASSERT_NE(nullptr, frame);
    SetWindowPos(frame, HWND_TOP, 0, 0, 800, 600, SWP_SHOWWINDOW);
    ASSERT_NE(nullptr, gui::WaitForDocument(frame, "Nav 1", kLoad));
    HWND field = gui::UrlFieldWindow(frame);
    const std::string host = peers_.Nginx("").substr(std::string("http://").size());  // 127.0.0.1:PORT

    // Without a scheme and with blanks around it, in the field and in Open URL.
    ASSERT_TRUE(gui::BringToFront(frame));
    gui::Keys({VK_TAB});
    std::string typed = "  " + host + "/nav/2.html ";
    SendMessageA(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typed.c_str()));
    gui::Keys({VK_RETURN});
    ASSERT_NE(nullptr, gui::WaitForDocument(frame, "Nav 2", kLoad));
    EXPECT_EQ(peers_.Nginx("/nav/2.html"), gui::UrlField(frame));
    ASSERT_TRUE(gui::OpenUrl(program, frame, host + "/nav/3.html"));
    ASSERT_NE(nullptr, gui::WaitForDocument(frame, "Nav 3", kLoad));

    // A click into the field selects the whole address: what is typed next replaces it.
    RECT r;
    GetWindowRect(field, &r);
    ASSERT_TRUE(gui::BringToFront(frame));
    gui::Click(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    gui::Keys({'Q'});
    EXPECT_EQ("q", gui::UrlField(frame));
    // A second click places the caret; Ctrl+A selects everything again.
    gui::Click(POINT{r.left + 20, (r.top + r.bottom) / 2});
    gui::Keys({VK_CONTROL, 'A'});
    gui::Keys({'Z'});
    EXPECT_EQ("z", gui::UrlField(frame));
    gui::Keys({VK_ESCAPE});
    EXPECT_EQ(peers_.Nginx("/nav/3.html"), gui::UrlField(frame));
    EXPECT_FALSE(gui::WaitForBox(program, "Vorlan", 200).found);
    EXPECT_EQ(0, program.Close());
}

TEST_F(Window, LiveFailuresSayWhyAndAFailedWindowLeavesNothingBehind) {
    std::string dir = gui::MakeProgramDir("window-failures", kSettings);
    struct Case { std::string address, reason; };
    const Case cases[] = {
        {peers_.Nginx("/nowhere.html"), "404 Not Found"},
        {"http://127.0.0.1:1/page.html", "connection refused"},
        {"nosuch://h/page.html", "unsupported scheme"},
    };
    const COLORREF workspace = GetSysColor(COLOR_APPWORKSPACE);
    for (const Case &c : cases) {
        Program program(dir, "-nosplash " + c.address);
        Box box = gui::WaitForBox(program, "Vorlan", kLoad);
        ASSERT_TRUE(box.found) << c.address;
        EXPECT_EQ("The attempt to load '" + c.address + "' failed.\n" + c.reason, box.text);
        HWND frame = program.Frame();
        ASSERT_NE(nullptr, frame);
        ASSERT_TRUE(gui::WaitUntil([&] { return gui::Documents(frame).empty(); }, 5000)) << c.address;
        // The window was shown maximized before its load failed: the workspace is empty again.
        SetWindowPos(frame, HWND_TOP, 0, 0, 800, 600, SWP_SHOWWINDOW);
        gui::Wait(500);
        gui::Image shot = gui::Screenshot("window-failed");
        ASSERT_TRUE(shot.Valid());
        RECT client = ClientOnScreen(gui::FindChild(frame, "MDIClient"));
        int other = 0;
        for (int y = client.top; y < client.bottom; y += 2)
            for (int x = client.left; x < client.right; x += 2) other += shot.At(x, y) != workspace;
        EXPECT_EQ(0, other) << c.address << ": remains of the failed window";
        EXPECT_EQ(0, program.Close());
    }
}

TEST_F(Window, LiveTheLogoOpensTheStartPageWhenIdle) {
    std::string dir = gui::MakeProgramDir("window-logo", kSettings);
    Program program(dir, "-nosplash " + peers_.Nginx("/nav/1.html"));
    HWND frame = program.Frame();
    ASSERT_NE(nullptr, frame);
    SetWindowPos(frame, HWND_TOP, 0, 0, 800, 600, SWP_SHOWWINDOW);
    ASSERT_NE(nullptr, gui::WaitForDocument(frame, "Nav 1", kLoad));
    RECT logo;
    GetWindowRect(gui::FindChild(gui::FindChild(frame, "Vorlan_GWC"), "Vorlan_ANIMBTN"), &logo);
    ASSERT_TRUE(gui::BringToFront(frame));
    gui::Click(POINT{(logo.left + logo.right) / 2, (logo.top + logo.bottom) / 2});
    EXPECT_NE(nullptr, gui::WaitForDocument(frame, "Welcome to Vorlan", kLoad));
    EXPECT_EQ(1u, gui::Documents(frame).size()) << "in the same window";
    EXPECT_EQ(0, program.Close());
}

TEST_F(Window, LivePagesFitTheWindowWithoutAHorizontalScrollBar) {
    std::string dir = gui::MakeProgramDir("window-fit", kSettings);
    const COLORREF paper = GetSysColor(COLOR_WINDOW);
    for (const char *args : {"-nosplash -local", "-nosplash"}) {
        std::string command = args;
        if (command == "-nosplash") command += " " + peers_.Nginx("/nav/text.html");
        Program program(dir, command);
        HWND frame = program.Frame();
        ASSERT_NE(nullptr, frame);
        SetWindowPos(frame, HWND_TOP, 0, 0, 640, 560, SWP_SHOWWINDOW);
        HWND doc = gui::WaitForDocument(frame, nullptr, kLoad);
        ASSERT_NE(nullptr, doc) << args;
        gui::Wait(800);
        EXPECT_FALSE(GetWindowLongA(doc, GWL_STYLE) & WS_HSCROLL) << args << ": nothing is wider than the window";
        gui::Image shot = gui::Screenshot("window-fit");
        ASSERT_TRUE(shot.Valid());
        // The text keeps the right margin inside the client area.
        RECT client = ClientOnScreen(doc);
        int rightmost = -1;
        for (int y = client.top; y < client.bottom; ++y)
            for (int x = client.right - 1; x > rightmost; --x)
                if (shot.At(x, y) != paper) rightmost = x;
        EXPECT_GT(rightmost, client.left) << args;
        EXPECT_LE(rightmost, client.right - 10) << args << ": text at the window's right edge";
        EXPECT_EQ(0, program.Close());
    }
}
