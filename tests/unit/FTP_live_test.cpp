// The FTP client against real servers on loopback (tests/peers/ftp-peers): vsftpd for files,
// listings, logins and an idle timeout, our pyftpdlib fixture for a multi-line greeting, 421
// on demand and replies no sound server sends. The commands on the wire are read back from the
// servers' own logs. Every test is in the suite FTPLive: CTest starts the servers once for all
// of them and runs them one at a time.
#include "HTFTP.h"

#include <dirent.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "../common/FtpPeers.h"
#include "../common/TestFrontEnd.h"
#include "ErrRecorder.h"
#include "HTParse.h"
#include "HTTCP.h"
#include "StreamKit.h"
#include "WAIT.h"

using namespace streamkit;
using Lines = std::vector<std::string>;

namespace {

std::vector<std::string> g_alerts;
void RecordAlert(const char *text) { g_alerts.push_back(text); }

// The sockets this process holds open.
int OpenSockets() {
    int n = 0;
    DIR *d = opendir("/proc/self/fd");
    if (!d) return -1;
    while (dirent *e = readdir(d)) {
        char link[64] = "";
        std::string path = std::string("/proc/self/fd/") + e->d_name;
        ssize_t len = readlink(path.c_str(), link, sizeof link - 1);
        if (len > 0 && strncmp(link, "socket:", 7) == 0) ++n;
    }
    closedir(d);
    return n;
}

class FTPLive : public StreamTest {
  protected:
    void SetUp() override {
        StreamTest::SetUp();
        ASSERT_TRUE(ftppeers::Get().ok()) << "no FTP test servers (tests/peers/ftp-peers)";
        ASSERT_EQ(0, NET_Bind(1));
        HTConn_clearCache();
        HTFTP_closeAll();
        g_alerts.clear();
        TestFrontEnd_change([](FrontEnd &t) { t.questions.alert = RecordAlert; });
        sockets_ = OpenSockets();
    }
    void TearDown() override {
        HTFTP_closeAll();
        NET_Unbind();
        WAIT_AfterMessage();
        StreamTest::TearDown();
    }
    // Skips the test when vsftpd could not run here (it needs root).
    bool NoVsftpd() const { return ftppeers::Get().vsftpd == 0; }

    static int Load(HTRequest *r, const std::string &address) { return LoadDirectly(HTLoadFTP, r, address); }
    // Loads address into a fresh recording sink; the sink is ended whatever happens.
    static int LoadInto(Record *record, const std::string &address) {
        Request r = RecordedRequest(record);
        int status = Load(r.get(), address);
        if (r->output_stream) r->output_stream->isa->free(r->output_stream);  // never used
        r->output_stream = nullptr;
        return status;
    }
    // Every socket still open is a kept control connection: no data connection outlives a load.
    void ExpectOnlyControlConnectionsOpen(const std::string &when) const {
        EXPECT_EQ(sockets_ + HTFTP_openConnections(), OpenSockets()) << when;
    }

    int sockets_ = 0;
};

std::string Vsftpd(const std::string &path, const std::string &login = "") {
    return ftppeers::Address(ftppeers::Get().vsftpd, path, login);
}
std::string Fixture(const std::string &path, const std::string &login = "") {
    return ftppeers::Address(ftppeers::Get().fixture, path, login);
}

// The fixture's log lines of the sessions that began with "USER user", without the session
// numbers, each session's lines after the previous one's.
Lines SessionsOf(const ftppeers::LogSince &log, const std::string &user) {
    Lines all = log.FixtureLines(), out;
    std::vector<std::string> sessions;
    for (const std::string &l : all) {
        std::string session = l.substr(0, l.find(' ')), line = l.substr(l.find(' ') + 1);
        if (line == "USER " + user) sessions.push_back(session);
    }
    for (const std::string &s : sessions)
        for (const std::string &l : all)
            if (l.compare(0, s.size() + 1, s + " ") == 0) out.push_back(l.substr(s.size() + 1));
    return out;
}

}  // namespace

