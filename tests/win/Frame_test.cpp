// The frame window in this process under Wine: children and layout, menu state (which only the
// owning process can read under Wine), command dispatch and forwarding, menu help, the status
// bar's text and gauge pixels, the URL bar's keys and buttons, and the logo.
//
// A plain recording window stands in as the document window's MDI child: the frame only ever
// talks to a document window through messages, so the recorder sees exactly what a document
// window would. Tests with "Keys" in their name type with SendInput and hold the desktop lock.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../common/TestFrontEnd.h"
#include "App.h"
#include "BHBar.h"
#include "Buttons.h"
#include "ERR.h"
#include "Frame.h"
#include "HTAnchor.h"
#include "HTBounded.h"
#include "HTList.h"
#include "HTMLWin.h"
#include "ImageCacheWin.h"
#include "Plan.h"
#include "Prefs.h"
#include "ShellWindows.h"
#include "Toolbar.h"
#include "UserMessages.h"
#include "WAIT.h"
#include "WAITWin.h"
#include "resource.h"

#include "MainLoopPump.h"
#include "ShellTable.h"

namespace {

// Each entry is "caption|text", so a test can check both with one string. SetUp empties it before
// and after the frame is built, and tests empty it again before each step they check.
std::vector<std::string> g_boxes;
void RecordBox(const ERR_Box *box) { g_boxes.push_back(std::string(box->caption) + "|" + box->text); }

std::vector<int> g_commands;  // WM_COMMAND identifiers the stand-in document window received
int g_initMenus = 0;

// Records first and then hands every message to DefMDIChildProcA, because the MDI client relies on
// that procedure for activation, sizing and the window menu. Only the low word of wParam is kept,
// so a notification code in the high word doesn't show up in g_commands.
LRESULT CALLBACK DocumentStandIn(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_COMMAND) g_commands.push_back(LOWORD(wp));
    if (msg == WM_INITMENU) ++g_initMenus;
    return DefMDIChildProcA(hwnd, msg, wp, lp);
}

void Pump(int ms) { PumpLikeTheMainLoop(ms); }

// Text beyond 2047 characters is cut off; a window without text, or a failed call, gives an empty
// string.
std::string Text(HWND hwnd) {
    char buf[2048] = "";
    GetWindowTextA(hwnd, buf, sizeof buf);
    return buf;
}

// Presses the keys in order and releases them in reverse.
void Keys(std::initializer_list<WORD> keys) {
    std::vector<INPUT> in;
    for (WORD k : keys) {
        INPUT i{};
        i.type = INPUT_KEYBOARD;
        i.ki.wVk = k;
        in.push_back(i);
    }
    // The iterator starts one past the last key and is stepped back before it is read.
    // {VK_CONTROL, 'B'} therefore becomes Ctrl down, B down, B up, Ctrl up, and the modifier is
    // held for the whole of the letter.
    for (auto it = keys.end(); it != keys.begin();) {
        INPUT i{};
        i.type = INPUT_KEYBOARD;
        i.ki.wVk = *--it;
        i.ki.dwFlags = KEYEVENTF_KEYUP;
        in.push_back(i);
    }
    // One call for the whole sequence keeps other keyboard input from slipping in between the
    // events.
    SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
    // SendInput only queues the events. Their effects appear once the messages are dispatched, so
    // callers can check results as soon as Keys returns.
    Pump(150);
}

// GetMenuState returns 0xFFFFFFFF for an identifier the menu doesn't contain.
UINT MenuState(HMENU menu, int command) { return GetMenuState(menu, command, MF_BYCOMMAND); }
// With that value both bits test as set, so an absent command counts as grayed. A false result
// therefore shows both that the item exists and that it is enabled.
bool Grayed(HMENU menu, int command) { return (MenuState(menu, command) & (MF_GRAYED | MF_DISABLED)) != 0; }

