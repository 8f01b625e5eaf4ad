// pxvorlan.exe browsing real pages, driven from outside under Wine: navigation against nginx
// (cache, eviction, Back, Forward, Reload, fragments, failures), a trickling load cancelled by
// Esc or by a close, keys in the URL field, Copy to the clipboard, access authorization through
// the prompt dialog, images on request and image maps, saving through the Save dialog, pictures
// opened as pages, the temporary files of viewers, and screenshots checked at known pixels.
// Every test here needs the HTTP peers ("Live"), but the Gopher ones, which browse a menu of
// gophernicus (tests/peers/gopher-peers).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <utility>
#include <vector>
#include <string>

#include "../common/GopherPeers.h"
#include "GuiDriver.h"

using gui::Box;
using gui::FileNameField;
using gui::Program;
using gui::WaitForDialog;

namespace {

const char kSettings[] =
    "[Main]\r\n"
    "Display Inline Images=no\r\n"
    "Anchor Underline=yes\r\n"
    "Anchor_Visitation_Horizon=1\r\n"
    "[Settings]\r\n"
    "Anchor Color=0,0,255\r\n"
    "Anchor Color Visited=200,0,130\r\n"
    "[Document Caching]\r\n"
    "Number=4\r\n";

const int kLoad = 20000;  // ms a page may take to show

// Posts a menu command and waits for the page titled title.
HWND Command(HWND frame, int command, const char *title) {
    PostMessageA(frame, WM_COMMAND, command, 0);
    gui::Wait(100);
    return gui::WaitForDocument(frame, title, kLoad);
}

// The URL bar's Back and Forward buttons, in the order the panel makes them.
struct Buttons {
    HWND back = nullptr, forward = nullptr;
};
BOOL CALLBACK CollectButton(HWND hwnd, LPARAM lp) {
    auto *b = reinterpret_cast<Buttons *>(lp);
    char cls[64] = "";
    GetClassNameA(hwnd, cls, sizeof cls);
    if (strcmp(cls, "Vorlan_PUSHBTN") == 0) (b->back ? b->forward : b->back) = hwnd;
    return TRUE;
}
Buttons HistoryButtons(HWND frame) {
    Buttons b;
    EnumChildWindows(gui::FindChild(frame, "Vorlan_GWC"), CollectButton, reinterpret_cast<LPARAM>(&b));
    return b;
}

// The picture of the image fixture name (tests/peers/images, PPM or PBM).
gui::Image Fixture(const std::string &name) {
    const char *dir = getenv("VORLAN_IMAGES");
    return gui::ReadPicture(gui::ReadFile(gui::WindowsPath(std::string(dir ? dir : "") + "/" + name)));
}

// Every place within area of shot where picture appears pixel for pixel, top to bottom and left
// to right.
std::vector<POINT> FindPicture(const gui::Image &shot, const RECT &area, const gui::Image &picture) {
    std::vector<POINT> found;
    if (!shot.Valid() || !picture.Valid()) return found;
    const int bottom = std::min<int>(area.bottom, shot.height) - picture.height;
    const int right = std::min<int>(area.right, shot.width) - picture.width;
    for (int y = std::max<int>(area.top, 0); y <= bottom; ++y)
        for (int x = std::max<int>(area.left, 0); x <= right; ++x) {
            bool same = true;
            for (int py = 0; same && py < picture.height; ++py)
                for (int px = 0; same && px < picture.width; ++px)
                    same = shot.At(x + px, y + py) == picture.At(px, py);
            if (same) found.push_back(POINT{x, y});
        }
    return found;
}

class Browse : public ::testing::Test {
  protected:
    void SetUp() override {
        peers_ = gui::ReadPeers();
        ASSERT_TRUE(peers_.Valid()) << "no HTTP peers";
    }
    gui::Peers peers_;
};

}  // namespace

