// The news client against INN (tests/peers/news-peers): the group list, article lists in
// chunks, articles with their links, the kept connection and its reopening, a connection lost
// midway, a cancel, server errors, refused addresses and a server that cannot be found. Every
// test's suite is HTNewsServer: CTest starts the server once for all of them.
//
// Most tests read the page as HTML: the request's output is a conversion from "text/html" to a
// type of the test's own, so the library writes the page through its HTML generator. The
// window tests present it through the HTML stream into a document, as the browser does.
#include "HTNews.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../common/NewsPeers.h"
#include "../common/TestFrontEnd.h"
#include "ErrRecorder.h"
#include "HTTCP.h"
#include "HTDocument.h"
#include "Load.h"
#include "Plan.h"
#include "ProgressDriver.h"
#include "StreamKit.h"
#include "TextExport.h"
#include "WAIT.h"

using namespace streamkit;

namespace {

// The nnrpd processes innd started for reader connections.
std::set<int> Readers() {
    std::set<int> pids;
    std::string command = "ps -o pid= --ppid " + std::to_string(newspeers::Get().inndPid);
    if (FILE *p = popen(command.c_str(), "r")) {
        int pid;
        while (fscanf(p, "%d", &pid) == 1) pids.insert(pid);
        pclose(p);
    }
    return pids;
}

// Ends every reader connection from the server's side and waits until they are gone.
void DropReaders(int signal) {
    std::set<int> pids = Readers();
    for (int pid : pids) kill(pid, signal);
    for (int i = 0; i < 100 && !Readers().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// The readers that are not among before.
std::set<int> NewReaders(const std::set<int> &before) {
    std::set<int> now = Readers(), added;
    for (int pid : now)
        if (!before.count(pid)) added.insert(pid);
    return added;
}

size_t Count(const std::string &text, const std::string &part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

int ToString(void *context, const char *bytes, size_t count) {
    static_cast<std::string *>(context)->append(bytes, count);
    return 0;
}

class HTNewsServer : public StreamTest {
  protected:
    void SetUp() override {
        StreamTest::SetUp();
        ASSERT_TRUE(newspeers::Get().ok()) << "no news server (tests/peers/news-peers)";
        ASSERT_EQ(0, NET_Bind(1));
        HTConn_clearCache();
        HTNews_closeConnection();
        snprintf(gPrefs.nntpServer, sizeof gPrefs.nntpServer, "%s", newspeers::Setting().c_str());
    }
    void TearDown() override {
        HTNews_closeConnection();
        HTDocument_clearCompleted();
        NET_Unbind();
        StreamTest::TearDown();
    }

    // Loads address as HTML text into record: through the dispatcher (its answer, 1 or 0), or
    // with the news load routine itself (its status).
    static int LoadInto(const std::string &address, Record *record, bool dispatched) {
        Request request(HTRequest_new());
        HTSetConversion(request->conversions, "text/html", "www/x-test-html", RecordingConverter, 1.0f,
                        0.0f, 0.0f);
        request->output_format = HTAtom_for("www/x-test-html");
        ConverterRecord() = record;
        int answer;
        if (dispatched) {
            answer = HTLoadAbsolute(address.c_str(), request.get());
        } else {
            request->anchor = HTAnchor_parent(HTAnchor_findAddress(address.c_str()));
            HTAnchor_setPhysical(request->anchor, address.c_str());
            request->method = METHOD_GET;
            answer = HTLoadNews(request.get());
        }
        ConverterRecord() = nullptr;
        return answer;
    }
    // The page of address as HTML text, loaded through the dispatcher; *ok is its answer.
    static std::string Html(const std::string &address, int *ok = nullptr) {
        Record record;
        int answer = LoadInto(address, &record, true);
        if (ok) *ok = answer;
        return record.bytes;
    }
    static int Load(const std::string &address, Record *record) { return LoadInto(address, record, false); }
};

}  // namespace

TEST_F(HTNewsServer, GroupListLinksEveryGroupWithItsDescription) {
    int ok = 0;
    std::string html = Html("news:*", &ok);
    EXPECT_EQ(1, ok);
    EXPECT_NE(std::string::npos, html.find("<H1>\nNewsgroups</H1>\n<DL>")) << html;
    for (const char *group : {"articles", "empty", "many", "odd"}) {
        std::string link = std::string("<A HREF=\"news:test.vorlan.") + group + "\">\ntest.vorlan." + group + "</A>";
        EXPECT_NE(std::string::npos, html.find(link)) << link;
    }
    EXPECT_NE(std::string::npos, html.find("</A>\n<DD>\nMany articles, listed in chunks"));
    // A description is text, whatever it holds.
    EXPECT_NE(std::string::npos, html.find("Markup &lt;i&gt;&amp;&lt;/i&gt; in a description"));
    EXPECT_EQ(4u, Count(html, "<DT>"));
}

TEST_F(HTNewsServer, ArticleListsComeInChunksOfTwentyWithEarlierAndLaterLinks) {
    // test.vorlan.many holds articles 1 to 66.
    struct Case {
        const char *address, *title;
        int items;
        const char *earlier, *later;  // null: no such link
        const char *heading;
    };
    const Case cases[] = {
        {"news:test.vorlan.many", "Newsgroup test.vorlan.many,  Articles 47-66", 20,
         "news:test.vorlan.many/27-46", nullptr, "Articles in "},
        {"news:test.vorlan.many/27-46", "Newsgroup test.vorlan.many,  Articles 27-46", 20,
         "news:test.vorlan.many/1-26", "news:test.vorlan.many", "Articles in "},
        {"news:test.vorlan.many/30-40", "Newsgroup test.vorlan.many,  Articles 30-40", 11,
         "news:test.vorlan.many/1-29", "news:test.vorlan.many/41-60", "Articles in "},
        {"news:test.vorlan.many/5-5", "Newsgroup test.vorlan.many,  Articles 5-5", 1,
         "news:test.vorlan.many/1-4", "news:test.vorlan.many/6-25", "Articles in "},
        {"news:test.vorlan.many/0-200", "Newsgroup test.vorlan.many,  Articles 47-66", 20,
         "news:test.vorlan.many/27-46", nullptr, "Articles in "},
        {"news:test.vorlan.articles", "Newsgroup test.vorlan.articles,  Articles 1-2", 2, nullptr,
         nullptr, "All available articles in "},
    };
    for (const Case &c : cases) {
        int ok = 0;
        std::string html = Html(c.address, &ok);
        EXPECT_EQ(1, ok) << c.address;
        EXPECT_NE(std::string::npos, html.find(std::string("<TITLE>\n") + c.title + "</TITLE>"))
            << c.address << "\n" << html;
        EXPECT_EQ(static_cast<size_t>(c.items), Count(html, "<LI>")) << c.address;
        std::string group = std::string(c.address).substr(5, std::string(c.address).find('/') - 5);
        EXPECT_NE(std::string::npos, html.find(std::string(c.heading) + group + "<MENU>"))
            << c.address << "\n" << html;
        if (c.earlier)
            EXPECT_NE(std::string::npos,
                      html.find(std::string("<A HREF=\"") + c.earlier + "\">\nEarlier articles</A>"))
                << c.address << "\n" << html;
        else
            EXPECT_EQ(std::string::npos, html.find("Earlier articles")) << c.address;
        if (c.later)
            EXPECT_NE(std::string::npos,
                      html.find(std::string("<A HREF=\"") + c.later + "\">\nLater articles</A>"))
                << c.address << "\n" << html;
        else
            EXPECT_EQ(std::string::npos, html.find("Later articles")) << c.address;
    }
}

TEST_F(HTNewsServer, EmptyGroupsAndRangesSayThereIsNothing) {
    EXPECT_NE(std::string::npos, Html("news:test.vorlan.empty").find("No articles in this group."));
    EXPECT_NE(std::string::npos, Html("news:test.vorlan.many/70-80").find("No articles in this range."));
}

TEST_F(HTNewsServer, ListEntriesLinkSubjectAndAuthorToTheArticle) {
    std::string html = Html("news:test.vorlan.many");
    // Both ways of writing an author give the name.
    EXPECT_NE(std::string::npos,
              html.find("<A HREF=\"news:many-47@vorlan.test\">\n\"Article 47\" - Ada Writer</A>")) << html;
    EXPECT_NE(std::string::npos,
              html.find("<A HREF=\"news:many-48@vorlan.test\">\n\"Article 48\" - Bob Reader</A>"));
    // A 700-character subject arrives whole, and the next article is read as it should be.
    // (The generator breaks long lines at spaces, so they are compared without any.)
    auto flat = [](std::string s) {
        s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == '\n' || c == ' '; }), s.end());
        return s;
    };
    std::string subject = "Long subject ";
    for (int i = 0; i < 68; ++i) subject += "abcdefghij";
    EXPECT_NE(std::string::npos, flat(html).find(flat("news:many-60@vorlan.test\">\"" + subject + " end\" - Bob Reader</A>")));
    EXPECT_NE(std::string::npos, flat(html).find(flat("news:many-61@vorlan.test\">\"Article 61\" - Ada Writer</A>")));
    // A subject is text: the crossposted article's markup characters are escaped.
    EXPECT_NE(std::string::npos,
              html.find("<A HREF=\"news:body@vorlan.test\">\n\"Markup &lt;b&gt;&amp;amp;&lt;/b&gt; in a")) << html;
}