TEST_F(FTPLive, AnonymousLoadsSwitchTheTransferTypeOnlyWhenNeeded) {
    if (NoVsftpd()) GTEST_SKIP() << "vsftpd needs root";
    ftppeers::LogSince log = ftppeers::Vsftpd();
    struct Step { const char *path, *file; };
    const Step steps[] = {
        {"/pub/readme.txt", "anon/pub/readme.txt"},  // text on a fresh connection: no TYPE
        {"/pub/bytes.bin", "anon/pub/bytes.bin"},    // binary: TYPE I, every byte as it is
        {"/pub/plain.gif", "anon/pub/plain.gif"},    // binary again: no TYPE
        {"/pub/readme.txt", "anon/pub/readme.txt"},  // text: TYPE A
    };
    for (const Step &s : steps) {
        Record record;
        ASSERT_EQ(HT_LOAD_DONE, LoadInto(&record, Vsftpd(s.path))) << s.path;
        EXPECT_TRUE(ftppeers::SiteFile(s.file) == record.bytes) << s.path << ": " << record.bytes.size();
        EXPECT_EQ(1, record.freed) << s.path;
    }
    EXPECT_EQ((Lines{"USER anonymous", "PASS <password>",
                     "PASV", "RETR /pub/readme.txt",
                     "PASV", "TYPE I", "RETR /pub/bytes.bin",
                     "PASV", "RETR /pub/plain.gif",
                     "PASV", "TYPE A", "RETR /pub/readme.txt"}),
              log.Commands());
    EXPECT_EQ(1, log.Connects());
    // The anonymous password: the module's word and '@' (the local host name has no dot).
    EXPECT_NE(std::string::npos, log.Text().find("anon password \"browser@\"")) << log.Text();
    EXPECT_EQ(1, HTFTP_openConnections());
    ExpectOnlyControlConnectionsOpen("after four loads");
}

TEST_F(FTPLive, LoginsOfTheAddressAreUsedAndAnAccountOnlyWhenAsked) {
    struct Case { std::string login, user; Lines commands; const char *whoami; };
    const Case cases[] = {
        // The greeting has three lines: USER follows only its last one.
        {"", "anonymous", {"USER anonymous", "PASS browser@", "PASV", "RETR /whoami.txt"}, "anon"},
        {"alice:wonderland", "alice", {"USER alice", "PASS wonderland", "PASV", "RETR /whoami.txt"}, "home"},
        {"acct:pw", "acct",
         {"USER acct", "PASS pw", "ACCT noaccount", "PASV", "RETR /whoami.txt"}, "home"},
        // Escaped user information is decoded once.
        {"al%69ce:wonder%6Cand", "alice", {"USER alice", "PASS wonderland", "PASV", "RETR /whoami.txt"}, "home"},
        // Replies with bytes of value 255, and with lines longer than the reply buffer.
        {"byte255:x", "byte255", {"USER byte255", "PASS x", "PASV", "RETR /whoami.txt"}, "anon"},
        {"long-reply:x", "long-reply", {"USER long-reply", "PASS x", "PASV", "RETR /whoami.txt"}, "anon"},
    };
    for (const Case &c : cases) {
        HTFTP_closeAll();
        ftppeers::LogSince log = ftppeers::Fixture();
        Record record;
        ASSERT_EQ(HT_LOAD_DONE, LoadInto(&record, Fixture("/whoami.txt", c.login))) << c.login;
        EXPECT_EQ(ftppeers::SiteFile(std::string(c.whoami) + "/whoami.txt"), record.bytes) << c.login;
        EXPECT_EQ(c.commands, SessionsOf(log, c.user)) << c.login;
    }
}