TEST_F(Browse, LiveNavigationUsesTheCacheAndTheHistory) {
    std::string dir = gui::MakeProgramDir("browse-nav", kSettings);
    const std::string nav = "/nav/";
    int before[6] = {0};
    for (int n = 1; n <= 5; ++n) before[n] = peers_.Requests(nav + std::to_string(n) + ".html");
    auto requests = [&](int n) { return peers_.Requests(nav + std::to_string(n) + ".html") - before[n]; };

    Program program(dir, "-nosplash " + peers_.Nginx("/nav/1.html"));
    HWND frame = program.Frame();
    ASSERT_NE(nullptr, frame);
    ASSERT_NE(nullptr, gui::WaitForDocument(frame, "Nav 1", kLoad));
    EXPECT_EQ(peers_.Nginx("/nav/1.html"), gui::UrlField(frame));
    Buttons buttons = HistoryButtons(frame);
    ASSERT_NE(nullptr, buttons.forward);
    EXPECT_FALSE(IsWindowEnabled(buttons.back)) << "a fresh window has no history behind it";
    EXPECT_FALSE(IsWindowEnabled(buttons.forward));

    for (int n = 2; n <= 4; ++n) {
        ASSERT_TRUE(gui::OpenUrl(program, frame, peers_.Nginx("/nav/" + std::to_string(n) + ".html")));
        ASSERT_NE(nullptr, gui::WaitForDocument(frame, ("Nav " + std::to_string(n)).c_str(), kLoad));
    }
    EXPECT_TRUE(IsWindowEnabled(buttons.back));
    EXPECT_FALSE(IsWindowEnabled(buttons.forward));

    // Ctrl+B goes back to a cached page: no request.
    ASSERT_TRUE(gui::BringToFront(frame));
    gui::Keys({VK_CONTROL, 'B'});
    ASSERT_NE(nullptr, gui::WaitForDocument(frame, "Nav 3", kLoad));
    EXPECT_TRUE(IsWindowEnabled(buttons.forward));
    ASSERT_NE(nullptr, Command(frame, 19, "Nav 4"));  // Forward
    EXPECT_FALSE(IsWindowEnabled(buttons.forward));
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(1, requests(n)) << n;

    // The fifth page evicts the oldest: going back to it fetches it again.
    ASSERT_TRUE(gui::OpenUrl(program, frame, peers_.Nginx("/nav/5.html")));
    ASSERT_NE(nullptr, gui::WaitForDocument(frame, "Nav 5", kLoad));
    for (const char *title : {"Nav 4", "Nav 3", "Nav 2", "Nav 1"}) ASSERT_NE(nullptr, Command(frame, 18, title));
    EXPECT_EQ(2, requests(1));
    for (int n = 2; n <= 5; ++n) EXPECT_EQ(1, requests(n)) << n;
    EXPECT_FALSE(IsWindowEnabled(buttons.back));
    PostMessageA(frame, WM_COMMAND, 18, 0);
    Box box = gui::WaitForBox(program, "Vorlan", 10000);
    EXPECT_EQ("Cannot go back", box.text);

    // Reload (Ctrl+R) fetches the page again and keeps the history.
    ASSERT_TRUE(gui::BringToFront(frame));
    gui::Keys({VK_CONTROL, 'R'});
    ASSERT_TRUE(gui::WaitUntil([&] { return requests(1) == 3; }, kLoad));
    ASSERT_NE(nullptr, gui::WaitForDocument(frame, "Nav 1", kLoad));
    EXPECT_TRUE(IsWindowEnabled(buttons.forward));

    // A link to a place in the shown page scrolls without a request or a history entry.
    ASSERT_TRUE(gui::OpenUrl(program, frame, peers_.Nginx("/nav/long.html")));
    HWND doc = gui::WaitForDocument(frame, "Long", kLoad);
    ASSERT_NE(nullptr, doc);
    EXPECT_FALSE(IsWindowEnabled(buttons.forward)) << "a new visit drops the entries ahead";
    int longRequests = peers_.Requests("/nav/long.html");
    // Scroll positions cannot be read from another process under Wine: the screen shows them.
    SetWindowPos(frame, HWND_TOP, 0, 0, 800, 600, SWP_SHOWWINDOW);
    auto topOfPage = [&](const char *name) {
        gui::Wait(300);
        gui::Image shot = gui::Screenshot(name);
        RECT r;
        GetWindowRect(doc, &r);
        std::vector<COLORREF> strip;
        for (int y = r.top + 5; y < r.top + 80; ++y)
            for (int x = r.left + 5; x < r.left + 300; ++x) strip.push_back(shot.Valid() ? shot.At(x, y) : 0);
        return strip;
    };
    const std::vector<COLORREF> top = topOfPage("browse-long-top");
    ASSERT_TRUE(gui::OpenUrl(program, frame, "#end"));
    EXPECT_NE(top, topOfPage("browse-long-end"));
    ASSERT_TRUE(gui::OpenUrl(program, frame, peers_.Nginx("/nav/long.html")));
    EXPECT_EQ(top, topOfPage("browse-long-again")) << "the page itself: the top";
    EXPECT_EQ(longRequests, peers_.Requests("/nav/long.html"));
    ASSERT_NE(nullptr, Command(frame, 18, "Nav 1")) << "no history entry for the fragment";
    ASSERT_NE(nullptr, Command(frame, 19, "Long"));

    // A failed load keeps the page and reports error 13 once.
    ASSERT_TRUE(gui::OpenUrl(program, frame, peers_.Nginx("/nowhere.html")));
    box = gui::WaitForBox(program, "Vorlan", kLoad);
    ASSERT_TRUE(box.found);
    EXPECT_EQ("The attempt to load '" + peers_.Nginx("/nowhere.html") + "' failed.\n404 Not Found", box.text);
    EXPECT_NE(nullptr, gui::WaitForDocument(frame, "Long", kLoad));
    EXPECT_EQ(peers_.Nginx("/nav/long.html"), gui::UrlField(frame));
    EXPECT_EQ(1u, gui::Documents(frame).size());
    EXPECT_EQ(0, program.Close());
}

TEST_F(Browse, LiveAFailedStartDocumentClosesItsWindowOnly) {
    std::string dir = gui::MakeProgramDir("browse-failed-start", kSettings);
    Program program(dir, "-nosplash " + peers_.Nginx("/nowhere.html"));
    Box box = gui::WaitForBox(program, "Vorlan", kLoad);
    ASSERT_TRUE(box.found);
    EXPECT_EQ("The attempt to load '" + peers_.Nginx("/nowhere.html") + "' failed.\n404 Not Found", box.text);
    HWND frame = program.Frame();
    ASSERT_NE(nullptr, frame);
    ASSERT_TRUE(gui::WaitUntil([&] { return gui::Documents(frame).empty(); }, 5000));
    EXPECT_FALSE(IsWindowVisible(gui::FindChild(frame, "Vorlan_GWC"))) << "no document window: no URL bar";
    EXPECT_EQ(0, program.Close());
}

TEST_F(Browse, LiveEscCancelsATricklingLoad) {
    std::string dir = gui::MakeProgramDir("browse-esc", kSettings);
    Program program(dir, "-nosplash " + peers_.Nginx("/nav/1.html"));
    HWND frame = program.Frame();
    ASSERT_NE(nullptr, frame);
    ASSERT_NE(nullptr, gui::WaitForDocument(frame, "Nav 1", kLoad));
    SetWindowPos(frame, HWND_TOP, 0, 0, 800, 600, SWP_SHOWWINDOW);
    const std::string trickle = peers_.Fixture("/trickle?n=400&ms=25");
    ASSERT_TRUE(gui::OpenUrl(program, frame, trickle));
    HWND bar = gui::StatusBar(frame);
    ASSERT_TRUE(gui::WaitUntil([&] { return gui::WindowText(bar) == "Accessing URL: " + trickle; }, kLoad));
    gui::Wait(300);
    ASSERT_TRUE(gui::BringToFront(frame));
    DWORD pressed = GetTickCount();
    gui::Keys({VK_ESCAPE});
    // A cancel is no failure: no message, the page kept.
    ASSERT_NE(nullptr, gui::WaitForDocument(frame, "Nav 1", 5000));
    EXPECT_LT(GetTickCount() - pressed, 5000u) << "ten seconds of trickle left";
    Box box = gui::WaitForBox(program, "Vorlan", 500);
    EXPECT_FALSE(box.found) << box.text;
    EXPECT_FALSE(IsWindowEnabled(HistoryButtons(frame).back)) << "no history entry";

    // The logo stands still once the load has ended.
    RECT logo;
    GetWindowRect(gui::FindChild(gui::FindChild(frame, "Vorlan_GWC"), "Vorlan_ANIMBTN"), &logo);
    gui::Image first = gui::Screenshot("esc-logo-1");
    gui::Wait(500);
    gui::Image second = gui::Screenshot("esc-logo-2");
    ASSERT_TRUE(first.Valid() && second.Valid());
    int differ = 0;
    for (int y = logo.top; y < logo.bottom; ++y)
        for (int x = logo.left; x < logo.right; ++x) differ += first.At(x, y) != second.At(x, y);
    EXPECT_EQ(0, differ);
    EXPECT_EQ("", gui::WindowText(bar));
    EXPECT_EQ(0, program.Close());
}

