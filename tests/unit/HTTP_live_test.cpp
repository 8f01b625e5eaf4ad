// The HTTP client against real servers on loopback (tests/peers/http-peers): nginx for pages,
// a large file, Basic auth, redirects and errors; tinyproxy as the proxy; our fixture for the
// exact request bytes and for replies no real server gives. Every test has "Live" in its name:
// CTest starts the servers once for all of them.
#include "HTTP.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../common/Peers.h"
#include "../common/TestFrontEnd.h"
#include "HTAABrow.h"
#include "HTBounded.h"
#include "HTTCP.h"
#include "NetFake.h"
#include "StreamKit.h"
#include "WAIT.h"

using namespace streamkit;

namespace {

// These constants are compared byte for byte with what the fixture echoes, so spacing, order and
// line ends all count, even the double space inside the User-Agent value.
const char kUserAgent[] = "User-Agent: Pelorix Vorlan/1.0  htlib/2.15_Quindle\r\n";
const char kAcceptEncoding[] = "Accept-Encoding: gzip, deflate\r\n";

// The request line and the Host field of a request to the fixture.
std::string Head(const std::string &line) {
    // The text stops after the Host line. Each test appends its own Accept lines, the constants
    // above and the blank line that closes the header.
    return line + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(peers::Get().fixture) + "\r\n";
}

// A scripted user for the authorization prompts.
struct User {
    // The first three lists record what the client said, in order. The lists below them hold the
    // scripted answers, which the callbacks take from the front; a list that has run out means the
    // user declines.
    std::vector<std::string> alerts, prompts, confirms;
    std::vector<std::string> names, passwords;
    std::vector<int> yes;
};
// The callbacks are plain functions with no context argument, so the script has to be global.
// SetUp replaces it before each test.
User g_user;

// The callbacks return text that must outlive their local strings, so it is copied into malloc
// memory, with size + 1 taking in the terminating null.
char *Dup(const std::string &s) {
    char *copy = static_cast<char *>(malloc(s.size() + 1));
    memcpy(copy, s.c_str(), s.size() + 1);
    return copy;
}
void Alert(const char *text) { g_user.alerts.push_back(text); }
int Confirm(const char *text) {
    g_user.confirms.push_back(text);
    // A script that has run out answers no, which lets a retry loop end. With yes = {1, 0} the
    // first question gets 1, the second 0, and a third would get 0 as well.
    if (g_user.yes.empty()) return 0;
    int answer = g_user.yes.front();
    g_user.yes.erase(g_user.yes.begin());
    return answer;
}
char *Prompt(const char *message, const char *deflt) {
    // The message is recorded before the queue is looked at, so a prompt that the user declines
    // still counts in g_user.prompts.
    g_user.prompts.push_back(message);
    if (g_user.names.empty()) return nullptr;
    std::string name = g_user.names.front();
    g_user.names.erase(g_user.names.begin());
    return Dup(name);
}
// Password prompts leave no record, so the size of g_user.prompts is the number of times a user
// name was asked for.
char *PromptPassword(const char *) {
    if (g_user.passwords.empty()) return nullptr;
    std::string password = g_user.passwords.front();
    g_user.passwords.erase(g_user.passwords.begin());
    return Dup(password);
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, not an error.
std::string FileBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class HTTPTest : public StreamTest {
  protected:
    void SetUp() override {
        StreamTest::SetUp();
        ASSERT_TRUE(peers::Get().ok()) << "no test servers (tests/peers/http-peers)";
        // TearDown gives this binding back. A test that wants faked network calls has to unbind
        // first, install them, and bind again.
        ASSERT_EQ(0, NET_Bind(1));
        HTRegisterProtocol(&HTTP);
        HTConn_clearCache();
        g_user = User{};
        // Starting from the defaults leaves the questions that are not scripted here with their
        // usual handlers.
        HTUserInterface ui = HTUserInterface_defaults();
        ui.alert = Alert;
        ui.confirm = Confirm;
        ui.prompt = Prompt;
        ui.prompt_password = PromptPassword;
        TestFrontEnd_change([&ui](FrontEnd &t) { t.questions = ui; });
    }
    void TearDown() override {
        // Form data and stored credentials live outside the request. Left in place, they could add
        // a body to a later test's request or answer a login that the test expects to be prompted
        // for.
        HTSetFormData(nullptr, 0);
        HTAA_deleteAll();
        NET_Unbind();
        StreamTest::TearDown();
    }

    // A request whose output is a recording sink, with the given conversions to
    // "www/present" (input type, quality), registered in that order.
    Request Recorded(Record *record, std::vector<std::pair<const char *, float>> accepts = {}) {
        Request r = RecordedRequest(record);
        for (auto &a : accepts)
            HTSetConversion(r->conversions, a.first, "www/present", RecordingConverter, a.second,
                            0.0f, 0.0f);
        return r;
    }
    // Ends a sink the test handed over that a load which failed before any reply never reached.
    static void EndUnreached(HTRequest *r) {
        // A load that has ended the sink leaves output_stream null, and then nothing happens here.
        // Clearing the pointer afterwards keeps the sink from being ended twice.
        if (r->output_stream) r->output_stream->isa->abort(r->output_stream, 0);
        r->output_stream = nullptr;
    }
    // Runs the HTTP load routine itself on an address.
    static int Load(HTRequest *r, const std::string &address) { return LoadDirectly(HTLoadHTTP, r, address); }
};

}  // namespace

TEST_F(HTTPTest, LiveRequestIsByteExact) {
    Record record;
    Request r = Recorded(&record, {{"text/html", 1.0f}});
    ASSERT_EQ(HT_LOAD_DONE, Load(r.get(), peers::Fixture("/echo/dir/page.html")));
    // The fixture sends the request back as the body of its reply, so the recorded bytes are what
    // went over the wire. A quality of 1.0 is left out: the line reads "text/html" with no q
    // parameter.
    EXPECT_EQ(Head("GET /echo/dir/page.html") + "Accept: text/html\r\n" + kAcceptEncoding +
                  kUserAgent + "\r\n",
              record.bytes);
    EXPECT_EQ(1, record.freed);
    EXPECT_EQ(0, HTContentLength);
}

TEST_F(HTTPTest, LiveAcceptLinesFollowTheConversionsList) {
    Record record;
    // Registered last comes first; only conversions to "www/present" count, twice if twice.
    Request r = Recorded(&record, {{"text/html", 1.0f}, {"text/plain", 1.0f}, {"*/*", 0.3f},
                                   {"image/gif", 0.5f}, {"image/gif", 0.5f}});
    // This conversion leads to another output type, so it must add no line: text/html appears once
    // in the expected text, from its "www/present" entry.
    HTSetConversion(r->conversions, "text/html", "www/inline_image", RecordingConverter, 1.0f,
                    0.0f, 0.0f);
    // The echo comes back as a body, so the method is one whose reply has a body.
    r->method = METHOD_GET;
    ASSERT_EQ(HT_LOAD_DONE, Load(r.get(), peers::Fixture("/echo?q=1"))) << HTLoad_reason();
    // The five entries come out in reverse order of registration. Qualities below 1 are written
    // with three decimals, so 0.5f becomes q=0.500 and 0.3f becomes q=0.300.
    EXPECT_EQ(Head("GET /echo?q=1") +
                          "Accept: image/gif; q=0.500\r\n"
                          "Accept: image/gif; q=0.500\r\n"
                          "Accept: */*; q=0.300\r\n"
                          "Accept: text/plain\r\n"
                          "Accept: text/html\r\n" + kAcceptEncoding +
                  kUserAgent + "\r\n",
              record.bytes);
}

TEST_F(HTTPTest, LiveFormBodyIsSentWholeWithItsLength) {
    // These 14 bytes are already form-encoded and must pass unchanged, giving "Content-length:
    // 14".
    const std::string small = "name=a+b&x=%26";
    std::string large;
    // The loop stops at the first size of 3000000 bytes or more, which is far more than one send
    // can be counted on to take.
    for (int i = 0; large.size() < 3000000; ++i) large += "field" + std::to_string(i) + "=value&";
    for (const std::string *body : std::vector<const std::string *>{&small, &large}) {
        Record record;
        // No conversions are registered, so the expected request has no Accept lines between Host
        // and Accept-Encoding.
        Request r = Recorded(&record);
        r->method = METHOD_POST;
        r->post_content_type = HTAtom_for("application/x-www-form-urlencoded");
        HTSetFormData(body->data(), body->size());
        ASSERT_EQ(HT_LOAD_DONE, Load(r.get(), peers::Fixture("/echo/post")));
        // The form data is global, so it is withdrawn as soon as the load is over and before the
        // strings it came from go away.
        HTSetFormData(nullptr, 0);
        // The body ends the request: no line end follows it.
        EXPECT_EQ(Head("POST /echo/post") + kAcceptEncoding + kUserAgent +
                      "Content-type: application/x-www-form-urlencoded\r\n"
                      "Content-length: " + std::to_string(body->size()) + "\r\n\r\n" + *body,
                  record.bytes)
            << body->size() << " bytes";
    }
}

TEST_F(HTTPTest, LiveAddressBytesNeverChangeTheRequestLine) {
    struct Case { const char *path, *sent; };
    // Spaces, control characters and bytes from 0x7F up become a percent sign and two upper-case
    // hex digits: a tab is %09 and the byte 0xE9 is %E9.
    const Case cases[] = {
        {"/echo/a b", "/echo/a%20b"},
        {"/echo/tab\there", "/echo/tab%09here"},
        {"/echo/x\x7f\xe9", "/echo/x%7F%E9"},
        {"/echo/kept%0D%0A", "/echo/kept%0D%0A"},  // already escaped: sent as it is
    };
    for (const Case &c : cases) {
        Record record;
        Request r = Recorded(&record);
        ASSERT_EQ(HT_LOAD_DONE, Load(r.get(), peers::Fixture(c.path))) << c.path;
        std::string first = record.bytes.substr(0, record.bytes.find("\r\n"));
        EXPECT_EQ(std::string("GET ") + c.sent + " HTTP/1.1", first);
    }
    // Here the escaping routine is called directly. CR and LF turn into %0D%0A and the space into
    // %20, while the colon stays, so the text remains on one line and cannot begin a header field.
    char *target = HTTP_requestTarget("/a\r\nInjected: yes");
    EXPECT_STREQ("/a%0D%0AInjected:%20yes", target);
    // The result is allocated for the caller, who must free it.
    free(target);
}

TEST_F(HTTPTest, LivePagesAndALargeFileArriveWhole) {
    Record page;
    Request r = Recorded(&page);
    ASSERT_EQ(HT_LOAD_DONE, Load(r.get(), peers::Nginx("/page.html")));
    // The expected bytes are read from the folder nginx serves, so the test holds no copy of the
    // page that could go stale.
    EXPECT_EQ(FileBytes(peers::Get().site + "/page.html"), page.bytes);

    Record large;
    Request big = Recorded(&large);
    ASSERT_EQ(HT_LOAD_DONE, Load(big.get(), peers::Nginx("/large.bin")));
    std::string want = FileBytes(peers::Get().site + "/large.bin");
    EXPECT_EQ(want.size(), large.bytes.size());
    // EXPECT_TRUE on the comparison keeps a failure from printing both files in full; the size
    // check before it gives the useful number.
    EXPECT_TRUE(want == large.bytes);
    EXPECT_EQ(1, large.freed);
    // However much one receive brings, sinks get blocks of at most 4096 bytes.
    for (int size : large.blockSizes) ASSERT_LE(size, 4096);
}

TEST_F(HTTPTest, LiveRedirectsAreReportedWithTheirNewAddress) {
    struct Case { std::string address, target; };
    // The target is reported as the server sent it: "/status/200" stays relative. The lengths 1000
    // and 1024 lie on either side of what the buffer holds, and an address that does not fit
    // leaves the buffer empty, not cut short.
    const Case cases[] = {
        {peers::Nginx("/moved"), peers::Nginx("/page.html")},
        {peers::Nginx("/found"), peers::Nginx("/other.html")},
        {peers::Nginx("/chain1"), peers::Nginx("/chain2")},
        {peers::Fixture("/redirect?to=/status/200"), "/status/200"},
        {peers::Fixture("/redirect?to=" + std::string(1000, 'a')), std::string(1000, 'a')},
        {peers::Fixture("/redirect?to=" + std::string(1024, 'a')), ""},  // no room: no address
    };
    for (const Case &c : cases) {
        Record record;
        Request r = Recorded(&record);
        // The buffer is global and would still hold the previous case's target. Without this, the
        // last case could not show that its own load stored nothing.
        HTRedirectionBuffer[0] = '\0';
        EXPECT_EQ(HT_LOAD_REDIRECT, Load(r.get(), c.address)) << c.address;
        EXPECT_EQ(c.target, HTRedirectionBuffer) << c.address;
        // The body is never read: the output stream waits for the new address.
        EXPECT_EQ("", record.bytes) << c.address;
        // Neither freed nor aborted means the sink still belongs to the request, so the test has
        // to end it itself below.
        EXPECT_EQ(0, record.freed + record.aborted) << c.address;
        ASSERT_NE(nullptr, r->output_stream);
        r->output_stream->isa->abort(r->output_stream, 0);
    }
}

TEST_F(HTTPTest, LiveDispatcherFollowsAChainOfTwoRedirects) {
    // Three attempts on one anchor, all into the caller's output stream.
    Record record;
    Request r = Recorded(&record);
    std::string start = peers::Nginx("/chain1");
    EXPECT_EQ(1, HTLoadAbsolute(start.c_str(), r.get()));
    ASSERT_NE(nullptr, r->anchor);
    // The anchor takes on the final address: /chain1 leads to /chain2, which leads to /page.html.
    EXPECT_STREQ(peers::Nginx("/page.html").c_str(), r->anchor->address);
    // Three replies were handled, yet the sink is ended once, by the page that finally arrived.
    EXPECT_EQ(1, record.freed);
    EXPECT_NE(std::string::npos, record.bytes.find("<p>The page.</p>")) << record.bytes;
    EXPECT_EQ(std::string::npos, record.bytes.find("302")) << "no redirection's body";
    std::string log = FileBytes(peers::Folder() + "/nginx/logs/access.log");
    // The space after each path makes the match cover the whole path, not just a prefix. The log
    // is shared with other tests, so it is searched for entries and not compared whole.
    for (const char *path : {"GET /chain1 ", "GET /chain2 ", "GET /page.html "})
        EXPECT_NE(std::string::npos, log.find(path)) << path;
}

TEST_F(HTTPTest, LiveErrorRepliesFailWithoutShowingTheBody) {
    // The load routine returns the HTTP status negated, so a 404 reply gives -404.
    struct Case { std::string address; int status; };
    const Case cases[] = {
        {peers::Nginx("/missing.html"), -404},
        {peers::Nginx("/fail"), -500},
        {peers::Fixture("/status/403"), -403},
        {peers::Fixture("/auth-unknown"), -401},
    };
    for (const Case &c : cases) {
        Record record;
        Request r = Recorded(&record);
        EXPECT_EQ(c.status, Load(r.get(), c.address)) << c.address;
        EXPECT_EQ(1, record.aborted) << c.address;
        EXPECT_EQ(0, record.freed) << c.address;
        EXPECT_EQ("", record.bytes) << c.address;
        // The load has aborted the sink and dropped the pointer, so nothing is left here for the
        // test to end.
        EXPECT_EQ(nullptr, r->output_stream) << c.address;
    }
    // The /auth-unknown case is a 401 too, but with no scheme the client can use there is no point
    // in asking for a name.
    EXPECT_TRUE(g_user.prompts.empty());
    // Through the dispatcher a failed load is a failure.
    Record record;
    Request r = Recorded(&record);
    // HTLoadAbsolute does not pass the negative status on; its caller sees 0 for failure and 1 for
    // success.
    EXPECT_EQ(0, HTLoadAbsolute(peers::Nginx("/missing.html").c_str(), r.get()));
}

TEST_F(HTTPTest, LiveUnknownStatusClassIsAnnouncedAndShown) {
    // A 1xx reply is an interim one, passed over: one with no reply after it is no reply.
    {
        Record record;
        Request r = Recorded(&record);
        EXPECT_EQ(-1, Load(r.get(), peers::Fixture("/status/199")));
        EXPECT_TRUE(g_user.alerts.empty());
        EXPECT_EQ(std::string::npos, record.bytes.find("<p>Status "));
        EndUnreached(r.get());
        // HTInterrupted is a global flag and would carry over into the next load if it were left
        // set.
        HTInterrupted = 0;
    }
    for (const char *path : {"/status/600"}) {
        Record record;
        Request r = Recorded(&record);
        // Alerts are cleared so that the comparison below proves exactly one was raised by this
        // load.
        g_user.alerts.clear();
        EXPECT_EQ(HT_LOAD_DONE, Load(r.get(), peers::Fixture(path))) << path << ": " << HTLoad_reason();
        EXPECT_EQ(std::vector<std::string>{"Unknown status reply from server!"}, g_user.alerts);
        EXPECT_NE(std::string::npos, record.bytes.find("<p>Status ")) << path;
    }
}

TEST_F(HTTPTest, LiveRepliesWithoutAStatusLineAreTypedByTheAddress) {
    struct Case { const char *path, *type; };
    const Case cases[] = {
        {"/nostatus/page.html", "text/html"},
        {"/nostatus/page", "text/plain"},            // the no-suffix type
        {"/nostatus/page.xyz", "text/html"},         // unknown suffix, no high bytes: HTML
        {"/nostatus/binary.xyz", "application/octet-stream"},
        {"/lower.txt", "text/plain"},                // "http/1.0" is no status line
    };
    for (const Case &c : cases) {
        Record record;
        // This request has no recording sink of its own. The converter makes one when the type is
        // known and writes to the record set here, which must be unset before the record goes out
        // of scope.
        ConverterRecord() = &record;
        Request r(HTRequest_new());
        HTSetConversion(r->conversions, "*", "www/present", RecordingConverter, 1.0f, 0.0f, 0.0f);
        HTSetConversion(r->conversions, c.type, "www/present", RecordingConverter, 1.0f, 0.0f, 0.0f);
        EXPECT_EQ(HT_LOAD_DONE, Load(r.get(), peers::Fixture(c.path))) << c.path;
        // The name joins input and output type, as in "text/plain>www/present", so it tells which
        // type the load settled on.
        EXPECT_EQ(std::string(c.type) + ">www/present", record.name) << c.path;
        EXPECT_EQ(1, record.freed) << c.path;
        // Since the first line is not taken as a status line, the lines that look like a header
        // are content too and reach the sink unchanged.
        if (strcmp(c.path, "/lower.txt") == 0) {
            EXPECT_EQ("http/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nlower case reply\n",
                      record.bytes);
        }
        ConverterRecord() = nullptr;
    }
}

TEST_F(HTTPTest, LiveSilentOrShortRepliesEndTheLoad) {
    Record none;
    Request r = Recorded(&none);
    EXPECT_EQ(-1, Load(r.get(), peers::Fixture("/close-at-once")));
    // A connection closed before any reply also sets the global flag, so the test resets it before
    // the second load.
    EXPECT_EQ(1, HTInterrupted);
    HTInterrupted = 0;
    EndUnreached(r.get());

    // Half the announced body, then the end: the content broke off and is not delivered.
    Record half;
    Request h = Recorded(&half);
    EXPECT_EQ(-1, Load(h.get(), peers::Fixture("/close-mid")));
    // The bytes that did arrive have already been passed on. Ending with abort instead of free is
    // what tells the sink that its content is incomplete.
    EXPECT_EQ(std::string(50, 'x'), half.bytes);
    EXPECT_EQ(1, half.aborted);
    EXPECT_EQ(0, half.freed);
}

namespace {
int g_pumps = 0;
// The answer stays nonzero from the tenth call on, so a later look at the pump still sees the
// cancel.
int CancelOnTenthPump() { return ++g_pumps >= 10; }
}  // namespace

TEST_F(HTTPTest, LiveCancelDuringASlowReplyAbortsTheLoad) {
    g_pumps = 0;
    WAIT_Hooks hooks{};
    hooks.pump = CancelOnTenthPump;
    // The hooks belong to the shared front end. A copy is kept so that they can be put back after
    // the load.
    const WAIT_Hooks previous = FrontEnd_current()->progress;
    TestFrontEnd_change([&hooks](FrontEnd &t) { t.progress = hooks; });
    Record record;
    Request r = Recorded(&record);
    auto start = std::chrono::steady_clock::now();
    int status;
    {
        // The frame lives in its own block, so it is closed before the time is taken and the hooks
        // are restored.
        WaitFrameGuard frame(1, "Accessing URL: trickle");
        status = Load(r.get(), peers::Fixture("/trickle?n=300&ms=20"));
    }
    auto elapsed = std::chrono::steady_clock::now() - start;
    WAIT_AfterMessage();
    TestFrontEnd_change([previous](FrontEnd &t) { t.progress = previous; });
    EXPECT_EQ(-1, status);
    EXPECT_EQ(1, record.aborted);
    // The reply would bring 300 pieces, one each 20 ms. Fewer than 300 bytes shows that the load
    // broke off on the way and did not merely report failure at the end.
    EXPECT_LT(record.bytes.size(), 300u);
    EXPECT_LT(elapsed, std::chrono::seconds(5));  // the whole reply takes 6 s
}

TEST_F(HTTPTest, LiveBasicAuthPromptsOnceAndReusesTheCredentials) {
    Record first;
    Request r = Recorded(&first);
    // One name and one password are scripted. A second prompt would find the list empty and
    // decline, so the later pages can load only with the stored credentials.
    g_user.names = {"alice"};
    g_user.passwords = {"open sesame"};
    EXPECT_EQ(HT_LOAD_DONE, Load(r.get(), peers::Nginx("/protected/index.html")));
    ASSERT_EQ(1u, g_user.prompts.size());
    // The prompt names the realm and the host without its port.
    EXPECT_EQ("Document is protected. Enter username for Vorlan Test Realm at 127.0.0.1",
              g_user.prompts[0]);
    EXPECT_EQ(FileBytes(peers::Get().site + "/protected/index.html"), first.bytes);

    // The next document under the directory, and one below it: no prompt.
    for (const char *path : {"/protected/second.html", "/protected/sub/deep.html"}) {
        Record next;
        Request n = Recorded(&next);
        EXPECT_EQ(HT_LOAD_DONE, Load(n.get(), peers::Nginx(path))) << path;
        EXPECT_EQ(FileBytes(peers::Get().site + path), next.bytes);
        EXPECT_EQ(nullptr, n->authorization) << "the credential outlived its request";
    }
    // The count is still the one from the first page, so neither of the two later loads asked
    // again.
    EXPECT_EQ(1u, g_user.prompts.size());
}

TEST_F(HTTPTest, LiveCredentialsNeverGoToAnotherHostOrPort) {
    g_user.names = {"alice"};
    g_user.passwords = {"open sesame"};
    Record first;
    Request r = Recorded(&first);
    ASSERT_EQ(HT_LOAD_DONE, Load(r.get(), peers::Nginx("/protected/index.html")));

    // The same path on another port (the fixture echoes it), by either host name: the request
    // goes out without Authorization.
    const std::string port = std::to_string(peers::Get().fixture);
    for (const std::string &address : {"http://127.0.0.1:" + port + "/protected/index.html",
                                       "http://localhost:" + port + "/protected/index.html"}) {
        Record echo;
        Request e = Recorded(&echo);
        EXPECT_EQ(HT_LOAD_DONE, Load(e.get(), address));
        // Position 0 means that the echo begins with the plain request line, so the path matches
        // the protected one and only the server differs.
        EXPECT_EQ(0u, echo.bytes.find("GET /protected/index.html HTTP/1.1")) << address;
        EXPECT_EQ(std::string::npos, echo.bytes.find("Authorization")) << address;
    }
    // The protected server under another name is another server: the user is asked again
    // (and here declines).
    Record other;
    Request o = Recorded(&other);
    // The one scripted name was used up by the first load, so Prompt returns null and the 401
    // stands as the result.
    EXPECT_EQ(-401, Load(o.get(), "http://localhost:" + std::to_string(peers::Get().nginx) +
                                      "/protected/index.html"));
    EXPECT_EQ(2u, g_user.prompts.size());
    EXPECT_EQ(1, other.aborted);
}

TEST_F(HTTPTest, LiveWrongPasswordAsksToRetryUntilTheUserStops) {
    g_user.names = {"alice", "alice"};
    g_user.passwords = {"wrong", "still wrong"};
    // The first refusal is answered with retry and the second with stop, which gives two questions
    // and two user name prompts.
    g_user.yes = {1, 0};
    Record record;
    Request r = Recorded(&record);
    // Refused twice, then the user stops: the page never came, the sink is ended once.
    EXPECT_EQ(-401, Load(r.get(), peers::Nginx("/protected/index.html")));
    EXPECT_EQ((std::vector<std::string>{"Authorization failed.  Retry?",
                                        "Authorization failed.  Retry?"}),
              g_user.confirms);
    ASSERT_EQ(2u, g_user.prompts.size());
    // After a refusal the prompt opens with "Authorization failed." where the first one says
    // "Document is protected."
    EXPECT_EQ("Authorization failed. Enter username for Vorlan Test Realm at 127.0.0.1",
              g_user.prompts[1]);
    // The sum checks that the sink was ended exactly once, whichever of the two ways was used.
    EXPECT_EQ(1, record.aborted + record.freed);
}

TEST_F(HTTPTest, LiveUncomposableSchemeIsNamed) {
    g_user.names = {"alice"};
    g_user.passwords = {"pw"};
    Record record;
    Request r = Recorded(&record);
    Load(r.get(), peers::Fixture("/auth-kerberos"));
    // The alert is searched for in the list, so other alerts around it do not matter.
    EXPECT_NE(g_user.alerts.end(),
              std::find(g_user.alerts.begin(), g_user.alerts.end(),
                        "This client doesn't know how to compose authentication information for "
                        "scheme `KerberosV5'"));
    EXPECT_EQ(1, record.aborted + record.freed);
}

TEST_F(HTTPTest, LiveProxyGetsTheFullAddressOnTheRequestLine) {
    // Our fixture as the proxy shows the request line exactly.
    HTBoundedCopy(gPrefs.proxyServer, sizeof gPrefs.proxyServer, peers::Fixture("/").c_str());
    Record record;
    Request r = Recorded(&record, {{"text/html", 1.0f}});
    // The address names nginx, but the fixture answers in its place, so nginx needs no such page.
    std::string target = peers::Nginx("/echo/through");
    ASSERT_EQ(1, HTLoadAbsolute(target.c_str(), r.get()));
    EXPECT_EQ(1, HTUsingProxy);
    EXPECT_EQ("GET " + target + " HTTP/1.1", record.bytes.substr(0, record.bytes.find("\r\n")));
    // The Host field names the server meant, not the proxy.
    EXPECT_NE(std::string::npos, record.bytes.find("\r\nHost: 127.0.0.1:" + std::to_string(peers::Get().nginx) + "\r\n"));
}

TEST_F(HTTPTest, LiveTinyproxyCarriesPagesAndNoProxyExemptsHosts) {
    HTBoundedCopy(gPrefs.proxyServer, sizeof gPrefs.proxyServer, peers::Proxy().c_str());
    Record viaProxy;
    Request r = Recorded(&viaProxy);
    ASSERT_EQ(1, HTLoadAbsolute(peers::Nginx("/page.html").c_str(), r.get()));
    EXPECT_EQ(1, HTUsingProxy);
    EXPECT_EQ(FileBytes(peers::Get().site + "/page.html"), viaProxy.bytes);
    // The proxy's own log is the independent proof that the page went through it; HTUsingProxy is
    // merely the client's view.
    std::string log = FileBytes(peers::Folder() + "/tinyproxy.log");
    EXPECT_NE(std::string::npos, log.find("/page.html")) << log;

    // The entry names the host without a port and exempts nginx on its own port, although the
    // proxy preference is still set.
    setenv("no_proxy", "127.0.0.1", 1);
    Record direct;
    Request d = Recorded(&direct);
    ASSERT_EQ(1, HTLoadAbsolute(peers::Nginx("/other.html").c_str(), d.get()));
    EXPECT_EQ(0, HTUsingProxy);
    EXPECT_EQ(FileBytes(peers::Get().site + "/other.html"), direct.bytes);
    EXPECT_EQ(std::string::npos, FileBytes(peers::Folder() + "/tinyproxy.log").find("/other.html"));
    // The environment belongs to the whole process, so the exemption is taken away again for later
    // tests.
    unsetenv("no_proxy");
}

namespace {
NET_hostent *NET_API DigitNameLookup(const char *name) {
    // The caller gets pointers into this storage after the function has returned, so all of it is
    // static, as with the real gethostbyname.
    static uint32_t loopback;
    static char *list[2] = {reinterpret_cast<char *>(&loopback), nullptr};
    static char hostName[] = "3com.example";
    static NET_hostent entry;
    if (strcmp(name, "3com.example") != 0) return nullptr;
    loopback = htonl(0x7f000001);
    entry = NET_hostent{hostName, nullptr, NET_AF_INET, 4, list};
    return &entry;
}
NET_SOCKET NET_API NoSocket(int, int, int) { return NET_INVALID_SOCKET; }
int g_connects = 0;
// It fails each time and counts the calls, so a test can tell that a load never got as far as
// connecting.
int NET_API CountingConnect(NET_SOCKET, const NET_sockaddr *, int) {
    ++g_connects;
    return -1;
}
}  // namespace

TEST_F(HTTPTest, LiveHostNamesBeginningWithADigitAreLookedUp) {
    // SetUp has already bound the real calls. They are released first so that the next NET_Bind
    // picks up the override.
    NET_Unbind();
    FakeNetScope scope;
    scope.fake().overrides["gethostbyname"] = AsEntry(DigitNameLookup);
    ASSERT_EQ(0, NET_Bind(1));
    Record record;
    Request r = Recorded(&record);
    std::string address = "http://3com.example:" + std::to_string(peers::Get().nginx) + "/page.html";
    // A name taken for a numeric address because of its leading 3 would not reach the lookup, and
    // the page could not arrive.
    EXPECT_EQ(HT_LOAD_DONE, Load(r.get(), address));
    EXPECT_EQ(FileBytes(peers::Get().site + "/page.html"), record.bytes);
}

TEST_F(HTTPTest, LiveFailedLoadsSayWhyInWords) {
    struct Case { std::string address, reason; };
    // The list covers error replies, a redirection that never ends, a port where nothing listens,
    // a name under .invalid, which is reserved never to resolve, and a scheme with no handler.
    const Case cases[] = {
        {peers::Nginx("/missing.html"), "404 Not Found"},
        {peers::Nginx("/fail"), "500 Internal Server Error"},
        {peers::Nginx("/loop"), "too many redirections"},
        {"http://127.0.0.1:1/page.html", "connection refused"},
        {"http://no-such-host.invalid/page.html", "host not found"},
        {"nosuch://h/page.html", "unsupported scheme"},
    };
    for (const Case &c : cases) {
        Record record;
        Request r = Recorded(&record);
        // A stale reason is planted so that a load which forgets to set its own is caught.
        HTLoad_setReason("left over from before");
        EXPECT_EQ(0, HTLoadAbsolute(c.address.c_str(), r.get())) << c.address;
        EXPECT_EQ(c.reason, HTLoad_reason()) << c.address;
        // Some of these loads end the sink and some never reach it; the helper acts only if the
        // pointer is still set.
        EndUnreached(r.get());
    }
    // A load that succeeds leaves nothing to explain.
    Record record;
    Request r = Recorded(&record);
    EXPECT_EQ(1, HTLoadAbsolute(peers::Nginx("/page.html").c_str(), r.get()));
    EXPECT_STREQ("", HTLoad_reason());
}

TEST_F(HTTPTest, LiveFailuresBeforeTheRequestOpenNothing) {
    NET_Unbind();
    FakeNetScope scope;
    scope.fake().overrides["socket"] = AsEntry(NoSocket);
    scope.fake().overrides["connect"] = AsEntry(CountingConnect);
    ASSERT_EQ(0, NET_Bind(1));
    g_connects = 0;
    Record record;
    Request r = Recorded(&record);
    EXPECT_EQ(-1, Load(r.get(), peers::Nginx("/page.html")));  // no socket: no file number 9
    EXPECT_EQ(0, g_connects);
    // 70000 is above 65535, the highest port number, so the address cannot be used.
    EXPECT_EQ(-1, Load(r.get(), "http://127.0.0.1:70000/page.html"));
    EXPECT_EQ(-1, Load(r.get(), "http://no-such-host.invalid/page.html"));
    EXPECT_EQ(0, g_connects);
    Request empty(HTRequest_new());
    // A request with no anchor gives -3; further down, an anchor whose physical address is empty
    // gives -2.
    EXPECT_EQ(-3, HTLoadHTTP(empty.get()));
    empty->anchor = HTAnchor_parent(HTAnchor_findAddress("http://h/"));
    HTAnchor_setPhysical(empty->anchor, "");
    EXPECT_EQ(-2, HTLoadHTTP(empty.get()));
    // The caller's sink was never used.
    EXPECT_EQ(0, record.aborted + record.freed);
    // None of these loads took the sink over, so the test still owns it and has to end it.
    r->output_stream->isa->free(r->output_stream);
    r->output_stream = nullptr;
}