TEST_F(FTPLive, DirectoriesBecomeSortedPagesOfWorkingLinks) {
    if (NoVsftpd()) GTEST_SKIP() << "vsftpd needs root";
    ftppeers::LogSince log = ftppeers::Vsftpd();
    Record page;
    ASSERT_EQ(HT_LOAD_DONE, LoadInto(&page, Vsftpd("/pub/Listing")));
    EXPECT_EQ((Lines{"USER anonymous", "PASS <password>", "PASV", "RETR /pub/Listing",
                     "CWD /pub/Listing", "NLST"}),
              log.Commands());
    // Sorted without regard to case; each name linked below the listing's address.
    const char *names[] = {"a b+c&d.txt", "Alpha.txt", "beta.txt", "Gamma dir", "zeta"};
    size_t at = page.bytes.find("Up to pub");
    ASSERT_NE(std::string::npos, at) << page.bytes;
    EXPECT_NE(std::string::npos, page.bytes.find("<TITLE>\nListing directory</TITLE>")) << page.bytes;
    for (const char *name : names) {
        size_t next = page.bytes.find(std::string(">\n") + name + "</A>", at);
        EXPECT_NE(std::string::npos, next) << name << " after " << at << " in " << page.bytes;
        if (next != std::string::npos) at = next;
    }

    // The links lead to the entries, escaped names and directories included.
    struct Link { const char *href, *base, *want; };
    const Link links[] = {
        {"Listing/a%20b+c%26d.txt", "/pub/Listing", "escaped\n"},
        {"Listing/Gamma%20dir", "/pub/Listing", "inner.txt"},
        {"Listing/..", "/pub/Listing", "readme.txt"},
    };
    for (const Link &l : links) {
        EXPECT_NE(std::string::npos, page.bytes.find(std::string("HREF=\"") + l.href + "\"")) << l.href;
        char *target = HTParse(l.href, Vsftpd(l.base).c_str(), PART_ALL);
        Record entry;
        EXPECT_EQ(HT_LOAD_DONE, LoadInto(&entry, target)) << target;
        EXPECT_NE(std::string::npos, entry.bytes.find(l.want)) << target << ": " << entry.bytes;
        free(target);
    }
    EXPECT_EQ(1, HTFTP_openConnections());
    ExpectOnlyControlConnectionsOpen("after listings");
}

TEST_F(FTPLive, AddressesEndingInASlashListAsTheirDirectory) {
    if (NoVsftpd()) GTEST_SKIP() << "vsftpd needs root";
    struct Case { const char *path; const char *want[3]; const char *absent; };
    const Case cases[] = {
        // Names alone link below the listing, ".." leads up.
        {"/pub/Listing/", {"<TITLE>\nListing directory", "HREF=\"zeta\"", "HREF=\"..\""}, "Listing/zeta"},
        {"/", {"<TITLE>\nWelcome  directory", "HREF=\"pub\"", "HREF=\"whoami.txt\""}, "Up to"},
        {"", {"<TITLE>\nWelcome  directory", "HREF=\"pub\"", "HREF=\"whoami.txt\""}, "Up to"},
    };
    for (const Case &c : cases) {
        Record page;
        ASSERT_EQ(HT_LOAD_DONE, LoadInto(&page, Vsftpd(c.path))) << c.path;
        for (const char *want : c.want) EXPECT_NE(std::string::npos, page.bytes.find(want)) << want << " in " << page.bytes;
        EXPECT_EQ(std::string::npos, page.bytes.find(c.absent)) << c.absent << " in " << page.bytes;
    }
}

TEST_F(FTPLive, MissingFilesAndRefusedTransfersFailWithTheirClass) {
    if (NoVsftpd()) GTEST_SKIP() << "vsftpd needs root";
    ftppeers::LogSince log = ftppeers::Vsftpd();
    Record missing;
    EXPECT_EQ(-5, LoadInto(&missing, Vsftpd("/pub/no-such-file")));
    EXPECT_EQ("", missing.bytes);
    EXPECT_EQ((Lines{"USER anonymous", "PASS <password>", "PASV", "RETR /pub/no-such-file",
                     "CWD /pub/no-such-file"}),
              log.Commands());
    ExpectOnlyControlConnectionsOpen("after a missing file");

    // No conversion for the content: the data connection goes, the connection stays in step.
    Request none(HTRequest_new());
    none->output_format = WWW_PRESENT();
    EXPECT_EQ(-501, Load(none.get(), Vsftpd("/pub/readme.txt")));
    ExpectOnlyControlConnectionsOpen("after a failed conversion");
    Record again;
    EXPECT_EQ(HT_LOAD_DONE, LoadInto(&again, Vsftpd("/pub/readme.txt")));
    EXPECT_EQ(ftppeers::SiteFile("anon/pub/readme.txt"), again.bytes);
    EXPECT_EQ(1, log.Connects());

    // A final reply of another class than 2: the file's load and the listing's fail.
    Record file, listing;
    EXPECT_EQ(-500, LoadInto(&file, Fixture("/whoami.txt", "fail226:x")));
    EXPECT_EQ(-1, LoadInto(&listing, Fixture("/pub/Listing", "fail226:x")));
    ExpectOnlyControlConnectionsOpen("after failed final replies");
}