TEST_F(Browse, LiveACloseDuringALoadWaitsForItToStop) {
    std::string dir = gui::MakeProgramDir("browse-close", kSettings);
    const std::string trickle = peers_.Fixture("/trickle?n=400&ms=25");
    for (bool frameClose : {false, true}) {
        Program program(dir, "-nosplash " + peers_.Nginx("/nav/1.html"));
        HWND frame = program.Frame();
        ASSERT_NE(nullptr, frame);
        HWND doc = gui::WaitForDocument(frame, "Nav 1", kLoad);
        ASSERT_NE(nullptr, doc);
        ASSERT_TRUE(gui::OpenUrl(program, frame, trickle));
        HWND bar = gui::StatusBar(frame);
        ASSERT_TRUE(gui::WaitUntil([&] { return gui::WindowText(bar) == "Accessing URL: " + trickle; }, kLoad));
        gui::Wait(300);
        DWORD posted = GetTickCount();
        PostMessageA(frameClose ? frame : doc, WM_CLOSE, 0, 0);
        if (frameClose) {
            // The failure box of the stopped load may stand in the way of the exit.
            int code = -1;
            for (int i = 0; i < 100 && code < 0; ++i) {
                gui::WaitForBox(program, "Vorlan", 50);
                code = program.WaitForExit(50);
            }
            EXPECT_EQ(0, code);
        } else {
            ASSERT_TRUE(gui::WaitUntil(
                [&] {
                    gui::WaitForBox(program, "Vorlan", 10);
                    return !IsWindow(doc);
                },
                8000));
            EXPECT_TRUE(gui::Documents(frame).empty());
            EXPECT_EQ(0, program.Close());
        }
        EXPECT_LT(GetTickCount() - posted, 8000u) << "the load stopped rather than ran out";
    }
}

TEST_F(Browse, LiveCopyPutsTheTextOrTheFieldSelectionOnTheClipboard) {
    std::string dir = gui::MakeProgramDir("browse-copy", kSettings);
    Program program(dir, "-nosplash " + peers_.Nginx("/nav/text.html"));
    HWND frame = program.Frame();
    ASSERT_NE(nullptr, frame);
    ASSERT_NE(nullptr, gui::WaitForDocument(frame, "Text", kLoad));
    PostMessageA(frame, WM_COMMAND, 13, 0);
    std::string text;
    ASSERT_TRUE(gui::WaitUntil(
        [&] {
            text = gui::Clipboard();
            return text.find("word39") != std::string::npos;
        },
        5000));
    EXPECT_NE(std::string::npos, text.find("Copied text\r\n"));
    EXPECT_NE(std::string::npos, text.find("\r\n" + std::string(72, '-') + "\r\n"));
    EXPECT_NE(std::string::npos, text.find("one\ttwo"));
    std::istringstream lines(text);
    std::string line;
    int wrapped = 0;
    while (std::getline(lines, line)) {
        ASSERT_FALSE(line.empty() || line.back() != '\r') << "every line ends in CR LF";
        EXPECT_LE(line.size() - 1, 72u) << line;
        wrapped += line.rfind("word", 0) == 0;
    }
    EXPECT_GE(wrapped, 4) << "forty words wrap over several lines";

    // Tab puts the focus in the URL field; Ctrl+C then copies its selection, the address.
    ASSERT_TRUE(gui::BringToFront(frame));
    gui::Keys({VK_TAB});
    gui::Keys({VK_CONTROL, 'C'});
    ASSERT_TRUE(gui::WaitUntil([&] { return gui::Clipboard() == peers_.Nginx("/nav/text.html"); }, 5000))
        << gui::Clipboard();
    EXPECT_EQ(0, program.Close());
}

// nginx names the charset of these replies (UTF-8 or ISO-8859-1), or a page's META does: the
// window shows the same characters in its code page either way (the arrow it lacks as '?'),
// in the title and in the text that Copy takes.
TEST_F(Browse, LivePagesWithACharsetInTheirReplyShowTheirCharacters) {
    std::string dir = gui::MakeProgramDir("browse-charset", kSettings);
    const std::string utf8 = "Caf\xe9 cr\xe8me \xbd \x97 \x93na\xefve\x94 \x80" "5 ? end.";
    const std::string latin1 = "Caf\xe9 cr\xe8me \xbd end.";
    struct Case {
        const char *path, *title;
        std::string text;
        const char *shot;  // a screenshot to keep, or null
    };
    const Case cases[] = {
        {"/utf-8/page.html", "Caf\xe9 \x97 UTF-8", utf8, "browse-charset-utf-8"},
        {"/utf-8/plain.txt", "Untitled", utf8, nullptr},
        {"/latin-1/page.html", "Caf\xe9 \xbd Latin-1", latin1, nullptr},
        {"/latin-1/plain.txt", "Untitled", latin1, nullptr},
        // No charset in the reply: the page's META says UTF-8, after its title.
        {"/meta-utf-8.html", "Caf\xe9 \x97 META", utf8, nullptr},
    };
    Program program(dir, "-nosplash " + peers_.Nginx("/nav/1.html"));
    HWND frame = program.Frame();
    ASSERT_NE(nullptr, frame);
    ASSERT_NE(nullptr, gui::WaitForDocument(frame, "Nav 1", kLoad));
    SetWindowPos(frame, HWND_TOP, 0, 0, 800, 600, SWP_SHOWWINDOW);
    for (const Case &c : cases) {
        ASSERT_TRUE(gui::OpenUrl(program, frame, peers_.Nginx(c.path)));
        HWND doc = gui::WaitForDocument(frame, c.title, kLoad);
        ASSERT_NE(nullptr, doc) << c.path;
        // Copy until the clipboard holds the page: one asked for the moment the title shows may
        // come too early.
        std::string text;
        EXPECT_TRUE(gui::WaitUntil(
            [&] {
                PostMessageA(frame, WM_COMMAND, 13, 0);
                gui::Wait(300);
                text = gui::Clipboard();
                return text.find(c.text) != std::string::npos;
            },
            8000))
            << c.path << ": " << text;
        if (c.shot) {
            // The page as the user sees it: dark text on the page, kept for a look.
            gui::Wait(300);
            gui::Image shot = gui::Screenshot(c.shot);
            RECT r;
            GetWindowRect(doc, &r);
            int ink = 0;
            for (int y = r.top; y < r.top + 60; ++y)
                for (int x = r.left; x < r.left + 300; ++x)
                    ink += shot.Valid() && shot.At(x, y) == GetSysColor(COLOR_WINDOWTEXT);
            EXPECT_GT(ink, 100) << "the text is drawn";
        }
    }
    EXPECT_EQ(0, program.Close());
}

