// pxvorlan.exe showing FTP listings of our pyftpdlib fixture (tests/peers/ftp-peers), driven
// from outside under Wine: a directory opens as a page titled after it, with its "Up to" link
// and its names sorted as links, and an address with a password shows it masked.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "../common/FtpPeers.h"
#include "GuiDriver.h"

namespace {

const char kSettings[] =
    "[Main]\r\n"
    "Anchor Underline=yes\r\n"
    "[Settings]\r\n"
    "Anchor Color=0,0,255\r\n";

const int kLoad = 20000;  // ms a listing may take to show

int Count(const gui::Image &shot, const RECT &r, COLORREF colour) {
    int n = 0;
    for (int y = r.top; y < r.bottom && y < shot.height; ++y)
        for (int x = r.left; x < r.right && x < shot.width; ++x) n += shot.At(x, y) == colour;
    return n;
}

// The clipboard's text once it holds want, or what it holds after ms.
std::string ClipboardWith(const std::string &want, int ms) {
    std::string text;
    for (int waited = 0; waited < ms; waited += 50) {
        text = gui::Clipboard();
        if (text.find(want) != std::string::npos) break;
        gui::Wait(50);
    }
    return text;
}

}  // namespace

TEST(FtpBrowse, AListingShowsAsAPageOfSortedLinks) {
    ASSERT_TRUE(ftppeers::Get().ok()) << "no FTP test servers (tests/peers/ftp-peers)";
    std::string dir = gui::MakeProgramDir("ftp-listing", kSettings);
    std::string address = ftppeers::Address(ftppeers::Get().fixture, "/pub/Listing");
    gui::Program program(dir, "-nosplash " + address);
    HWND frame = program.Frame();
    ASSERT_NE(nullptr, frame);
    HWND doc = gui::WaitForDocument(frame, "Listing directory", kLoad);
    ASSERT_NE(nullptr, doc);
    EXPECT_EQ(address, gui::UrlField(frame));

    SetWindowPos(frame, HWND_TOP, 0, 0, 800, 600, SWP_SHOWWINDOW);
    gui::Wait(500);
    gui::Image shot = gui::Screenshot("ftp-listing");
    ASSERT_TRUE(shot.Valid());
    RECT page;
    GetWindowRect(doc, &page);
    EXPECT_GT(Count(shot, page, RGB(0, 0, 255)), 150) << "six links in the link colour";

    PostMessageA(frame, WM_COMMAND, 13, 0);  // Copy
    std::string text = ClipboardWith("zeta", 5000);
    size_t at = text.find("Listing\r\n");
    ASSERT_NE(std::string::npos, at) << text;
    for (const char *line : {"Up to pub", "a b+c&d.txt", "Alpha.txt", "beta.txt", "Gamma dir", "zeta"}) {
        size_t next = text.find(line, at);
        EXPECT_NE(std::string::npos, next) << line << " after " << at << " in " << text;
        if (next != std::string::npos) at = next;
    }
    EXPECT_EQ(0, program.Close());
}

TEST(FtpBrowse, APasswordInTheAddressIsNeverShown) {
    ASSERT_TRUE(ftppeers::Get().ok()) << "no FTP test servers (tests/peers/ftp-peers)";
    std::string dir = gui::MakeProgramDir("ftp-password", kSettings);
    const std::string port = std::to_string(ftppeers::Get().fixture);
    gui::Program program(dir, "-nosplash ftp://alice:wonderland@127.0.0.1:" + port + "/");
    HWND frame = program.Frame();
    ASSERT_NE(nullptr, frame);
    HWND doc = gui::WaitForDocument(frame, "Welcome  directory", kLoad);
    ASSERT_NE(nullptr, doc);
    EXPECT_EQ("ftp://alice:****@127.0.0.1:" + port + "/", gui::UrlField(frame));
    PostMessageA(frame, WM_COMMAND, 13, 0);
    std::string text = ClipboardWith("whoami.txt", 5000);
    EXPECT_NE(std::string::npos, text.find("private.txt")) << "alice's own tree: " << text;
    EXPECT_EQ(std::string::npos, text.find("wonderland")) << text;
    EXPECT_EQ(std::string::npos, gui::WindowText(frame).find("wonderland"));
    EXPECT_EQ(std::string::npos, gui::WindowText(doc).find("wonderland"));
    EXPECT_EQ(0, program.Close());
}