TEST_F(FTPLive, ConnectionsAreReusedOnlyForTheSameServerPortAndUser) {
    if (NoVsftpd()) GTEST_SKIP() << "vsftpd needs root";
    const ftppeers::Ports &p = ftppeers::Get();
    if (p.user.empty()) GTEST_SKIP() << "no local user for vsftpd";
    const std::string local = p.user + ":" + p.password;
    ftppeers::LogSince log = ftppeers::Vsftpd();
    struct Step { std::string address, whoami; int connects; };
    const Step steps[] = {
        {Vsftpd("/whoami.txt"), "anonymous\n", 1},
        {Vsftpd("/whoami.txt", local), "local user\n", 2},          // another user: its own login
        {Vsftpd("/whoami.txt"), "anonymous\n", 2},                 // back to the first
        {"ftp://localhost:" + std::to_string(p.vsftpd) + "/whoami.txt", "anonymous\n", 2},
        {Vsftpd("/whoami.txt", p.user), "local user\n", 2},         // the user's login again
        {Vsftpd("/private.txt", local), "Only for a named user.\n", 2},
    };
    for (const Step &s : steps) {
        Record record;
        ASSERT_EQ(HT_LOAD_DONE, LoadInto(&record, s.address)) << s.address;
        EXPECT_EQ(s.whoami, record.bytes) << s.address;
        EXPECT_EQ(s.connects, log.Connects()) << s.address;
    }
    // The same user on another port (the fixture) is another server.
    Record other;
    EXPECT_EQ(HT_LOAD_DONE, LoadInto(&other, Fixture("/whoami.txt")));
    EXPECT_EQ(3, HTFTP_openConnections());
    // A wrong password is never accepted by riding on a kept login of another user.
    Record refused;
    EXPECT_EQ(-1, LoadInto(&refused, Vsftpd("/private.txt", "nobody:wrong")));
    EXPECT_EQ(3, HTFTP_openConnections());
    ExpectOnlyControlConnectionsOpen("after reuse");
}

TEST_F(FTPLive, DroppedConnectionsAreReopenedWithinTheSameLoad) {
    struct Case { const char *name; std::string first, second; int waitMs; };
    const ftppeers::Ports &p = ftppeers::Get();
    std::vector<Case> cases = {
        {"421 on demand", Fixture("/whoami.txt", "drop421:x"), Fixture("/pub/readme.txt", "drop421:x"), 0},
        {"closed without a reply", Fixture("/whoami.txt", "drop:x"), Fixture("/pub/readme.txt", "drop:x"), 0},
    };
    if (p.vsftpdIdle)
        cases.push_back({"vsftpd's idle timeout", ftppeers::Address(p.vsftpdIdle, "/whoami.txt"),
                         ftppeers::Address(p.vsftpdIdle, "/pub/readme.txt"), 3500});
    for (const Case &c : cases) {
        HTFTP_closeAll();
        ftppeers::LogSince fixture = ftppeers::Fixture(), idle = ftppeers::VsftpdIdle();
        Record first, second;
        ASSERT_EQ(HT_LOAD_DONE, LoadInto(&first, c.first)) << c.name;
        std::this_thread::sleep_for(std::chrono::milliseconds(c.waitMs));
        ASSERT_EQ(HT_LOAD_DONE, LoadInto(&second, c.second)) << c.name;
        EXPECT_EQ(ftppeers::SiteFile("anon/pub/readme.txt"), second.bytes) << c.name;
        EXPECT_EQ(1, HTFTP_openConnections()) << c.name;
        if (c.waitMs) {
            EXPECT_EQ(2, idle.Connects()) << c.name;
            EXPECT_EQ((Lines{"USER anonymous", "PASS <password>", "PASV", "RETR /whoami.txt",
                             "USER anonymous", "PASS <password>", "PASV", "RETR /pub/readme.txt"}),
                      idle.Commands());
        } else {
            std::string user = c.first.substr(6, c.first.find(':', 6) - 6);
            EXPECT_EQ((Lines{"USER " + user, "PASS x", "PASV", "RETR /whoami.txt", "PASV",
                             "USER " + user, "PASS x", "PASV", "RETR /pub/readme.txt"}),
                      SessionsOf(fixture, user))
                << c.name;
        }
    }

    // A server that drops every attempt: two attempts, then the load fails.
    HTFTP_closeAll();
    ftppeers::LogSince log = ftppeers::Fixture();
    Record never;
    EXPECT_EQ(-1, LoadInto(&never, Fixture("/whoami.txt", "always421:x")));
    EXPECT_EQ((Lines{"USER always421", "PASS x", "PASV", "USER always421", "PASS x", "PASV"}),
              SessionsOf(log, "always421"));
    EXPECT_EQ(0, HTFTP_openConnections());
    ExpectOnlyControlConnectionsOpen("after drops");
}