// Gives each test its own frame, shown and in the foreground, with no document window. A test that
// needs one calls Activate, and TearDown releases whatever that made.
class FrameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_boxes.clear();
        g_commands.clear();
        g_initMenus = 0;
        HINSTANCE instance = GetModuleHandleA(nullptr);
        App_ReadSystemValues();
        ShellTable_register(RecordBox, false);  // nothing is laid out
        // Connects the wait module to the status bar: the text and gauge values it reports go to
        // these two functions.
        WAITWin_SetStatusBar(BHBar_SetText, BHBar_SetGauge);
        // A failed ASSERT here leaves SetUp at once and the test body is skipped, but TearDown
        // still runs. That is why frame_ starts as null and is tested with IsWindow before it is
        // destroyed.
        ASSERT_EQ(0, App_InitUserInterface(instance));
        WNDCLASSA wc{};
        wc.lpfnWndProc = DocumentStandIn;
        wc.hInstance = instance;
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = "FrameTest_Document";
        // The result is ignored on purpose: from the second test in the same process on, the class
        // already exists, the call fails and the earlier registration goes on being used.
        RegisterClassA(&wc);
        frame_ = Frame_Create(instance);
        ASSERT_NE(nullptr, frame_);
        // The fixed size gives the layout and pixel tests room to work in. SendInput delivers to
        // the foreground window, so the frame also has to be brought to the front before any keys
        // are typed.
        SetWindowPos(frame_, HWND_TOP, 20, 20, 760, 540, SWP_SHOWWINDOW);
        SetForegroundWindow(frame_);
        Pump(100);
        g_boxes.clear();
    }
    void TearDown() override {
        WAIT_AfterMessage();
        if (IsWindow(frame_)) DestroyWindow(frame_);
        Pump(20);
        // The plans go last. The panel was handed pointers to them, so the windows must be gone
        // and the queue drained before the memory is released.
        for (Plan *p : plans_) {
            // The history entries are string literals, so there is nothing to free but the list
            // itself.
            HTList_delete(p->history);
            delete p;
        }
        TestFrontEnd_reset();
    }

    // A document window stand-in, made the active one with its history of n entries at index.
    Plan *Activate(int entries, int index, const char *shown = nullptr) {
        MDICREATESTRUCTA mcs{};
        mcs.szClass = "FrameTest_Document";
        mcs.szTitle = "Document";
        mcs.hOwner = GetModuleHandleA(nullptr);
        mcs.x = mcs.y = mcs.cx = mcs.cy = CW_USEDEFAULT;
        // An MDI child has to be created through the client window, which returns the new handle
        // as the message result.
        HWND child = reinterpret_cast<HWND>(SendMessageA(CC_MDIClient(), WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
        // EXPECT and not ASSERT, because ASSERT macros return without a value and can't be used in
        // a function that returns a pointer.
        EXPECT_NE(nullptr, child);
        Plan *plan = new Plan{};
        plan->kind = PLAN_KIND_HTML;
        plan->window = child;
        plan->history = HTList_new();
        static const char *addresses[] = {"http://a.example/", "http://b.example/", "http://c.example/"};
        for (int i = 0; i < entries; ++i) HTList_addObject(plan->history, const_cast<char *>(addresses[i % 3]));
        plan->history_index = index;
        if (shown) {
            // One static document serves all calls, so a second call with an address would change
            // what an earlier plan shows as well.
            static HTDocument document{};
            document.anchor = HTAnchor_parent(HTAnchor_findAddress(shown));
            plan->document = &document;
        }
        plans_.push_back(plan);
        Panel_Select(PANEL_URL, plan, 1);
        Pump(50);
        return plan;
    }

    HWND frame_ = nullptr;
    std::vector<Plan *> plans_;
};

// Gives the child's rectangle in the frame's client coordinates. GetWindowRect reports screen
// coordinates, and MapWindowPoints converts the RECT as two points, its top left and bottom right
// corners.
RECT ChildRect(HWND frame, HWND child) {
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, frame, reinterpret_cast<POINT *>(&r), 2);
    return r;
}

}  // namespace

TEST_F(FrameTest, ToolbarStatusBarAndClientShareTheFrame) {
    RECT client;
    GetClientRect(frame_, &client);
    RECT tb = ChildRect(frame_, Toolbar_Window()), sb = ChildRect(frame_, BHBar_Window()),
         mdi = ChildRect(frame_, CC_MDIClient());
    // The next checks fix a stack without gaps or overlap: toolbar at the top, status bar at the
    // bottom, and the MDI client filling exactly what is left between their edges.
    EXPECT_EQ(0, tb.top);
    EXPECT_EQ(Toolbar_Height(), tb.bottom);
    EXPECT_EQ(client.right, tb.right);
    EXPECT_EQ(client.bottom - BHBar_Height(), sb.top);
    EXPECT_EQ(client.bottom, sb.bottom);
    EXPECT_EQ(tb.bottom, mdi.top);
    EXPECT_EQ(sb.top, mdi.bottom);
    EXPECT_EQ(ID_TOOLBAR, GetDlgCtrlID(Toolbar_Window()));
    EXPECT_EQ(ID_STATUS_BAR, GetDlgCtrlID(BHBar_Window()));
    EXPECT_EQ(ID_MDI_CLIENT, GetDlgCtrlID(CC_MDIClient()));
    EXPECT_EQ("Pelorix Vorlan", Text(frame_));
    // No document window: the URL bar is hidden and the frame is the command window.
    EXPECT_EQ(PANEL_NONE, Panel_Current());
    EXPECT_FALSE(IsWindowVisible(Panel_Window(PANEL_URL)));
    EXPECT_EQ(frame_, CC_CommandWindow());
}

