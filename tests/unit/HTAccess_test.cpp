// Requests and the dispatcher: method words, the choice of the access method, the proxy and
// its no_proxy exemptions, redirections, load errors and the user-interface hooks.
#include "HTAccess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../common/TestFrontEnd.h"
#include "ByteBuffer.h"
#include "ErrRecorder.h"
#include "HTAssoc.h"
#include "HTBounded.h"
#include "HTTelnet.h"
#include "StreamKit.h"

using namespace streamkit;


namespace {

// What a fake network method saw of each load.
struct Attempt {
    HTRequest *request;
    std::string physical;
    int method;
    HTFormat output_format;
    HTSink *output_stream;
    int usingProxy;
    bool initialised;  // the request's conversions came from HTFormat_initRequest
};
// One entry per call of FakeLoad, in order. Its length also picks the entry of g_locations that
// the next load follows, so a test that scripts new locations must clear this first.
std::vector<Attempt> g_attempts;
std::vector<std::string> g_locations;  // one per load: a Location to redirect to, "" for done
int g_result = HT_LOAD_DONE;

// Plays a network method without a network: it records the request as it stands, then answers from
// the script. With g_locations {"A", ""} the first load redirects to A and the second gives
// g_result, as does each load past the end of the list. It neither writes to the output stream nor
// ends it, so a test that loads successfully into a recording sink must abort that sink itself.
int FakeLoad(HTRequest *request) {
    const char *physical = HTAnchor_physical(request->anchor);
    bool initialised = false;
    HTList *cur = request->conversions;
    while (auto *p = static_cast<HTPresentation *>(HTList_nextObject(cur)))
        if (p->rep == HTAtom_for("www/mime")) initialised = true;
    g_attempts.push_back({request, physical ? physical : "", request->method, request->output_format,
                          request->output_stream, HTUsingProxy, initialised});
    size_t n = g_attempts.size() - 1;
    if (n < g_locations.size()) {
        // HTRedirectionBuffer is left as it is here, so a Location written by an earlier load can
        // still be in it.
        if (g_locations[n] == "<none>") return HT_LOAD_REDIRECT;  // a redirection without a Location
        if (!g_locations[n].empty()) {
            snprintf(HTRedirectionBuffer, sizeof HTRedirectionBuffer, "%s", g_locations[n].c_str());
            return HT_LOAD_REDIRECT;
        }
    }
    return g_result;
}

HTAccessMethod g_http = {"http", FakeLoad, nullptr};
HTAccessMethod g_gopher = {"gopher", FakeLoad, nullptr};
HTAccessMethod g_news = {"news", FakeLoad, nullptr};

// Gives each test an empty record and fake methods for http, gopher and news. No wais method is
// registered here, so tests use that scheme for an address that nothing can load directly.
class HTAccessTest : public StreamTest {
  protected:
    void SetUp() override {
        StreamTest::SetUp();
        g_attempts.clear();
        g_locations.clear();
        g_result = HT_LOAD_DONE;
        HTAccessInit();
        HTRegisterProtocol(&g_http);
        HTRegisterProtocol(&g_gopher);
        HTRegisterProtocol(&g_news);
    }
    // HTLoad on a fresh request for address: its result, with the method and physical address.
    int Load(const char *address, HTAccessMethod **method, std::string *physical) {
        Request request(HTRequest_new());
        request->anchor = HTAnchor_parent(HTAnchor_findAddress(address));
        int r = HTLoad(request.get());
        *method = HTAnchor_protocol(request->anchor);
        const char *p = HTAnchor_physical(request->anchor);
        *physical = p ? p : "";
        return r;
    }
};

}  // namespace

TEST_F(HTAccessTest, MethodWordsByNumber) {
    // Numbers 1 to 10 have words. The entries at 0 and 11 check both edges of that range, and -1
    // checks that a negative number is not used as an index.
    const char *const words[] = {"INVALID-METHOD", "GET",      "HEAD",    "POST",       "PUT",  "DELETE",
                                 "CHECKOUT",       "CHECKIN",  "SHOWMETHOD", "LINK",    "UNLINK", "INVALID-METHOD"};
    for (int m = 0; m < 12; ++m) EXPECT_STREQ(words[m], HTMethod_name(m)) << m;
    EXPECT_STREQ("INVALID-METHOD", HTMethod_name(-1));
}