TEST_F(HTNewsServer, ShortHeaderLinesAreReadWithinTheirEnds) {
    // The stored article has "Subject:" with nothing after it and "Message-ID: short".
    int ok = 0;
    std::string html = Html("news:test.vorlan.odd", &ok);
    EXPECT_EQ(1, ok);
    EXPECT_NE(std::string::npos, html.find("<LI>\n\"\" - Ada Writer")) << html;
    EXPECT_EQ(std::string::npos, html.find("<A HREF=\"news:")) << "an identifier without '@' is no link";
}

TEST_F(HTNewsServer, ArticleShowsItsHeaderBlockAndItsBodyWithLinks) {
    int ok = 0;
    std::string html = Html("news:body@vorlan.test", &ok);
    EXPECT_EQ(1, ok);
    const char *const parts[] = {
        "<TITLE>\nMarkup &lt;b&gt;&amp;amp;&lt;/b&gt; in a subject</TITLE>",
        "<H1>\nMarkup &lt;b&gt;&amp;amp;&lt;/b&gt; in a subject</H1>",
        "Vorlan test news<BR>",
        "<DT>\nNewsgroups:<DD>\n<A HREF=\"news:test.vorlan.articles\">\ntest.vorlan.articles</A>\n<BR>\n"
        "<A HREF=\"news:test.vorlan.many\">\ntest.vorlan.many</A>",
        "<DT>\nReferences:<DD>\n<A HREF=\"news:many-1@vorlan.test\">\n&lt;many-1@vorlan.test&gt;</A>\n<BR>\n"
        "<A HREF=\"news:many-2@vorlan.test\">\n&lt;many-2@vorlan.test&gt;</A>",
        // INN folds one of its own header lines with a tab: the header goes on after it.
        "<PRE>\nFirst line of the body.\n.A line that starts with a dot.\nSee ",
        "<A HREF=\"news:many-3@vorlan.test\">\n&lt;many-3@vorlan.test&gt;</A>\n and &lt;not an id&gt; and ",
        "<A HREF=\"news:odd%26id%231%2Fx@vorlan.test\">\n&lt;odd&amp;id#1/x@vorlan.test&gt;</A>\n.\n..\nLast line.\n</PRE>",
    };
    for (const char *part : parts) EXPECT_NE(std::string::npos, html.find(part)) << part << "\n" << html;
    EXPECT_EQ(std::string::npos, html.find("Xref")) << "header lines in the body";

    // The escaped identifier leads to its article; so does one written with its brackets.
    EXPECT_NE(std::string::npos,
              Html("news:odd%26id%231%2Fx@vorlan.test").find("<H1>\nAn identifier to escape</H1>"));
    Record record;
    EXPECT_EQ(HT_LOAD_DONE, Load("NEWS:%3Cmany-5@vorlan.test%3E", &record));
    EXPECT_NE(std::string::npos, record.bytes.find("<H1>\nArticle 5</H1>"));
}