TEST_F(Browse, LiveUrlFieldKeys) {
    std::string dir = gui::MakeProgramDir("browse-keys", kSettings);
    Program program(dir, "-nosplash " + peers_.Nginx("/nav/1.html"));
    HWND frame = program.Frame();
    ASSERT_NE(nullptr, frame);
    ASSERT_NE(nullptr, gui::WaitForDocument(frame, "Nav 1", kLoad));
    HWND field = gui::UrlFieldWindow(frame);
    auto type = [&](const std::string &address) {
        ASSERT_TRUE(gui::BringToFront(frame));
        gui::Keys({VK_TAB});  // from the document window into the field
        SendMessageA(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(address.c_str()));
    };

    // Esc puts the shown address back.
    type(peers_.Nginx("/nav/3.html"));
    gui::Keys({VK_ESCAPE});
    EXPECT_EQ(peers_.Nginx("/nav/1.html"), gui::UrlField(frame));

    // Enter loads into the window, Shift+Enter into a new one.
    type(peers_.Nginx("/nav/2.html"));
    gui::Keys({VK_RETURN});
    ASSERT_NE(nullptr, gui::WaitForDocument(frame, "Nav 2", kLoad));
    EXPECT_EQ(1u, gui::Documents(frame).size());
    type(peers_.Nginx("/nav/3.html"));
    gui::Keys({VK_SHIFT, VK_RETURN});
    ASSERT_TRUE(gui::WaitUntil([&] { return gui::Documents(frame).size() == 2; }, kLoad));
    ASSERT_NE(nullptr, gui::WaitForDocument(frame, "Nav 3", kLoad));
    ASSERT_NE(nullptr, gui::WaitForDocument(frame, "Nav 2", kLoad));
    EXPECT_EQ(0, program.Close());
}

TEST_F(Browse, LiveScreenshotsOfTheStartPageAndAServedPage) {
    std::string dir = gui::MakeProgramDir("browse-shots", kSettings);
    const COLORREF face = GetSysColor(COLOR_BTNFACE), ink = GetSysColor(COLOR_WINDOWTEXT);
    auto count = [](const gui::Image &shot, const RECT &r, COLORREF colour) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += shot.At(x, y) == colour;
        return n;
    };
    struct Case { const char *name; std::string args; const char *title; COLORREF link; };
    const Case cases[] = {
        // The start page's links lead to places in it, which count as visited.
        {"start-page", "-nosplash -local", "Welcome to Vorlan", RGB(200, 0, 130)},
        {"nginx-page", "-nosplash " + peers_.Nginx("/nav/1.html"), "Nav 1", RGB(0, 0, 255)},
    };
    for (const Case &c : cases) {
        Program program(dir, c.args);
        HWND frame = program.Frame();
        ASSERT_NE(nullptr, frame);
        HWND doc = gui::WaitForDocument(frame, c.title, kLoad);
        ASSERT_NE(nullptr, doc) << c.name;
        SetWindowPos(frame, HWND_TOP, 0, 0, 800, 600, SWP_SHOWWINDOW);
        gui::Wait(500);
        gui::Image shot = gui::Screenshot(std::string("browse-") + c.name);
        ASSERT_TRUE(shot.Valid()) << c.name;
        RECT page, bar, toolbar;
        GetWindowRect(doc, &page);
        GetWindowRect(gui::StatusBar(frame), &bar);
        GetWindowRect(gui::FindChild(frame, "Vorlan_TBar"), &toolbar);
        EXPECT_GT(count(shot, page, c.link), 30) << c.name << ": link colour";
        EXPECT_GT(count(shot, page, ink), 200) << c.name << ": text";
        EXPECT_GT(count(shot, page, GetSysColor(COLOR_WINDOW)), 10000) << c.name << ": page background";
        RECT text = {bar.left + 7, bar.top + 7, bar.left + 250, bar.bottom - 5};
        EXPECT_EQ(0, count(shot, text, ink)) << c.name << ": empty status text";
        EXPECT_EQ(face, shot.At(toolbar.left + 70, toolbar.top + 3)) << c.name;
        EXPECT_EQ(ink, shot.At(toolbar.left + 20, toolbar.bottom - 1)) << c.name;
        EXPECT_EQ(0, program.Close()) << c.name;
    }
}

TEST_F(Browse, LiveAProtectedPageAsksThroughThePromptAndThePasswordForm) {
    std::string dir = gui::MakeProgramDir("browse-auth", kSettings);
    Program program(dir, "-nosplash " + peers_.Nginx("/nav/1.html"));
    HWND frame = program.Frame();
    ASSERT_NE(nullptr, frame);
    ASSERT_NE(nullptr, gui::WaitForDocument(frame, "Nav 1", kLoad));

    // The address names the user and a wrong password: shown masked, never in the clear.
    const std::string withPassword =
        "http://alice:wrong@127.0.0.1:" + std::to_string(peers_.nginx) + "/protected/index.html";
    ASSERT_TRUE(gui::OpenUrl(program, frame, withPassword));
    // The server refuses; the browser asks for the user name (offering the one it has), then
    // for the password in the form that hides what is typed.
    Box user = gui::WaitForBox(program, "Vorlan", kLoad, false);
    ASSERT_TRUE(user.found);
    HWND edit = GetDlgItem(user.window, 522);
    ASSERT_NE(nullptr, edit) << "a prompt dialog: " << user.text;
    EXPECT_FALSE(GetWindowLongA(edit, GWL_STYLE) & ES_PASSWORD);
    EXPECT_EQ(std::string::npos, gui::WindowText(gui::StatusBar(frame)).find("wrong"));
    SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("alice"));
    PostMessageA(user.window, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(gui::WaitUntil([&] { return !IsWindow(user.window); }, 5000));
    Box password = gui::WaitForBox(program, "Vorlan", kLoad, false);
    ASSERT_TRUE(password.found);
    EXPECT_EQ("Password: ", gui::WindowText(GetDlgItem(password.window, 521)));
    edit = GetDlgItem(password.window, 522);
    EXPECT_TRUE(GetWindowLongA(edit, GWL_STYLE) & ES_PASSWORD);
    SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("open sesame"));
    PostMessageA(password.window, WM_COMMAND, IDOK, 0);

    ASSERT_NE(nullptr, gui::WaitForDocument(frame, "Secret", kLoad));
    const std::string field = gui::UrlField(frame);
    EXPECT_EQ(std::string::npos, field.find("wrong")) << field;
    EXPECT_NE(std::string::npos, field.find("alice:****@")) << field;
    EXPECT_EQ(0, program.Close());
}

