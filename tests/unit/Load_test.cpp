// The load core: the window record's requests, address normalization, a load into a window
// through a fake network method (documents, page sources, failures, interruptions,
// redirections, the proxy and its exemptions, forced reloads, content saved instead of shown)
// and downloads; then, in the tests with "Live" in their names, loads and downloads from nginx
// and our fixture.
#include "Load.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "../common/Peers.h"
#include "../common/TestFrontEnd.h"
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

// What the fake method answers to one load, in turn; the last one answers every later load.
struct Reply {
    std::string location;  // a redirection to here, when set
    std::string type = "text/html";
    std::string body;
    bool interrupt = false;    // the user cancels while the body arrives
    bool abortMidway = false;  // the connection breaks after the body
    bool noStack = false;      // fail before any sink is made
};
std::vector<Reply> g_replies;

struct Seen {
    std::string physical;
    int usingProxy;
};
std::vector<Seen> g_seen;

int FakeLoad(HTRequest *request) {
    const char *physical = HTAnchor_physical(request->anchor);
    g_seen.push_back({physical ? physical : "", HTUsingProxy});
    if (g_replies.empty()) return -1;
    const Reply &r = g_replies[std::min(g_seen.size(), g_replies.size()) - 1];
    if (!r.location.empty()) {
        snprintf(HTRedirectionBuffer, sizeof HTRedirectionBuffer, "%s", r.location.c_str());
        return HT_LOAD_REDIRECT;
    }
    if (r.noStack) return HTLoadError(request, 404, "Not found");
    HTContentLength = static_cast<int64_t>(r.body.size());
    HTSink *sink = HTStreamStack(HTAtom_for(r.type.c_str()), request);
    if (!sink) return HTLoadError(request, 501, "Sorry, can't convert");
    sink->isa->put_block(sink, r.body.data(), static_cast<int>(r.body.size()));
    if (r.interrupt) HTInterrupted = 1;
    if (r.abortMidway) {
        sink->isa->abort(sink, -1);
        return -1;
    }
    sink->isa->free(sink);
    return HT_LOAD_DONE;
}

HTAccessMethod g_fakeHttp = {"http", FakeLoad, nullptr};

// The save-file hook: answers the file the test chose and remembers what it was asked.
std::string g_saveTo;
std::string g_saveDefault, g_saveTitle;
int g_saveAsked = 0;
int ChooseSaveFile(const char *default_name, const char *title, char *path, size_t size) {
    ++g_saveAsked;
    g_saveDefault = default_name;
    g_saveTitle = title;
    if (g_saveTo.empty()) return 0;
    snprintf(path, size, "%s", g_saveTo.c_str());
    return 1;
}

int ToString(void *context, const char *bytes, size_t count) {
    static_cast<std::string *>(context)->append(bytes, count);
    return 0;
}

std::string TextOf(const HTDocument *document) {
    std::string text;
    TextExport_WritePlainText(document, "\n", ToString, &text);
    return text;
}

HTDocAnchor *Anchor(const char *address) { return HTAnchor_parent(HTAnchor_findAddress(address)); }

class LoadTest : public StreamTest {
  protected:
    void SetUp() override {
        StreamTest::SetUp();
        g_replies.clear();
        g_seen.clear();
        g_saveTo.clear();
        g_saveDefault.clear();
        g_saveTitle.clear();
        HTAccessInit();
        HTRegisterProtocol(&g_fakeHttp);
        TestFrontEnd_change([](FrontEnd &t) { t.questions.choose_save_file = ChooseSaveFile; });
        plan_ = Plan_new(PLAN_KIND_HTML);
        ASSERT_NE(nullptr, plan_);
    }
    void TearDown() override {
        Plan_free(plan_);
        HTDocument_clearCompleted();
        StreamTest::TearDown();
    }

    // Loads address with the fake answering replies; the outcome.
    int Load(const char *address, const std::vector<Reply> &replies, unsigned flags = 0) {
        g_replies = replies;
        g_seen.clear();
        return Load_Document(plan_, Anchor(address), flags);
    }

