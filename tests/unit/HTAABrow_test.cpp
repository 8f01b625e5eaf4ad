// Access authorization without a network: scheme names, templates, the WWW-Authenticate
// parameter parser, Base64, and the compose and retry steps with a scripted user answering
// the prompts. The real exchange with nginx is in HTTP_live_test.cpp.
#include "HTAABrow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../common/TestFrontEnd.h"
#include "HTAnchor.h"
#include "HTAssoc.h"

namespace {

// A scripted user: answers taken from the front of the lists, every question recorded.
struct ScriptedUser {
    std::vector<std::string> alerts, confirms, prompts, passwordPrompts;
    // Replies still to be given, used up from the front. An empty list means the user cancels a
    // prompt or answers no to a confirm.
    std::vector<std::string> names, passwords;
    std::vector<int> yes;
};
// Global because the prompt callbacks are plain functions with no context argument; SetUp replaces
// it, so no answers or records carry over between tests.
ScriptedUser g_user;

// Returns a malloc block including the terminator and keeps no pointer to it, so releasing it is
// up to whoever receives the prompt's answer.
char *Dup(const std::string &s) {
    char *copy = static_cast<char *>(malloc(s.size() + 1));
    memcpy(copy, s.c_str(), s.size() + 1);
    return copy;
}
void Alert(const char *text) { g_user.alerts.push_back(text); }
int Confirm(const char *text) {
    g_user.confirms.push_back(text);
    if (g_user.yes.empty()) return 0;
    int answer = g_user.yes.front();
    g_user.yes.erase(g_user.yes.begin());
    return answer;
}
char *Prompt(const char *message, const char *deflt) {
    // Message and offered default are joined with a bar so that one comparison checks both; a null
    // default leaves nothing after the bar.
    g_user.prompts.push_back(std::string(message) + "|" + (deflt ? deflt : ""));
    // Null means cancelled, which is different from an empty string typed by the user.
    if (g_user.names.empty()) return nullptr;
    std::string name = g_user.names.front();
    g_user.names.erase(g_user.names.begin());
    return Dup(name);
}
char *PromptPassword(const char *message) {
    g_user.passwordPrompts.push_back(message);
    if (g_user.passwords.empty()) return nullptr;
    std::string password = g_user.passwords.front();
    g_user.passwords.erase(g_user.passwords.begin());
    return Dup(password);
}

int g_retries = 0;
// Takes the place of loading the document again: it composes the authorization for the request and
// reports success. The value returned here is the status that HTAA_lastRetry later hands back.
int CountingRetry(HTRequest *request) {
    ++g_retries;
    HTAA_composeAuth(request);
    return HT_LOAD_DONE;
}

class HTAABrowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_user = ScriptedUser{};
        g_retries = 0;
        // Starts from the defaults so that entries the tests do not script stay filled in. The
        // lambda below holds ui by reference, so the change has to be applied before SetUp
        // returns.
        HTUserInterface ui = HTUserInterface_defaults();
        ui.alert = Alert;
        ui.confirm = Confirm;
        ui.prompt = Prompt;
        ui.prompt_password = PromptPassword;
        TestFrontEnd_change([&ui](FrontEnd &t) { t.questions = ui; });
    }
    void TearDown() override {
        TestFrontEnd_change([](FrontEnd &t) { t.questions = HTUserInterface_defaults(); });
        // Most tests use the host h.example and a realm called R, so credentials learned in one
        // would otherwise answer for the next.
        HTAA_deleteAll();
        for (HTRequest *r : requests_) HTRequest_delete(r);
    }
    HTRequest *Request(const char *address) {
        HTRequest *r = HTRequest_new();
        r->anchor = HTAnchor_parent(HTAnchor_findAddress(address));
        // The fixture owns the request and deletes it in TearDown; a test must not delete it
        // itself.
        requests_.push_back(r);
        return r;
    }
    // What a 401 reply offering scheme with these parameters leaves in the request.
    static void Offer(HTRequest *r, int scheme, const char *params) {
        // A request can be refused several times in one test, so the previous offer and its
        // parameter lists are released before new ones are set.
        HTList_delete(r->auth_offered);
        r->auth_offered = HTList_new();
        // The list holds the scheme number itself in place of a pointer; there is no object behind
        // it to free.
        HTList_addObject(r->auth_offered, reinterpret_cast<void *>(static_cast<intptr_t>(scheme)));
        if (r->auth_params) {
            for (int i = 0; i < HTAA_SCHEME_SLOTS; ++i) HTAssocList_delete(r->auth_params[i]);
            free(r->auth_params);
        }
        // Zeroed, so the slots of schemes that were not offered stay null. The scheme is used as
        // an index and must be below HTAA_SCHEME_SLOTS.
        r->auth_params = static_cast<HTAssocList **>(calloc(HTAA_SCHEME_SLOTS, sizeof(HTAssocList *)));
        r->auth_params[scheme] = HTAA_parseArgList(params);
    }
    std::vector<HTRequest *> requests_;
};

}  // namespace