TEST_F(HTAccessTest, RequestsStartEmptyAndTakeTheirAuthorizationDataAlongWhenDeleted) {
    HTRequest *request = HTRequest_new();
    ASSERT_NE(nullptr, request);
    EXPECT_EQ(0, request->method);
    EXPECT_EQ(WWW_PRESENT(), request->output_format);
    EXPECT_EQ(nullptr, request->output_stream);
    EXPECT_EQ(nullptr, request->anchor);
    EXPECT_TRUE(HTList_isEmpty(request->conversions));
    HTSetPresentation(request->conversions, "image/gif", "viewer %s", 1, 0, 0);
    request->authorization = strdup("Basic eA==");
    request->protection_template = strdup("/x/*");
    request->auth_prompt = strdup("Enter username");
    request->auth_offered = HTList_new();
    // The entry is a number dressed as a pointer, so deleting the request may free the list but
    // must not follow or free what is in it.
    HTList_addObject(request->auth_offered, reinterpret_cast<void *>(1));
    // Only slot 1 of the six is filled. The deletion must pass over the null slots, free the
    // association list in the filled one, and then the array.
    request->auth_params = static_cast<HTList **>(calloc(6, sizeof(HTList *)));
    request->auth_params[1] = HTAssocList_new();
    HTAssoc_add(request->auth_params[1], "realm", "r");
    HTRequest_delete(request);  // leak checkers see what is left behind
    HTRequest_delete(nullptr);
}