    // The addresses of the window's cache, oldest first.
    std::vector<std::string> CacheKeys() const {
        std::vector<std::string> keys;
        for (int i = 0; i < StringTable_count(&plan_->document_cache); ++i) {
            const char *key = nullptr;
            StringTable_get(&plan_->document_cache, i, &key, nullptr, nullptr);
            keys.push_back(key ? key : "");
        }
        return keys;
    }

    Plan *plan_ = nullptr;
};

Reply Page(const std::string &body) {
    Reply r;
    r.body = body;
    return r;
}

Reply Redirect(const std::string &location) {
    Reply r;
    r.location = location;
    return r;
}

}  // namespace

TEST_F(LoadTest, AWindowRecordHasItsThreeRequests) {
    struct Case {
        HTRequest *request;
        HTFormat output;
        int method;
        HTFormat postType;
    } cases[] = {
        {plan_->page_request, WWW_PRESENT(), METHOD_UNSET, nullptr},
        {plan_->image_request, WWW_INLINE_IMAGE(), METHOD_UNSET, nullptr},
        {plan_->post_request, WWW_PRESENT(), METHOD_POST, HTAtom_for("application/x-www-form-urlencoded")},
    };
    for (const Case &c : cases) {
        ASSERT_NE(nullptr, c.request);
        EXPECT_EQ(c.output, c.request->output_format);
        EXPECT_EQ(c.method, c.request->method);
        EXPECT_EQ(c.postType, c.request->post_content_type);
        // The library's conversions: the MIME parser is among them.
        bool mime = false;
        HTList *cur = c.request->conversions;
        while (auto *p = static_cast<HTPresentation *>(HTList_nextObject(cur))) mime = mime || p->rep == WWW_MIME();
        EXPECT_TRUE(mime);
    }
}

TEST_F(LoadTest, AddressesAreNormalizedAndPathsMadeFitForAddresses) {
    struct Case {
        const char *in, *want;
    } cases[] = {
        {"HTTP://host", "http://host/"},
        {"http://host", "http://host/"},
        {"http://host/", "http://host/"},
        {"http://host/a/B", "http://host/a/B"},
        {"Gopher://G/1", "gopher://G/1"},
        {"FILE:/x", "file:/x"},
        {"htt", "htt"},
        {"", ""},
    };
    for (const Case &c : cases) {
        char buffer[LOAD_ADDRESS_SIZE];
        snprintf(buffer, sizeof buffer, "%s", c.in);
        HTML_NormalizeAddress(buffer, sizeof buffer);
        EXPECT_STREQ(c.want, buffer) << c.in;
    }
    // A full buffer gets no "/" rather than an overrun.
    std::string longHost = "http://" + std::string(LOAD_ADDRESS_SIZE - 8, 'h');
    char buffer[LOAD_ADDRESS_SIZE];
    snprintf(buffer, sizeof buffer, "%s", longHost.c_str());
    HTML_NormalizeAddress(buffer, sizeof buffer);
    EXPECT_EQ(longHost, buffer);

    char path[] = "C:\\dir\\page.htm";
    HTML_PathToAddress(path);
    EXPECT_STREQ("C|/dir/page.htm", path);
}