TEST_F(Browse, LiveImagesLoadOnRequestAndAnImageMapSendsTheClickPoint) {
    std::string dir = gui::MakeProgramDir("browse-images", kSettings);  // images wait to be asked for
    const int gifs = peers_.Requests("/images/plain.gif"), bitmaps = peers_.Requests("/images/bitmap-37x11.xbm");
    Program program(dir, "-nosplash " + peers_.Nginx("/nav/map.html"));
    HWND frame = program.Frame();
    ASSERT_NE(nullptr, frame);
    HWND doc = gui::WaitForDocument(frame, "Map", kLoad);
    EXPECT_EQ(gifs, peers_.Requests("/images/plain.gif")) << "delayed";
    ASSERT_NE(nullptr, doc);
    SetWindowPos(frame, HWND_TOP, 0, 0, 800, 600, SWP_SHOWWINDOW);
    // The picture's frame is drawn in the link colour: its box on the screen.
    auto frameBox = [&](const char *name) {
        gui::Wait(400);
        gui::Image shot = gui::Screenshot(name);
        RECT page, box = {100000, 100000, -1, -1};
        GetWindowRect(doc, &page);
        for (int y = page.top; shot.Valid() && y < page.bottom - 20; ++y)
            for (int x = page.left; x < page.right - 20; ++x)
                if (shot.At(x, y) == RGB(0, 0, 255)) {
                    box.left = std::min<LONG>(box.left, x), box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1), box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
        return std::make_pair(box, shot);
    };
    auto clientPoint = [&](int x, int y) {
        POINT p = {x, y};
        ScreenToClient(doc, &p);
        return MAKELPARAM(p.x, p.y);
    };
    RECT placeholder = frameBox("browse-map-delayed").first;
    ASSERT_GT(placeholder.right, placeholder.left);
    const int middleX = (placeholder.left + placeholder.right) / 2, middleY = (placeholder.top + placeholder.bottom) / 2;
    PostMessageA(doc, WM_LBUTTONUP, 0, clientPoint(middleX, middleY));
    Box box = gui::WaitForBox(program, "Vorlan", 5000);
    EXPECT_EQ("An image which is not loaded cannot be used as an image map.", box.text);

    // A right click fetches that one picture.
    const int before = peers_.Requests("/images/plain.gif");
    PostMessageA(doc, WM_RBUTTONUP, 0, clientPoint(middleX, middleY));
    ASSERT_TRUE(gui::WaitUntil([&] { return peers_.Requests("/images/plain.gif") == before + 1; }, kLoad));
    auto loaded = frameBox("browse-map-loaded");
    RECT outer = loaded.first;
    const int frameWidth = (outer.bottom - outer.top - 37) / 2;  // plain.gif is 61 × 37
    ASSERT_EQ(61, outer.right - outer.left - 2 * frameWidth);
    int border = 0;
    while (loaded.second.At(outer.left + border, (outer.top + outer.bottom) / 2) == RGB(0, 0, 255)) ++border;
    ASSERT_GT(border, 0);
    const int clicks = peers_.Requests("/nav/1.html?3,2");
    PostMessageA(doc, WM_LBUTTONUP, 0, clientPoint(outer.left + border + 3, outer.top + border + 2));
    ASSERT_NE(nullptr, gui::WaitForDocument(frame, "Nav 1", kLoad));
    EXPECT_EQ(clicks + 1, peers_.Requests("/nav/1.html?3,2"));
    EXPECT_EQ(peers_.Nginx("/nav/1.html?3,2"), gui::UrlField(frame));

    // Load Missing Images fetches what a page still waits for; the picture already fetched is
    // shared through the image cache.
    ASSERT_TRUE(gui::OpenUrl(program, frame, peers_.Nginx("/images.html")));
    ASSERT_NE(nullptr, gui::WaitForDocument(frame, "Pictures", kLoad));
    EXPECT_EQ(bitmaps, peers_.Requests("/images/bitmap-37x11.xbm")) << "delayed";
    PostMessageA(frame, WM_COMMAND, 29, 0);
    ASSERT_TRUE(gui::WaitUntil([&] { return peers_.Requests("/images/bitmap-37x11.xbm") == bitmaps + 1; }, kLoad));
    EXPECT_EQ(gifs + 1, peers_.Requests("/images/plain.gif"));
    // The page is laid out again around the pictures, which are drawn.
    HWND pictures = gui::WaitForDocument(frame, "Pictures", kLoad);
    ASSERT_NE(nullptr, pictures);
    gui::Wait(400);
    RECT area;
    GetWindowRect(pictures, &area);
    gui::Image shot = gui::Screenshot("browse-images-missing-loaded");
    EXPECT_EQ(2u, FindPicture(shot, area, Fixture("plain.ppm")).size());
    EXPECT_EQ(1u, FindPicture(shot, area, Fixture("bitmap-37x11.pbm")).size());
    EXPECT_EQ(0, program.Close());
}

