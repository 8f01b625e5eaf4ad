// HTAABrow.h — the browser side of HTTP access authorization.
//
// Per server (host and port) the module remembers which parts are protected (setups, each
// with a path template, the schemes offered and their parameters) and, per realm, the user
// name and password the user typed. Before a request it composes an Authorization value when
// the address falls under a known setup; after a 401 reply it records what the server asked
// for, prompts, and runs the request again. Only Basic can be composed.
//
// Credentials live in memory only, are never written, shown or traced, and go only to the
// server (exact host and port, over the same kind of connection: a login given over https:
// never goes out in the clear) and realm they were typed for. Servers, setups and realms live
// until HTAA_deleteAll at program end.
#pragma once

#include <string>

#include "HTAccess.h"
#include "HTAssoc.h"
#include "HTList.h"

// Scheme numbers; their parameter tables in a request or setup have HTAA_SCHEME_SLOTS lists.
enum {
    HTAA_UNKNOWN = 0,
    HTAA_NONE = 1,
    HTAA_BASIC = 2,
    HTAA_PUBKEY = 3,
    HTAA_KERBEROS_V4 = 4,
    HTAA_KERBEROS_V5 = 5,
    HTAA_SCHEME_SLOTS = 6,
};

// A scheme name from a header, upper-cased and matched by prefix ("BASICX" is Basic); 0 when
// unknown.
int HTAAScheme_enum(const char *name);
// "UNKNOWN", "None", "Basic", "Pubkey", "KerberosV4", "KerberosV5", or "THIS-IS-A-BUG".
const char *HTAAScheme_name(int scheme);

struct HTAAServer {
    char *hostname;   // as in the address, compared exactly
    int portnumber;   // 80 when none or not positive
    int secure;       // 1 for a server reached over https:
    HTList *setups;   // of HTAASetup*
    HTList *realms;   // of HTAARealm*
};

struct HTAASetup {
    HTAAServer *server;
    char *template_;             // path template without its leading '/'
    HTList *valid_schemes;       // scheme numbers (as pointer values)
    HTAssocList **scheme_specifics;  // HTAA_SCHEME_SLOTS parameter lists, or null
    bool retry;                  // a retry after failed authorization is under way
};

struct HTAARealm {
    char *realmname;
    char *username;  // null until the user types one
    char *password;
};

// The server of host and port, created and listed when new. Null when out of memory.
// secure is 1 for a server reached over https:.
HTAAServer *HTAAServer_new(const char *hostname, int portnumber, int secure = 0);
HTAAServer *HTAAServer_lookup(const char *hostname, int portnumber, int secure = 0);

// A new setup on server; it takes over valid_schemes and scheme_specifics.
HTAASetup *HTAASetup_new(HTAAServer *server, const char *template_, HTList *valid_schemes,
                         HTAssocList **scheme_specifics);
// The first setup of the server of host and port whose template matches path.
HTAASetup *HTAASetup_lookup(const char *hostname, int portnumber, const char *path, int secure = 0);

// A new realm on the list, with copies of the texts (null stays null).
HTAARealm *HTAARealm_new(HTList *realms, const char *realmname, const char *username,
                         const char *password);
HTAARealm *HTAARealm_lookup(HTList *realms, const char *realmname);

// 1 when template matches path: equal, or template has '*' and path begins with the text
// before it and ends with the text after it. Letter case counts.
int HTAA_templateMatch(const char *template_, const char *path);
// New string: path cut after its last '/' followed by "*" ("*" when path has no '/' or is
// null). The caller frees it.
char *make_template(const char *path);

// The parameters of a WWW-Authenticate header (the text after the scheme name) as a
// name/value list; items without '=' are named by their position ("1", "2", ...).
HTAssocList *HTAA_parseArgList(const char *text);

// Standard Base64 (RFC 1421 alphabet, '=' padding) of length bytes.
std::string HTAA_base64(const char *data, size_t length);

// The Basic credential for the request's setup and realm (base64 of user:password), or null
// when its realm has no name or is new. Sets the request's realm. New string, caller frees.
char *compose_Basic_auth(HTRequest *request);

// Sets the request's Authorization value when its address falls under a known setup: 1 when
// set, else 0.
int HTAA_composeAuth(HTRequest *request);

// After a 401 reply (offered schemes, parameters and template in the request): records the
// setup, prompts and calls retry. 1 when the prompt step ran, 0 when nothing can be done.
int HTAA_retryWithAuth(HTRequest *request, HTRetryCallback retry);

// Whether the last prompt step ran the retry, and what it returned.
int HTAA_lastRetry(int *status);

// The prompt-and-retry step: confirm after a failed attempt, ask for name and password, retry.
void HTPasswordDialog(HTRequest *request);

// Program end (and tests): forgets every server, setup and realm, wiping the passwords.
void HTAA_deleteAll(void);
