// Document windows in this process under Wine, for what only the owning process can read: the
// menu state a document window sets (with and without a document, with the focus in the URL
// field), Tab into the URL field, and the prompt dialog with its password form.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "../common/TestFrontEnd.h"
#include "App.h"
#include "BHBar.h"
#include "DlgPrompt.h"
#include "ERR.h"
#include "Find.h"
#include "Frame.h"
#include "HTMLWin.h"
#include "LayoutWin.h"
#include "Prefs.h"
#include "StyleSheet.h"
#include "Toolbar.h"
#include "UserMessages.h"
#include "WAIT.h"
#include "WAITWin.h"
#include "resource.h"

#include "MainLoopPump.h"
#include "ShellTable.h"

namespace {

// The tests drive a real frame with its document windows inside this process: they send the
// messages a user's action would cause, then read back menus, focus, titles, element boxes or a
// dialog's answer. SetUp registers RecordBox through ShellTable_register, and the boxes it is
// handed collect in g_boxes, which a test empties before the step it watches. A prompt dialog
// blocks its caller, so a timer callback answers it, taking its orders from g_step and leaving
// what it saw in g_hidden.
std::vector<std::string> g_boxes;
// Caption and text are joined by a bar, so that one search at position 0 can check the caption and
// the start of the text together.
void RecordBox(const ERR_Box *box) { g_boxes.push_back(std::string(box->caption) + "|" + box->text); }

void Pump(int ms) { PumpLikeTheMainLoop(ms); }

void WriteFile(const std::string &path, const std::string &text) {
    // CREATE_ALWAYS empties a file left behind by an earlier run, so the page holds just the text
    // given.
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    ::WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(f);
}

bool Grayed(HMENU menu, int command) {
    // GetMenuState returns -1, all bits set, for a command the menu lacks, so such a command
    // counts as grayed. A command found enabled is therefore also proved to be in the menu.
    return (GetMenuState(menu, static_cast<UINT>(command), MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED)) != 0;
}

// What the prompt tests answer: the button, the text typed, and whether the field hid it.
struct Step { int button; const char *typed; bool password; };
// A timer callback has no parameter for caller data, so the step goes through this global and must
// be set before the timer starts.
Step g_step;
bool g_hidden = false;

void CALLBACK AnswerPrompt(HWND, UINT, UINT_PTR id, DWORD) {
    HWND dialog = FindWindowA("#32770", "Vorlan");
    // The timer may fire before the dialog exists; leaving it running gives another try at the
    // next tick.
    if (!dialog) return;
    // The timer is stopped before the answer is posted, so a dialog gets one answer. The id is the
    // one SetTimer made up, as the timer has no window.
    KillTimer(nullptr, id);
    HWND edit = GetDlgItem(dialog, IDC_PROMPT_EDIT);
    // An edit field that shows its text returns 0 here, a masked one its mask character.
    g_hidden = SendMessageA(edit, EM_GETPASSWORDCHAR, 0, 0) == '*';
    SetWindowTextA(edit, g_step.typed);
    // Posted rather than sent, the command is handled by the dialog's own loop after this callback
    // has returned. With the upper half of the parameter 0, it looks like a button click.
    PostMessageA(dialog, WM_COMMAND, g_step.button, 0);
}

class DocWinTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_boxes.clear();
        HINSTANCE instance = GetModuleHandleA(nullptr);
        App_ReadSystemValues();
        Prefs_SetDefaults();
        ShellTable_register(RecordBox, true);
        WAITWin_SetStatusBar(BHBar_SetText, BHBar_SetGauge);
        ASSERT_EQ(0, App_InitUserInterface(instance));
        frame_ = Frame_Create(instance);
        ASSERT_NE(nullptr, frame_);
        // The default sheet is registered under its name before a test opens its first page.
        StyleSheet *sheet = StyleSheet_new();
        ASSERT_EQ(0, StyleSheet_initDefault(sheet));
        ASSERT_EQ(0, StyleSheet_register(STYLESHEET_DEFAULT_NAME, sheet));
        SetWindowPos(frame_, HWND_TOP, 20, 20, 760, 540, SWP_SHOWWINDOW);
        SetForegroundWindow(frame_);
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        dir_ = std::string(temp) + "vorlan-docwin";
        CreateDirectoryA(dir_.c_str(), nullptr);
        WriteFile(Page("a.htm"), "<title>Page A</title><p>First page.");
        WriteFile(Page("b.htm"), "<title>Page B</title><p>Second page.");
        Pump(50);
    }
    void TearDown() override {
        Plan_closeAll();
        WAIT_AfterMessage();
        // TearDown runs even when an assertion in SetUp failed, and frame_ may then still be null.
        if (IsWindow(frame_)) DestroyWindow(frame_);
        Pump(20);
        StyleSheet_freeAll();
        DeleteFileA(Page("a.htm").c_str());
        DeleteFileA(Page("b.htm").c_str());
        // Only an empty directory can be removed, so both pages are deleted first.
        RemoveDirectoryA(dir_.c_str());
        TestFrontEnd_reset();
        // The prompt test leaves another module's handle set, which must not reach the next test.
        App_SetInstance(nullptr);
    }
    std::string Page(const char *name) const { return dir_ + "\\" + name; }

    HWND frame_ = nullptr;
    std::string dir_;
};

}  // namespace