TEST_F(Browse, LiveInlineImagesShowAtTheirPlaces) {
    // With "Display Inline Images" on, a page's GIF and XBM pictures come with it.
    std::string settings = kSettings;
    settings.replace(settings.find("Display Inline Images=no"), 24, "Display Inline Images=yes");
    std::string dir = gui::MakeProgramDir("browse-inline-images", settings.c_str());
    const int bitmaps = peers_.Requests("/images/bitmap-37x11.xbm");
    Program program(dir, "-nosplash " + peers_.Nginx("/images.html"));
    HWND frame = program.Frame();
    ASSERT_NE(nullptr, frame);
    ASSERT_NE(nullptr, gui::WaitForDocument(frame, "Pictures", kLoad));
    ASSERT_TRUE(gui::WaitUntil([&] { return peers_.Requests("/images/bitmap-37x11.xbm") == bitmaps + 1; }, kLoad));
    HWND doc = gui::WaitForDocument(frame, "Pictures", kLoad);
    ASSERT_NE(nullptr, doc);
    SetWindowPos(frame, HWND_TOP, 0, 0, 800, 600, SWP_SHOWWINDOW);
    gui::Wait(400);
    RECT area;
    GetWindowRect(doc, &area);
    gui::Image shot = gui::Screenshot("browse-inline-images");
    ASSERT_TRUE(shot.Valid());
    // plain.gif, a failed picture (an HTML page), the bitmap, plain.gif again, a missing one:
    // one line, in that order, the pictures exact to the pixel.
    std::vector<POINT> gifs = FindPicture(shot, area, Fixture("plain.ppm"));
    std::vector<POINT> bits = FindPicture(shot, area, Fixture("bitmap-37x11.pbm"));
    ASSERT_EQ(2u, gifs.size());
    ASSERT_EQ(1u, bits.size());
    EXPECT_EQ(gifs[0].y, gifs[1].y);
    EXPECT_LT(gifs[0].x + 61, bits[0].x);
    EXPECT_LT(bits[0].x + 37, gifs[1].x);
    EXPECT_GE(bits[0].y, gifs[0].y);
    EXPECT_LE(bits[0].y + 11, gifs[0].y + 37);
    EXPECT_EQ(0, program.Close());
}

TEST_F(Browse, LiveSecurePagesSayHowTheyCameAndAskBeforeAnUntrustedOne) {
    // The run's test authority is trusted; a page over TLS shows with its pictures, and the
    // status bar says it came over a checked secure connection.
    ASSERT_GT(peers_.tls, 0) << "no secure peers";
    std::string settings = kSettings;
    settings.replace(settings.find("Display Inline Images=no"), 24, "Display Inline Images=yes");
    settings += "[Services]\r\nTrusted_Certificates=Z:" + peers_.ca + "\r\n";
    std::string dir = gui::MakeProgramDir("browse-secure", settings.c_str());
    Program program(dir, "-nosplash " + peers_.Secure("/images.html"));
    HWND frame = program.Frame();
    ASSERT_NE(nullptr, frame);
    ASSERT_NE(nullptr, gui::WaitForDocument(frame, "Pictures", kLoad));
    HWND bar = gui::StatusBar(frame);
    const std::string secure = "Secure page: the server's certificate was checked.";
    ASSERT_TRUE(gui::WaitUntil([&] { return gui::WindowText(bar) == secure; }, kLoad)) << gui::WindowText(bar);

    // A self-signed certificate: the question says why and asks; No loads nothing, and the
    // failure names the reason. The secure page stays.
    const std::string untrusted = "https://127.0.0.1:" + std::to_string(peers_.tlsSelf) + "/page.html";
    ASSERT_TRUE(gui::OpenUrl(program, frame, untrusted));
    Box question = gui::WaitForBox(program, "Vorlan", kLoad, false);
    ASSERT_TRUE(question.found);
    EXPECT_NE(std::string::npos, question.text.find("cannot be trusted: issued by an unknown authority")) << question.text;
    EXPECT_NE(std::string::npos, question.text.find("for this run only?")) << question.text;
    PostMessageA(question.window, WM_COMMAND, IDNO, 0);
    ASSERT_TRUE(gui::WaitUntil([&] { return !IsWindow(question.window); }, 5000));
    Box failure = gui::WaitForBox(program, "Vorlan", kLoad);
    ASSERT_TRUE(failure.found);
    EXPECT_NE(std::string::npos, failure.text.find("certificate issued by an unknown authority")) << failure.text;
    EXPECT_EQ(peers_.Secure("/images.html"), gui::UrlField(frame));
    EXPECT_TRUE(gui::WaitUntil([&] { return gui::WindowText(bar) == secure; }, kLoad)) << gui::WindowText(bar);
    EXPECT_EQ(0, program.Close());
}

TEST(BrowseGopher, AMenuShowsAsLinksAndOneLeadsToItsPageWithItsPicture) {
    const gopher_peers::Ports &ports = gopher_peers::Get();
    ASSERT_TRUE(ports.ok()) << "no Gopher peers";
    std::string settings = kSettings;
    settings.replace(settings.find("Display Inline Images=no"), 24, "Display Inline Images=yes");
    std::string dir = gui::MakeProgramDir("gopher-menu", settings.c_str());
    const std::string menu = gopher_peers::Address(ports.gophernicus, "/");
    Program program(dir, "-nosplash " + menu);
    HWND frame = program.Frame();
    ASSERT_NE(nullptr, frame);
    HWND doc = gui::WaitForDocument(frame, "Untitled", kLoad);
    ASSERT_NE(nullptr, doc);
    EXPECT_EQ(menu, gui::UrlField(frame));

    // Copy gives the menu as text: its items, and its information lines as text of their own.
    PostMessageA(frame, WM_COMMAND, 13, 0);
    std::string text;
    ASSERT_TRUE(gui::WaitUntil([&] {
        text = gui::Clipboard();
        return text.find("Port zero") != std::string::npos;
    }, 5000)) << text;
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        line.erase(0, line.find_first_not_of(" \t"));
        lines.push_back(line);
    }
    for (const char *item : {"Select one of:", "Vorlan test tree", "Welcome to the test tree.", "A page",
                             "About this tree", "A picture", "Search the tree", "A terminal", "Port zero"})
        EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), item)) << item << " in " << text;

    // The first thing in the link colour is the first item, "A page": a click there follows it.
    SetWindowPos(frame, HWND_TOP, 0, 0, 800, 600, SWP_SHOWWINDOW);
    gui::Wait(400);
    gui::Image shot = gui::Screenshot("gopher-menu");
    ASSERT_TRUE(shot.Valid());
    RECT area;
    GetWindowRect(doc, &area);
    POINT link = {-1, -1};
    for (int y = area.top; link.y < 0 && y < area.bottom - 20; ++y)
        for (int x = area.left; x < area.right - 20; ++x)
            if (shot.At(x, y) == RGB(0, 0, 255)) {
                link = {x + 4, y + 4};
                break;
            }
    ASSERT_GE(link.y, 0) << "no link on the screen";
    ScreenToClient(doc, &link);
    PostMessageA(doc, WM_LBUTTONUP, 0, MAKELPARAM(link.x, link.y));
    HWND page = gui::WaitForDocument(frame, "Gopher page", kLoad);
    ASSERT_NE(nullptr, page);
    EXPECT_EQ(gopher_peers::Address(ports.gophernicus, "/h/page.html"), gui::UrlField(frame));

    // The page's picture came inline, over Gopher too.
    ASSERT_TRUE(gui::WaitUntil([&] {
        return gui::ReadFile(gui::WindowsPath(ports.dir + "/gophernicus.log")).find("g/picture.gif") != std::string::npos;
    }, kLoad));
    gui::Wait(600);
    GetWindowRect(page, &area);
    EXPECT_EQ(1u, FindPicture(gui::Screenshot("gopher-page"), area, Fixture("plain.ppm")).size());
    EXPECT_EQ(0, program.Close());
}