TEST(HTAAScheme, NamesMatchByPrefixIgnoringCase) {
    struct Case { const char *name; int scheme; };
    // The given name may run on past a known one, as BASICX does, but may not stop short of it, as
    // Bas does.
    const Case cases[] = {
        {"Basic", HTAA_BASIC},         {"basic", HTAA_BASIC},         {"BASICX", HTAA_BASIC},
        {"None", HTAA_NONE},           {"Pubkey", HTAA_PUBKEY},       {"KerberosV4", HTAA_KERBEROS_V4},
        {"kerberosv5", HTAA_KERBEROS_V5}, {"Digest", HTAA_UNKNOWN},   {"Bas", HTAA_UNKNOWN},
        {"", HTAA_UNKNOWN},            {"NTLM", HTAA_UNKNOWN},
    };
    for (const Case &c : cases) EXPECT_EQ(c.scheme, HTAAScheme_enum(c.name)) << c.name;
    EXPECT_EQ(HTAA_UNKNOWN, HTAAScheme_enum(nullptr));
    const char *shown[] = {"UNKNOWN", "None", "Basic", "Pubkey", "KerberosV4", "KerberosV5"};
    for (int i = 0; i < 6; ++i) EXPECT_STREQ(shown[i], HTAAScheme_name(i));
    // 6 and -1 lie just outside the named range on either side; both must give the fixed text
    // instead of reading beyond the names.
    EXPECT_STREQ("THIS-IS-A-BUG", HTAAScheme_name(6));
    EXPECT_STREQ("THIS-IS-A-BUG", HTAAScheme_name(-1));
}