TEST_F(LoadTest, TypedAddressesBecomeTheAddressesPeopleMean) {
    struct Case {
        const char *typed, *want;
    } cases[] = {
        // Host names and numbers get the web's scheme, with or without a port and a path.
        {"example.org/x", "http://example.org/x"},
        {"example.org", "http://example.org"},
        {"www.example.org", "http://www.example.org"},
        {"127.0.0.1:8080/x", "http://127.0.0.1:8080/x"},
        {"example.org:8080", "http://example.org:8080"},
        {"localhost:8080/a?b", "http://localhost:8080/a?b"},
        {"localhost/x", "http://localhost/x"},
        // Blanks around an address are dropped, never those inside it.
        {"  http://h/a b \t", "http://h/a b"},
        {" www.h.org ", "http://www.h.org"},
        // Local paths become file: addresses.
        {"C:\\dir\\page.htm", "file:///C|/dir/page.htm"},
        {"Z:\\tmp\\x.html", "file:///Z|/tmp/x.html"},
        {"c:/dir/x.htm", "file:///c|/dir/x.htm"},
        {"\\\\server\\share\\x.htm", "file:////server/share/x.htm"},
        // Addresses with their scheme, and what is no host name, stay as typed.
        {"http://example.org/x", "http://example.org/x"},
        {"HTTP://example.org", "HTTP://example.org"},
        {"news:comp.infosystems", "news:comp.infosystems"},
        {"mailto:a@b.org", "mailto:a@b.org"},
        {"gopher://g.org:70/1", "gopher://g.org:70/1"},
        {"file:///C|/x.htm", "file:///C|/x.htm"},
        {"#part", "#part"},
        {"page", "page"},
        {"", ""},
        {"   ", ""},
    };
    for (const Case &c : cases) {
        char out[LOAD_ADDRESS_SIZE];
        HTML_TypedAddress(c.typed, out, sizeof out);
        EXPECT_STREQ(c.want, out) << "'" << c.typed << "'";
    }
    // What does not fit is cut, never overrun.
    char small[12];
    HTML_TypedAddress("example.org/abcdef", small, sizeof small);
    EXPECT_STREQ("http://exam", small);
}

TEST_F(LoadTest, ALoadShowsTheNewDocumentWithItsSource) {
    ErrRecorder errors;
    ASSERT_EQ(LOAD_SHOWN, Load("http://h/page", {Page("<title>T</title><p>Hello\nworld")}));
    ASSERT_NE(nullptr, plan_->document);
    EXPECT_EQ("\nHello world", TextOf(plan_->document));
    EXPECT_EQ(std::vector<std::string>{"http://h/page"}, CacheKeys());
    ASSERT_NE(nullptr, plan_->document->source);
    EXPECT_EQ("<title>T</title><p>Hello\r\nworld",
              std::string(ByteBuffer_data(plan_->document->source), ByteBuffer_length(plan_->document->source)));
    EXPECT_STREQ("T", HTAnchor_title(Anchor("http://h/page")));
    // The window keeps its loading mark for its own after-load work; nothing else is left set.
    EXPECT_EQ(1, plan_->loading);
    EXPECT_EQ(nullptr, HTLoadContext_get());
    EXPECT_EQ(0, HTInterrupted);
    EXPECT_TRUE(errors.texts().empty());

    // A caller that never shows the source gets none.
    ASSERT_EQ(LOAD_SHOWN, Load("http://h/other", {Page("<p>x")}, LOAD_WITHOUT_SOURCE));
    EXPECT_EQ(nullptr, plan_->document->source);
}

TEST_F(LoadTest, AFailedLoadIsReportedOnceAndTheWindowKeepsItsDocument) {
    ASSERT_EQ(LOAD_SHOWN, Load("http://h/a", {Page("<p>first")}));
    HTDocument *first = plan_->document;
    Reply failing;
    failing.noStack = true;
    Reply interrupted = Page("<p>half");
    interrupted.interrupt = true;
    Reply broken = Page("<p>half");
    broken.abortMidway = true;
    const std::vector<std::string> reported = {"The attempt to load 'http://h/b' failed."};
    struct Case {
        const char *what;
        Reply reply;
        std::vector<std::string> texts;
    } cases[] = {{"no document at all", failing, {reported[0] + "\nnot found"}},
                 {"interrupted", interrupted, reported},
                 {"broken off", broken, reported}};
    for (const Case &c : cases) {
        ErrRecorder errors;
        plan_->loading = 0;
        EXPECT_EQ(LOAD_FAILED, Load("http://h/b", {c.reply})) << c.what;
        EXPECT_EQ(c.texts, errors.texts()) << c.what;
        EXPECT_EQ(first, plan_->document) << c.what;
        EXPECT_EQ(std::vector<std::string>{"http://h/a"}, CacheKeys()) << c.what;
        EXPECT_EQ(0, plan_->loading) << c.what;
        EXPECT_EQ(0, HTInterrupted) << c.what;
        EXPECT_EQ(nullptr, HTLoadContext_get()) << c.what;
    }
    EXPECT_EQ("\nfirst", TextOf(plan_->document));
}