TEST_F(FTPLive, PassiveRepliesAreCheckedAndOnlyTheControlAddressIsDialled) {
    struct Case { const char *user; int status; };
    const Case cases[] = {
        {"pasv-range", -99},      // a port byte of 256
        {"pasv-zero", -99},       // port 0
        {"pasv-short", -99},      // five numbers
        {"pasv-elsewhere", HT_LOAD_DONE},  // names 10.9.8.7: the data comes from 127.0.0.1
    };
    for (const Case &c : cases) {
        ftppeers::LogSince log = ftppeers::Fixture();
        Record record;
        EXPECT_EQ(c.status, LoadInto(&record, Fixture("/whoami.txt", std::string(c.user) + ":x"))) << c.user;
        Lines sent = SessionsOf(log, c.user);
        bool retr = !sent.empty() && sent.back() == "RETR /whoami.txt";
        EXPECT_EQ(c.status == HT_LOAD_DONE, retr) << c.user;
        if (c.status == HT_LOAD_DONE) {
            EXPECT_EQ("anonymous\n", record.bytes);
        }
        ExpectOnlyControlConnectionsOpen(c.user);
    }
}

TEST_F(FTPLive, LineBreaksAndNulFromTheAddressAreNeverSent) {
    const char *logins[] = {"", "", "", "a%0D%0APASS%20x", "alice:x%0ASITE", "al%00ice:x", "alice:p%00"};
    const char *paths[] = {"/pub%0D%0ADELE%20x", "/pub/a%0Ab", "/whoami.txt%00.gif", "/whoami.txt",
                           "/whoami.txt", "/whoami.txt", "/whoami.txt"};
    ftppeers::LogSince log = ftppeers::Fixture();
    for (size_t i = 0; i < sizeof paths / sizeof *paths; ++i) {
        g_alerts.clear();
        Record record;
        std::string address = Fixture(paths[i], logins[i]);
        EXPECT_EQ(-1, LoadInto(&record, address)) << address;
        ASSERT_EQ(1u, g_alerts.size()) << address;
        EXPECT_NE(std::string::npos, g_alerts[0].find("line break or a NUL")) << g_alerts[0];
    }
    // Nothing reached the server: not even a connection.
    EXPECT_EQ(Lines{}, log.FixtureLines());
    EXPECT_EQ(0, HTFTP_openConnections());
}

namespace {

struct Watch {
    std::vector<std::string> texts;
    int pumps = 0;
    int cancelAt = 0;  // the pump that sees the user cancel; 0: never
};
Watch g_watch;
void WatchText(const char *text) { g_watch.texts.push_back(text ? text : ""); }
int WatchPump() { return ++g_watch.pumps >= g_watch.cancelAt && g_watch.cancelAt > 0; }

// Records the progress texts (and cancels at a pump, if asked) while it lives.
class ProgressWatch {
  public:
    explicit ProgressWatch(int cancelAt) {
        g_watch = Watch{};
        g_watch.cancelAt = cancelAt;
        WAIT_Hooks hooks{};
        hooks.showText = WatchText;
        hooks.pump = WatchPump;
        previous_ = FrontEnd_current()->progress;
        TestFrontEnd_change([&hooks](FrontEnd &t) { t.progress = hooks; });
    }
    ~ProgressWatch() {
        WAIT_AfterMessage();
        const WAIT_Hooks previous = previous_;
        TestFrontEnd_change([previous](FrontEnd &t) { t.progress = previous; });
    }

  private:
    WAIT_Hooks previous_{};
};

int64_t g_announced = -1;
HTSink *LengthProbe(HTRequest *, const char *, HTFormat, HTFormat, HTSink *) {
    g_announced = HTContentLength;
    return NewRecordingSink(&LastConversion());
}

}  // namespace