TEST_F(HTAccessTest, TheSchemeChoosesTheMethodAndTheProxyTakesNetworkAddresses) {
    // One load: the settings, the address, and what must be found on the anchor and in
    // HTUsingProxy afterwards. A null no_proxy means the variable is unset, which differs from an
    // empty one; a null method goes with a row that fails and is not compared.
    struct Case {
        const char *proxy, *no_proxy, *address;
        int result;
        HTAccessMethod *method;
        const char *physical;
        int usingProxy;
    };
    const Case cases[] = {
        {"", nullptr, "pxinit/px-init.htm", 0, &HTFile, "pxinit/px-init.htm", 0},
        {"", nullptr, "http://h/a", 0, &g_http, "http://h/a", 0},
        {"", nullptr, "wais://h/a", HT_NO_ACCESS, nullptr, "wais://h/a", 0},
        {"", nullptr, "HTTP://h/a", HT_NO_ACCESS, nullptr, "HTTP://h/a", 0},  // scheme names match exactly
        {"http://proxy:8080/", nullptr, "http://h/a", 0, &g_http, "http://proxy:8080/http://h/a", 1},
        {"http://proxy:8080/", nullptr, "gopher://h/1", 0, &g_http, "http://proxy:8080/gopher://h/1", 1},
        {"http://proxy/", nullptr, "wais://h/a", 0, &g_http, "http://proxy/wais://h/a", 1},
        {"http://proxy/", nullptr, "file:///tmp/x", 0, &HTFile, "file:///tmp/x", 0},
        {"http://proxy/", nullptr, "/tmp/x", 0, &HTFile, "/tmp/x", 0},
        {"http://proxy/", nullptr, "telnet://h", 0, &HTTelnet, "telnet://h", 0},
        {"http://proxy/", nullptr, "rlogin://h", 0, &HTRlogin, "rlogin://h", 0},
        {"http://proxy/", nullptr, "tn3270://h", 0, &HTTn3270, "tn3270://h", 0},
        {"http://proxy/", nullptr, "mailto:a@b", 0, &HTMailto, "mailto:a@b", 0},
        // no_proxy: suffixes, ports, separators.
        {"http://p/", "example.com", "http://www.example.com/a", 0, &g_http, "http://www.example.com/a", 0},
        {"http://p/", "example.com", "http://www.example.org/a", 0, &g_http, "http://p/http://www.example.org/a", 1},
        {"http://p/", "Example.com", "http://www.example.com/", 0, &g_http, "http://p/http://www.example.com/", 1},
        {"http://p/", "example.com:81", "http://h.example.com:81/", 0, &g_http, "http://h.example.com:81/", 0},
        {"http://p/", "example.com:81", "http://h.example.com/", 0, &g_http, "http://p/http://h.example.com/", 1},
        {"http://p/", "example.com:80", "http://h.example.com/", 0, &g_http, "http://h.example.com/", 0},
        {"http://p/", "h:70", "gopher://h/1", 0, &g_gopher, "gopher://h/1", 0},
        {"http://p/", "h:80", "gopher://h/1", 0, &g_http, "http://p/gopher://h/1", 1},
        {"http://p/", "h:80", "news://h/g", 0, &g_news, "news://h/g", 0},  // no default port: taken as 80
        {"http://p/", "xa.com", "http://a.com/", 0, &g_http, "http://p/http://a.com/", 1},
        {"http://p/", ",, foo.org ,\t, a.com", "http://a.com/", 0, &g_http, "http://a.com/", 0},
        {"http://p/", ":80", "http://a.com/", 0, &g_http, "http://p/http://a.com/", 1},  // an empty host
        {"http://p/", "", "http://a.com/", 0, &g_http, "http://p/http://a.com/", 1},
    };
    for (const Case &c : cases) {
        HTBoundedCopy(gPrefs.proxyServer, sizeof gPrefs.proxyServer, c.proxy);
        if (c.no_proxy)
            setenv("no_proxy", c.no_proxy, 1);
        else
            unsetenv("no_proxy");
        // A value that no row expects, so a row expecting 0 fails if HTLoad merely leaves the flag
        // alone.
        HTUsingProxy = 7;
        HTAccessMethod *method = nullptr;
        std::string physical;
        EXPECT_EQ(c.result, Load(c.address, &method, &physical)) << c.address << " no_proxy " << (c.no_proxy ? c.no_proxy : "-");
        if (c.result == 0) {
            EXPECT_EQ(c.method, method) << c.address;
        }
        EXPECT_EQ(c.physical, physical) << c.address << " no_proxy " << (c.no_proxy ? c.no_proxy : "-");
        EXPECT_EQ(c.usingProxy, HTUsingProxy) << c.address;
        HTAnchor_deleteAll();
    }
}

TEST_F(HTAccessTest, LineBreaksInAnAddressNeverReachTheAccessMethod) {
    HTAccessMethod *method;
    std::string physical;
    // CR and LF become %0D and %0A while the space stays. In HTTP a line break ends a header line,
    // so left raw, the text after it would reach the server as a header of its own.
    EXPECT_EQ(0, Load("http://h/a\r\nX-Injected: 1", &method, &physical));
    EXPECT_EQ("http://h/a%0D%0AX-Injected: 1", physical);
    HTBoundedCopy(gPrefs.proxyServer, sizeof gPrefs.proxyServer, "http://p/");
    EXPECT_EQ(0, Load("http://h/b\n", &method, &physical));
    EXPECT_EQ("http://p/http://h/b%0A", physical);
}

