// pxvorlan.exe driven from outside under Wine: start-up with and without the splash window and
// the network, the Preferences dialog and the settings file, keys typed at the frame, and
// screenshots checked at known pixels.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "GuiDriver.h"

using gui::Box;
using gui::Program;

namespace {

const char kNoNetwork[] =
    "Cannot find support for Windows Sockets.  Your TCP/IP network may not be functioning properly.  "
    "Proceeding without network support";

const char kSettings[] =
    "[Main]\r\n"
    "Display Inline Images=no\r\n"
    "Anchor Underline=yes\r\n"
    "Home Page=pxinit/px-init.htm\r\n"
    "Help_File=pxinit\\help.htm\r\n"
    "[Services]\r\n"
    "Proxy_Server=\r\n"
    "NNTP_Server=news.example\r\n"
    "[Styles]\r\n"
    "Default_Style_Sheet=MixedMedium\r\n"
    "[Document Caching]\r\n"
    "Number=4\r\n";

using Keys = std::map<std::string, std::string>;  // "[Section] key" -> value

Keys ParseIni(const std::string &text) {
    Keys keys;
    std::istringstream in(text);
    std::string line, section;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if (line[0] == '[') {
            section = line;
            continue;
        }
        size_t eq = line.find('=');
        keys[section + " " + line.substr(0, eq)] = eq == std::string::npos ? "" : line.substr(eq + 1);
    }
    return keys;
}

std::string Settings(const std::string &dir) { return gui::ReadFile(dir + "\\pxvorlan.ini"); }

}  // namespace