TEST_F(HTNewsServer, RawOutputPutsTheWholeArticleInPreformattedText) {
    Record record;
    Request request(HTRequest_new());
    request->output_format = WWW_ANY();
    request->output_stream = NewRecordingSink(&record);
    ASSERT_EQ(1, HTLoadAbsolute("news:body@vorlan.test", request.get()));
    EXPECT_EQ(1, record.freed);
    EXPECT_NE(std::string::npos, record.bytes.find("<PRE>\nPath: ")) << record.bytes;
    EXPECT_NE(std::string::npos, record.bytes.find("Subject: Markup &lt;b&gt;&amp;amp;&lt;/b&gt; in a subject\n"));
    EXPECT_NE(std::string::npos, record.bytes.find("\nFirst line of the body.\n.A line that starts"));
    EXPECT_EQ(std::string::npos, record.bytes.find("<TITLE>"));
}

TEST_F(HTNewsServer, ServerErrorsFailTheLoadWithTheServersMessage) {
    struct Case { const char *address, *reply; };
    const Case cases[] = {
        {"news:test.vorlan.nope", "411 "},
        {"news:nope@vorlan.test", "430 "},
    };
    for (const Case &c : cases) {
        ErrRecorder errors;
        Record record;
        EXPECT_EQ(-500, Load(c.address, &record)) << c.address;
        ASSERT_EQ(1u, errors.texts().size()) << c.address;
        EXPECT_EQ(0u, errors.texts()[0].find("News host " + newspeers::Setting() + " responded: " + c.reply))
            << errors.texts()[0];
        EXPECT_EQ("", record.bytes) << "no page was begun";
        // The session goes on: the next load uses the same connection.
        std::set<int> before = Readers();
        EXPECT_EQ(HT_LOAD_DONE, Load("news:test.vorlan.articles", &record));
        EXPECT_TRUE(NewReaders(before).empty());
    }
    // Through the dispatcher the failure is a failed load.
    int ok = 1;
    Html("news:test.vorlan.nope", &ok);
    EXPECT_EQ(0, ok);
}

