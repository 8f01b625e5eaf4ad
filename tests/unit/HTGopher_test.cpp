// The Gopher client against real servers on loopback (tests/peers/gopher-peers): gophernicus
// and pygopherd serving the same tree (menus, documents, a picture, binary data, a search
// script), and our fixture for the exact request bytes, the menu lines servers send today or
// should never send, and the CSO phone book. Every test is in the suite GopherPeers: CTest
// starts the servers once for all of them.
#include "HTGopher.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "../common/GopherPeers.h"
#include "../common/TestFrontEnd.h"
#include "ErrRecorder.h"
#include "HTDocument.h"
#include "HTInit.h"
#include "HTTCP.h"
#include "ImageCache.h"
#include "Load.h"
#include "Plan.h"
#include "StreamKit.h"
#include "TextExport.h"
#include "WAIT.h"

using namespace streamkit;

namespace {

const char kRefusal[] =
    "This Gopher address holds a line break or NUL byte in its selector or search words, "
    "which would change the request: it was not sent.";

std::vector<std::string> g_alerts;
void Alert(const char *text) { g_alerts.push_back(text); }

struct Link {
    std::string href, title, text;
    bool operator==(const Link &o) const { return href == o.href && title == o.title && text == o.text; }
};
std::ostream &operator<<(std::ostream &out, const Link &l) {
    return out << "{" << l.href << " | " << l.title << " | " << l.text << "}";
}

// Runs of white space (the generator breaks lines at spaces) as one space, trimmed.
std::string Squeezed(const std::string &text) {
    std::string out;
    for (char c : text) {
        bool blank = c == ' ' || c == '\n' || c == '\t';
        if (blank && (out.empty() || out.back() == ' ')) continue;
        out += blank ? ' ' : c;
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// The links of a page written by the HTML generator, in order.
std::vector<Link> LinksOf(const std::string &html) {
    static const std::regex anchor(R"re(<A\s+HREF="([^"]*)"\s+TITLE="([^"]*)">([\s\S]*?)</A>)re");
    std::vector<Link> links;
    for (std::sregex_iterator i(html.begin(), html.end(), anchor), end; i != end; ++i)
        links.push_back({(*i)[1], (*i)[2], Squeezed((*i)[3])});
    return links;
}

// The texts of the elements of one kind (H2, PRE) of a generated page.
std::vector<std::string> ElementTexts(const std::string &html, const std::string &tag) {
    const std::regex element("<" + tag + ">([\\s\\S]*?)</" + tag + ">");
    std::vector<std::string> texts;
    for (std::sregex_iterator i(html.begin(), html.end(), element), end; i != end; ++i)
        texts.push_back(Squeezed((*i)[1]));
    return texts;
}

// The text of a page outside its tags, white space squeezed.
std::string TextOf(const std::string &html) { return Squeezed(std::regex_replace(html, std::regex("<[^>]*>"), " ")); }

// Sockets this process holds open.
int OpenSockets() {
    int count = 0;
    DIR *dir = opendir("/proc/self/fd");
    if (!dir) return -1;
    while (dirent *entry = readdir(dir)) {
        char target[64] = "";
        std::string path = std::string("/proc/self/fd/") + entry->d_name;
        ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
        if (n > 0 && std::string(target, static_cast<size_t>(n)).rfind("socket:", 0) == 0) ++count;
    }
    closedir(dir);
    return count;
}

// A loopback port nothing listens on.
int ClosedPort() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
    getsockname(s, reinterpret_cast<sockaddr *>(&a), &len);
    close(s);
    return ntohs(a.sin_port);
}

class GopherPeers : public StreamTest {
  protected:
    void SetUp() override {
        StreamTest::SetUp();
        ASSERT_TRUE(gopher_peers::Get().ok()) << "no Gopher test servers (tests/peers/gopher-peers)";
        ASSERT_EQ(0, NET_Bind(1));
        HTConn_clearCache();
        g_alerts.clear();
        TestFrontEnd_change([](FrontEnd &t) { t.questions.alert = Alert; });
    }
    void TearDown() override {
        NET_Unbind();
        HTDocument_clearCompleted();
        StreamTest::TearDown();
    }

    static int Gophernicus() { return gopher_peers::Get().gophernicus; }
    static int Pygopherd() { return gopher_peers::Get().pygopherd; }
    static int Fixture() { return gopher_peers::Get().fixture; }
    static std::string At(int port, const std::string &path) { return gopher_peers::Address(port, path); }

    // A request whose output is a recording sink taking anything: menus and answers arrive as
    // the HTML generator writes them, documents as they came.
    static Request Recorded(Record *record) { return RecordedRequest(record); }
    // Runs the Gopher load routine itself on an address.
    static int Load(HTRequest *r, const std::string &address) { return LoadDirectly(HTLoadGopher, r, address); }
    // Loads address and returns what was written; fails the test unless the load succeeded.
    static std::string Page(const std::string &address) {
        Record record;
        Request r = Recorded(&record);
        EXPECT_EQ(HT_LOAD_DONE, Load(r.get(), address)) << address;
        EXPECT_EQ(1, record.freed) << address;
        EXPECT_EQ(nullptr, r->output_stream) << address;
        return record.bytes;
    }
    // The connections the fixture has accepted so far.
    static int FixtureConnections() {
        std::smatch m;
        std::string page = Page(At(Fixture(), "/1/count"));
        return std::regex_search(page, m, std::regex("count=(\\d+)")) ? std::stoi(m[1]) : -1;
    }
};

// The request line the fixture saw, as it echoes it ("\xHH" for bytes outside printable ASCII).
std::string Sent(const std::string &page) {
    std::smatch m;
    return std::regex_search(page, m, std::regex(R"(request=([^\s<]*))")) ? std::string(m[1]) : "(none)";
}

}  // namespace

TEST_F(GopherPeers, MenusOfBothServersAreLinksAndTheirInformationText) {
    struct Case { int port; const char *terminal; };
    const Case cases[] = {
        {Gophernicus(), "telnet://guest@terminal.test:23/"},
        // pygopherd puts a '/' before every selector, a telnet user's too: it stays in the user.
        {Pygopherd(), "telnet://%2fguest@terminal.test:23/"},
    };
    for (const Case &c : cases) {
        const std::string here = "//127.0.0.1:" + std::to_string(c.port);
        std::string html = Page(At(c.port, "/"));
        const std::vector<Link> want = {
            {here + "/h/page.html", "A page", "A page"},
            {here + "/0/about.txt", "About this tree", "About this tree"},
            {here + "/g/picture.gif", "A picture", "A picture"},
            {here + "/9/data.bin", "Some data", "Some data"},
            {here + "/1/sub", "A folder", "A folder"},
            {here + "/0/sub/two%20words.txt", "Two words", "Two words"},
            {here + "/7/cgi-bin/search", "Search the tree", "Search the tree"},
            {c.terminal, "A terminal", "A terminal"},
            {"//127.0.0.1/1/sub", "Port zero", "Port zero"},
        };
        EXPECT_EQ(want, LinksOf(html)) << c.port;
        // The title and information lines (host null.host or "(NULL)") are text, not links.
        std::string text = TextOf(html);
        EXPECT_EQ(0u, text.find("Select one of:")) << text;
        EXPECT_NE(std::string::npos, text.find("Vorlan test tree")) << text;
        EXPECT_NE(std::string::npos, text.find("Welcome to the test tree.")) << text;
        EXPECT_EQ(std::string::npos, html.find("null.host")) << html;
        EXPECT_EQ(std::string::npos, html.find("NULL")) << html;
    }
    // Loaded through the dispatcher, "gopher" is a registered scheme.
    Record record;
    Request r = Recorded(&record);
    EXPECT_EQ(1, HTLoadAbsolute(At(Gophernicus(), "/1/sub").c_str(), r.get()));
    EXPECT_NE(std::string::npos, record.bytes.find("two words.txt"));
}

TEST_F(GopherPeers, DocumentsOfBothServersGoToTheSinkStackOfTheirItemType) {
    struct Case { const char *path, *type, *file; };
    const Case cases[] = {
        {"/0/about.txt", "text/plain", nullptr},
        {"/h/page.html", "text/html", "page.html"},
        {"/g/picture.gif", "image/gif", "picture.gif"},
        {"/9/data.bin", "application/octet-stream", "data.bin"},
    };
    for (int port : {Gophernicus(), Pygopherd()}) {
        for (const Case &c : cases) {
            Record record;
            ConverterRecord() = &record;
            Request r(HTRequest_new());
            for (const Case &each : cases)
                HTSetConversion(r->conversions, each.type, "www/present", RecordingConverter, 1.0f, 0, 0);
            ASSERT_EQ(HT_LOAD_DONE, Load(r.get(), At(port, c.path))) << port << c.path;
            EXPECT_EQ(std::string(c.type) + ">www/present", record.name) << port << c.path;
            EXPECT_EQ(1, record.freed);
            const std::string root = gopher_peers::Get().dir + (port == Gophernicus() ? "/gophernicus-root/" : "/pygopherd-root/");
            // Text arrives with its line ends as LF (gophernicus sends CR LF, pygopherd the file).
            const std::string want = c.file ? ReadFile(root + c.file) : "About the test tree.\nSecond line.\n";
            EXPECT_TRUE(want == record.bytes) << port << c.path << ": " << record.bytes.size() << " bytes";
            ConverterRecord() = nullptr;
        }
    }
}

TEST_F(GopherPeers, PicturesOfBothServersDecodeAsInlineImages) {
    for (int port : {Gophernicus(), Pygopherd()}) {
        InlineImage image;
        InlineImage *previous = InlineImage_setLoading(&image);
        Request r(HTRequest_new());
        r->output_format = WWW_INLINE_IMAGE();
        HTFormat_initRequest(r->conversions);
        EXPECT_EQ(HT_LOAD_DONE, Load(r.get(), At(port, "/g/picture.gif"))) << port;
        InlineImage_setLoading(previous);
        EXPECT_EQ(IMAGE_LOADED, image.state) << port;
        EXPECT_EQ(61, image.width);
        EXPECT_EQ(37, image.height);
    }
}

TEST_F(GopherPeers, TheItemTypeChoosesTheContentType) {
    struct Case { const char *path, *type; };
    const Case cases[] = {
        {"/0/notes", "text/plain"},
        {"/X/unknown-type", "text/plain"},
        {"/h/page", "text/html"},
        {"/g/picture", "image/gif"},
        {"/I/photo", "image/gif"},
        {"/I/photo.jpg", "image/jpeg"},  // an 'I' item with a picture suffix is that picture
        {"/s/sound", "audio/basic"},
        {"/9/data.bin", "application/octet-stream"},
        {"/5/archive.zip", "application/zip"},
        {"/9/program", "www/unknown"},  // no suffix would mean text: binary data is never text
        {"/9/readme.txt", "www/unknown"},
        {"/4/file.hqx", "application/octet-stream"},
    };
    for (const Case &c : cases) {
        Record record;
        ConverterRecord() = &record;
        Request r(HTRequest_new());
        HTSetConversion(r->conversions, "*", "www/present", RecordingConverter, 1.0f, 0, 0);
        ASSERT_EQ(HT_LOAD_DONE, Load(r.get(), At(Fixture(), c.path))) << c.path;
        EXPECT_EQ(std::string(c.type) + ">www/present", record.name) << c.path;
        ConverterRecord() = nullptr;
    }
}

TEST_F(GopherPeers, SearchesOfBothServersSendTheirKeywords) {
    for (int port : {Gophernicus(), Pygopherd()}) {
        std::string html = Page(At(port, "/7/cgi-bin/search?a+b%26c"));
        EXPECT_NE(std::string::npos, TextOf(html).find("Results for: a b&c")) << port << html;
        const std::vector<Link> want = {{"//127.0.0.1:" + std::to_string(port) + "/0/about.txt",
                                         "About this tree", "About this tree"}};
        EXPECT_EQ(want, LinksOf(html)) << port;
    }
}

TEST_F(GopherPeers, RequestLinesAreTheDecodedSelectorAndKeywords) {
    struct Case { const char *path, *sent; };
    const Case cases[] = {
        {"", "\\x0D\\x0A"},  // the root menu: CR LF alone
        {"/", "\\x0D\\x0A"},
        {"/1/echo/a%20b", "/echo/a\\x20b\\x0D\\x0A"},
        {"/0/echo/caf%e9", "/echo/caf\\xE9\\x0D\\x0A"},
        {"/1/echo?x+y", "/echo?x+y\\x0D\\x0A"},  // not a search: the query is part of the selector
        {"/7/echo?a+b", "/echo\\x09a\\x20b\\x0D\\x0A"},
        {"/7/echo/x%3fy?c%2B%2B+%22d%22", "/echo/x?y\\x09c++\\x20\"d\"\\x0D\\x0A"},
        {"/9/echo%09words", "/echo\\x09words\\x0D\\x0A"},  // a TAB in the address is a search too
        {"/7/echo%25?100%25", "/echo%\\x09100%\\x0D\\x0A"},
    };
    for (const Case &c : cases) {
        Record record;
        Request r = Recorded(&record);
        ASSERT_EQ(HT_LOAD_DONE, Load(r.get(), At(Fixture(), c.path))) << c.path;
        EXPECT_EQ(c.sent, Sent(record.bytes)) << c.path;
    }
}

TEST_F(GopherPeers, LineBreaksOrNulBytesFromTheAddressAreRefusedUnsent) {
    const char *const paths[] = {
        "/1/echo%0D%0A/etc/passwd", "/0/echo%0awhat", "/0/echo%0d", "/9/echo%00",
        "/7/echo?a%0D%0Ab", "/7/echo%0A?a", "/2?x%0Aquit",
    };
    const int before = FixtureConnections();
    const int sockets = OpenSockets();
    for (const char *path : paths) {
        g_alerts.clear();
        Record record;
        Request r = Recorded(&record);
        EXPECT_EQ(-400, Load(r.get(), At(Fixture(), path))) << path;
        EXPECT_EQ(std::vector<std::string>{kRefusal}, g_alerts) << path;
        EXPECT_EQ(1, record.aborted) << path;
        EXPECT_EQ("", record.bytes) << path;
        EXPECT_EQ(sockets, OpenSockets()) << path;
    }
    // Only the count itself reached the fixture.
    EXPECT_EQ(before + 1, FixtureConnections());
}

TEST_F(GopherPeers, MenuLinesOfEveryKindBecomeLinksOrText) {
    std::string html = Page(At(Fixture(), "/1/menu/edges"));
    const std::vector<Link> want = {
        {"//H:70/0/about.txt", "About", "About"},
        {"//H/1/dir", "Port zero", "Port zero"},
        {"//H/1/dir", "No port", "No port"},
        {"//H:70/0/extra", "Extra fields", "Extra fields"},
        {"http://example.test/a page.html", "A web page", "A web page"},
        {"telnet://guest@terminal.test:23/", "A terminal", "A terminal"},
        {"telnet://terminal.test:23/", "A bare terminal", "A bare terminal"},
        {"telnet://%2fguest@terminal.test:23/", "A slashed user", "A slashed user"},
        {"tn3270://ops@mainframe.test/", "A mainframe", "A mainframe"},
    };
    EXPECT_EQ(want, LinksOf(html));
    const std::string text = TextOf(html);
    for (const char *shown : {"An information line", "An information line with a selector",
                              "An error line", "A pseudo-host document", "A fake host",
                              "No host at all", "An empty host", "A line without any TAB",
                              "A strange port"})
        EXPECT_NE(std::string::npos, text.find(shown)) << shown;
    for (const char *hidden : {"error.host", "null.host", "nohost", "After the end"})
        EXPECT_EQ(std::string::npos, html.find(hidden)) << hidden;

    // A menu without its "." line ends with the data.
    std::vector<Link> noEnd = LinksOf(Page(At(Fixture(), "/1/menu/noend")));
    ASSERT_EQ(2u, noEnd.size());
    EXPECT_EQ("//H:70/0/second", noEnd[1].href);
}

TEST_F(GopherPeers, SelectorsAreWrittenIntoLinksWithTheEscapeSet) {
    const std::vector<Link> want = {
        {"//H:70/0/a%20b.txt", "Spaced", "Spaced"},
        {"//H:70/0/caf%e9", "Latin", "Latin"},
        {"//H:70/0/q%3fx%3d1%26y%23z%2525%2b%7e", "Marks", "Marks"},
        {"//H:70/0/Az09./-_$", "Safe", "Safe"},
    };
    EXPECT_EQ(want, LinksOf(Page(At(Fixture(), "/1/menu/escapes"))));
}

TEST_F(GopherPeers, LongMenuLinesAreKeptWholeOrCutCleanly) {
    std::string html = Page(At(Fixture(), "/1/menu/long"));
    std::vector<Link> links = LinksOf(html);
    ASSERT_EQ(2u, links.size());
    // 2990 characters of display text: kept whole, link and all.
    EXPECT_EQ(std::string(2990, 'L'), links[0].title);
    EXPECT_EQ("//H:70/0/long", links[0].href);
    // 70000 bytes: the first 64 KB kept (no TAB among them, so it is text), the rest dropped
    // up to the line end, and the next line read from its start.
    EXPECT_NE(std::string::npos, html.find("0" + std::string(65535, 'M')));
    EXPECT_EQ(std::string::npos, html.find(std::string(65536, 'M')));
    EXPECT_EQ(Link({"//H:70/0/after", "After the long lines", "After the long lines"}), links[1]);
}

TEST_F(GopherPeers, CsoAnswersArePagesOfRecords) {
    struct Case { const char *query; std::vector<std::string> headings; const char *inPre; };
    const Case cases[] = {
        {"two", {"name: Ada Lovelace", "name: Alan Turing"}, "email: alan@example.test"},
        // Records 1 and 11 end in the same digit: still two records.
        {"eleven", {"name: Record One", "name: Record Eleven"}, "phone: 1111"},
        {"nobody", {"No matches to your query."}, nullptr},
        {"long", {"name: Long Field"}, nullptr},
        {"a+b%26c", {"query: a b&c"}, nullptr},
    };
    for (const Case &c : cases) {
        auto start = std::chrono::steady_clock::now();
        std::string html = Page(At(Fixture(), std::string("/2?") + c.query));
        // The server waits for a next command after "200:Ok.": the answer ends there anyway.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << c.query;
        EXPECT_EQ(std::vector<std::string>{"CSO Search Results"}, ElementTexts(html, "H1"));
        EXPECT_EQ(c.headings, ElementTexts(html, "H2")) << c.query;
        if (c.inPre) {
            bool found = false;
            for (const std::string &pre : ElementTexts(html, "PRE")) found = found || pre.find(c.inPre) != std::string::npos;
            EXPECT_TRUE(found) << c.query << html;
        }
    }
    EXPECT_NE(std::string::npos, Page(At(Fixture(), "/2?long")).find("notes: " + std::string(5000, 'n')));
}

TEST_F(GopherPeers, SearchItemsWithoutKeywordsShowASearchableIndexInTheWindow) {
    HTAccessInit();
    struct Case { std::string address; const char *text; };
    const Case cases[] = {
        {At(Gophernicus(), "/7/cgi-bin/search"), "This is a searchable Gopher index. Please enter keywords to search for."},
        {At(Pygopherd(), "/7/cgi-bin/search?"), "This is a searchable Gopher index. Please enter keywords to search for."},
        {At(Fixture(), "/2"), "This is a searchable index of a CSO database. Please enter keywords to search for. "
                              "The keywords that you enter will allow you to search on a person's name in the database."},
    };
    const int before = FixtureConnections();
    for (const Case &c : cases) {
        Plan *plan = Plan_new(PLAN_KIND_HTML);
        HTDocAnchor *anchor = HTAnchor_parent(HTAnchor_findAddress(c.address.c_str()));
        ASSERT_EQ(LOAD_SHOWN, Load_Document(plan, anchor, LOAD_WITHOUT_SOURCE)) << c.address;
        EXPECT_TRUE(HTAnchor_isIndex(anchor));
        EXPECT_STREQ(c.address.c_str(), HTAnchor_title(anchor));
        std::string text;
        TextExport_WritePlainText(plan->document, "\n", [](void *to, const char *b, size_t n) {
            static_cast<std::string *>(to)->append(b, n);
            return 0;
        }, &text);
        text = Squeezed(text);
        EXPECT_EQ(0u, text.find(c.address + " index")) << text;
        EXPECT_NE(std::string::npos, text.find("This is a searchable index. Enter keyword(s):")) << text;
        EXPECT_NE(std::string::npos, text.find(c.text)) << text;
        int fields = 0;
        for (int i = 0; i < plan->document->count; ++i) fields += plan->document->elements[i].kind == ELEMENT_FORM_BEGIN;
        EXPECT_EQ(1, fields) << c.address;
        Plan_free(plan);
    }
    // The prompt pages need no connection.
    EXPECT_EQ(before + 1, FixtureConnections());
}

TEST_F(GopherPeers, AMenuInTheWindowLinksToGopherAddresses) {
    HTAccessInit();
    Plan *plan = Plan_new(PLAN_KIND_HTML);
    const std::string root = At(Gophernicus(), "/");
    ASSERT_EQ(LOAD_SHOWN, Load_Document(plan, HTAnchor_parent(HTAnchor_findAddress(root.c_str())), 0));
    std::vector<std::pair<std::string, std::string>> links;  // href, text
    const HTDocument *d = plan->document;
    for (int32_t i = 0; i >= 0; i = d->elements[i].next) {
        const HTElement &e = d->elements[i];
        if (e.kind != ELEMENT_TEXT || !e.in_anchor || !e.href_length) continue;
        links.emplace_back(std::string(HTElement_href(d, &e), e.href_length),
                           std::string(HTElement_text(d, &e), e.text_length));
    }
    ASSERT_GE(links.size(), 2u);
    EXPECT_EQ(std::make_pair(At(Gophernicus(), "/h/page.html"), std::string("A page")), links[0]);
    EXPECT_EQ(std::make_pair(At(Gophernicus(), "/0/about.txt"), std::string("About this tree")), links[1]);
    // Every line is a list item of its own, the information lines too, even right after a link.
    std::vector<std::string> items;
    for (int32_t i = 0; i >= 0; i = d->elements[i].next) {
        const HTElement &e = d->elements[i];
        if (e.kind == ELEMENT_ITEM_BEGIN) items.emplace_back();
        if (e.kind == ELEMENT_TEXT && !items.empty())
            items.back() = Squeezed(items.back() + " " + std::string(HTElement_text(d, &e), e.text_length));
    }
    for (const std::string &item : {std::string("Vorlan test tree"), std::string("Welcome to the test tree."),
                                     std::string("A page"), std::string("Port zero"), std::string(67, '_')})
        EXPECT_NE(items.end(), std::find(items.begin(), items.end(), item)) << item;
    Plan_free(plan);
}

namespace {
int g_pumps = 0;
int CancelOnTenthPump() { return ++g_pumps >= 10; }
}  // namespace

TEST_F(GopherPeers, EveryWayOutOfALoadClosesTheConnection) {
    HTAccessInit();
    ErrRecorder errors;
    const int sockets = OpenSockets();
    ASSERT_GE(sockets, 0);
    Plan *plan = Plan_new(PLAN_KIND_HTML);
    auto show = [&](const std::string &address) {
        return Load_Document(plan, HTAnchor_parent(HTAnchor_findAddress(address.c_str())), LOAD_WITHOUT_SOURCE);
    };

    EXPECT_EQ(LOAD_SHOWN, show(At(Fixture(), "/1/menu/noend")));
    EXPECT_EQ(sockets, OpenSockets()) << "after a menu";

    // The server resets the connection in the middle of a menu, or of a text: a failed load.
    const std::string reset = At(Fixture(), "/1/reset");
    EXPECT_EQ(LOAD_FAILED, show(reset));
    EXPECT_EQ(At(Fixture(), "/1/menu/noend"), Take(HTAnchor_address(plan->document->anchor))) << "the menu stays";
    EXPECT_EQ(sockets, OpenSockets()) << "after a reset";
    Record text;
    Request r = Recorded(&text);
    EXPECT_EQ(-1, Load(r.get(), At(Fixture(), "/0/reset")));
    EXPECT_EQ(1, text.aborted);
    EXPECT_EQ(sockets, OpenSockets()) << "after a reset";

    // Nobody listens.
    const std::string nobody = "gopher://127.0.0.1:" + std::to_string(ClosedPort()) + "/1/x";
    EXPECT_EQ(LOAD_FAILED, show(nobody));
    EXPECT_EQ(sockets, OpenSockets()) << "after a refused connection";

    // The user cancels while a slow menu arrives.
    g_pumps = 0;
    WAIT_Hooks hooks{};
    hooks.pump = CancelOnTenthPump;
    const WAIT_Hooks previous = FrontEnd_current()->progress;
    TestFrontEnd_change([&hooks](FrontEnd &t) { t.progress = hooks; });
    const std::string slow = At(Fixture(), "/1/slow?n=300&ms=20");
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(LOAD_FAILED, show(slow));
    auto elapsed = std::chrono::steady_clock::now() - start;
    WAIT_AfterMessage();
    TestFrontEnd_change([previous](FrontEnd &t) { t.progress = previous; });
    EXPECT_LT(elapsed, std::chrono::seconds(4)) << "the whole menu takes 6 s";
    EXPECT_EQ(sockets, OpenSockets()) << "after a cancel";

    // Each failure is reported once, with why when that is known; the cancel is no failure.
    const std::vector<std::string> failed = {"The attempt to load '" + reset + "' failed.",
                                             "The attempt to load '" + nobody + "' failed.\nconnection refused"};
    EXPECT_EQ(failed, errors.texts());
    Plan_free(plan);
}