TEST_F(FrameTest, MenuHasEveryItemInItsPlace) {
    HMENU menu = GetMenu(frame_);
    // An ASSERT, since the table below indexes popups 0 to 4.
    ASSERT_EQ(5, GetMenuItemCount(menu));
    struct Item { int popup, pos; UINT id; const char *text; };
    const Item items[] = {
        {0, 0, 1, "&New Window\tCtrl+N"}, {0, 1, 2, "Open &URL...\tCtrl+U"}, {0, 3, 5, "Save &As..."},
        {0, 4, 6, "&Close\tCtrl+F4"}, {0, 7, 8, "&Print\tCtrl+P"}, {0, 11, 11, "E&xit\tAlt+F4"},
        {1, 0, 12, "Cu&t\tCtrl+X"}, {1, 6, 30, "Find Again\tCtrl+G"}, {1, 8, 4, "&View Source..."},
        {1, 10, 17, "&Preferences..."}, {2, 0, 18, "&Back\tCtrl+B"}, {2, 4, 22, "&Hotlist...\tCtrl+H"},
        {2, 8, 28, "&Reload\tCtrl+R"}, {3, 2, 25, "&Arrange Icons"}, {4, 0, 26, "Vorlan &Help Page"},
        {4, 2, 27, "&About Vorlan..."},
    };
    // Positions count from zero and include separators, so they change when a separator is added,
    // even if the identifiers stay the same.
    for (const Item &it : items) {
        HMENU sub = GetSubMenu(menu, it.popup);
        char text[64] = "";
        GetMenuStringA(sub, it.pos, text, sizeof text, MF_BYPOSITION);
        EXPECT_EQ(it.id, GetMenuItemID(sub, it.pos)) << it.text;
        EXPECT_STREQ(it.text, text);
    }
    // The table only samples the items; these totals catch one that was added or removed elsewhere
    // in the popup.
    EXPECT_EQ(12, GetMenuItemCount(GetSubMenu(menu, 0)));
    EXPECT_EQ(11, GetMenuItemCount(GetSubMenu(menu, 1)));
    EXPECT_EQ(9, GetMenuItemCount(GetSubMenu(menu, 2)));
}