namespace {

BOOL CALLBACK DescribeControl(HWND hwnd, LPARAM lp) {
    char cls[64] = "";
    GetClassNameA(hwnd, cls, sizeof cls);
    *reinterpret_cast<std::string *>(lp) += std::string(cls) + " '" + gui::WindowText(hwnd) + "'; ";
    return TRUE;
}

// The classes and texts of a dialog's controls, for a failure message.
std::string Controls(HWND dialog) {
    std::string all;
    EnumChildWindows(dialog, DescribeControl, reinterpret_cast<LPARAM>(&all));
    return all;
}

// Fills in the save dialog titled caption, which must propose proposed, with name and OK.
void SaveAs(const Program &program, const char *caption, const std::string &proposed, const std::string &name) {
    HWND dialog = WaitForDialog(program, caption, nullptr, kLoad);
    ASSERT_NE(nullptr, dialog) << caption;
    HWND field = FileNameField(dialog, proposed);
    ASSERT_NE(nullptr, field) << "no field proposing " << proposed << ": " << Controls(dialog);
    SendMessageA(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()));
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
}

// The rows of the page in which the link colour appears, grouped into the links one above the
// other: each link's box on the screen.
std::vector<RECT> LinkBoxes(const gui::Image &shot, const RECT &page) {
    std::vector<RECT> links;
    for (int y = page.top; shot.Valid() && y < page.bottom - 20; ++y) {
        RECT row = {100000, y, -1, y + 1};
        for (int x = page.left; x < page.right - 20; ++x)
            if (shot.At(x, y) == RGB(0, 0, 255)) row.left = std::min<LONG>(row.left, x), row.right = x + 1;
        if (row.right < 0) continue;
        if (!links.empty() && links.back().bottom >= y - 1) {
            RECT &last = links.back();
            last.bottom = y + 1, last.left = std::min(last.left, row.left), last.right = std::max(last.right, row.right);
        } else {
            links.push_back(row);
        }
    }
    return links;
}

// Waits for a file to reach its full size and gives its bytes.
std::string WaitForFileOf(const std::string &path, size_t size) {
    std::string bytes;
    gui::WaitUntil(
        [&] {
            bytes = gui::ReadFile(path);
            return bytes.size() >= size;
        },
        kLoad);
    return bytes;
}

