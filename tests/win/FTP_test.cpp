// The FTP client under Wine, through the Windows socket library: a text file, a binary file and
// a listing from our pyftpdlib fixture (tests/peers/ftp-peers) on one kept connection, and Esc
// ending a connect, a reply read and a data copy while the window keeps painting.
#include "HTFTP.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "../common/FtpPeers.h"
#include "HTAccess.h"
#include "LoadKit.h"
#include "Net.h"
#include "Prefs.h"

namespace {

// The same clean-up runs before and after a test, because HTFTP_openConnections counts across
// loads: a connection kept from an earlier test would spoil the counts of 1 and 0 expected below.
// GoogleTest calls TearDown even when an ASSERT in SetUp has failed.
class FtpWin : public ::testing::Test {
  protected:
    void SetUp() override {
        Prefs_SetDefaults();
        ASSERT_TRUE(ftppeers::Get().ok()) << "no FTP test servers (tests/peers/ftp-peers)";
        ASSERT_EQ(0, NET_Bind(1));
        HTAccess_deleteAll();
        HTFTP_closeAll();
    }
    void TearDown() override {
        HTFTP_closeAll();
        HTAccess_deleteAll();
        HTInterrupted = 0;
        NET_Unbind();
        NET_Bind(0);
    }
};

std::string Fixture(const std::string &path, const std::string &login = "") {
    return ftppeers::Address(ftppeers::Get().fixture, path, login);
}

}  // namespace

TEST_F(FtpWin, FilesAndAListingLoadOverOneConnection) {
    struct Case { const char *path, *file; };
    const Case cases[] = {
        {"/pub/readme.txt", "anon/pub/readme.txt"},
        {"/pub/bytes.bin", "anon/pub/bytes.bin"},
    };
    // A fresh request and collector per file keep the counts apart: freed must be 1 for this load
    // alone. The bytes are compared inside EXPECT_TRUE so that a failure prints a size, not a
    // binary file.
    for (const Case &c : cases) {
        loadkit::Collected got;
        HTRequest *request = loadkit::CollectingRequest(&got);
        EXPECT_EQ(1, HTLoadAbsolute(Fixture(c.path).c_str(), request)) << c.path;
        EXPECT_EQ(1, got.freed) << c.path;
        EXPECT_TRUE(ftppeers::SiteFile(c.file) == got.bytes) << c.path << ": " << got.bytes.size();
        HTRequest_delete(request);
    }
    loadkit::Collected page;
    HTRequest *request = loadkit::CollectingRequest(&page);
    EXPECT_EQ(1, HTLoadAbsolute(Fixture("/pub/Listing").c_str(), request));
    HTRequest_delete(request);
    // Searching on from the previous match checks order as well as presence: "beta.txt" has to
    // come after "Alpha.txt" and before "Gamma dir". Once one search fails, at is npos and the
    // later names fail too.
    size_t at = page.bytes.find("Up to pub");
    for (const char *name : {"a b+c&d.txt", "Alpha.txt", "beta.txt", "Gamma dir", "zeta"}) {
        size_t next = page.bytes.find(std::string(">\n") + name + "</A>", at);
        EXPECT_NE(std::string::npos, next) << name << " in " << page.bytes;
        at = next;
    }
    EXPECT_EQ(1, HTFTP_openConnections());
}

TEST_F(FtpWin, EscEndsAConnectAReplyReadOrADataCopyWhileTheWindowPaints) {
    struct Case { const char *when; std::string address; };
    const Case cases[] = {
        {"connect", ftppeers::Address(ftppeers::Get().blackHole, "/whoami.txt")},
        {"reply read", Fixture("/whoami.txt", "slow-login:x")},
        {"data copy", Fixture("/pub/large.bin", "slow:x")},
    };
    for (const Case &c : cases) {
        loadkit::PaintingWindow painting;
        HWND window = painting.hwnd();
        loadkit::Collected got;
        HTRequest *request = loadkit::CollectingRequest(&got);
        // HTLoadAbsolute holds the test thread, so the key has to come from another one. The
        // window is declared before the thread and outlives it.
        std::thread esc([window] {
            Sleep(800);
            PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
        });
        DWORD start = GetTickCount();
        int loaded;
        {
            WaitFrameGuard frame(1, "Accessing URL: ftp");
            loaded = HTLoadAbsolute(c.address.c_str(), request);
        }
        // Taken before the join, so the helper's 800 ms sleep cannot lengthen the time of a load
        // that returned early.
        DWORD elapsed = GetTickCount() - start;
        esc.join();
        EXPECT_EQ(0, loaded) << c.when;
        EXPECT_LT(elapsed, 6000u) << c.when;
        EXPECT_GE(loadkit::PaintingWindow::paints(), 3) << c.when << ": the window did not paint";
        EXPECT_EQ(0, HTFTP_openConnections()) << c.when;
        if (std::string(c.when) == "data copy") {
            EXPECT_EQ(1, got.aborted);
            EXPECT_GT(got.bytes.size(), 0u);
        }
        // A stream still attached to the request is freed through its own isa first, since the
        // request that points to it goes next.
        if (request->output_stream) request->output_stream->isa->free(request->output_stream);
        HTRequest_delete(request);
        // An interrupt left set would carry over into the next case's load.
        HTInterrupted = 0;
    }
}