TEST_F(LoadTest, APasswordInTheAddressIsNeverShown) {
    static std::vector<std::string> shown;
    shown.clear();
    WAIT_Hooks hooks{};
    hooks.showText = [](const char *text) { shown.push_back(text); };
    TestFrontEnd_change([&hooks](FrontEnd &t) { t.progress = hooks; });
    ErrRecorder errors;
    Reply failing;
    failing.noStack = true;
    EXPECT_EQ(LOAD_FAILED, Load("http://alice:secret@h/page", {failing}));
    EXPECT_EQ(-1, Load_Download("http://alice:secret@h/file.bin"));
    TestFrontEnd_change([](FrontEnd &t) { t.progress = WAIT_Hooks{}; });
    EXPECT_EQ((std::vector<std::string>{"The attempt to load 'http://alice:****@h/page' failed.\nnot found",
                                        "The attempt to load 'http://alice:****@h/file.bin' failed.\nnot found"}),
              errors.texts());
    bool accessing = false, downloading = false;
    for (const std::string &text : shown) {
        EXPECT_EQ(std::string::npos, text.find("secret")) << text;
        accessing = accessing || text == "Accessing URL: http://alice:****@h/page";
        downloading = downloading || text == "Downloading: http://alice:****@h/file.bin";
    }
    EXPECT_TRUE(accessing);
    EXPECT_TRUE(downloading);
}

TEST_F(LoadTest, RedirectionsEndAtTheLastAddressWithItsSourceOnly) {
    HTDocAnchor *anchor = Anchor("http://h/first");
    ASSERT_EQ(LOAD_SHOWN, Load("http://h/first", {Redirect("http://h/second"), Redirect("third"),
                                                   Page("<p>arrived")}));
    ASSERT_EQ(3u, g_seen.size());
    EXPECT_EQ("http://h/first", g_seen[0].physical);
    EXPECT_EQ("http://h/second", g_seen[1].physical);
    EXPECT_EQ("http://h/third", g_seen[2].physical);
    EXPECT_STREQ("http://h/third", anchor->address);
    // The document is cached under the address it came from, with that page's source alone.
    EXPECT_EQ(std::vector<std::string>{"http://h/third"}, CacheKeys());
    EXPECT_EQ("<p>arrived", std::string(ByteBuffer_data(plan_->document->source)));
    EXPECT_EQ("\narrived", TextOf(plan_->document));
}

TEST_F(LoadTest, TheProxyCarriesNetworkAddressesUnlessExempt) {
    TempDir dir;
    WriteFile(dir.file("local.html"), "<p>local");
    HTBoundedCopy(gPrefs.proxyServer, sizeof gPrefs.proxyServer, "http://proxy:8080/");
    struct Case {
        const char *address, *noProxy;
        const char *physical;  // what the fake saw
        int usingProxy;
    } cases[] = {
        {"http://h/p", nullptr, "http://proxy:8080/http://h/p", 1},
        {"gopher://g/1", nullptr, "http://proxy:8080/gopher://g/1", 1},
        {"http://www.example.org/p", "example.org", "http://www.example.org/p", 0},
        {"http://h:81/p", "h:80", "http://proxy:8080/http://h:81/p", 1},
    };
    for (const Case &c : cases) {
        if (c.noProxy)
            setenv("no_proxy", c.noProxy, 1);
        else
            unsetenv("no_proxy");
        EXPECT_EQ(LOAD_SHOWN, Load(c.address, {Page("<p>via")})) << c.address;
        ASSERT_EQ(1u, g_seen.size()) << c.address;
        EXPECT_EQ(c.physical, g_seen[0].physical) << c.address;
        EXPECT_EQ(c.usingProxy, g_seen[0].usingProxy) << c.address;
    }
    unsetenv("no_proxy");
    // A local file never goes through the proxy.
    std::string address = "file://" + dir.file("local.html");
    EXPECT_EQ(LOAD_SHOWN, Load(address.c_str(), {Page("<p>proxied")}));
    EXPECT_TRUE(g_seen.empty());
    EXPECT_EQ("\nlocal", TextOf(plan_->document));
}