TEST(StartUp, SplashWindowThenFrame) {
    std::string dir = gui::MakeProgramDir("splash", kSettings);
    Program program(dir, "-local");
    ASSERT_TRUE(program.Started());
    HWND splash = program.WaitForWindow("Vorlan_Splash", "Pelorix Vorlan", 10000);
    ASSERT_NE(nullptr, splash);
    RECT r;
    GetWindowRect(splash, &r);
    EXPECT_EQ(402, r.right - r.left);
    EXPECT_EQ(242, r.bottom - r.top);
    EXPECT_TRUE(GetWindowLongA(splash, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ((GetSystemMetrics(SM_CXSCREEN) - 402) / 2, r.left);

    HWND frame = program.Frame();
    ASSERT_NE(nullptr, frame);
    // The maximized start page's title joins the frame's.
    EXPECT_EQ(0u, gui::WindowText(frame).find("Pelorix Vorlan"));
    // The splash's own timer removes it after 3 s; nothing else does.
    DWORD start = GetTickCount();
    while (IsWindow(splash) && GetTickCount() - start < 8000) gui::Wait(50);
    EXPECT_FALSE(IsWindow(splash));
    EXPECT_GE(GetTickCount() - start, 500u) << "still there once the frame is up";
    EXPECT_FALSE(gui::WaitForBox(program, "Vorlan", 200).found) << "-local: no network warning";
    EXPECT_EQ(0, program.Close());
}

TEST(StartUp, NoSplashOption) {
    std::string dir = gui::MakeProgramDir("nosplash", kSettings);
    Program program(dir, "-nosplash -local");
    ASSERT_NE(nullptr, program.Frame());
    EXPECT_EQ(nullptr, program.FindWindowNow("Vorlan_Splash"));
    gui::Wait(300);
    EXPECT_EQ(nullptr, program.FindWindowNow("Vorlan_Splash"));
    EXPECT_EQ(0, program.Close());
}

TEST(StartUp, NoNetworkWarningOnlyWhenTheWantedLibraryIsMissing) {
    // The relay shim asked for but not beside the program: no socket library can be bound.
    std::string shim = kSettings;
    shim.replace(shim.find("[Services]\r\n"), 12, "[Services]\r\nUse_PX_Ward=yes\r\n");
    struct Case { const char *args; const char *ini; bool warns; };
    const Case cases[] = {{"-nosplash", shim.c_str(), true},
                          {"-nosplash", kSettings, false},  // the platform's library binds
                          {"-nosplash -local", shim.c_str(), false},
                          {"-nosplash -localhost", kSettings, false}};
    for (const Case &c : cases) {
        std::string dir = gui::MakeProgramDir("network", c.ini);
        Program program(dir, c.args);
        Box box = gui::WaitForBox(program, "Vorlan", c.warns ? 20000 : 0);
        if (c.warns) {
            ASSERT_TRUE(box.found) << c.args;
            EXPECT_EQ(kNoNetwork, box.text);
        }
        HWND frame = program.Frame();
        ASSERT_NE(nullptr, frame) << c.args;
        if (!c.warns) {
            EXPECT_FALSE(gui::WaitForBox(program, "Vorlan", 500).found) << c.args;
        }
        EXPECT_EQ(0, program.Close()) << c.args;
    }
}

TEST(Preferences, OkWritesExactlyItsFourKeys) {
    std::string dir = gui::MakeProgramDir("prefs-ok", kSettings);
    Program program(dir, "-nosplash -local");
    HWND frame = program.Frame();
    ASSERT_NE(nullptr, frame);
    // Start-up writes the style sheets it registered back; the dialog starts from there.
    ASSERT_NE(nullptr, gui::WaitForDocument(frame, "Welcome to Vorlan", 20000));
    Keys before = ParseIni(Settings(dir));
    EXPECT_EQ("1", before["[Styles] Count_Style_Sheets"]);
    PostMessageA(frame, WM_COMMAND, 17, 0);
    Box dialog = gui::WaitForBox(program, "Preferences", 10000, false);
    ASSERT_TRUE(dialog.found);
    HWND d = dialog.window;
    EXPECT_EQ(BST_UNCHECKED, SendMessageA(GetDlgItem(d, 1089), BM_GETCHECK, 0, 0));
    EXPECT_EQ(BST_CHECKED, SendMessageA(GetDlgItem(d, 1090), BM_GETCHECK, 0, 0));
    EXPECT_EQ("", gui::WindowText(GetDlgItem(d, 1091)));
    EXPECT_EQ("MixedMedium", gui::WindowText(GetDlgItem(d, 1092))) << "the built-in sheet, selected";
    SendMessageA(GetDlgItem(d, 1089), BM_SETCHECK, BST_CHECKED, 0);
    SendMessageA(GetDlgItem(d, 1090), BM_SETCHECK, BST_UNCHECKED, 0);
    SendMessageA(GetDlgItem(d, 1091), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("http://proxy.example:8080/"));
    PostMessageA(d, WM_COMMAND, IDOK, 0);
    DWORD start = GetTickCount();
    while (IsWindow(d) && GetTickCount() - start < 5000) gui::Wait(20);
    EXPECT_EQ("", gui::WindowText(gui::FindChild(frame, "Vorlan_BHBar")));
    EXPECT_EQ(0, program.Close());

    Keys expected = before;
    expected["[Main] Display Inline Images"] = "yes";
    expected["[Main] Anchor Underline"] = "no";
    expected["[Services] Proxy_Server"] = "http://proxy.example:8080/";
    expected["[Styles] Default_Style_Sheet"] = "MixedMedium";
    EXPECT_EQ(expected, ParseIni(Settings(dir)));
}

TEST(Preferences, CancelWritesNothing) {
    std::string dir = gui::MakeProgramDir("prefs-cancel", kSettings);
    Program program(dir, "-nosplash -local");
    HWND frame = program.Frame();
    ASSERT_NE(nullptr, frame);
    ASSERT_NE(nullptr, gui::WaitForDocument(frame, "Welcome to Vorlan", 20000));
    const std::string afterStartUp = Settings(dir);
    PostMessageA(frame, WM_COMMAND, 17, 0);
    Box dialog = gui::WaitForBox(program, "Preferences", 10000, false);
    ASSERT_TRUE(dialog.found);
    SendMessageA(GetDlgItem(dialog.window, 1089), BM_SETCHECK, BST_CHECKED, 0);
    SendMessageA(GetDlgItem(dialog.window, 1091), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("http://x.example/"));
    PostMessageA(dialog.window, WM_COMMAND, IDCANCEL, 0);
    gui::Wait(300);
    EXPECT_FALSE(IsWindow(dialog.window));
    EXPECT_EQ(0, program.Close());
    EXPECT_EQ(afterStartUp, Settings(dir));
}

TEST(Frame, AcceleratorAndCloseKeys) {
    std::string dir = gui::MakeProgramDir("keys", kSettings);
    Program program(dir, "-nosplash -local");
    HWND frame = program.Frame();
    ASSERT_NE(nullptr, frame);
    ASSERT_NE(nullptr, gui::WaitForDocument(frame, "Welcome to Vorlan", 20000));
    ASSERT_TRUE(gui::BringToFront(frame));
    // Ctrl+N: New Window opens the start page in a second window.
    gui::Keys({VK_CONTROL, 'N'});
    DWORD start = GetTickCount();
    while (gui::Documents(frame).size() < 2 && GetTickCount() - start < 10000) gui::Wait(50);
    EXPECT_EQ(2u, gui::Documents(frame).size());
    // Ctrl+P: Print asks for a printer first (the Print dialog, or the system's word that there
    // is none, under the same caption).
    ASSERT_NE(nullptr, gui::WaitForDocument(frame, "Welcome to Vorlan", 20000));
    ASSERT_TRUE(gui::BringToFront(frame));
    gui::Keys({VK_CONTROL, 'P'});
    Box box = gui::WaitForBox(program, "Print", 10000);
    ASSERT_TRUE(box.found);
    gui::WaitForBox(program, "Error!", 1000);  // the dialog's failure, when there is no printer
    // Close All: with no document window, Print is grayed and its accelerator does nothing.
    ASSERT_TRUE(gui::BringToFront(frame));
    PostMessageA(frame, WM_COMMAND, 7, 0);
    start = GetTickCount();
    while (!gui::Documents(frame).empty() && GetTickCount() - start < 10000) gui::Wait(50);
    EXPECT_TRUE(gui::Documents(frame).empty());
    ASSERT_TRUE(gui::BringToFront(frame));
    gui::Keys({VK_CONTROL, 'P'});
    EXPECT_FALSE(gui::WaitForBox(program, "Error!", 500).found);
    // Alt+F4 closes the frame and ends the program.
    ASSERT_TRUE(gui::BringToFront(frame));
    gui::Keys({VK_MENU, VK_F4});
    EXPECT_EQ(0, program.WaitForExit(10000));
}

TEST(Frame, MenuHelpOnScreen) {
    std::string dir = gui::MakeProgramDir("screen", kSettings);
    Program program(dir, "-nosplash -local");
    HWND frame = program.Frame();
    ASSERT_NE(nullptr, frame);
    // The frame alone: its start page is closed again.
    ASSERT_NE(nullptr, gui::WaitForDocument(frame, "Welcome to Vorlan", 20000));
    PostMessageA(frame, WM_COMMAND, 7, 0);
    DWORD closing = GetTickCount();
    while (!gui::Documents(frame).empty() && GetTickCount() - closing < 10000) gui::Wait(50);
    SetWindowPos(frame, HWND_TOP, 40, 30, 700, 500, SWP_SHOWWINDOW);
    ASSERT_TRUE(gui::BringToFront(frame));
    HWND bar = gui::FindChild(frame, "Vorlan_BHBar");
    HWND toolbar = gui::FindChild(frame, "Vorlan_TBar");
    ASSERT_NE(nullptr, bar);
    ASSERT_NE(nullptr, toolbar);
    RECT barRect, toolRect;
    GetWindowRect(bar, &barRect);
    GetWindowRect(toolbar, &toolRect);

    // Counts the dark pixels of the status text box.
    auto darkInText = [&](const gui::Image &shot) {
        int n = 0;
        for (int y = barRect.top + 7; y < barRect.bottom - 5; ++y)
            for (int x = barRect.left + 7; x < barRect.left + 250; ++x) {
                COLORREF c = shot.At(x, y);
                n += GetRValue(c) < 90 && GetGValue(c) < 90 && GetBValue(c) < 90;
            }
        return n;
    };

    // The File menu opens with its first item highlighted; its help shows in the status bar.
    gui::Keys({VK_MENU, 'F'});
    gui::Wait(300);
    EXPECT_EQ("Create a New Window", gui::WindowText(bar));
    gui::Image help = gui::Screenshot("frame-menu-help");
    ASSERT_TRUE(help.Valid());
    EXPECT_GT(darkInText(help), 40);

    gui::Keys({VK_ESCAPE});
    gui::Keys({VK_ESCAPE});
    gui::Wait(300);
    EXPECT_EQ("", gui::WindowText(bar));
    gui::Image idle = gui::Screenshot("frame-idle");
    ASSERT_TRUE(idle.Valid());
    EXPECT_EQ(0, darkInText(idle));

    // The toolbar: button face, with a dark line along its bottom edge; the MDI client below.
    COLORREF face = GetSysColor(COLOR_BTNFACE);
    EXPECT_EQ(face, idle.At(toolRect.left + 20, toolRect.top + 5));
    EXPECT_EQ(face, idle.At(toolRect.right - 20, toolRect.bottom - 3));
    EXPECT_EQ(GetSysColor(COLOR_WINDOWTEXT), idle.At(toolRect.left + 20, toolRect.bottom - 1));
    EXPECT_EQ(GetSysColor(COLOR_APPWORKSPACE), idle.At(toolRect.left + 20, toolRect.bottom + 20));
    // The status bar's top line and the empty gauge box.
    EXPECT_EQ(GetSysColor(COLOR_WINDOWTEXT), idle.At(barRect.left + 20, barRect.top));
    EXPECT_EQ(face, idle.At(barRect.right - 30, (barRect.top + barRect.bottom) / 2));
    EXPECT_EQ(0, program.Close());
}

TEST(Shutdown, WritesBackTheGlobalHistoryItRead) {
    // A history written by hand is read at start-up and written back, in the program's own
    // form, at the end of the Windows session and again at shutdown; nothing in it is lost.
    const std::string history = "<title>Global History</title>\n<a href=\"http://kept.example/\">Kept</a>\n";
    const std::string kept = "<a href=\"http://kept.example/\" name=\"0\">Kept</a><p>\n";
    std::string dir = gui::MakeProgramDir("history", kSettings);
    { std::ofstream(dir + "\\globhist.htm", std::ios::binary) << history; }
    {
        Program program(dir, "-nosplash -local");
        HWND frame = program.Frame();
        ASSERT_NE(nullptr, frame);
        DWORD_PTR answer = 0;
        EXPECT_TRUE(SendMessageTimeoutA(frame, WM_QUERYENDSESSION, 0, 0, SMTO_NORMAL, 5000, &answer));
        EXPECT_EQ(TRUE, static_cast<BOOL>(answer)) << "the session may end";
        SendMessageTimeoutA(frame, WM_ENDSESSION, TRUE, 0, SMTO_NORMAL, 5000, &answer);
        std::string written = gui::ReadFile(dir + "\\globhist.htm");
        EXPECT_EQ(0u, written.find("<title>Global History</title>\n\n<h1>Global History Page</h1>\n")) << written;
        EXPECT_NE(std::string::npos, written.find(kept)) << written;
        EXPECT_EQ(0, program.Close());
    }
    EXPECT_NE(std::string::npos, gui::ReadFile(dir + "\\globhist.htm").find(kept));
}
