// The HTTP client's offline parts: the header lines of a 401 reply turned into offered
// schemes, their parameters and the protection template, read from a real file number.
#include "HTTP.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "HTAABrow.h"
#include "StreamKit.h"

using namespace streamkit;

namespace {

bool Offered(HTRequest *r, int scheme) {
    // The list stores scheme numbers cast to pointers, not objects. A scheme in first place has
    // index 0, so the test is for 0 or more, not for nonzero.
    return HTList_indexOf(r->auth_offered, reinterpret_cast<void *>(static_cast<intptr_t>(scheme))) >= 0;
}

}  // namespace

TEST_F(StreamTest, Parse401HeadersRecordsSchemesParametersAndTemplate) {
    // The reply mixes the forms a header may take: a field name in lower case, a quoted and an
    // unquoted value, and a parameter on a continuation line that starts with spaces.
    FileNumber reply(
        "Server: test\r\n"
        "WWW-Authenticate: Basic realm=\"Vorlan Test Realm\", domain=/a\r\n"
        "www-authenticate: KerberosV5\r\n"
        "  realm=kerb\r\n"
        "WWW-Authenticate: Digest realm=\"digest\"\r\n"
        "WWW-Protection-Template: /protected/*\r\n"
        "\r\n"
        "<p>body not read</p>\r\n");
    Request r(HTRequest_new());
    HTInputSocket *isoc = HTInputSocket_new(reply.get());
    parse_401_headers(r.get(), isoc);
    // Three schemes are announced but two are counted, because Digest is not offered.
    EXPECT_EQ(2, HTList_count(r->auth_offered));
    EXPECT_TRUE(Offered(r.get(), HTAA_BASIC));
    EXPECT_TRUE(Offered(r.get(), HTAA_KERBEROS_V5));
    ASSERT_NE(nullptr, r->auth_params);
    EXPECT_STREQ("Vorlan Test Realm", HTAssoc_lookup(r->auth_params[HTAA_BASIC], "realm"));
    EXPECT_STREQ("/a", HTAssoc_lookup(r->auth_params[HTAA_BASIC], "domain"));
    EXPECT_STREQ("kerb", HTAssoc_lookup(r->auth_params[HTAA_KERBEROS_V5], "realm"));
    // The parameters of the skipped Digest scheme are not filed under the unknown scheme either.
    EXPECT_EQ(nullptr, r->auth_params[HTAA_UNKNOWN]);
    EXPECT_STREQ("/protected/*", r->protection_template);
    // The reader stops after the blank line: the body is still there.
    char *next = HTInputSocket_getLine(isoc);
    EXPECT_STREQ("<p>body not read</p>", next);
    // The line is allocated for the caller, so it is freed here, before the socket it was read
    // from.
    free(next);
    HTInputSocket_free(isoc);
}

TEST_F(StreamTest, Parse401HeadersWithoutKnownSchemesOffersNothing) {
    FileNumber reply("WWW-Authenticate: NTLM\r\nWWW-Authenticate: Digest a=b\r\n\r\n");
    Request r(HTRequest_new());
    HTInputSocket *isoc = HTInputSocket_new(reply.get());
    parse_401_headers(r.get(), isoc);
    EXPECT_TRUE(HTList_isEmpty(r->auth_offered));
    // With no known scheme the parameter array is not created at all, so code that indexes it must
    // check for null first.
    EXPECT_EQ(nullptr, r->auth_params);
    EXPECT_EQ(nullptr, r->protection_template);
    HTInputSocket_free(isoc);

    Request empty(HTRequest_new());
    // A missing socket or request is accepted and simply does nothing.
    parse_401_headers(empty.get(), nullptr);
    parse_401_headers(nullptr, nullptr);
}

TEST(HTTPTarget, ControlsSpacesAndHighBytesAreEscaped) {
    struct Case { const char *in, *out; };
    // The percent sign is not escaped, so "/%41" stays as it is and text that was escaped before
    // is not escaped twice. The query characters ?, = and & pass as well.
    const Case cases[] = {
        {"/dir/page.html?a=b&c=d", "/dir/page.html?a=b&c=d"},
        {"/a b", "/a%20b"},
        {"/a\r\nHost: evil", "/a%0D%0AHost:%20evil"},
        {"/\x01\x7f\x80\xff", "/%01%7F%80%FF"},
        {"/%41", "/%41"},
        {"", ""},
    };
    for (const Case &c : cases) {
        char *got = HTTP_requestTarget(c.in);
        EXPECT_STREQ(c.out, got) << c.in;
        // Even the empty input gives an allocated string, so each result is freed.
        free(got);
    }
}