TEST_F(HTNewsServer, AddressesWithLineBreaksOrNulAreNeverSent) {
    const char *const addresses[] = {
        "news:test.vorlan.many%0D%0AQUIT",
        "news:test.vorlan.many%0a",
        "news:test%00.vorlan.many",
        "news:test.vorlan.many/1-2%0D%0AHEAD 3",
        "news:x%0D%0AQUIT@vorlan.test",
        "news:many-1@vorlan.test%00",
        "news:many 1@vorlan.test",
        "news:/1-20",
    };
    std::set<int> before = Readers();
    for (const char *address : addresses) {
        ErrRecorder errors;
        Record record;
        EXPECT_EQ(-1, Load(address, &record)) << address;
        EXPECT_TRUE(NewReaders(before).empty()) << address << ": the server was reached";
    }
    Record record;
    EXPECT_EQ(0, Load("news:", &record));
    EXPECT_TRUE(NewReaders(before).empty());
}

TEST_F(HTNewsServer, OneConnectionServesLoadAfterLoadAndIsReopenedOnceDropped) {
    std::set<int> before = Readers();
    Record record;
    ASSERT_EQ(HT_LOAD_DONE, Load("news:*", &record));
    std::set<int> first = NewReaders(before);
    ASSERT_EQ(1u, first.size());
    ASSERT_EQ(HT_LOAD_DONE, Load("news:test.vorlan.articles", &record));
    EXPECT_EQ(first, NewReaders(before)) << "a second connection was opened";

    // The server drops the idle connection: the next load opens a new one and succeeds.
    DropReaders(SIGTERM);
    ErrRecorder errors;
    Record again;
    ASSERT_EQ(HT_LOAD_DONE, Load("news:body@vorlan.test", &again));
    EXPECT_NE(std::string::npos, again.bytes.find("First line of the body."));
    EXPECT_TRUE(errors.texts().empty());
    std::set<int> second = NewReaders(before);
    ASSERT_EQ(1u, second.size());
    EXPECT_NE(first, second);
}

// The pump of the progress routine, which ends the server's side of the connection midway.
int g_pumps, g_dropAt;
int DroppingPump() {
    if (++g_pumps == g_dropAt) DropReaders(SIGKILL);
    return 0;
}
int CancellingPump() { return ++g_pumps >= g_dropAt; }

