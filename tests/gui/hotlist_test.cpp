// pxvorlan.exe's hotlist and global history, driven from outside under Wine: links drawn in the
// visited colour once followed (and after a restart), the history file written at shutdown and
// at the end of the Windows session, the Add Current command, and the HotList/History dialog
// with each of its buttons, its enabling rules and Export through the common save dialog.
// Every page is a local file of the test's own program directory.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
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
    "Anchor_Visitation_Horizon=1\r\n"
    "[Settings]\r\n"
    "Anchor Color=0,0,255\r\n"
    "Anchor Color Visited=200,0,130\r\n"
    "[Document Caching]\r\n"
    "Number=4\r\n";

const COLORREF kLink = RGB(0, 0, 255), kVisited = RGB(200, 0, 130);
const int kLoad = 20000;

// The dialog's controls.
enum { kList = 657, kAdd = 658, kAddress = 659, kDelete = 660, kScan = 661, kExport = 662, kGoto = 663, kClose = 664 };

// A program directory of its own (no hotlist or history yet) with the test pages in it.
std::string PagesDir(const std::string &name) {
    std::string dir = gui::MakeProgramDir(name, kSettings);
    for (const char *file : {"exported.htm", "history-export.htm"})
        DeleteFileA((dir + "\\" + file).c_str());
    std::ofstream(dir + "\\a.htm", std::ios::binary)
        << "<title>Page A</title><h1>Page A</h1>\n<p><a href=\"b.htm\">Go to page B</a>\n"
           "<p>Some words between the links.\n<p><a href=\"c.htm\">Go to page C</a>\n"
           "<p><a href=\"c.htm\"><img src=\"pic.gif\" alt=\"\"></a>\n";
    std::ofstream(dir + "\\b.htm", std::ios::binary) << "<title>Page B</title><h1>Page B</h1><p>Second page.\n";
    std::ofstream(dir + "\\c.htm", std::ios::binary) << "<title>Page C</title><h1>Page C</h1><p>Third page.\n";
    return dir;
}

// The address the browser gives a local file.
std::string FileAddress(const std::string &path) {
    std::string address = "file:///";
    for (char c : path) address += c == '\\' ? '/' : c == ':' ? '|' : c;
    return address;
}

int Count(const gui::Image &shot, const RECT &r, COLORREF colour) {
    int n = 0;
    for (int y = std::max<LONG>(r.top, 0); y < std::min<LONG>(r.bottom, shot.height); ++y)
        for (int x = std::max<LONG>(r.left, 0); x < std::min<LONG>(r.right, shot.width); ++x) n += shot.At(x, y) == colour;
    return n;
}