TEST_F(LoadTest, AForcedReloadFetchesTheCachedDocumentAgain) {
    ASSERT_EQ(LOAD_SHOWN, Load("http://h/a", {Page("<p>old")}));
    ASSERT_EQ(LOAD_SHOWN, Load("http://h/a", {Page("<p>new")}, LOAD_FORCE_RELOAD));
    EXPECT_EQ(1u, g_seen.size());
    EXPECT_EQ(std::vector<std::string>{"http://h/a"}, CacheKeys());
    EXPECT_EQ("\nnew", TextOf(plan_->document));
}

TEST_F(LoadTest, ContentWithoutAPresenterIsSavedInsteadOfShown) {
    TempDir dir;
    g_saveTo = dir.file("saved.bin");
    Reply binary;
    binary.type = "application/x-thing";
    binary.body = std::string("\0\r\n\xff bytes", 10);
    ErrRecorder errors;
    EXPECT_EQ(LOAD_ELSEWHERE, Load("http://h/dir/thing.bin", {binary}));
    EXPECT_EQ(binary.body, ReadFile(g_saveTo));
    EXPECT_EQ(nullptr, plan_->document);
    EXPECT_TRUE(CacheKeys().empty());
    EXPECT_TRUE(errors.texts().empty());

    // Cancelled, nothing is saved and the load fails without a message: the user chose so.
    g_saveTo.clear();
    EXPECT_EQ(LOAD_FAILED, Load("http://h/dir/other.bin", {binary}));
    EXPECT_TRUE(errors.texts().empty());
    // A load that fails after an earlier cancel still says so.
    Reply failing;
    failing.noStack = true;
    EXPECT_EQ(LOAD_FAILED, Load("http://h/dir/broken", {failing}));
    EXPECT_EQ(std::vector<std::string>{"The attempt to load 'http://h/dir/broken' failed.\nnot found"}, errors.texts());
}

TEST_F(LoadTest, ADownloadSavesAnyContentAsItArrives) {
    TempDir dir;
    g_saveTo = dir.file("report.html");
    g_replies = {Page("<p>a page\r\nsaved, not shown")};
    ErrRecorder errors;
    EXPECT_EQ(0, Load_Download("http://h/reports/annual-report.html"));
    EXPECT_EQ(g_replies[0].body, ReadFile(g_saveTo));
    EXPECT_EQ("annual-r.htm", g_saveDefault);
    EXPECT_EQ("Download " + std::to_string(g_replies[0].body.size()) + " byte file to:", g_saveTitle);
    EXPECT_EQ(nullptr, plan_->document);
    EXPECT_TRUE(errors.texts().empty());
    EXPECT_EQ(nullptr, HTLoadContext_get());

    EXPECT_EQ(-1, Load_Download(""));
    g_saveTo.clear();
    EXPECT_EQ(-1, Load_Download("http://h/x.html"));
    EXPECT_EQ(std::vector<std::string>{"No URL was specified."}, errors.texts()) << "a cancelled download is quiet";
}