TEST_F(DocWinTest, TheMenuFollowsTheDocumentTheHistoryAndTheFocus) {
    ASSERT_EQ(0, HTML_OpenNewWindow(Page("a.htm").c_str()));
    Plan *plan = Panel_ActiveDocument();
    ASSERT_NE(nullptr, plan);
    ASSERT_NE(nullptr, plan->document);
    HWND window = static_cast<HWND>(plan->window);
    EXPECT_EQ(window, CC_CommandWindow());
    char title[64] = "";
    GetWindowTextA(window, title, sizeof title);
    EXPECT_STREQ("Page A", title);
    HMENU menu = GetMenu(frame_);

    struct State { std::vector<int> enabled, grayed; };
    auto check = [&](const State &want, const char *what) {
        // Windows sends WM_INITMENU when a menu is about to open. Sending it by hand makes the
        // frame bring the items up to date without a menu on the screen, so each check sees the
        // current state.
        SendMessageA(frame_, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
        for (int c : want.enabled) EXPECT_FALSE(Grayed(menu, c)) << what << ": command " << c;
        for (int c : want.grayed) EXPECT_TRUE(Grayed(menu, c)) << what << ": command " << c;
    };
    SetFocus(window);
    check({{13, 28, 5, 8, 4, 21, 16, 6, 7}, {12, 14, 15, 18, 19, 29, 30}}, "one page");
    // Find Again waits for a search text, which every window shares.
    Find_SetSearch("page", 0);
    check({{30}, {}}, "a search text");

    // The page opens in the same window, which gives its history a second entry: 18 becomes
    // enabled here, and after going back 19 takes its place.
    ASSERT_EQ(0, HTML_OpenAddress(("file:///" + Page("b.htm")).c_str()));
    SetFocus(window);
    check({{18}, {19}}, "two pages");
    SendMessageA(window, WM_COMMAND, CMD_BACK, 0);
    check({{19}, {18}}, "back");

    // Tab in the document window puts the focus in the URL field: Cut, Paste and Clear follow.
    SendMessageA(window, WM_KEYDOWN, VK_TAB, 0);
    EXPECT_EQ(URLBar_Field(), GetFocus());
    check({{12, 13, 14, 15}, {}}, "focus in the URL field");

    // A reload of a page that is gone leaves the window without a document.
    SetFocus(window);
    // Going back has made a.htm the current page, so this is the file the reload will miss.
    DeleteFileA(Page("a.htm").c_str());
    g_boxes.clear();
    SendMessageA(window, WM_COMMAND, CMD_RELOAD, 0);
    // Asserted before g_boxes[0] is read, since an empty vector has no first element.
    ASSERT_EQ(1u, g_boxes.size());
    EXPECT_EQ(0u, g_boxes[0].find("Vorlan|The attempt to load 'file:///"));
    EXPECT_EQ(nullptr, plan->document);
    GetWindowTextA(window, title, sizeof title);
    EXPECT_STREQ("Untitled", title);
    // The search text "page" is still set, yet command 30 is grayed: it needs a document as well
    // as a text.
    check({{8, 4, 21, 6, 7}, {13, 28, 5, 16, 30, 12, 14, 15}}, "no document");
    // Every window shares the search text, so it is cleared before it can affect a later test.
    Find_SetSearch("", 0);
    g_boxes.clear();
    SendMessageA(window, WM_COMMAND, CMD_PRINT, 0);
    EXPECT_TRUE(g_boxes.empty()) << "Print without a document does nothing";
}

TEST_F(DocWinTest, TheWindowsMenuListsEveryWindowByItsPageTitle) {
    ASSERT_EQ(0, HTML_OpenNewWindow(Page("a.htm").c_str()));
    ASSERT_EQ(0, HTML_OpenNewWindow(Page("b.htm").c_str()));
    Pump(100);
    HMENU menu = GetMenu(frame_), windows = nullptr;
    // The menu is found by its first command and not by its position in the bar.
    for (int i = 0; i < GetMenuItemCount(menu) && !windows; ++i) {
        HMENU sub = GetSubMenu(menu, i);
        if (sub && GetMenuItemID(sub, 0) == CMD_TILE) windows = sub;
    }
    ASSERT_NE(nullptr, windows);
    auto listed = [&]() {
        std::vector<std::string> items;
        for (int i = 0; i < GetMenuItemCount(windows); ++i) {
            UINT id = GetMenuItemID(windows, i);
            // This skips the fixed commands and separators, whose ids are below the first child's.
            // An item that opens a submenu has the id -1, which as an unsigned number would pass
            // the first test.
            if (id < MDI_FIRST_CHILD_ID || id == UINT(-1)) continue;
            char text[128] = "";
            GetMenuStringA(windows, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
            items.push_back(text);
        }
        std::sort(items.begin(), items.end());
        return items;
    };
    // Only the end of an item is compared, because the MDI client puts a number before the title,
    // as in "&1 Page A".
    auto titled = [](const std::vector<std::string> &items, const char *title) {
        for (const std::string &item : items)
            if (item.size() >= strlen(title) && item.compare(item.size() - strlen(title), std::string::npos, title) == 0)
                return true;
        return false;
    };
    std::vector<std::string> items = listed();
    ASSERT_EQ(2u, items.size());
    EXPECT_TRUE(titled(items, "Page A")) << items[0] << ", " << items[1];
    EXPECT_TRUE(titled(items, "Page B")) << items[0] << ", " << items[1];

    // A window that goes to another page is listed by its new title.
    ASSERT_EQ(0, HTML_OpenAddress(("file:///" + Page("a.htm")).c_str()));
    Pump(50);
    // The window opened last showed page B and is the one that moves, so there are still two items
    // but none ends in "Page B".
    items = listed();
    ASSERT_EQ(2u, items.size());
    EXPECT_FALSE(titled(items, "Page B")) << items[0] << ", " << items[1];
}

TEST_F(DocWinTest, TheStartPagesRunsNeitherOverlapNorRunTogether) {
    // Wine by default maps drive Z: to the root of the Unix file system, which makes the source
    // path reachable.
    std::string path = std::string("Z:") + VORLAN_SOURCE_DIR + "/pxinit/px-init.htm";
    for (char &c : path)
        if (c == '/') c = '\\';
    ASSERT_EQ(0, HTML_OpenNewWindow(path.c_str()));
    Plan *plan = Panel_ActiveDocument();
    ASSERT_NE(nullptr, plan);
    HWND window = static_cast<HWND>(plan->window);
    UpdateWindow(window);
    Pump(300);
    HTDocument *d = plan->document;
    ASSERT_NE(nullptr, d);
    ASSERT_NE(nullptr, d->style_sheet);
    HDC dc = GetDC(nullptr);
    const int anchorBits = (gPrefs.flags & PREFS_ANCHOR_UNDERLINE) ? FORMAT_UNDERLINE : 0;
    int checked = 0;
    int32_t previous = -1;
    for (int32_t i = 0; i >= 0; i = d->elements[i].next) {
        const HTElement &e = d->elements[i];
        if (e.kind != ELEMENT_TEXT) {
            // Other elements break the chain of neighbours, but a form's beginning does not: the
            // text before and after it must still touch.
            if (e.kind != ELEMENT_FORM_BEGIN) previous = -1;
            continue;
        }
        // Anchor text carries the in_anchor mark, so the underline from the preferences is added
        // here to measure with the same font variant.
        FontVariant *v = StyleSheet_getFont(d->style_sheet, e.style, e.format | (e.in_anchor ? anchorBits : 0));
        ASSERT_NE(nullptr, v);
        HGDIOBJ old = SelectObject(dc, static_cast<HFONT>(v->font));
        SIZE size{};
        GetTextExtentPoint32A(dc, d->text + e.text_offset, e.text_length, &size);
        SelectObject(dc, old);
        const std::string text(d->text + e.text_offset, e.text_length);
        // A run ends its line if nothing follows, if the next element has another baseline, or if
        // that element starts below this box.
        const bool lineEnd = e.next < 0 || d->elements[e.next].baseline != e.baseline ||
                             d->elements[e.next].box.top > e.box.bottom;
        // A run that ends its line may leave its last space out; any other is as wide as its text.
        if (!lineEnd || text.empty() || text.back() != ' ') {
            EXPECT_EQ(size.cx, e.box.right - e.box.left) << "'" << text << "'";
        }
        if (previous >= 0 && d->elements[previous].baseline == e.baseline && d->elements[previous].kind == ELEMENT_TEXT) {
            // Both faults show in this one comparison: a smaller left edge would be an overlap, a
            // larger one a gap.
            EXPECT_EQ(d->elements[previous].box.right, e.box.left) << "'" << text << "'";
            ++checked;
        }
        previous = i;
    }
    ReleaseDC(nullptr, dc);
    // Without a minimum of compared pairs, a page that came out nearly empty would pass.
    EXPECT_GT(checked, 20);
}

TEST_F(DocWinTest, ThePromptDialogAnswersOkCancelAndHidesPasswords) {
    struct Case { Step step; int result; const char *out; };
    const Case cases[] = {
        {{IDOK, "typed", false}, 0, "typed"},
        {{IDCANCEL, "typed", false}, 1, "before"},
        {{IDOK, "secret", true}, 0, "secret"},
    };
    for (const Case &c : cases) {
        g_step = c.step;
        g_hidden = false;
        // Filled anew for each case, so finding "before" after Cancel proves the dialog wrote
        // nothing.
        char out[16] = "before";
        // Set before the call, which does not return until the dialog is closed; the dialog's
        // message loop delivers the ticks.
        SetTimer(nullptr, 0, 100, AnswerPrompt);
        int result = c.step.password ? DlgPrompt_RunPassword(frame_, nullptr, "Password: ", out, sizeof out)
                                     : DlgPrompt_RunDialog(frame_, nullptr, "Name?", "default", out, sizeof out);
        EXPECT_EQ(c.result, result) << c.out;
        EXPECT_STREQ(c.out, out);
        EXPECT_EQ(c.step.password, g_hidden) << c.out;
    }

    // A dialog that cannot be created answers Cancel and leaves the output alone.
    App_SetInstance(GetModuleHandleA("kernel32.dll"));
    g_boxes.clear();
    char out[16] = "before";
    EXPECT_EQ(1, DlgPrompt_RunDialog(frame_, "Open URL", "Enter URL", "default", out, sizeof out));
    EXPECT_STREQ("before", out);
    ASSERT_EQ(1u, g_boxes.size());
    EXPECT_NE(std::string::npos, g_boxes[0].find("Cannot start dialog [Prompt Dialog]."));
}