TEST_F(FTPLive, ProgressTellsTheConnectionAndTheTransferWithoutPasswords) {
    ProgressWatch watch(0);
    ErrRecorder errors;
    Record listing, missing;
    {
        WaitFrameGuard frame(1, "Accessing URL: ftp://alice:****@...");
        EXPECT_EQ(HT_LOAD_DONE, LoadInto(&listing, Fixture("/", "alice:wonderland")));
        EXPECT_EQ(-5, LoadInto(&missing, Fixture("/nothing.txt", "alice:wonderland")));
    }
    EXPECT_EQ((std::vector<std::string>{"Accessing URL: ftp://alice:****@...", "Connecting to ftp server...",
                                        "Connected...", "Accessing URL: ftp://alice:****@..."}),
              std::vector<std::string>(g_watch.texts.begin(), g_watch.texts.begin() + 4));
    for (const std::string &text : g_watch.texts) EXPECT_EQ(std::string::npos, text.find("wonderland")) << text;
    for (const std::string &text : ErrRecorder::texts()) EXPECT_EQ(std::string::npos, text.find("wonderland")) << text;
    EXPECT_EQ(std::string::npos, listing.bytes.find("wonderland"));

    // The gauge's length comes from the size a 150 reply announces; without one it stays 0.
    if (NoVsftpd()) return;
    struct Case { std::string address; int64_t length; };
    const Case cases[] = {
        {Vsftpd("/pub/large.bin"), static_cast<int64_t>(ftppeers::SiteFile("anon/pub/large.bin").size())},
        {Fixture("/pub/large.bin"), 0},
    };
    for (const Case &c : cases) {
        Request r(HTRequest_new());
        HTSetConversion(r->conversions, "*/*", "www/present", LengthProbe, 1.0f, 0.0f, 0.0f);
        g_announced = -1;
        EXPECT_EQ(HT_LOAD_DONE, Load(r.get(), c.address));
        EXPECT_EQ(c.length, g_announced) << c.address;
        EXPECT_EQ(0, HTContentLength);
    }
}

TEST_F(FTPLive, CancelEndsAConnectAReplyReadOrADataCopy) {
    const ftppeers::Ports &p = ftppeers::Get();
    struct Case { const char *when; std::string address; };
    const Case cases[] = {
        {"connect", ftppeers::Address(p.blackHole, "/whoami.txt")},
        {"reply read", Fixture("/whoami.txt", "slow-login:x")},
        {"data copy", Fixture("/pub/large.bin", "slow:x")},
    };
    for (const Case &c : cases) {
        HTFTP_closeAll();
        ProgressWatch watch(25);
        Record record;
        auto start = std::chrono::steady_clock::now();
        int status;
        {
            WaitFrameGuard frame(1, "Accessing URL: ftp");
            status = LoadInto(&record, c.address);
        }
        auto elapsed = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(-1, status) << c.when;
        EXPECT_EQ(1, HTInterrupted) << c.when;
        HTInterrupted = 0;
        EXPECT_LT(elapsed, std::chrono::seconds(8)) << c.when;
        EXPECT_EQ(0, HTFTP_openConnections()) << c.when;
        ExpectOnlyControlConnectionsOpen(c.when);
        if (strcmp(c.when, "data copy") == 0) {
            EXPECT_EQ(1, record.aborted);
            EXPECT_GT(record.bytes.size(), 0u);
            EXPECT_LT(record.bytes.size(), ftppeers::SiteFile("anon/pub/large.bin").size());
        }
    }
}

TEST_F(FTPLive, OtherHostsFileAddressesAreFetchedByFtp) {
    if (NoVsftpd()) GTEST_SKIP() << "vsftpd needs root";
    ftppeers::LogSince log = ftppeers::Vsftpd();
    Record record;
    Request r = RecordedRequest(&record);
    std::string address = "file://127.0.0.1:" + std::to_string(ftppeers::Get().vsftpd) + "/pub/readme.txt";
    EXPECT_EQ(1, HTLoadAbsolute(address.c_str(), r.get()));
    EXPECT_EQ(ftppeers::SiteFile("anon/pub/readme.txt"), record.bytes);
    EXPECT_EQ((Lines{"USER anonymous", "PASS <password>", "PASV", "RETR /pub/readme.txt"}), log.Commands());
}
