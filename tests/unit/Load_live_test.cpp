// The load core against real servers (tests/peers/http-peers): redirections that never end or
// lead off the network, the body of a redirection, a download behind a redirection or broken
// off, and a server whose announced length is a lie. Every test has "Live" in its name.
#include "Load.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../common/Peers.h"
#include "ByteBuffer.h"
#include "ErrRecorder.h"
#include "HTBounded.h"
#include "HTDocument.h"
#include "HTTCP.h"
#include "HTTP.h"
#include "Net.h"
#include "Plan.h"
#include "StreamKit.h"
#include "TextExport.h"
#include "WAIT.h"

using namespace streamkit;

namespace {

// The save-file hook: answers g_saveTo ("" cancels) and remembers what it was asked.
std::string g_saveTo;
std::vector<std::string> g_asked;
int ChooseSaveFile(const char *default_name, const char *title, char *path, size_t size) {
    g_asked.push_back(std::string(default_name) + "|" + title);
    if (g_saveTo.empty()) return 0;
    HTBoundedCopy(path, size, g_saveTo.c_str());
    return 1;
}

int ToString(void *context, const char *bytes, size_t count) {
    static_cast<std::string *>(context)->append(bytes, count);
    return 0;
}

std::string TextOf(const HTDocument *document) {
    std::string text;
    HTML_WritePlainText(document, "\n", ToString, &text);
    return text;
}

HTDocAnchor *Anchor(const std::string &address) { return HTAnchor_parent(HTAnchor_findAddress(address.c_str())); }

// How many requests for path nginx has logged.
int Requests(const std::string &path) {
    std::string log = ReadFile(peers::Folder() + "/nginx/logs/access.log");
    std::string needle = "\"GET " + path + " ";
    int n = 0;
    for (size_t at = log.find(needle); at != std::string::npos; at = log.find(needle, at + 1)) ++n;
    return n;
}

std::vector<std::string> Listing(const std::string &dir) {
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

class LoadLiveTest : public StreamTest {
  protected:
    void SetUp() override {
        StreamTest::SetUp();
        ASSERT_TRUE(peers::Get().ok()) << "no test servers (tests/peers/http-peers)";
        ASSERT_EQ(0, NET_Bind(1));
        HTAccessInit();
        HTConn_clearCache();
        g_saveTo.clear();
        g_asked.clear();
        HTUserInterface ui{};
        ui.choose_save_file = ChooseSaveFile;
        HTUserInterface_set(&ui);
        plan_ = Plan_new(PLAN_KIND_HTML);
        ASSERT_NE(nullptr, plan_);
    }
    void TearDown() override {
        Plan_free(plan_);
        HTDocument_clearCompleted();
        NET_Unbind();
        StreamTest::TearDown();
    }
    int Load(const std::string &address) {
        int outcome = Load_Document(plan_, Anchor(address), 0);
        plan_->loading = 0;
        return outcome;
    }

    Plan *plan_ = nullptr;
};

}  // namespace

TEST_F(LoadLiveTest, LiveARedirectionLoopEndsAfterTenRedirections) {
    ErrRecorder errors;
    const int before = Requests("/loop");
    EXPECT_EQ(LOAD_FAILED, Load(peers::Nginx("/loop")));
    EXPECT_EQ(before + 11, Requests("/loop"));
    EXPECT_EQ((std::vector<std::string>{"The server redirected the load more than 10 times; it was stopped.",
                                        "The attempt to load '" + peers::Nginx("/loop") + "' failed."}),
              errors.texts());
    EXPECT_EQ(nullptr, plan_->document);
}

TEST_F(LoadLiveTest, LiveAServerCannotRedirectToALocalFileOrAProgram) {
    TempDir dir;
    WriteFile(dir.file("secret.html"), "<p>A local secret");
    struct Case { std::string target, shown; };
    const Case cases[] = {
        {"file://" + dir.file("secret.html"), "file://" + dir.file("secret.html")},
        {"file:///dev/zero", "file:///dev/zero"},
        {"telnet://user:pass@127.0.0.1/", "telnet://user:****@127.0.0.1/"},
    };
    for (const Case &c : cases) {
        ErrRecorder errors;
        std::string escaped;
        for (char ch : c.target) escaped += ch == ':' ? std::string("%3A") : std::string(1, ch);
        const std::string address = peers::Fixture("/redirect?to=" + escaped);
        EXPECT_EQ(LOAD_FAILED, Load(address)) << c.target;
        ASSERT_EQ(2u, errors.texts().size()) << c.target;
        EXPECT_EQ("The server's redirection to '" + c.shown +
                      "' was refused: a server may only lead to another network address.",
                  errors.texts()[0]);
        EXPECT_EQ(nullptr, plan_->document) << c.target;
    }
    // A relative one stays on the server; the redirection's own body is never shown.
    EXPECT_EQ(LOAD_SHOWN, Load(peers::Fixture("/redirect?to=/status/200")));
    ASSERT_NE(nullptr, plan_->document);
    EXPECT_EQ("\nStatus 200. ", TextOf(plan_->document));
    EXPECT_EQ("<p>Status 200.</p>\r\n", std::string(ByteBuffer_data(plan_->document->source)));
}

TEST_F(LoadLiveTest, LiveADownloadBehindARedirectionSavesItsTargetOnly) {
    TempDir dir;
    g_saveTo = dir.file("saved.bin");
    const std::string site = peers::Get().site;
    EXPECT_EQ(0, Load_Download(peers::Nginx("/moved-large").c_str()));
    ASSERT_EQ(1u, g_asked.size()) << "asked once, for the target";
    EXPECT_EQ("large.bin|Download 3.0 MB file to:", g_asked[0]);
    EXPECT_TRUE(ReadFile(site + "/large.bin") == ReadFile(g_saveTo));
    EXPECT_EQ(std::vector<std::string>{"saved.bin"}, Listing(dir.path()));

    // A page behind a redirection is saved as it is, not the redirection's body.
    g_asked.clear();
    EXPECT_EQ(0, Load_Download(peers::Fixture("/redirect?to=/status/200").c_str()));
    EXPECT_EQ("<p>Status 200.</p>\n", ReadFile(g_saveTo));
    ASSERT_EQ(1u, g_asked.size());
}

TEST_F(LoadLiveTest, LiveADownloadThatBreaksOffLeavesNoFile) {
    // Half of the announced body, then the end; and a file that was there stays as it was.
    ErrRecorder errors;
    TempDir dir;
    g_saveTo = dir.file("half.txt");
    WriteFile(g_saveTo, "kept");
    EXPECT_EQ(-1, Load_Download(peers::Fixture("/close-mid").c_str()));
    EXPECT_EQ(std::vector<std::string>{"half.txt"}, Listing(dir.path()));
    EXPECT_EQ("kept", ReadFile(g_saveTo));
    EXPECT_EQ(std::vector<std::string>{"The attempt to load '" + peers::Fixture("/close-mid") + "' failed."},
              errors.texts());
}

namespace {
Plan *g_watched = nullptr;
int64_t g_mostReserved = 0;  // the most a document of g_watched held reserved at a progress report

int64_t Reserved(const HTDocument *d) {
    return int64_t(d->text_capacity) + int64_t(d->capacity) * int64_t(sizeof(HTElement)) +
           (d->source ? int64_t(d->source->capacity) : 0);
}
}  // namespace

TEST_F(LoadLiveTest, LiveAnAnnouncedLengthReservesNoMoreThanArrives) {
    // Progress reports pump on every call; the pump looks at the document being built.
    WAIT_Hooks hooks{};
    hooks.pump = [] {
        if (g_watched && g_watched->document) g_mostReserved = std::max(g_mostReserved, Reserved(g_watched->document));
        return 0;
    };
    WAIT_Hooks previousHooks = WAIT_SetHooks(&hooks);
    static uint32_t now = 0;
    WAIT_ClockFn previousClock = WAIT_SetClock([] { return now += 50; });
    g_watched = plan_;

    // Two gigabytes announced, ten bytes sent: while they arrive the page holds a few megabytes
    // at most, and what broke off that short is no page.
    for (const char *claim : {"2000000000", "1900000000"}) {
        ErrRecorder errors;
        g_mostReserved = 0;
        const std::string address = peers::Fixture(std::string("/liar?claim=") + claim);
        EXPECT_EQ(LOAD_FAILED, Load(address)) << claim;
        EXPECT_GT(g_mostReserved, 0) << claim << ": the document was seen";
        EXPECT_LE(g_mostReserved, int64_t(8) << 20) << claim;
        EXPECT_EQ(std::vector<std::string>{"The attempt to load '" + address + "' failed."}, errors.texts());
    }
    ASSERT_EQ(LOAD_SHOWN, Load(peers::Fixture("/liar?claim=10")));
    EXPECT_EQ("\nTen 10 ", TextOf(plan_->document));

    g_watched = nullptr;
    WAIT_AfterMessage();
    WAIT_SetHooks(&previousHooks);
    WAIT_SetClock(previousClock);
}