TEST_F(HTAccessTest, LoadAbsoluteRunsTheMethodOnTheAnchorAsAGet) {
    Request request(HTRequest_new());
    // The fragment is split off before the load: the method sees only the document's address, and
    // the sub anchor for "part" is left in child_anchor. The result is 1 for a document loaded and
    // 0 otherwise, unlike HTLoad, where the table above expects 0 for success.
    EXPECT_EQ(1, HTLoadAbsolute("http://h/doc.html#part", request.get()));
    ASSERT_EQ(1u, g_attempts.size());
    EXPECT_EQ(request.get(), g_attempts[0].request);
    EXPECT_EQ(METHOD_GET, g_attempts[0].method);
    EXPECT_EQ("http://h/doc.html", g_attempts[0].physical);
    EXPECT_STREQ("http://h/doc.html", request->anchor->address);
    ASSERT_NE(nullptr, request->child_anchor);
    EXPECT_STREQ("part", request->child_anchor->tag);

    EXPECT_EQ(1, HTLoadAnchor(request->anchor, request.get()));
    EXPECT_EQ(nullptr, request->child_anchor);
    EXPECT_EQ(0, HTLoadAnchor(nullptr, request.get()));

    // A missing format is filled in with WWW_PRESENT, but a method the caller did set is kept:
    // only the 0 of a new request became GET above.
    request->output_format = nullptr;
    request->method = METHOD_HEAD;
    EXPECT_EQ(1, HTLoadAbsolute("http://h/x", request.get()));
    EXPECT_EQ(WWW_PRESENT(), g_attempts.back().output_format);
    EXPECT_EQ(METHOD_HEAD, g_attempts.back().method);

    EXPECT_EQ(0, HTLoadAbsolute("wais://h/x", request.get()));  // no method for the scheme
    g_result = -404;
    EXPECT_EQ(0, HTLoadAbsolute("http://h/y", request.get()));
    EXPECT_EQ(0, HTLoadAbsolute(nullptr, request.get()));
}

TEST_F(HTAccessTest, AResultThatIsNoLoadResultFailsWithADiagnostic) {
    // A positive number that is no load result must not be taken for success; the loader names the
    // address on stderr and gives 0.
    g_result = 5;
    Request request(HTRequest_new());
    testing::internal::CaptureStderr();
    EXPECT_EQ(0, HTLoadAbsolute("http://h/old", request.get()));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, err.find("**** HTAccess: socket or file number returned by obsolete load routine!\n"));
    EXPECT_NE(std::string::npos, err.find("http://h/old"));
}

TEST_F(HTAccessTest, RedirectionsLoadAgainOnTheSameAnchorWithTheRequestsKind) {
    // The context lends the loader this buffer and the source buffer, both owned by the test.
    // After the redirections the first must hold the final address and the second must be empty,
    // so that the text of a "moved" page is not kept as the source of the document.
    char current[HT_REDIRECTION_BUFFER_SIZE] = "http://h/start";
    ByteBuffer *source = ByteBuffer_new();
    ByteBuffer_write(source, "<p>moved", 8);
    HTLoadContext context = {source, current, sizeof current};
    HTLoadContext_set(&context);

    g_locations = {"http://h/second", "http://other/third", ""};
    Record out;
    Request request(HTRequest_new());
    request->method = METHOD_POST;
    request->output_format = WWW_UNKNOWN();
    request->output_stream = NewRecordingSink(&out);
    HTSink *stream = request->output_stream;
    HTDocAnchor *anchor = HTAnchor_parent(HTAnchor_findAddress("http://h/start"));
    EXPECT_EQ(1, HTLoadAnchor(anchor, request.get()));

    ASSERT_EQ(3u, g_attempts.size());
    EXPECT_EQ(METHOD_POST, g_attempts[0].method);
    EXPECT_EQ("http://h/start", g_attempts[0].physical);
    EXPECT_EQ("http://h/second", g_attempts[1].physical);
    EXPECT_EQ("http://other/third", g_attempts[2].physical);
    // A download stays a download, into the same stream; what follows a redirection is a GET.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(request.get(), g_attempts[i].request);
        EXPECT_EQ(i ? METHOD_GET : METHOD_POST, g_attempts[i].method);
        EXPECT_EQ(WWW_UNKNOWN(), g_attempts[i].output_format);
        EXPECT_EQ(stream, g_attempts[i].output_stream);
    }
    EXPECT_EQ(anchor, request->anchor);
    EXPECT_STREQ("http://other/third", anchor->address);
    EXPECT_STREQ("http://other/third", current);
    EXPECT_EQ(0, ByteBuffer_length(source));
    EXPECT_EQ(METHOD_POST, request->method);  // the caller's request gets its method back
    EXPECT_EQ(0, out.freed + out.aborted) << "the fake method never ends the stream";
    stream->isa->abort(stream, 0);
    ByteBuffer_free(source);
}