TEST_F(HTNewsServer, AConnectionLostMidwayFailsTheLoadAndReleasesThePage) {
    ProgressDriver driver(50);  // every update pumps
    WAIT_Hooks hooks{};
    hooks.pump = DroppingPump;
    TestFrontEnd_change([&hooks](FrontEnd &t) { t.progress = hooks; });
    g_pumps = 0;
    g_dropAt = 40;  // a few articles into the list

    ErrRecorder errors;
    Plan *window = Plan_new(PLAN_KIND_HTML);
    ASSERT_NE(nullptr, window);
    HTDocAnchor *anchor = HTAnchor_parent(HTAnchor_findAddress("news:test.vorlan.many"));
    EXPECT_EQ(LOAD_FAILED, Load_Document(window, anchor, 0));
    EXPECT_EQ(nullptr, window->document);
    EXPECT_EQ(0, StringTable_count(&window->document_cache)) << "the half-built page was kept";
    ASSERT_EQ(2u, errors.texts().size());
    EXPECT_EQ("Network Error: connection lost", errors.texts()[0]);
    EXPECT_EQ("The attempt to load 'news:test.vorlan.many' failed.", errors.texts()[1]);

    // Written out as HTML, the page ends with the message.
    g_pumps = 0;
    Record record;
    EXPECT_EQ(-1, Load("news:test.vorlan.many", &record));
    EXPECT_NE(std::string::npos, record.bytes.find("<LI>"));
    EXPECT_NE(std::string::npos, record.bytes.find("\nNetwork Error: connection lost\n"));

    // The next load finds a new connection.
    TestFrontEnd_change([](FrontEnd &t) { t.progress = WAIT_Hooks{}; });
    std::string shown;
    EXPECT_EQ(LOAD_SHOWN, Load_Document(window, anchor, 0));
    ASSERT_NE(nullptr, window->document);
    TextExport_WritePlainText(window->document, "\n", ToString, &shown);
    EXPECT_NE(std::string::npos, shown.find("\"Article 65\"")) << shown;
    EXPECT_STREQ("Newsgroup test.vorlan.many,  Articles 47-66", HTAnchor_title(anchor));
    Plan_free(window);
}

TEST_F(HTNewsServer, ACancelEndsTheLoadQuietly) {
    ProgressDriver driver(50);
    WAIT_Hooks hooks{};
    hooks.pump = CancellingPump;
    TestFrontEnd_change([&hooks](FrontEnd &t) { t.progress = hooks; });
    g_pumps = 0;
    g_dropAt = 30;
    ErrRecorder errors;
    Record record;
    EXPECT_EQ(-1, Load("news:test.vorlan.many", &record));
    EXPECT_TRUE(errors.texts().empty());
    EXPECT_EQ(std::string::npos, record.bytes.find("Network Error"));

    TestFrontEnd_change([](FrontEnd &t) { t.progress = WAIT_Hooks{}; });
    WAIT_AfterMessage();
    HTInterrupted = 0;
    Record again;
    EXPECT_EQ(HT_LOAD_DONE, Load("news:test.vorlan.many", &again));
    EXPECT_EQ(20u, Count(again.bytes, "<LI>"));
}

TEST_F(HTNewsServer, TheServerIsLookedUpLikeAnyHostAndNamedWhenMissing) {
    // By name, through the lookup with its status text.
    static std::vector<std::string> shown;
    shown.clear();
    WAIT_Hooks hooks{};
    hooks.showText = [](const char *text) { shown.push_back(text ? text : ""); };
    const WAIT_Hooks previous = FrontEnd_current()->progress;
    TestFrontEnd_change([&hooks](FrontEnd &t) { t.progress = hooks; });
    snprintf(gPrefs.nntpServer, sizeof gPrefs.nntpServer, "localhost:%d", newspeers::Get().port);
    Record record;
    EXPECT_EQ(HT_LOAD_DONE, Load("news:test.vorlan.articles", &record));
    TestFrontEnd_change([previous](FrontEnd &t) { t.progress = previous; });
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Finding the address for the system 'localhost'"),
              shown.end());

    struct Case { const char *setting, *alert; };
    const Case cases[] = {
        {"", "HTNews: Can't find news host `'.\n"},
        {"no-such-host.invalid", "HTNews: Can't find news host `no-such-host.invalid'.\n"},
        {"127.0.0.1:0", "HTNews: Can't find news host `127.0.0.1:0'.\n"},
    };
    for (const Case &c : cases) {
        snprintf(gPrefs.nntpServer, sizeof gPrefs.nntpServer, "%s", c.setting);
        ErrRecorder errors;
        Record none;
        EXPECT_EQ(-1, Load("news:*", &none)) << c.setting;
        ASSERT_EQ(1u, errors.texts().size());
        EXPECT_EQ(std::string(c.alert) +
                      "Please define your NNTP server: set NNTP_Server (host or host:port) under "
                      "[Services] in pxvorlan.ini",
                  errors.texts()[0]);
    }
    // Without a port the server is sought on 119, where nothing listens here.
    snprintf(gPrefs.nntpServer, sizeof gPrefs.nntpServer, "127.0.0.1");
    ErrRecorder errors;
    Record none;
    EXPECT_EQ(-500, Load("news:*", &none));
    // Set right again, the setting is found at the next load.
    snprintf(gPrefs.nntpServer, sizeof gPrefs.nntpServer, "%s", newspeers::Setting().c_str());
    EXPECT_EQ(HT_LOAD_DONE, Load("news:*", &none));
}