bool Exists(const std::string &path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

TEST_F(Browse, LiveSavingGoesThroughTheSaveDialog) {
    std::string dir = gui::MakeProgramDir("browse-save", kSettings);
    const std::string saved = dir + "\\saved.bin", second = dir + "\\second.bin", cancelled = dir + "\\stopped.txt";
    for (const std::string &path : {saved, second, cancelled, saved + ".part", second + ".part", cancelled + ".part"})
        DeleteFileA(path.c_str());
    const std::string large = gui::ReadFile(gui::WindowsPath(peers_.dir + "/site/large.bin"));
    ASSERT_EQ(3000000u, large.size());

    Program program(dir, "-nosplash " + peers_.Nginx("/save.html"));
    HWND frame = program.Frame();
    ASSERT_NE(nullptr, frame);
    HWND doc = gui::WaitForDocument(frame, "Save", kLoad);
    ASSERT_NE(nullptr, doc);
    SetWindowPos(frame, HWND_TOP, 0, 0, 800, 600, SWP_SHOWWINDOW);
    gui::Wait(400);
    RECT page;
    GetWindowRect(doc, &page);
    std::vector<RECT> links = LinkBoxes(gui::Screenshot("browse-save-page"), page);
    ASSERT_EQ(2u, links.size()) << "the large file, and the large file behind a redirection";
    auto ctrlClick = [&](const RECT &link) {
        POINT p = {(link.left + link.right) / 2, (link.top + link.bottom) / 2};
        ScreenToClient(doc, &p);
        ASSERT_TRUE(gui::BringToFront(frame));
        INPUT ctrl{};
        ctrl.type = INPUT_KEYBOARD;
        ctrl.ki.wVk = VK_CONTROL;
        SendInput(1, &ctrl, sizeof ctrl);
        gui::Wait(300);  // the browser has seen Ctrl go down before the click arrives
        PostMessageA(doc, WM_LBUTTONUP, MK_CONTROL, MAKELPARAM(p.x, p.y));
        gui::Wait(300);
        ctrl.ki.dwFlags = KEYEVENTF_KEYUP;
        SendInput(1, &ctrl, sizeof ctrl);
    };

    // Ctrl+click: the dialog proposes the file's name and takes a new one; the bytes are nginx's.
    ctrlClick(links[0]);
    SaveAs(program, "Download 3.0 MB file to:", "large.bin", saved);
    EXPECT_TRUE(WaitForFileOf(saved, large.size()) == large);

    // The link behind a redirection saves its target; the file exists, so the dialog asks first.
    DeleteFileA(saved.c_str());
    { std::ofstream(saved, std::ios::binary) << "an older file"; }
    ctrlClick(links[1]);
    SaveAs(program, "Download 3.0 MB file to:", "large.bin", saved);
    HWND dialog = WaitForDialog(program, "Download 3.0 MB file to:", nullptr, 5000);
    HWND ask = WaitForDialog(program, "Download 3.0 MB file to:", dialog, 5000);
    ASSERT_NE(nullptr, ask) << "replacing a file asks";
    PostMessageA(ask, WM_COMMAND, IDYES, 0);
    EXPECT_TRUE(WaitForFileOf(saved, large.size()) == large);

    // Ctrl+Enter in the URL field downloads the address typed.
    HWND field = gui::UrlFieldWindow(frame);
    ASSERT_TRUE(gui::BringToFront(frame));
    gui::Keys({VK_TAB});
    SendMessageA(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(peers_.Nginx("/moved-large").c_str()));
    gui::Keys({VK_CONTROL, VK_RETURN});
    SaveAs(program, "Download 3.0 MB file to:", "large.bin", second);
    EXPECT_TRUE(WaitForFileOf(second, large.size()) == large);

    // A download stopped with Esc leaves nothing under the name chosen, nor beside it.
    const std::string trickle = peers_.Fixture("/trickle?n=400&ms=25");
    ASSERT_TRUE(gui::BringToFront(frame));
    gui::Keys({VK_TAB});
    SendMessageA(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(trickle.c_str()));
    gui::Keys({VK_CONTROL, VK_RETURN});
    // The name proposed from "trickle?n=..." cut to eight characters, the "?" no file name takes.
    SaveAs(program, "Download 400 byte file to:", "trickle_", cancelled);
    HWND bar = gui::StatusBar(frame);
    ASSERT_TRUE(gui::WaitUntil([&] { return Exists(cancelled + ".part"); }, kLoad)) << "the transfer runs";
    gui::Wait(500);
    ASSERT_TRUE(gui::BringToFront(frame));
    gui::Keys({VK_ESCAPE});
    // A cancelled download is no failure to report.
    ASSERT_TRUE(gui::WaitUntil([&] { return gui::WindowText(bar).empty(); }, 5000));
    Box box = gui::WaitForBox(program, "Vorlan", 500);
    EXPECT_FALSE(box.found) << box.text;
    EXPECT_FALSE(Exists(cancelled));
    EXPECT_FALSE(Exists(cancelled + ".part"));
    EXPECT_EQ("", gui::WindowText(bar));

    // The page stays as it was through all of it.
    EXPECT_NE(nullptr, gui::WaitForDocument(frame, "Save", kLoad));
    EXPECT_EQ(1u, gui::Documents(frame).size());
    EXPECT_EQ(0, program.Close());
}

TEST_F(Browse, LiveAPictureAddressShowsThePictureAndOtherContentIsOfferedForSaving) {
    std::string dir = gui::MakeProgramDir("browse-picture", kSettings);  // inline images wait
    const int gifs = peers_.Requests("/images/plain.gif");
    Program program(dir, "-nosplash " + peers_.Nginx("/images/plain.gif"));
    HWND frame = program.Frame();
    ASSERT_NE(nullptr, frame);
    HWND doc = gui::WaitForDocument(frame, "Untitled", kLoad);
    ASSERT_NE(nullptr, doc);
    SetWindowPos(frame, HWND_TOP, 0, 0, 800, 600, SWP_SHOWWINDOW);
    struct Case { const char *open, *shown, *picture; };
    const Case cases[] = {
        {nullptr, "/images/plain.gif", "plain.ppm"},  // the start address
        {"/images/found.xbm", "/images/bitmap-37x11.xbm", "bitmap-37x11.pbm"},  // behind a 302
    };
    for (const Case &c : cases) {
        if (c.open) gui::OpenUrl(program, frame, peers_.Nginx(c.open));
        ASSERT_TRUE(gui::WaitUntil([&] { return gui::UrlField(frame) == peers_.Nginx(c.shown); }, kLoad)) << c.shown;
        ASSERT_NE(nullptr, (doc = gui::WaitForDocument(frame, "Untitled", kLoad)));
        gui::Wait(500);
        RECT area;
        GetWindowRect(doc, &area);
        gui::Image shot = gui::Screenshot(std::string("browse-picture-") + (c.shown + 8));
        EXPECT_EQ(1u, FindPicture(shot, area, Fixture(c.picture)).size()) << c.shown;
    }
    EXPECT_EQ(peers_.Nginx("/images/bitmap-37x11.xbm"), gui::UrlField(frame)) << "where the redirection led";
    EXPECT_EQ(gifs + 1, peers_.Requests("/images/plain.gif")) << "fetched once, as the page";

    // Content that nothing shows is offered for saving; a cancel keeps the page shown.
    ASSERT_TRUE(gui::OpenUrl(program, frame, peers_.Nginx("/large.bin")));
    HWND dialog = WaitForDialog(program, "Download 3.0 MB file to:", nullptr, kLoad);
    ASSERT_NE(nullptr, dialog);
    EXPECT_NE(nullptr, FileNameField(dialog, "large.bin"));
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    gui::WaitForBox(program, "Vorlan", 5000);
    EXPECT_NE(nullptr, gui::WaitForDocument(frame, "Untitled", kLoad));
    EXPECT_EQ(peers_.Nginx("/images/bitmap-37x11.xbm"), gui::UrlField(frame));
    EXPECT_EQ(0, program.Close());
}

TEST_F(Browse, LiveTemporaryFilesOfViewersAreDeletedAtExit) {
    // A viewer for binary data that only looks at its file; temporary files on.
    std::string settings = std::string(kSettings) +
                           "[Viewers]\r\n"
                           "Use_Temporary_Files=yes\r\n"
                           "TYPE0=application/octet-stream\r\n"
                           "application/octet-stream=C:\\windows\\system32\\cmd.exe /c rem %s\r\n";
    std::string dir = gui::MakeProgramDir("browse-viewer", settings.c_str());
    char folder[MAX_PATH + 1] = "";
    ASSERT_GT(GetTempPathA(sizeof folder, folder), 0u);
    auto temporaryFiles = [&] {
        std::vector<std::string> names;
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((std::string(folder) + "gtr*.bin").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do names.push_back(std::string(folder) + found.cFileName);
            while (FindNextFileA(search, &found));
            FindClose(search);
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> before = temporaryFiles();

    Program program(dir, "-nosplash " + peers_.Nginx("/nav/1.html"));
    HWND frame = program.Frame();
    ASSERT_NE(nullptr, frame);
    ASSERT_NE(nullptr, gui::WaitForDocument(frame, "Nav 1", kLoad));
    ASSERT_TRUE(gui::OpenUrl(program, frame, peers_.Nginx("/large.bin")));
    std::vector<std::string> made;
    ASSERT_TRUE(gui::WaitUntil(
        [&] {
            made.clear();
            for (const std::string &name : temporaryFiles())
                if (std::find(before.begin(), before.end(), name) == before.end()) made.push_back(name);
            return made.size() == 1 && gui::ReadFile(made[0]).size() == 3000000u;
        },
        kLoad))
        << "the viewer's file, whole, in the temporary folder";
    EXPECT_NE(nullptr, gui::WaitForDocument(frame, "Nav 1", kLoad)) << "the page stays";
    EXPECT_EQ(0, program.Close());
    EXPECT_FALSE(Exists(made[0])) << made[0];
}