TEST_F(HTAccessTest, ALoadFollowsTenRedirectionsAtMostAndOnlyToNetworkAddresses) {
    struct Case {
        std::vector<std::string> locations;
        int loaded;
        // Loads that reached FakeLoad, the first one included; a refused redirection adds none.
        size_t attempts;
        const char *alert;  // why the load stopped, when the user is told more than the reason line
    };
    // These lists sit on both sides of the limit. Ten redirections take eleven loads and the last
    // one succeeds; with eleven, the eleventh load asks for one redirection too many and no
    // twelfth load follows.
    const std::vector<std::string> ten(10, "http://h/again"), eleven(11, "http://h/again");
    const Case cases[] = {
        {ten, 1, 11, nullptr},
        {eleven, 0, 11, nullptr},
        {{"gopher://g/1", "news:comp.misc", "/back"}, 1, 4, nullptr},
        {{"file:///home/user/notes.txt"}, 0, 1,
         "The server's redirection to 'file:///home/user/notes.txt' was refused: a server may only lead to another "
         "network address."},
        {{"http://h/x", "FILE:/dev/zero"}, 0, 2,
         "The server's redirection to 'FILE:/dev/zero' was refused: a server may only lead to another "
         "network address."},
        {{"/etc/passwd"}, 1, 2, nullptr},  // relative: on the same server
        {{"telnet://user:secret@h/"}, 0, 1,
         "The server's redirection to 'telnet://user:****@h/' was refused: a server may only lead to another "
         "network address."},
        {{"mailto:someone@h"}, 0, 1,
         "The server's redirection to 'mailto:someone@h' was refused: a server may only lead to another "
         "network address."},
    };
    for (const Case &c : cases) {
        ErrRecorder errors;
        g_attempts.clear();
        g_locations = c.locations;
        Record out;
        Request request(HTRequest_new());
        request->output_stream = NewRecordingSink(&out);
        HTDocAnchor *anchor = HTAnchor_parent(HTAnchor_findAddress("http://h/start"));
        std::string what = c.locations.size() > 2 ? std::to_string(c.locations.size()) : c.locations[0];
        EXPECT_EQ(c.loaded, HTLoadAnchor(anchor, request.get())) << what;
        EXPECT_EQ(c.attempts, g_attempts.size()) << what;
        // No load may have been started on a refused scheme. The search gives 0 only when the
        // address begins with the word, so it may still occur further on.
        for (const Attempt &a : g_attempts)
            for (const char *refused : {"file:", "FILE:", "telnet:", "mailto:"})
                EXPECT_NE(0u, a.physical.find(refused)) << what;
        if (c.alert) {
            EXPECT_EQ(std::vector<std::string>{c.alert}, errors.texts()) << what;
        } else {
            EXPECT_TRUE(errors.texts().empty()) << what;
        }
        // Who ends the stream depends on the outcome. A failed load aborts it and clears the
        // pointer, so a caller must not end it again; after a success here it is still open, and
        // the test must abort it.
        if (!c.loaded) {
            EXPECT_EQ(1, out.aborted) << what << ": the stream is ended once";
            EXPECT_EQ(nullptr, request->output_stream);
            if (!c.alert) {
                EXPECT_STREQ("too many redirections", HTLoad_reason()) << what;
            }
        } else {
            request->output_stream->isa->abort(request->output_stream, 0);
        }
    }
}

TEST_F(HTAccessTest, ARelativeLocationIsResolvedAndAMissingOneFailsTheLoad) {
    g_locations = {"/moved/here.html", ""};
    Request request(HTRequest_new());
    EXPECT_EQ(1, HTLoadAbsolute("http://h/dir/page.html", request.get()));
    ASSERT_EQ(2u, g_attempts.size());
    EXPECT_EQ("http://h/moved/here.html", g_attempts[1].physical);

    // A redirection without a Location, even with an old one still in the buffer.
    g_attempts.clear();
    g_locations = {"http://h/x", "<none>"};
    HTDocAnchor *anchor = HTAnchor_parent(HTAnchor_findAddress("http://h/first"));
    EXPECT_EQ(0, HTLoadAnchor(anchor, request.get()));
    EXPECT_EQ(2u, g_attempts.size());
    EXPECT_STREQ("http://h/x", anchor->address);
}