// The boxes of the links on the screen in either link colour, top to bottom (rows of those
// colours one below the other make one box).
std::vector<RECT> LinkBoxes(const gui::Image &shot, const RECT &page) {
    std::vector<RECT> links;
    for (int y = page.top; shot.Valid() && y < page.bottom - 20; ++y) {
        RECT row = {100000, y, -1, y + 1};
        for (int x = page.left; x < page.right - 20; ++x) {
            COLORREF c = shot.At(x, y);
            if (c == kLink || c == kVisited) row.left = std::min<LONG>(row.left, x), row.right = x + 1;
        }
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

// Shows the frame at a fixed size and takes a screenshot with the page's rectangle.
gui::Image Shot(HWND frame, HWND doc, const std::string &name, RECT *page) {
    SetWindowPos(frame, HWND_TOP, 0, 0, 800, 600, SWP_SHOWWINDOW);
    gui::Wait(500);
    GetWindowRect(doc, page);
    return gui::Screenshot(name);
}

void Click(HWND doc, const RECT &link) {
    POINT p = {(link.left + link.right) / 2, (link.top + link.bottom) / 2};
    ScreenToClient(doc, &p);
    PostMessageA(doc, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    PostMessageA(doc, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
}

// A line of the dialog's list. Across processes the list answers in UTF-16 whatever is asked,
// so it is asked for that, with room to spare.
std::string ListLine(HWND dialog, int index) {
    HWND list = GetDlgItem(dialog, kList);
    LRESULT n = SendMessageW(list, LB_GETTEXTLEN, index, 0);
    if (n == LB_ERR) return "(none)";
    std::vector<wchar_t> wide(static_cast<size_t>(n) * 2 + 2, L'\0');
    SendMessageW(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(wide.data()));
    char text[1024] = "";
    WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, text, sizeof text, nullptr, nullptr);
    return text;
}

int Lines(HWND dialog) { return static_cast<int>(SendMessageA(GetDlgItem(dialog, kList), LB_GETCOUNT, 0, 0)); }

// Selects a line as a click would: the selection, then the list's notification.
void Select(HWND dialog, int index) {
    SendMessageA(GetDlgItem(dialog, kList), LB_SETCURSEL, index, 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kList, LBN_SELCHANGE), 0);
}

void Press(HWND dialog, int button) {
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
}

// Which of Goto, Delete, Add Current, Scan Current and Export are enabled, as "GDASE" with a
// '-' for each one that is not.
std::string Enabled(HWND dialog) {
    std::string s;
    const std::pair<int, char> buttons[] = {{kGoto, 'G'}, {kDelete, 'D'}, {kAdd, 'A'}, {kScan, 'S'}, {kExport, 'E'}};
    for (const auto &b : buttons) s += IsWindowEnabled(GetDlgItem(dialog, b.first)) ? b.second : '-';
    return s;
}

HWND OpenDialog(const Program &program, HWND frame, int command, const char *caption) {
    PostMessageA(frame, WM_COMMAND, command, 0);
    Box dialog = gui::WaitForBox(program, caption, 10000, false);
    if (dialog.found) gui::Wait(200);
    return dialog.found ? dialog.window : nullptr;
}

}  // namespace

TEST(History, FollowedLinksAreDrawnAsVisitedAndTheHistoryOutlivesTheProgram) {
    const std::string dir = PagesDir("history-visited");
    const std::string a = FileAddress(dir + "\\a.htm"), b = FileAddress(dir + "\\b.htm");
    {
        Program program(dir, "-nosplash -local " + a);
        HWND frame = program.Frame();
        ASSERT_NE(nullptr, frame);
        HWND doc = gui::WaitForDocument(frame, "Page A", kLoad);
        ASSERT_NE(nullptr, doc);
        RECT page;
        gui::Image shot = Shot(frame, doc, "history-fresh", &page);
        ASSERT_TRUE(shot.Valid());
        EXPECT_EQ(0, Count(shot, page, kVisited)) << "a fresh program directory has visited nothing";
        std::vector<RECT> links = LinkBoxes(shot, page);
        ASSERT_GE(links.size(), 2u) << "two text links (and a linked picture)";

        Click(doc, links[0]);
        ASSERT_NE(nullptr, gui::WaitForDocument(frame, "Page B", kLoad));
        PostMessageA(frame, WM_COMMAND, 18, 0);  // Back
        ASSERT_NE(nullptr, gui::WaitForDocument(frame, "Page A", kLoad));
        shot = Shot(frame, doc, "history-visited", &page);
        EXPECT_GT(Count(shot, links[0], kVisited), 30) << "the followed link";
        EXPECT_EQ(0, Count(shot, links[0], kLink));
        EXPECT_EQ(0, Count(shot, links[1], kVisited)) << "the other link";
        EXPECT_GT(Count(shot, links[1], kLink), 30);
        EXPECT_EQ(0, program.Close());
    }
    // Written at shutdown, newest first, in the history page's own form.
    const std::string history = gui::ReadFile(dir + "\\globhist.htm");
    EXPECT_EQ(0u, history.find("<title>Global History</title>\n\n<h1>Global History Page</h1>\n<a href=\"")) << history;
    size_t atB = history.find("<a href=\"" + b + "\" name=\""), atA = history.find("<a href=\"" + a + "\" name=\"");
    ASSERT_NE(std::string::npos, atB) << history;
    ASSERT_NE(std::string::npos, atA) << history;
    EXPECT_NE(std::string::npos, history.find("\">Page B</a><p>\n", atB)) << history;

    {
        // The next run reads it back: the link is visited from the start. The end of the
        // Windows session writes the history too.
        Program program(dir, "-nosplash -local " + a);
        HWND frame = program.Frame();
        ASSERT_NE(nullptr, frame);
        HWND doc = gui::WaitForDocument(frame, "Page A", kLoad);
        ASSERT_NE(nullptr, doc);
        RECT page;
        gui::Image shot = Shot(frame, doc, "history-restarted", &page);
        std::vector<RECT> links = LinkBoxes(shot, page);
        ASSERT_GE(links.size(), 2u);
        EXPECT_GT(Count(shot, links[0], kVisited), 30);
        EXPECT_EQ(0, Count(shot, links[1], kVisited));

        ASSERT_TRUE(DeleteFileA((dir + "\\globhist.htm").c_str()));
        DWORD_PTR answer = 0;
        SendMessageTimeoutA(frame, WM_QUERYENDSESSION, 0, 0, SMTO_NORMAL, 5000, &answer);
        SendMessageTimeoutA(frame, WM_ENDSESSION, TRUE, 0, SMTO_NORMAL, 5000, &answer);
        const std::string atSessionEnd = gui::ReadFile(dir + "\\globhist.htm");
        EXPECT_NE(std::string::npos, atSessionEnd.find("\">Page B</a><p>\n")) << atSessionEnd;
        EXPECT_NE(std::string::npos, atSessionEnd.find("\">Page A</a><p>\n")) << atSessionEnd;
        EXPECT_EQ(0, program.Close());
    }
}

TEST(HotList, TheDialogGoesToDeletesAddsScansAndExports) {
    const std::string dir = PagesDir("hotlist-dialog");
    const std::string a = FileAddress(dir + "\\a.htm");
    // A hand-written hotlist: a relative link and one elsewhere.
    std::ofstream(dir + "\\hotlist.htm", std::ios::binary)
        << "<h1>Mine</h1>\n<ul><li><a href=\"b.htm\">Entry B</a>\n<li><a href=\"http://two.example/\">Entry Two</a></ul>\n";
    Program program(dir, "-nosplash -local " + a);
    HWND frame = program.Frame();
    ASSERT_NE(nullptr, frame);
    HWND doc = gui::WaitForDocument(frame, "Page A", kLoad);
    ASSERT_NE(nullptr, doc);

    // Add Current To Hotlist: saved at once.
    PostMessageA(frame, WM_COMMAND, 21, 0);
    ASSERT_TRUE(gui::WaitUntil([&] { return gui::ReadFile(dir + "\\hotlist.htm").find(">Page A</a>") != std::string::npos; },
                               5000));
    EXPECT_EQ("<title>HotList</title>\n\n<h1>HotList Page</h1>\n"
              "<a href=\"" + FileAddress(dir + "\\b.htm") + "\">Entry B</a><p>\n"
              "<a href=\"http://two.example/\">Entry Two</a><p>\n"
              "<a href=\"" + a + "\">Page A</a><p>\n",
              gui::ReadFile(dir + "\\hotlist.htm"));

    HWND dialog = OpenDialog(program, frame, 22, "HotList");
    ASSERT_NE(nullptr, dialog);
    ASSERT_EQ(3, Lines(dialog));
    EXPECT_EQ("Entry B", ListLine(dialog, 0));
    EXPECT_EQ(FileAddress(dir + "\\b.htm"), gui::WindowText(GetDlgItem(dialog, kAddress))) << "the first line is selected";
    EXPECT_EQ("GDASE", Enabled(dialog));
    Select(dialog, 1);
    EXPECT_EQ("http://two.example/", gui::WindowText(GetDlgItem(dialog, kAddress)));

    // Add Current again: the title is there, nothing changes. Scan Current: the two links with
    // a text; the linked picture adds nothing.
    Press(dialog, kAdd);
    EXPECT_EQ(3, Lines(dialog));
    Press(dialog, kScan);
    ASSERT_EQ(5, Lines(dialog));
    EXPECT_EQ("Go to page B", ListLine(dialog, 3));
    EXPECT_EQ("Go to page C", ListLine(dialog, 4));
    EXPECT_NE(std::string::npos, gui::ReadFile(dir + "\\hotlist.htm").find(">Go to page C</a><p>\n"));

    // Delete the selected line: the file follows at once.
    Select(dialog, 1);
    Press(dialog, kDelete);
    ASSERT_EQ(4, Lines(dialog));
    EXPECT_EQ("Entry B", ListLine(dialog, 0));
    EXPECT_EQ("Page A", ListLine(dialog, 1));
    EXPECT_EQ(std::string::npos, gui::ReadFile(dir + "\\hotlist.htm").find("two.example"));

    // The history lists by the second: the visits below are a second apart.
    gui::Wait(1100);
    // Export: a new name typed in the common save dialog; the page opens in the active window.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(kExport, BN_CLICKED), 0);
    Box save = gui::WaitForBox(program, "Export Hotlist", 10000, false);
    ASSERT_TRUE(save.found);
    gui::Wait(300);
    HWND field = gui::FileNameField(save.window, "hotlist-export.htm");
    ASSERT_NE(nullptr, field);
    const std::string exported = dir + "\\exported.htm";
    SendMessageA(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(exported.c_str()));
    PostMessageA(save.window, WM_COMMAND, IDOK, 0);
    ASSERT_EQ(doc, gui::WaitForDocument(frame, "HotList", kLoad));
    EXPECT_EQ(gui::ReadFile(dir + "\\hotlist.htm"), gui::ReadFile(exported));

    // Goto: the entry loads into the window the dialog was opened for.
    gui::Wait(1100);
    Select(dialog, 2);
    Press(dialog, kGoto);
    EXPECT_TRUE(gui::WaitUntil([&] { return !IsWindow(dialog); }, 5000));
    EXPECT_TRUE(gui::WaitUntil([&] { return gui::WindowText(doc) == "Page B"; }, kLoad)) << gui::WindowText(doc);
    EXPECT_EQ(1u, gui::Documents(frame).size());

    // History: newest first, Add and Scan never enabled; deleting every line leaves only Close.
    dialog = OpenDialog(program, frame, 20, "History");
    ASSERT_NE(nullptr, dialog);
    ASSERT_EQ(3, Lines(dialog)) << "page A, the exported page, page B";
    EXPECT_EQ("Page B", ListLine(dialog, 0));
    EXPECT_EQ("Page A", ListLine(dialog, 2));
    EXPECT_EQ("GD--E", Enabled(dialog));
    while (Lines(dialog) > 0) Press(dialog, kDelete);
    EXPECT_EQ("-----", Enabled(dialog));
    EXPECT_EQ("", gui::WindowText(GetDlgItem(dialog, kAddress)));
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);  // Esc
    EXPECT_TRUE(gui::WaitUntil([&] { return !IsWindow(dialog); }, 5000));

    // Without a document window the dialog opens with Add and Scan disabled, and Goto opens a
    // new window.
    PostMessageA(frame, WM_COMMAND, 7, 0);  // Close All
    ASSERT_TRUE(gui::WaitUntil([&] { return gui::Documents(frame).empty(); }, 5000));
    dialog = OpenDialog(program, frame, 22, "HotList");
    ASSERT_NE(nullptr, dialog);
    EXPECT_EQ("GD--E", Enabled(dialog));
    Select(dialog, 3);
    EXPECT_EQ("Go to page C", ListLine(dialog, 3));
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kList, LBN_DBLCLK), 0);
    EXPECT_NE(nullptr, gui::WaitForDocument(frame, "Page C", kLoad));
    EXPECT_EQ(0, program.Close());
    // The visits of this run, in the history written at shutdown.
    EXPECT_NE(std::string::npos, gui::ReadFile(dir + "\\globhist.htm").find(">Page C</a><p>\n"));
}