TEST(HTAATemplate, MatchesAndMakesTemplates) {
    struct Case { const char *templ, *path; int match; };
    // The star stands for any run of characters, slashes and nothing at all included. "ab*b"
    // refuses "ab" because the one b cannot serve both the part before the star and the part after
    // it.
    const Case cases[] = {
        {"dir/*", "dir/page.html", 1},       {"dir/*", "dir/sub/deep.html", 1},
        {"dir/*", "other/dir/page.html", 0}, {"dir/*", "Dir/page.html", 0},
        {"dir/page.html", "dir/page.html", 1}, {"dir/page.html", "dir/page.htm", 0},
        {"*.gif", "pics/a.gif", 1},          {"*.gif", "pics/a.jpg", 0},
        {"a*b", "ab", 1},                    {"ab*b", "ab", 0},
        {"*", "", 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.match, HTAA_templateMatch(c.templ, c.path)) << c.templ << " / " << c.path;
    EXPECT_EQ(0, HTAA_templateMatch(nullptr, "x"));

    struct Made { const char *path, *templ; };
    const Made made[] = {{"protected/index.html", "protected/*"},
                         {"a/b/c.html", "a/b/*"},
                         {"page.html", "*"},
                         {"dir/", "dir/*"}};
    // What follows the last slash is replaced by a star, so a path without a slash yields a bare
    // star, which covers the whole server. The result belongs to the caller, who frees it.
    for (const Made &m : made) {
        char *t = make_template(m.path);
        EXPECT_STREQ(m.templ, t) << m.path;
        free(t);
    }
    char *t = make_template(nullptr);
    EXPECT_STREQ("*", t);
    free(t);
}

TEST(HTAAParams, ParsesQuotedUnquotedAndPositionalItems) {
    HTAssocList *list = HTAA_parseArgList("realm=\"Vorlan Test Realm\", domain = /a/b ,stale");
    EXPECT_STREQ("Vorlan Test Realm", HTAssoc_lookup(list, "realm"));
    EXPECT_STREQ("/a/b", HTAssoc_lookup(list, "DOMAIN"));
    // An item without a name is filed under its position, counted from 1 with the named items
    // included; "stale" comes third.
    EXPECT_STREQ("stale", HTAssoc_lookup(list, "3"));
    EXPECT_EQ(3, HTList_count(list));
    HTAssocList_delete(list);

    list = HTAA_parseArgList("  realm = plain value\t, x=\"\"");
    // An unquoted value keeps its inner space but loses the tab before the comma. The quoted empty
    // value on the next line is present as "", not missing.
    EXPECT_STREQ("plain value", HTAssoc_lookup(list, "realm"));
    EXPECT_STREQ("", HTAssoc_lookup(list, "x"));
    HTAssocList_delete(list);

    list = HTAA_parseArgList("");
    EXPECT_EQ(0, HTList_count(list));
    HTAssocList_delete(list);
}

TEST(HTAABase64, EncodesWithPadding) {
    struct Case { const char *in, *out; };
    const Case cases[] = {
        {"", ""},       {"f", "Zg=="},         {"fo", "Zm8="},  {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"alice:open sesame", "YWxpY2U6b3BlbiBzZXNhbWU="},
        {"alice:", "YWxpY2U6"}, {":", "Og=="},
    };
    for (const Case &c : cases) EXPECT_EQ(c.out, HTAA_base64(c.in, strlen(c.in))) << c.in;
    const char bytes[] = {'\xff', '\xfe', '\x00'};
    // The length is passed separately, so the final zero byte is encoded too. FF FE 00 splits into
    // 63, 63, 56, 0, which are the characters / / 4 A.
    EXPECT_EQ("//4A", HTAA_base64(bytes, 3));
}

TEST_F(HTAABrowTest, FirstRefusalPromptsThenCredentialsGoOnlyWhereTheyBelong) {
    HTRequest *r = Request("http://h.example:8080/protected/index.html");
    // Nothing is known about this server yet, so composing returns 0 and leaves the header unset
    // without asking the user.
    EXPECT_EQ(0, HTAA_composeAuth(r));
    EXPECT_EQ(nullptr, r->authorization);

    Offer(r, HTAA_BASIC, "realm=\"Test Realm\"");
    g_user.names = {"alice"};
    g_user.passwords = {"open sesame"};
    EXPECT_EQ(1, HTAA_retryWithAuth(r, CountingRetry));
    EXPECT_EQ(1, g_retries);
    ASSERT_EQ(1u, g_user.prompts.size());
    EXPECT_EQ("Document is protected. Enter username for Test Realm at h.example|",
              g_user.prompts[0]);
    EXPECT_EQ(std::vector<std::string>{"Password: "}, g_user.passwordPrompts);
    // No credentials had been refused, so there was nothing to confirm before the first prompt.
    EXPECT_TRUE(g_user.confirms.empty());
    int status = 0;
    EXPECT_EQ(1, HTAA_lastRetry(&status));
    EXPECT_EQ(HT_LOAD_DONE, status);

    // The next document below the same directory, also in a subdirectory: no prompt.
    HTRequest *next = Request("http://h.example:8080/protected/sub/deep.html");
    ASSERT_EQ(1, HTAA_composeAuth(next));
    EXPECT_STREQ("Basic YWxpY2U6b3BlbiBzZXNhbWU=", next->authorization);

    // Never to another port, another host (even another spelling), or outside the template.
    const char *elsewhere[] = {
        "http://h.example/protected/index.html",
        "http://h.example:8081/protected/index.html",
        "http://other.example:8080/protected/index.html",
        "http://H.EXAMPLE:8080/protected/index.html",
        "http://h.example:8080/public/protected/index.html",
        "http://h.example:8080/index.html",
    };
    for (const char *address : elsewhere) {
        HTRequest *other = Request(address);
        EXPECT_EQ(0, HTAA_composeAuth(other)) << address;
        EXPECT_EQ(nullptr, other->authorization) << address;
    }
    // Still the one prompt from the first refusal: composing for a foreign address sends nothing
    // and does not ask either.
    EXPECT_EQ(1u, g_user.prompts.size());
}

TEST_F(HTAABrowTest, RefusedCredentialsAskToRetryFirst) {
    HTRequest *r = Request("http://h.example/protected/index.html");
    Offer(r, HTAA_BASIC, "realm=R");
    g_user.names = {"alice"};
    g_user.passwords = {"wrong"};
    ASSERT_EQ(1, HTAA_retryWithAuth(r, CountingRetry));
    // Composes the wrong password into the request, so the refusal set up next is a refusal of
    // credentials that were really sent.
    ASSERT_EQ(1, HTAA_composeAuth(r));

    // Refused again: confirm first, then the prompt says so and offers the name typed.
    Offer(r, HTAA_BASIC, "realm=R");
    g_user.yes = {1};
    g_user.names = {"alice"};
    g_user.passwords = {"open sesame"};
    ASSERT_EQ(1, HTAA_retryWithAuth(r, CountingRetry));
    EXPECT_EQ(std::vector<std::string>{"Authorization failed.  Retry?"}, g_user.confirms);
    EXPECT_EQ("Authorization failed. Enter username for R at h.example|alice", g_user.prompts.back());
    EXPECT_EQ(2, g_retries);

    // The user gives up: nothing more is asked and nothing retried.
    Offer(r, HTAA_BASIC, "realm=R");
    ASSERT_EQ(1, HTAA_composeAuth(r));
    g_user.yes = {0};
    // The return value 1 says the refusal was dealt with, not that a retry took place.
    // HTAA_lastRetry below tells the two apart: it gives 0 because the user declined.
    ASSERT_EQ(1, HTAA_retryWithAuth(r, CountingRetry));
    EXPECT_EQ(2, g_retries);
    EXPECT_EQ(2u, g_user.prompts.size());
    EXPECT_EQ(0, HTAA_lastRetry(nullptr));
}

TEST_F(HTAABrowTest, EmptyPasswordStillSendsNameAndColon) {
    HTRequest *r = Request("http://h.example/a/b.html");
    Offer(r, HTAA_BASIC, "realm=R");
    g_user.names = {"alice"};
    g_user.passwords = {""};
    ASSERT_EQ(1, HTAA_retryWithAuth(r, CountingRetry));
    ASSERT_EQ(1, HTAA_composeAuth(r));
    // YWxpY2U6 is "alice:" in Base64. The colon stays, since it separates name from password even
    // when the password is empty.
    EXPECT_STREQ("Basic YWxpY2U6", r->authorization);
}

TEST_F(HTAABrowTest, CancelledPromptRetriesNothing) {
    HTRequest *r = Request("http://h.example/a/b.html");
    Offer(r, HTAA_BASIC, "realm=R");
    // No names are scripted, so Prompt returns null. The cancel counts as handled, and the
    // password is not asked for once the name is refused.
    EXPECT_EQ(1, HTAA_retryWithAuth(r, CountingRetry));
    EXPECT_EQ(0, g_retries);
    EXPECT_EQ(0, HTAA_lastRetry(nullptr));
    EXPECT_TRUE(g_user.passwordPrompts.empty());
}

TEST_F(HTAABrowTest, NothingKnownOrNoRealmMeansNoPrompt) {
    HTRequest *r = Request("http://h.example/a/b.html");
    // Returns 0 here, unlike the cancelled prompt, which returns 1: without a scheme and a realm
    // there is nothing to ask the user about.
    EXPECT_EQ(0, HTAA_retryWithAuth(r, CountingRetry));  // no scheme offered
    Offer(r, HTAA_BASIC, "domain=x");                      // no realm
    EXPECT_EQ(0, HTAA_retryWithAuth(r, CountingRetry));
    EXPECT_TRUE(g_user.prompts.empty());
    EXPECT_EQ(0, g_retries);
}

TEST_F(HTAABrowTest, SchemesThatCannotBeComposedAreNamedInAnAlert) {
    HTRequest *r = Request("http://h.example/k/doc.html");
    Offer(r, HTAA_KERBEROS_V5, "realm=kerb");
    g_user.names = {"alice"};
    g_user.passwords = {"pw"};
    // The scheme is recognised and the user is scripted to answer, but no header can be built for
    // it. The request must stay without authorization, and one alert must name the scheme.
    ASSERT_EQ(1, HTAA_retryWithAuth(r, CountingRetry));
    EXPECT_EQ(nullptr, r->authorization);
    ASSERT_EQ(1u, g_user.alerts.size());
    EXPECT_EQ("This client doesn't know how to compose authentication information for scheme "
              "`KerberosV5'",
              g_user.alerts[0]);
}

TEST_F(HTAABrowTest, KnownServerRefusingAnotherPathIsAnnounced) {
    HTRequest *r = Request("http://h.example/one/doc.html");
    Offer(r, HTAA_BASIC, "realm=R");
    g_user.names = {"alice"};
    g_user.passwords = {"pw"};
    ASSERT_EQ(1, HTAA_retryWithAuth(r, CountingRetry));

    HTRequest *second = Request("http://h.example/two/doc.html");
    EXPECT_EQ(0, HTAA_composeAuth(second));
    Offer(second, HTAA_BASIC, "realm=R");
    g_user.names = {"alice"};
    g_user.passwords = {"pw"};
    ASSERT_EQ(1, HTAA_retryWithAuth(second, CountingRetry));
    EXPECT_EQ(std::vector<std::string>{"Access without authorization denied -- retrying"},
              g_user.alerts);
    // The realm is shared by the server: its name is offered, already known.
    EXPECT_EQ("Authorization failed. Enter username for R at h.example|alice", g_user.prompts.back());
}

TEST_F(HTAABrowTest, ProxiedLoadsAreKeyedByTheDocumentsOwnAddress) {
    HTRequest *r = Request("http://site.example/protected/a.html");
    // Both physical addresses begin with the same proxy host and port. Keyed by those, the two
    // sites would look like one server and the password for the first would go to the second.
    HTAnchor_setPhysical(r->anchor, "http://proxy.example:3128/http://site.example/protected/a.html");
    Offer(r, HTAA_BASIC, "realm=R");
    r->protection_template = nullptr;
    g_user.names = {"alice"};
    g_user.passwords = {"pw"};
    ASSERT_EQ(1, HTAA_retryWithAuth(r, CountingRetry));

    HTRequest *other = Request("http://elsewhere.example/protected/a.html");
    HTAnchor_setPhysical(other->anchor, "http://proxy.example:3128/http://elsewhere.example/protected/a.html");
    EXPECT_EQ(0, HTAA_composeAuth(other));
    HTRequest *same = Request("http://site.example/protected/b.html");
    // The counterpart of the check above: another document in the same directory of the same site
    // does get the credentials, so the proxy address does not hide the match.
    EXPECT_EQ(1, HTAA_composeAuth(same));
}

TEST_F(HTAABrowTest, IllegalDialogCallIsReported) {
    HTRequest *r = Request("http://h.example/");
    // Called directly on a fresh request that no server has refused, so there is no realm to ask
    // for; the call must end in an alert.
    HTPasswordDialog(r);
    EXPECT_EQ(std::vector<std::string>{"HTPasswordDialog() called with an illegal parameter"},
              g_user.alerts);
}