TEST_F(LoadTest, APasswordInTheAddressIsMaskedInProgressAndReports) {
    static std::vector<std::string> shown;
    shown.clear();
    WAIT_Hooks hooks{};
    hooks.showText = [](const char *text) { shown.push_back(text ? text : ""); };
    const WAIT_Hooks before = FrontEnd_current()->progress;
    TestFrontEnd_change([&hooks](FrontEnd &t) { t.progress = hooks; });
    Reply failing;
    failing.noStack = true;
    ErrRecorder errors;
    EXPECT_EQ(LOAD_FAILED, Load("http://alice:open-sesame@h/x", {failing}));
    g_saveTo.clear();
    EXPECT_EQ(-1, Load_Download("http://alice:open-sesame@h/y"));
    TestFrontEnd_change([before](FrontEnd &t) { t.progress = before; });
    EXPECT_EQ((std::vector<std::string>{"The attempt to load 'http://alice:****@h/x' failed.\nnot found",
                                        "The attempt to load 'http://alice:****@h/y' failed.\nnot found"}),
              errors.texts());
    bool accessing = false, downloading = false;
    for (const std::string &text : shown) {
        EXPECT_EQ(std::string::npos, text.find("open-sesame")) << text;
        accessing = accessing || text == "Accessing URL: http://alice:****@h/x";
        downloading = downloading || text == "Downloading: http://alice:****@h/y";
    }
    EXPECT_TRUE(accessing);
    EXPECT_TRUE(downloading);
}

// ---- The load core against real servers (tests/peers/http-peers): redirections that never
// end or lead off the network, the body of a redirection, downloads behind a redirection or
// broken off, and a server whose announced length is a lie. ----

namespace {

// The fixture of the fake method with the real HTTP client in front of it.
class LoadLiveTest : public LoadTest {
  protected:
    void SetUp() override {
        LoadTest::SetUp();
        ASSERT_TRUE(peers::Get().ok()) << "no test servers (tests/peers/http-peers)";
        ASSERT_EQ(0, NET_Bind(1));
        HTRegisterProtocol(&HTTP);
        HTConn_clearCache();
        g_saveAsked = 0;
    }
    void TearDown() override {
        NET_Unbind();
        LoadTest::TearDown();
    }
    int Load(const std::string &address) {
        int outcome = Load_Document(plan_, Anchor(address.c_str()), 0);
        plan_->loading = 0;
        return outcome;
    }
};

}  // namespace

TEST_F(LoadLiveTest, LiveARedirectionLoopEndsAfterTenRedirections) {
    ErrRecorder errors;
    const int before = peers::NginxRequests("/loop");
    EXPECT_EQ(LOAD_FAILED, Load(peers::Nginx("/loop")));
    EXPECT_EQ(before + 11, peers::NginxRequests("/loop"));
    EXPECT_EQ((std::vector<std::string>{"The attempt to load '" + peers::Nginx("/loop") + "' failed.\ntoo many redirections"}),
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
    EXPECT_EQ(1, g_saveAsked) << "asked once, for the target";
    EXPECT_EQ("large.bin", g_saveDefault);
    EXPECT_EQ("Download 3.0 MB file to:", g_saveTitle);
    EXPECT_TRUE(ReadFile(site + "/large.bin") == ReadFile(g_saveTo));
    EXPECT_EQ(std::vector<std::string>{"saved.bin"}, Listing(dir.path()));

    // A page behind a redirection is saved as it is, not the redirection's body.
    g_saveAsked = 0;
    EXPECT_EQ(0, Load_Download(peers::Fixture("/redirect?to=/status/200").c_str()));
    EXPECT_EQ("<p>Status 200.</p>\n", ReadFile(g_saveTo));
    EXPECT_EQ(1, g_saveAsked);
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
    EXPECT_EQ((std::vector<std::string>{"The network connection that was being used closed unexpectedly.",
                                        "The attempt to load '" + peers::Fixture("/close-mid") + "' failed."}),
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
    const WAIT_Hooks previousHooks = FrontEnd_current()->progress;
    TestFrontEnd_change([&hooks](FrontEnd &t) { t.progress = hooks; });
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
        EXPECT_EQ((std::vector<std::string>{"The network connection that was being used closed unexpectedly.",
                                            "The attempt to load '" + address + "' failed."}),
                  errors.texts());
    }
    ASSERT_EQ(LOAD_SHOWN, Load(peers::Fixture("/liar?claim=10")));
    EXPECT_EQ("\nTen 10 ", TextOf(plan_->document));

    g_watched = nullptr;
    WAIT_AfterMessage();
    TestFrontEnd_change([previousHooks](FrontEnd &t) { t.progress = previousHooks; });
    WAIT_SetClock(previousClock);
}
