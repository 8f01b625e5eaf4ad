// pxvorlan.exe reading news from INN (tests/peers/news-peers), driven from outside under Wine:
// the group list shown in a document window, a group and then an article opened from it with
// clicks on their links, and a group the server does not have. The suite is News: CTest
// starts the server for it.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "../common/NewsPeers.h"
#include "GuiDriver.h"

using gui::Box;
using gui::Program;

namespace {

const int kLoad = 20000;  // ms a page may take to show

std::string Settings() {
    return "[Main]\r\n"
           "Display Inline Images=no\r\n"
           "[Settings]\r\n"
           "Anchor Color=0,0,255\r\n"
           "Anchor Color Visited=200,0,130\r\n"
           "[Services]\r\n"
           "NNTP_Server=" + newspeers::Setting() + "\r\n";
}

// The document's text as Copy puts it on the clipboard, once it holds want.
std::string CopiedText(HWND frame, const std::string &want) {
    std::string text;
    PostMessageA(frame, WM_COMMAND, 13, 0);
    gui::Wait(300);  // reading the clipboard while the program fills it would make its Copy fail
    gui::WaitUntil(
        [&] {
            text = gui::Clipboard();
            return text.find(want) != std::string::npos;
        },
        5000);
    return text;
}

// Clicks the topmost link of doc: the middle of the first line of link-coloured pixels.
void ClickFirstLink(HWND doc, const std::string &shotName) {
    gui::Wait(400);
    gui::Image shot = gui::Screenshot(shotName);
    ASSERT_TRUE(shot.Valid());
    RECT page;
    GetWindowRect(doc, &page);
    RECT link = {100000, -1, -1, -1};
    for (int y = page.top; y < page.bottom - 20 && y < shot.height; ++y) {
        for (int x = page.left; x < page.right - 20 && x < shot.width; ++x) {
            if (shot.At(x, y) != RGB(0, 0, 255)) continue;
            if (link.top < 0) link.top = y;
            if (y > link.top + 8) break;
            link.left = std::min<LONG>(link.left, x);
            link.right = std::max<LONG>(link.right, x + 1);
            link.bottom = y + 1;
        }
        if (link.top >= 0 && y > link.top + 8) break;
    }
    ASSERT_GE(link.top, 0) << "no link on the page";
    POINT p = {(link.left + link.right) / 2, (link.top + link.bottom) / 2};
    ScreenToClient(doc, &p);
    PostMessageA(doc, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    PostMessageA(doc, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
}

}  // namespace

TEST(News, TheGroupListIsShownAndAnArticleOpensFromIt) {
    ASSERT_TRUE(newspeers::Get().ok()) << "no news server";
    std::string dir = gui::MakeProgramDir("news-groups", Settings().c_str());
    Program program(dir, "-nosplash news:*");
    HWND frame = program.Frame();
    ASSERT_NE(nullptr, frame);
    SetWindowPos(frame, HWND_TOP, 0, 0, 800, 600, SWP_SHOWWINDOW);
    HWND doc = gui::WaitForDocument(frame, "Untitled", kLoad);
    ASSERT_NE(nullptr, doc);
    EXPECT_EQ("news:*", gui::UrlField(frame));
    std::string text = CopiedText(frame, "test.vorlan.odd");
    EXPECT_NE(std::string::npos, text.find("Newsgroups\r\n")) << text;
    EXPECT_NE(std::string::npos, text.find("test.vorlan.articles\r\n")) << text;
    EXPECT_NE(std::string::npos, text.find("Many articles, listed in chunks")) << text;
    EXPECT_NE(std::string::npos, text.find("Markup <i>&</i> in a description")) << text;

    // The first group, then its first article.
    ClickFirstLink(doc, "news-group-list");
    doc = gui::WaitForDocument(frame, "Newsgroup test.vorlan.articles,  Articles 1-2", kLoad);
    ASSERT_NE(nullptr, doc);
    EXPECT_EQ("news:test.vorlan.articles", gui::UrlField(frame));
    text = CopiedText(frame, "Bob Reader");
    EXPECT_NE(std::string::npos, text.find("All available articles in test.vorlan.articles")) << text;
    EXPECT_NE(std::string::npos, text.find("\"Markup <b>&amp;</b> in a subject\" - Ada Writer")) << text;

    ClickFirstLink(doc, "news-article-list");
    doc = gui::WaitForDocument(frame, "Markup <b>&amp;</b> in a subject", kLoad);
    ASSERT_NE(nullptr, doc);
    EXPECT_EQ("news:body@vorlan.test", gui::UrlField(frame));
    text = CopiedText(frame, "Last line.");
    EXPECT_NE(std::string::npos, text.find("First line of the body.\r\n.A line that starts with a dot.\r\n"))
        << text;
    EXPECT_NE(std::string::npos, text.find("See <many-3@vorlan.test> and <not an id>")) << text;
    gui::Screenshot("news-article");

    // A group the server does not have: its answer, then the failed load; the article stays.
    PostMessageA(frame, WM_COMMAND, 2, 0);
    Box dialog = gui::WaitForBox(program, "Open URL", 10000, false);
    ASSERT_TRUE(dialog.found);
    SendMessageA(GetDlgItem(dialog.window, 522), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>("news:test.vorlan.nope"));
    PostMessageA(dialog.window, WM_COMMAND, IDOK, 0);
    Box answer = gui::WaitForBox(program, "Vorlan", kLoad);
    EXPECT_EQ("News host " + newspeers::Setting() + " responded: 411 No such group test.vorlan.nope",
              answer.text);
    Box failed = gui::WaitForBox(program, "Vorlan", kLoad);
    // The failure says why on a line of its own: what the server answered.
    EXPECT_EQ(0u, failed.text.find("The attempt to load 'news:test.vorlan.nope' failed.\n")) << failed.text;
    EXPECT_NE(std::string::npos, failed.text.find("411 No such group")) << failed.text;
    EXPECT_NE(nullptr, gui::WaitForDocument(frame, "Markup <b>&amp;</b> in a subject", kLoad));
    EXPECT_EQ(0, program.Close());
}