TEST_F(HTAccessTest, ALoadErrorEndsTheOutputStreamOnceAndGivesTheNegatedNumber) {
    Record out;
    Request request(HTRequest_new());
    request->output_stream = NewRecordingSink(&out);
    // The number comes back negated, so a method can return this call's value directly as its
    // failing result. The stream is aborted and its pointer cleared in the request, which is why
    // the second call below leaves the abort count at 1.
    EXPECT_EQ(-403, HTLoadError(request.get(), 403, "Can't access requested file."));
    EXPECT_EQ(1, out.aborted);
    EXPECT_EQ(nullptr, request->output_stream);
    EXPECT_EQ(-501, HTLoadError(request.get(), 501, nullptr));
    EXPECT_EQ(1, out.aborted);
    EXPECT_EQ(-12, HTLoadError(nullptr, 12, "x"));
}

TEST_F(HTAccessTest, WithoutInstalledHooksAlertsAreReportsAndQuestionsGetNo) {
    ErrRecorder errors;
    HTAlert("Something went wrong.");
    ASSERT_EQ(1u, ErrRecorder::texts().size());
    EXPECT_EQ("Something went wrong.", ErrRecorder::texts()[0]);
    EXPECT_EQ(0, HTConfirm("Really?"));
    EXPECT_EQ(nullptr, HTPrompt("Name:", "x"));
    EXPECT_EQ(nullptr, HTPromptPassword("Password: "));
    char path[16] = "junk";
    EXPECT_EQ(0, HTChooseSaveFile("a.htm", "Save", path, sizeof path));
    EXPECT_STREQ("", path);
    // On the heap because the call disposes of the old values: both pointers come back null, and
    // the test has no other hold on the strings.
    char *user = strdup("old"), *password = strdup("old");
    HTPromptUsernameAndPassword("Enter username", &user, &password);
    EXPECT_EQ(nullptr, user);
    EXPECT_EQ(nullptr, password);
}

namespace {
std::vector<std::string> g_asked;
// deflt is added to a std::string, which needs a non-null pointer. HTPrompt is called below with a
// null default and the record shows "Name:|", so the hook is handed an empty string instead.
char *AnswerPrompt(const char *message, const char *deflt) {
    g_asked.push_back(std::string(message) + "|" + deflt);
    return strdup(std::string(300, 'u').c_str());
}
char *AnswerPassword(const char *message) {
    g_asked.push_back(message);
    return strdup("secret");
}
int AnswerYes(const char *) { return 1; }
}  // namespace

TEST_F(HTAccessTest, InstalledHooksAnswerWithRepliesCutToTheDialogsRoom) {
    HTUserInterface ui = HTUserInterface_defaults();
    ui.prompt = AnswerPrompt;
    ui.prompt_password = AnswerPassword;
    ui.confirm = AnswerYes;
    TestFrontEnd_change([&ui](FrontEnd &t) { t.questions = ui; });
    g_asked.clear();
    EXPECT_EQ(1, HTConfirm("Sure?"));
    EXPECT_EQ(std::string(200, 'u'), Take(HTPrompt("Name:", nullptr)));
    char *user = strdup("me"), *password = nullptr;
    HTPromptUsernameAndPassword("Enter username for realm", &user, &password);
    EXPECT_EQ(std::string(200, 'u'), Take(user));
    EXPECT_EQ("secret", Take(password));
    EXPECT_EQ((std::vector<std::string>{"Name:|", "Enter username for realm|me", "Password: "}), g_asked);
    // Puts the defaults back, so that no later test is answered by these hooks; the last check
    // shows that questions get no again.
    TestFrontEnd_change([](FrontEnd &t) { t.questions = HTUserInterface_defaults(); });
    EXPECT_EQ(0, HTConfirm("Sure?"));
}
