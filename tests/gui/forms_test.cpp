// pxvorlan.exe filling in forms, driven from outside under Wine: the fields are real controls of
// the document window placed by layout; typing, Tab, Shift+Tab, Esc and Enter in them; submit,
// reset and image buttons; and what the CGI script behind nginx received (echo.cgi logs every
// request to cgi.log beside the peers' site). Every test needs the HTTP peers ("Live").
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "GuiDriver.h"

using gui::Program;

namespace {

const char kSettings[] =
    "[Main]\r\n"
    "Display Inline Images=no\r\n"
    "[Document Caching]\r\n"
    "Number=4\r\n";

const int kLoad = 20000;

// The document window's controls in document order, which is the order of their identifiers.
std::vector<HWND> Controls(HWND doc) {
    std::vector<HWND> found;
    for (HWND c = GetWindow(doc, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) found.push_back(c);
    std::sort(found.begin(), found.end(), [](HWND a, HWND b) { return GetDlgCtrlID(a) < GetDlgCtrlID(b); });
    return found;
}

std::string ClassOf(HWND hwnd) {
    char cls[64] = "";
    GetClassNameA(hwnd, cls, sizeof cls);
    return cls;
}

// The control that has the keyboard focus in the thread of window.
HWND Focus(HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
    return info.hwndFocus;
}

void Click(HWND control, int x = 4, int y = 4) {
    PostMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    PostMessageA(control, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    gui::Wait(300);
}

// Types lower-case letters and spaces.
void Type(const std::string &text) {
    for (char c : text) gui::Keys({static_cast<WORD>(c == ' ' ? VK_SPACE : toupper(static_cast<unsigned char>(c)))});
}

class Forms : public ::testing::Test {
  protected:
    void SetUp() override {
        peers_ = gui::ReadPeers();
        ASSERT_TRUE(peers_.Valid()) << "no HTTP peers";
    }
    // The last request echo.cgi logged, as its JSON line.
    std::string LastSeen() const {
        std::string log = gui::ReadFile(gui::WindowsPath(peers_.dir + "/cgi.log"));
        size_t end = log.find_last_not_of('\n');
        if (end == std::string::npos) return "";
        size_t start = log.rfind('\n', end);
        return log.substr(start == std::string::npos ? 0 : start + 1, end + 1 - (start == std::string::npos ? 0 : start + 1));
    }
    // Starts the program in a program directory of its own on the page path and waits for its
    // document window titled title, the frame 800 × 600 pixels.
    void Start(const char *name, const std::string &path, const char *title) {
        program_.reset(new Program(gui::MakeProgramDir(name, kSettings), "-nosplash " + peers_.Nginx(path)));
        frame_ = program_->Frame();
        ASSERT_NE(nullptr, frame_);
        SetWindowPos(frame_, HWND_TOP, 0, 0, 800, 600, SWP_SHOWWINDOW);
        doc_ = gui::WaitForDocument(frame_, title, kLoad);
        ASSERT_NE(nullptr, doc_);
        gui::Wait(400);
    }
    gui::Peers peers_;
    std::unique_ptr<Program> program_;
    HWND frame_ = nullptr, doc_ = nullptr;
};

}  // namespace

TEST_F(Forms, LiveTypingTabEscAndTheButtonsPostTheFormAndBackKeepsWhatWasTyped) {
    ASSERT_NO_FATAL_FAILURE(Start("forms-post", "/forms/post.html", "Post"));
    const Program &program = *program_;
    HWND frame = frame_, doc = doc_;
    std::vector<HWND> c = Controls(doc);
    ASSERT_EQ(5u, c.size());
    const std::vector<std::string> classes = {"Edit", "Edit", "Button", "Button", "Button"};
    for (size_t i = 0; i < c.size(); ++i) {
        EXPECT_EQ(classes[i], ClassOf(c[i])) << i;
        EXPECT_TRUE(IsWindowVisible(c[i])) << i;
    }
    EXPECT_EQ("first\r\nsecond", gui::WindowText(c[1]));
    EXPECT_EQ("Submit", gui::WindowText(c[3]));
    EXPECT_EQ("Start over", gui::WindowText(c[4]));
    // Laid out like pictures in the text: each field on its own line, below the one before,
    // after its label; both buttons on one line.
    RECT page, r[5];
    GetWindowRect(doc, &page);
    for (size_t i = 0; i < 5; ++i) GetWindowRect(c[i], &r[i]);
    EXPECT_GT(r[0].left, page.left + 20) << "after the label";
    EXPECT_GT(r[1].top, r[0].bottom);
    EXPECT_GT(r[2].top, r[1].bottom);
    EXPECT_GT(r[3].top, r[2].bottom);
    EXPECT_EQ(r[3].top, r[4].top);
    EXPECT_GT(r[4].left, r[3].right);
    EXPECT_GT(r[0].right - r[0].left, 100) << "20 columns wide";
    gui::Image shot = gui::Screenshot("forms-post");
    ASSERT_TRUE(shot.Valid());
    EXPECT_EQ(RGB(255, 255, 255), shot.At(r[0].left + 5, (r[0].top + r[0].bottom) / 2)) << "an empty field";

    // Type into the first field; Tab goes on, Shift+Tab back, Esc to the page.
    ASSERT_TRUE(gui::BringToFront(frame));
    Click(c[0]);
    ASSERT_EQ(c[0], Focus(doc));
    Type("hi there");
    EXPECT_EQ("hi there", gui::WindowText(c[0]));
    gui::Keys({VK_TAB});
    EXPECT_EQ(c[1], Focus(doc));
    gui::Keys({VK_SHIFT, VK_TAB});
    EXPECT_EQ(c[0], Focus(doc));
    EXPECT_EQ("hi there", gui::WindowText(c[0])) << "Tab is no character of the field";
    gui::Keys({VK_ESCAPE});
    EXPECT_EQ(doc, Focus(doc));

    // The check box toggles itself; the submit button posts the form.
    Click(c[2]);
    PostMessageA(c[3], BM_CLICK, 0, 0);
    ASSERT_NE(nullptr, gui::WaitForDocument(frame, "Echo", kLoad));
    const std::string body = "w=hi+there&notes=first%0d%0asecond";
    EXPECT_EQ("{\"method\": \"POST\", \"query\": \"kept=no\", \"type\": \"application/x-www-form-urlencoded\", "
              "\"length\": \"" + std::to_string(body.size()) + "\", \"body\": \"" + body + "\"}",
              LastSeen());

    // Back shows the form again with what was typed; Reset gives the initial values back.
    PostMessageA(frame, WM_COMMAND, 18, 0);
    doc = gui::WaitForDocument(frame, "Post", kLoad);
    ASSERT_NE(nullptr, doc);
    c = Controls(doc);
    ASSERT_EQ(5u, c.size());
    EXPECT_TRUE(IsWindowVisible(c[0]));
    EXPECT_EQ("hi there", gui::WindowText(c[0]));
    EXPECT_EQ(BST_UNCHECKED, SendMessageA(c[2], BM_GETCHECK, 0, 0));
    PostMessageA(c[4], BM_CLICK, 0, 0);
    gui::Wait(400);
    EXPECT_EQ("", gui::WindowText(c[0]));
    EXPECT_EQ(BST_CHECKED, SendMessageA(c[2], BM_GETCHECK, 0, 0));

    // Enter in the text area breaks the line; on the submit button it sends the form.
    ASSERT_TRUE(gui::BringToFront(frame));
    Click(c[1]);
    gui::Keys({VK_CONTROL, VK_HOME});
    gui::Keys({VK_RETURN});
    EXPECT_EQ("\r\nfirst\r\nsecond", gui::WindowText(c[1]));
    gui::Keys({VK_TAB});
    gui::Keys({VK_TAB});
    ASSERT_EQ(c[3], Focus(doc));
    gui::Keys({VK_RETURN});
    ASSERT_NE(nullptr, gui::WaitForDocument(frame, "Echo", kLoad));
    EXPECT_NE(std::string::npos, LastSeen().find("\"body\": \"w=&notes=%0d%0afirst%0d%0asecond&agree=on\"")) << LastSeen();
    EXPECT_EQ(0, program.Close());
}

TEST_F(Forms, LiveEnterSendsTheSearchableIndexAndAnImageButtonItsClickPoint) {
    ASSERT_NO_FATAL_FAILURE(Start("forms-index", "/forms/search.html", "Search"));
    const Program &program = *program_;
    HWND frame = frame_, doc = doc_;
    std::vector<HWND> c = Controls(doc);
    ASSERT_EQ(1u, c.size());
    gui::Screenshot("forms-index");
    ASSERT_TRUE(gui::BringToFront(frame));
    Click(c[0]);
    Type("two words");
    gui::Keys({VK_RETURN});
    ASSERT_NE(nullptr, gui::WaitForDocument(frame, "Echo", kLoad));
    EXPECT_NE(std::string::npos, LastSeen().find("\"method\": \"GET\", \"query\": \"two+words\"")) << LastSeen();
    EXPECT_EQ(peers_.Nginx("/cgi-bin/echo.cgi?two+words"), gui::UrlField(frame));

    // The image button follows the last radio button of the page; a click on it sends the form
    // with the point.
    PostMessageA(frame, WM_COMMAND, 18, 0);
    ASSERT_NE(nullptr, gui::WaitForDocument(frame, "Search", kLoad));
    PostMessageA(frame, WM_COMMAND, 2, 0);
    gui::Box open = gui::WaitForBox(program, "Open URL", 10000, false);
    ASSERT_TRUE(open.found);
    const std::string fields = peers_.Nginx("/forms/fields.html");
    SendMessageA(GetDlgItem(open.window, 522), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(fields.c_str()));
    PostMessageA(open.window, WM_COMMAND, IDOK, 0);
    doc = gui::WaitForDocument(frame, "Fields", kLoad);
    ASSERT_NE(nullptr, doc);
    gui::Wait(400);
    // The image button is framed in the link colour, like a linked picture.
    gui::Image shot = gui::Screenshot("forms-fields");
    RECT page, box = {100000, 100000, -1, -1};
    GetWindowRect(doc, &page);
    for (int y = page.top; shot.Valid() && y < page.bottom - 20; ++y)
        for (int x = page.left; x < page.right - 20; ++x)
            if (shot.At(x, y) == RGB(0, 0, 255)) {
                box.left = std::min<LONG>(box.left, x), box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x + 1), box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    ASSERT_GT(box.right, box.left);
    c = Controls(doc);
    ASSERT_FALSE(c.empty());
    RECT radio;
    GetWindowRect(c.back(), &radio);
    EXPECT_GT(box.left, radio.right) << "after the last radio button";
    POINT at = {(box.left + box.right) / 2, (box.top + box.bottom) / 2};
    ScreenToClient(doc, &at);
    PostMessageA(doc, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    ASSERT_NE(nullptr, gui::WaitForDocument(frame, "Echo", kLoad));
    const std::string seen = LastSeen();
    EXPECT_NE(std::string::npos, seen.find("\"method\": \"POST\"")) << seen;
    EXPECT_NE(std::string::npos, seen.find("\"body\": \"r=m&map.x=")) << seen;
    EXPECT_NE(std::string::npos, seen.find("&map.y=")) << seen;
    EXPECT_EQ(0, program.Close());
}

TEST_F(Forms, LiveTabScrollsTheNextFieldIntoViewAndTheControlsMoveWithThePage) {
    ASSERT_NO_FATAL_FAILURE(Start("forms-long", "/forms/long.html", "Long form"));
    const Program &program = *program_;
    HWND frame = frame_, doc = doc_;
    std::vector<HWND> c = Controls(doc);
    ASSERT_EQ(2u, c.size());
    RECT client, top, bottom;
    GetClientRect(doc, &client);
    MapWindowPoints(doc, nullptr, reinterpret_cast<POINT *>(&client), 2);
    GetWindowRect(c[0], &top);
    GetWindowRect(c[1], &bottom);
    EXPECT_LT(top.bottom, client.bottom);
    EXPECT_GT(bottom.top, client.bottom) << "below the window at first";

    ASSERT_TRUE(gui::BringToFront(frame));
    Click(c[0]);
    gui::Keys({VK_TAB});
    ASSERT_EQ(c[1], Focus(doc));
    RECT topNow, bottomNow;
    GetWindowRect(c[0], &topNow);
    GetWindowRect(c[1], &bottomNow);
    EXPECT_GE(bottomNow.top, client.top);
    EXPECT_LE(bottomNow.bottom, client.bottom) << "scrolled into view";
    EXPECT_EQ(bottom.top - bottomNow.top, top.top - topNow.top) << "both moved with the page";
    gui::Screenshot("forms-long-scrolled");

    // A narrower window lays the page out again and the fields follow.
    SetWindowPos(frame, HWND_TOP, 0, 0, 400, 600, SWP_SHOWWINDOW);
    gui::Wait(600);
    RECT after;
    GetWindowRect(c[0], &after);
    EXPECT_TRUE(IsWindow(c[0]));
    GetClientRect(doc, &client);
    MapWindowPoints(doc, nullptr, reinterpret_cast<POINT *>(&client), 2);
    EXPECT_LT(after.left, client.right);
    EXPECT_EQ(0, program.Close());
}
