// The certificate's judgement that is the same on every platform: which host names a
// certificate name covers, and the reasons a person reads when a certificate is refused.
#include "HTSecure.h"

#include <gtest/gtest.h>

#include <string>

#include "Tls.h"

TEST(HTSecure, CertificateNamesCoverHostsAsBrowsersDo) {
    struct Case { const char *name, *host; int matches; };
    const Case cases[] = {
        {"localhost", "localhost", 1},
        {"Example.ORG", "example.org", 1},
        {"example.org.", "example.org", 1},
        {"example.org", "www.example.org", 0},
        {"*.example.org", "www.example.org", 1},
        {"*.example.org", "WWW.Example.org", 1},
        {"*.example.org", "example.org", 0},          // the star is one whole label
        {"*.example.org", "a.b.example.org", 0},      // and only one
        {"*.org", "example.org", 0},                  // never a whole top-level domain
        {"w*.example.org", "www.example.org", 0},     // no partial labels
        {"127.0.0.1", "127.0.0.1", 1},
        {"*.0.0.1", "127.0.0.1", 0},                  // never for an address
        {"", "example.org", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.matches, HTSecure_nameMatches(c.name, c.host)) << c.name << " for " << c.host;
}

TEST(HTSecure, RefusedCertificatesSayWhyInWords) {
    static const char kNames[] = "other.example\0www.other.example\0";
    static const char kLocal[] = "localhost\0" "127.0.0.1\0";
    struct Case { int chain; const char *names; const char *host; const char *reason; };
    const Case cases[] = {
        {PL_CHAIN_OK, kLocal, "127.0.0.1", ""},
        {PL_CHAIN_OK, kLocal, "localhost", ""},
        {PL_CHAIN_OK, kNames, "127.0.0.1", "issued for other.example, not for this host"},
        {PL_CHAIN_OK, "", "example.org", "issued for no host name"},
        {PL_CHAIN_UNKNOWN_AUTHORITY, kLocal, "localhost", "issued by an unknown authority"},
        // The authority decides first: a stranger's certificate for another host is a stranger's.
        {PL_CHAIN_UNKNOWN_AUTHORITY, kNames, "localhost", "issued by an unknown authority"},
        {PL_CHAIN_EXPIRED, kLocal, "localhost", "expired on 2026-01-31"},
        {PL_CHAIN_NOT_YET_VALID, kLocal, "localhost", "not valid yet"},
        {PL_CHAIN_INVALID, kLocal, "localhost", "not valid"},
    };
    for (const Case &c : cases) {
        char reason[160];
        HTSecure_certificateReason(c.chain, "2026-01-31", c.names, c.host, reason, sizeof reason);
        EXPECT_STREQ(c.reason, reason) << c.chain << " for " << c.host;
    }
}