TEST_F(FrameTest, WithoutDocumentWindowTheDocumentCommandsAreGrayed) {
    HMENU menu = GetMenu(frame_);
    // The frame sets the gray state when it gets WM_INITMENU, which normally comes as a menu
    // opens. No menu is opened here, so the message is sent by hand.
    SendMessageA(frame_, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
    // Cut, Paste and Clear too: with no window there is no field to edit.
    const int needDocument[] = {18, 19, 13, 16, 30, 29, 28, 5, 8, 4, 21, 6, 7, 12, 14, 15};
    // Together the two lists name each command from 1 to 30 exactly once. A new command in that
    // range belongs in one of them.
    const int available[] = {1, 2, 3, 9, 10, 11, 17, 20, 22, 23, 24, 25, 26, 27};
    for (int c : needDocument) EXPECT_TRUE(Grayed(menu, c)) << c;
    for (int c : available) EXPECT_FALSE(Grayed(menu, c)) << c;

    // With a document window active, the menu state is that window's to decide.
    Plan *doc = Activate(1, 0);
    SendMessageA(frame_, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
    EXPECT_EQ(1, g_initMenus);
    EXPECT_EQ(doc->window, CC_CommandWindow());
}

TEST_F(FrameTest, CommandsWithoutDocumentWindow) {
    // A null box means the command must finish without any message box. Otherwise exactly one box
    // must appear, with this caption and text.
    struct Case { int command; const char *box; };
    const Case cases[] = {
        {8, "Error!|ERROR. (0x00000000 - 0xffff)\nCC_Forward: unable to forward message 0x8.\n"},
        {5, "Error!|ERROR. (0x00000000 - 0xffff)\nCC_Forward: unable to forward message 0x5.\n"},
        {18, nullptr},  // Back checks for a window itself
        {13, nullptr},
        // New Window opens the start address, here the program directory itself: the load
        // fails and the window closes again.
        {1, "Vorlan|The attempt to load 'file:////' failed.\ncan't access requested file"},
        {23, nullptr},
    };
    for (const Case &c : cases) {
        g_boxes.clear();
        SendMessageA(frame_, WM_COMMAND, MAKEWPARAM(c.command, 0), 0);
        if (c.box) {
            // ASSERT stops the test here if nothing was recorded, since the next line reads the
            // first element.
            ASSERT_EQ(1u, g_boxes.size()) << c.command;
            EXPECT_EQ(c.box, g_boxes[0]);
        } else {
            EXPECT_TRUE(g_boxes.empty()) << c.command;
        }
    }
    // The name stays empty when the MDI client has no child at all, and the comparison below then
    // passes as well.
    char cls[64] = "";
    HWND child = GetWindow(CC_MDIClient(), GW_CHILD);
    if (child) GetClassNameA(child, cls, sizeof cls);
    EXPECT_STRNE("Vorlan_HTML", cls) << "the window of the failed load is closed";
    EXPECT_EQ(nullptr, Plan_first());
    // The logo opens the home page, here one that is not beside the test program.
    g_boxes.clear();
    SendMessageA(frame_, WM_COMMAND, MAKEWPARAM(336, 0), 0);
    ASSERT_EQ(1u, g_boxes.size());
    // Only the start and the end of the message are compared, because the path between them
    // depends on where the test program lies.
    EXPECT_EQ(0u, g_boxes[0].find("Vorlan|The attempt to load 'file:///")) << g_boxes[0];
    EXPECT_NE(std::string::npos, g_boxes[0].find("/pxinit/px-init.htm' failed.")) << g_boxes[0];
    EXPECT_EQ(nullptr, Plan_first());
    // A window-list command goes to default frame processing, quietly.
    g_boxes.clear();
    SendMessageA(frame_, WM_COMMAND, MAKEWPARAM(120, 0), 0);
    EXPECT_TRUE(g_boxes.empty());
}

TEST_F(FrameTest, HelpPageOpensAnHtmlHelpFileAsADocument) {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    std::string dir = std::string(temp) + "vorlan-help";
    CreateDirectoryA(dir.c_str(), nullptr);
    {
        // The file is opened without sharing, so the handle must be closed before the page can be
        // loaded.
        HANDLE f = CreateFileA((dir + "\\help.htm").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        const char page[] = "<title>Using Vorlan</title><p>Help.";
        DWORD written = 0;
        // The size leaves out the literal's terminating zero, so the file holds only the HTML
        // text.
        WriteFile(f, page, sizeof page - 1, &written, nullptr);
        CloseHandle(f);
    }
    // The help file name is looked up relative to the program directory, so pointing that at the
    // temporary directory makes "help.htm" resolve to the page just written.
    HTBoundedCopy(gApp.programDirectory, sizeof gApp.programDirectory, dir.c_str());
    HTBoundedCopy(gPrefs.helpFile, sizeof gPrefs.helpFile, "");
    SendMessageA(frame_, WM_COMMAND, MAKEWPARAM(CMD_HELP_PAGE, 0), 0);
    EXPECT_TRUE(g_boxes.empty()) << "no help file: nothing happens";
    EXPECT_EQ(nullptr, Plan_first());

    HTBoundedCopy(gPrefs.helpFile, sizeof gPrefs.helpFile, "help.htm");
    SendMessageA(frame_, WM_COMMAND, MAKEWPARAM(CMD_HELP_PAGE, 0), 0);
    EXPECT_TRUE(g_boxes.empty()) << (g_boxes.empty() ? "" : g_boxes[0]);
    Plan *help = Plan_first();
    ASSERT_NE(nullptr, help);
    EXPECT_EQ("Using Vorlan", Text(static_cast<HWND>(help->window)));
    // The frame opened this window itself, so it isn't in plans_ and TearDown wouldn't release its
    // plan. It is closed before its file and directory are removed.
    Plan_closeAll();
    gApp.programDirectory[0] = '\0';
    DeleteFileA((dir + "\\help.htm").c_str());
    RemoveDirectoryA(dir.c_str());
}

TEST_F(FrameTest, DocumentCommandsReachTheActiveWindow) {
    Activate(2, 0);
    const int forwarded[] = {4, 5, 8, 12, 13, 14, 15, 16, 18, 19, 21, 28, 29, 30};
    for (int c : forwarded) SendMessageA(frame_, WM_COMMAND, MAKEWPARAM(c, 0), 0);
    // Comparing whole vectors checks the order too, and that no command arrived twice or went
    // missing.
    EXPECT_EQ(std::vector<int>(std::begin(forwarded), std::end(forwarded)), g_commands);
    EXPECT_TRUE(g_boxes.empty());
}

TEST_F(FrameTest, TheSharedPaletteIsRealisedAgainWhenThePaletteChanges) {
    EXPECT_EQ(0, SendMessageA(frame_, WM_QUERYNEWPALETTE, 0, 0)) << "no shared palette on this display";
    ASSERT_EQ(1, GlobalPalette_createFor(8));
    gPrefs.useGlobalPalette = 1;
    EXPECT_EQ(TRUE, SendMessageA(frame_, WM_QUERYNEWPALETTE, 0, 0));
    // wParam names the window that caused the change. The frame answers for another window's
    // change but must ignore its own, or realising the palette would set off the next change
    // without end.
    EXPECT_EQ(TRUE, SendMessageA(frame_, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(GetDesktopWindow()), 0));
    EXPECT_EQ(0, SendMessageA(frame_, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(frame_), 0)) << "its own change";
    // The preference is global and goes back to 0 before the palette is freed, so nothing goes on
    // using it.
    gPrefs.useGlobalPalette = 0;
    EXPECT_EQ(0, SendMessageA(frame_, WM_QUERYNEWPALETTE, 0, 0)) << "not in use";
    GlobalPalette_free();
    EXPECT_TRUE(g_boxes.empty());
}

TEST_F(FrameTest, ResetCommandWindowHidesTheUrlBar) {
    Activate(1, 0);
    EXPECT_EQ(PANEL_URL, Panel_Current());
    EXPECT_TRUE(IsWindowVisible(Panel_Window(PANEL_URL)));
    EXPECT_EQ(Panel_Window(PANEL_URL), Shell_ActivePanel());
    // Undoes what Activate set up: no current panel, no active document, and the frame is again
    // the target for commands.
    SendMessageA(frame_, UM_RESETCOMMANDWINDOW, 0, 0);
    EXPECT_EQ(PANEL_NONE, Panel_Current());
    EXPECT_FALSE(IsWindowVisible(Panel_Window(PANEL_URL)));
    EXPECT_EQ(frame_, CC_CommandWindow());
    EXPECT_EQ(nullptr, Panel_ActiveDocument());
    EXPECT_EQ(nullptr, Shell_ActivePanel());
}

TEST_F(FrameTest, MenuHelpFollowsTheHighlightedItem) {
    HMENU menu = GetMenu(frame_);
    struct Case { UINT item, flags; HMENU menu; const char *text; };
    // The cases run in order on one frame. Those with empty text follow ones that set some, so
    // they also show that the old help is cleared. Flags of 0xFFFF with a null menu are how
    // Windows reports that the menu was closed.
    const Case cases[] = {
        {1, MF_STRING, menu, "Create a New Window"},
        {18, MF_STRING, menu, "Previous Page in Window History"},
        {115, MF_STRING, menu, "Activate This Window"},
        {121, MF_STRING, menu, "Activate This Window"},
        {122, MF_STRING, menu, "Activate the Select Window Dialog"},
        {0, MF_POPUP, menu, ""},
        {30, MF_STRING, menu, "Repeat Previous Find"},
        {SC_CLOSE, MF_SYSMENU, menu, ""},
        {17, MF_STRING, menu, "Configure User Options"},
        {0, 0xFFFF, nullptr, ""},
    };
    for (const Case &c : cases) {
        SendMessageA(frame_, WM_MENUSELECT, MAKEWPARAM(c.item, c.flags), reinterpret_cast<LPARAM>(c.menu));
        EXPECT_STREQ(c.text, BHBar_Text()) << c.item;
        char read[300] = "";
        // Reads the same text by message as well, since other programs see the bar only that way.
        SendMessageA(BHBar_Window(), WM_GETTEXT, sizeof read, reinterpret_cast<LPARAM>(read));
        EXPECT_STREQ(c.text, read);
    }
    // The same item again does not load its text again.
    SendMessageA(frame_, WM_MENUSELECT, MAKEWPARAM(1, MF_STRING), reinterpret_cast<LPARAM>(menu));
    // Overwriting the bar makes a reload visible: if the repeated message loaded the help again,
    // this text would be lost.
    BHBar_SetText("a load in progress");
    SendMessageA(frame_, WM_MENUSELECT, MAKEWPARAM(1, MF_STRING), reinterpret_cast<LPARAM>(menu));
    EXPECT_STREQ("a load in progress", BHBar_Text());
}

TEST_F(FrameTest, StatusBarDrawsTextAndGauge) {
    HWND bar = BHBar_Window();
    // Pixels are read straight from the window, with no pumping after a setter, so the setters
    // must have drawn before they return.
    HDC dc = GetDC(bar);
    RECT text, gauge;
    BHBar_Boxes(&text, &gauge);
    const COLORREF ink = GetSysColor(COLOR_WINDOWTEXT), face = GetSysColor(COLOR_BTNFACE);
    const int width = gauge.right - gauge.left;
    EXPECT_EQ(App_SmallScreen() ? 50 : 100, width);
    const int y = (gauge.top + gauge.bottom) / 2;

    BHBar_SetGauge(30);
    // The samples lie on either side of the 30% mark. With a width of 100 the bar ends at 30 and
    // pixels 25 and 35 are read; with a width of 50 it ends at 15 and pixels 12 and 17 are read.
    EXPECT_EQ(ink, GetPixel(dc, gauge.left + width * 25 / 100, y));
    EXPECT_EQ(face, GetPixel(dc, gauge.left + width * 35 / 100, y));
    BHBar_SetGauge(10);
    EXPECT_EQ(ink, GetPixel(dc, gauge.left + width * 5 / 100, y));
    EXPECT_EQ(face, GetPixel(dc, gauge.left + width * 20 / 100, y)) << "cut back to 10%";
    // Values outside 0 to 100 are clamped: 250 fills the gauge and -1 empties it. The right edge
    // of a RECT is exclusive, so the last gauge pixel is at right - 1.
    BHBar_SetGauge(250);
    EXPECT_EQ(100, BHBar_GaugeValue());
    EXPECT_EQ(ink, GetPixel(dc, gauge.right - 1, y));
    BHBar_SetGauge(-1);
    EXPECT_EQ(0, BHBar_GaugeValue());
    EXPECT_EQ(face, GetPixel(dc, gauge.left, y));

    // Counts pixels of exactly the button text colour. Text should give more than 50, and an empty
    // string none, which shows that the old text was erased.
    auto inkPixels = [&] {
        int n = 0;
        const COLORREF textInk = GetSysColor(COLOR_BTNTEXT);
        for (int x = text.left; x < text.right; ++x)
            for (int yy = text.top; yy < text.bottom; ++yy) n += GetPixel(dc, x, yy) == textInk;
        return n;
    };
    BHBar_SetText("Accessing URL: http://example.org/");
    EXPECT_GT(inkPixels(), 50);
    BHBar_SetText("");
    EXPECT_EQ(0, inkPixels());
    ReleaseDC(bar, dc);

    std::string longText(300, 'x');
    // The 'y' marks the last character that fits. Of the 300 given, 255 are kept: 254 times 'x'
    // and then the 'y'.
    longText[254] = 'y';
    BHBar_SetText(longText.c_str());
    EXPECT_EQ(std::string(254, 'x') + "y", BHBar_Text());
    EXPECT_EQ(255, SendMessageA(bar, WM_GETTEXTLENGTH, 0, 0));
}

TEST_F(FrameTest, BackAndForwardFollowTheHistory) {
    struct Case { int entries, index; int back, forward; };  // faces: 0 up, 2 disabled
    // Index 0 is the newest page and higher numbers are older. With three entries, index 0 can
    // only go back, 1 can go both ways and 2 can only go forward; with one entry or none both
    // buttons are disabled.
    const Case cases[] = {{0, 0, 2, 2}, {1, 0, 2, 2}, {3, 0, 0, 2}, {3, 1, 0, 0}, {3, 2, 2, 0}};
    for (const Case &c : cases) {
        Activate(c.entries, c.index);
        EXPECT_EQ(c.back, PushButton_Face(URLBar_BackButton())) << c.entries << "@" << c.index;
        EXPECT_EQ(c.forward, PushButton_Face(URLBar_ForwardButton())) << c.entries << "@" << c.index;
    }
}

TEST_F(FrameTest, PushButtonTracksTheMouseAndSendsOnRelease) {
    Activate(3, 1);
    HWND back = URLBar_BackButton();
    // Mouse messages carry x in the low word and y in the high word, relative to the button. x =
    // 40 lies outside the button, while 5 and 10 lie inside.
    auto at = [](int x, int y) { return MAKELPARAM(x, y); };
    SendMessageA(back, WM_LBUTTONDOWN, MK_LBUTTON, at(10, 10));
    // Face 1 is the pressed look. The help text appears with the press and is cleared on release,
    // whether or not the command is sent.
    EXPECT_EQ(1, PushButton_Face(back));
    EXPECT_STREQ("Previous Page in Window History", BHBar_Text());
    SendMessageA(back, WM_MOUSEMOVE, MK_LBUTTON, at(40, 10));
    EXPECT_EQ(0, PushButton_Face(back)) << "dragged off";
    SendMessageA(back, WM_MOUSEMOVE, MK_LBUTTON, at(5, 5));
    EXPECT_EQ(1, PushButton_Face(back)) << "dragged back";
    SendMessageA(back, WM_MOUSEMOVE, MK_LBUTTON, at(40, 10));
    SendMessageA(back, WM_LBUTTONUP, 0, at(40, 10));
    EXPECT_TRUE(g_commands.empty()) << "released outside";
    EXPECT_STREQ("", BHBar_Text());

    SendMessageA(back, WM_LBUTTONDOWN, MK_LBUTTON, at(10, 10));
    SendMessageA(back, WM_LBUTTONUP, 0, at(10, 10));
    EXPECT_EQ(std::vector<int>{CMD_BACK}, g_commands);
    EXPECT_EQ(0, PushButton_Face(back));
    EXPECT_STREQ("", BHBar_Text());
}

TEST_F(FrameTest, LogoTurnsWhileBusyAndKeepsItsImage) {
    Activate(1, 0);
    HWND logo = URLBar_Logo();
    EXPECT_EQ(0, AnimButton_CurrentImage(logo));
    // The busy state reaches the logo through the URL bar.
    WaitFrame frame;
    WaitFrame *base = WAIT_Push(&frame, 1, "Accessing URL: http://example.org/");
    EXPECT_EQ(1, AnimButton_Running(logo));
    // The loop subtracts before it compares as a signed number, so it still ends on time if the
    // tick counter wraps round to zero meanwhile.
    DWORD end = GetTickCount() + 450;
    while (static_cast<int>(end - GetTickCount()) > 0) WAIT_Update(-1), Sleep(5);
    WAIT_Pop(base);
    EXPECT_EQ(0, AnimButton_Running(logo));
    int first = AnimButton_CurrentImage(logo);
    // A range, because the number of images shown in 450 ms depends on how promptly the machine
    // runs the loop.
    EXPECT_GE(first, 2);
    EXPECT_LE(first, 6);
    Pump(250);
    EXPECT_EQ(first, AnimButton_CurrentImage(logo)) << "stands still when idle";

    // Here the messages go directly to the URL bar without a wait frame, and pumping alone must
    // keep the logo turning.
    SendMessageA(Panel_Window(PANEL_URL), UM_BUSYBEGIN, 0, 0);
    Pump(250);
    SendMessageA(Panel_Window(PANEL_URL), UM_BUSYEND, 0, 0);
    EXPECT_GT(AnimButton_CurrentImage(logo), first) << "a second busy period continues";
}

TEST_F(FrameTest, UrlFieldKeys) {
    Plan *plan = Activate(2, 0, "http://shown.example/page.html");
    HWND field = URLBar_Field();
    EXPECT_EQ("http://shown.example/page.html", Text(field));
    EXPECT_EQ(1023, SendMessageA(field, EM_GETLIMITTEXT, 0, 0));

    struct Case { std::initializer_list<WORD> keys; const char *entry; };
    // Each way ends in the one report of a failed load (there is no network here): into the
    // window, into a new window (closed again), or to disk.
    const Case cases[] = {
        {{VK_RETURN}, "load"},
        {{VK_SHIFT, VK_RETURN}, "new window"},
        {{VK_CONTROL, VK_RETURN}, "download"},
    };
    for (const Case &c : cases) {
        // The case before may have opened and closed another window, so the plan is made active
        // again before each round.
        Panel_Select(PANEL_URL, plan, 1);
        SetForegroundWindow(frame_);
        SetFocus(field);
        SetWindowTextA(field, "http://typed.example/");
        g_boxes.clear();
        Keys(c.keys);
        ASSERT_EQ(1u, g_boxes.size()) << c.entry;
        // The reason depends on this machine's name service.
        EXPECT_EQ(0u, g_boxes[0].find("Vorlan|The attempt to load 'http://typed.example/' failed.")) << c.entry;
        EXPECT_STREQ("http://typed.example/", URLBar_LastTyped());
        // The focus went to the frame, which hands it on to the active document window.
        EXPECT_EQ(plan->window, GetFocus()) << c.entry;
    }

    g_boxes.clear();
    // Esc puts the shown address back and leaves the field.
    SetFocus(field);
    Keys({'X', 'Y', 'Z'});
    // Only a difference is checked, as the exact text depends on where the caret was and whether
    // anything was selected.
    EXPECT_NE("http://shown.example/page.html", Text(field));
    Keys({VK_ESCAPE});
    EXPECT_EQ("http://shown.example/page.html", Text(field));
    EXPECT_EQ(plan->window, GetFocus());
    EXPECT_TRUE(g_boxes.empty());

    // Typing and then going elsewhere puts it back too.
    SetFocus(field);
    Keys({'Q'});
    // Moving the focus away is the trigger here; no key tells the field to restore the address.
    SetFocus(frame_);
    Pump(50);
    EXPECT_EQ("http://shown.example/page.html", Text(field));
}

static bool g_hotListSeen = false;
// A thread timer's callback runs from whichever message loop dispatches WM_TIMER, so it is still
// called while the dialog's own loop has control. "#32770" is the class name of standard Windows
// dialogs.
static void CALLBACK CloseHotList(HWND, UINT, UINT_PTR, DWORD) {
    if (HWND dialog = FindWindowA("#32770", "HotList")) {
        g_hotListSeen = true;
        // Posted and not sent, so the dialog handles the cancel from its own loop after this
        // callback has returned.
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    }
}

TEST_F(FrameTest, AcceleratorKeysWithModifiers) {
    Activate(3, 1);
    struct Case { std::initializer_list<WORD> keys; int command; };
    const Case cases[] = {
        {{VK_CONTROL, 'S'}, 5}, {{VK_SHIFT, VK_DELETE}, 12}, {{VK_CONTROL, VK_INSERT}, 13},
        {{VK_SHIFT, VK_INSERT}, 14}, {{VK_CONTROL, 'B'}, 18}, {{VK_CONTROL, 'R'}, 28},
        {{VK_CONTROL, 'P'}, 8}, {{VK_CONTROL, 'G'}, 30}, {{VK_CONTROL, 'F'}, 16},
    };
    for (const Case &c : cases) {
        SetForegroundWindow(frame_);
        // The focus must be outside the URL field, whose own key handling would otherwise see the
        // keys first.
        SetFocus(frame_);
        g_commands.clear();
        Keys(c.keys);
        EXPECT_EQ(std::vector<int>{c.command}, g_commands) << "command " << c.command;
    }
    // Ctrl+H is the frame's own: it opens the HotList dialog (closed again here from a timer
    // that its modal loop serves) and forwards nothing.
    g_hotListSeen = false;
    // Must be running before the keys are typed: Keys doesn't return until the dialog has closed.
    // With a null window the system picks the identifier, and KillTimer needs the returned one.
    UINT_PTR timer = SetTimer(nullptr, 0, 50, CloseHotList);
    g_commands.clear();
    g_boxes.clear();
    Keys({VK_CONTROL, 'H'});
    Pump(300);
    KillTimer(nullptr, timer);
    EXPECT_TRUE(g_hotListSeen);
    EXPECT_TRUE(g_commands.empty());
    EXPECT_TRUE(g_boxes.empty());
}

TEST(App, CleanUpRunsNewestFirstAndOnce) {
    // Static, so that the lambdas can use it without a capture and still convert to plain function
    // pointers.
    static std::string order;
    order.clear();
    App_AtExit([] { order += "a"; });
    App_AtExit([] { order += "b"; });
    App_AtExit([] { order += "c"; });
    App_RunAtExit();
    // The second run must find nothing left to do; if the entries were kept, the result would be
    // "cbacba".
    App_RunAtExit();
    EXPECT_EQ("cba", order);
}
