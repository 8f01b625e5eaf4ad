// HTAABrow.cpp — Basic access authorization for the HTTP client.
//
// Setups and realms are found afresh for every request from the document's own address (not
// the proxied one), so a credential only ever goes to the host, port and realm it was typed
// for. Every buffer that held a password or a credential is wiped before it is released.

#include "HTAABrow.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ERR.h"
#include "HTBounded.h"
#include "HTParse.h"
#include "HTString.h"

namespace {

// Remembers which servers asked for Basic authorization, builds the Authorization value for
// requests they cover, and asks the user when a load is refused. Server records hang off one
// global list, created on first use; each owns its setups (a path template with schemes and
// parameters) and its realms (user name and password). HTAA_composeAuth runs before a load and
// finds the setup by host, port, path and security. After a refusal HTAA_retryWithAuth creates or
// updates the setup, picks a realm and opens HTPasswordDialog, which stores the answer and calls
// the retry callback. Requests only borrow pointers to setups and realms.
HTList *g_servers = nullptr;  // of HTAAServer*

// Result of the latest retry. HTAA_retryWithAuth resets it on entry and HTPasswordDialog fills it
// in, so ran stays false when the user declines or cancels.
struct RetryOutcome {
    bool ran = false;
    int status = 0;
};
RetryOutcome g_lastRetry;

// matched is the upper-case form compared with input, and shown is the spelling written into
// headers and messages.
struct SchemeName {
    const char *matched;
    const char *shown;
};
// Indexed by scheme number, so the order must follow the HTAA_ scheme constants. The null matched
// in the first slot must never reach strlen.
const SchemeName kSchemes[HTAA_SCHEME_SLOTS] = {
    {nullptr, "UNKNOWN"},        {"NONE", "None"},
    {"BASIC", "Basic"},          {"PUBKEY", "Pubkey"},
    {"KERBEROSV4", "KerberosV4"}, {"KERBEROSV5", "KerberosV5"},
};

// Overwrites up to the terminating NUL. Writing through a volatile pointer keeps the compiler from
// dropping the stores as dead just before a free.
void Wipe(char *s) {
    if (!s) return;
    volatile char *p = s;
    while (*p) *p++ = '\0';
}

// Goes by size rather than by NUL, so bytes after an embedded NUL are cleared too. The wipe has to
// come before clear(), which sets the size to 0.
void WipeString(std::string &s) {
    volatile char *p = s.empty() ? nullptr : &s[0];
    for (size_t i = 0; p && i < s.size(); ++i) p[i] = '\0';
    s.clear();
}

void WipeFree(char *s) {
    Wipe(s);
    free(s);
}

// Returns a heap copy that the caller releases with free, or null when s is null.
char *Copy(const char *s) {
    if (!s) return nullptr;
    char *copy = nullptr;
    return HTSACopy(&copy, s);
}

// Adds object at the front of list; false when memory for the node ran out (reported), and the
// caller still owns object.
bool Add(HTList *list, void *object) {
    HTList_addObject(list, object);
    // The list's first node is a header without an object, so a successful add shows up in
    // list->next. Adding at the front also means the look-ups below meet newer entries before
    // older ones.
    return list->next && list->next->object == object;
}

// Scheme lists hold the number itself cast to a pointer. Such an object must never be dereferenced
// or freed, and Offers finds it by comparing pointer values.
void *SchemeObject(int scheme) { return reinterpret_cast<void *>(static_cast<intptr_t>(scheme)); }

bool Offers(HTList *schemes, int scheme) { return HTList_indexOf(schemes, SchemeObject(scheme)) >= 0; }

// The first of Basic, Pubkey, KerberosV4, KerberosV5 the setup offers, else None.
int PreferredScheme(const HTAASetup *setup) {
    // Relies on the constants from HTAA_BASIC to HTAA_KERBEROS_V5 being consecutive and in order
    // of preference. A null setup falls through to HTAA_NONE.
    for (int scheme = HTAA_BASIC; scheme <= HTAA_KERBEROS_V5; ++scheme)
        if (setup && Offers(setup->valid_schemes, scheme)) return scheme;
    return HTAA_NONE;
}

// Frees each scheme's parameter list and then the array, which must have HTAA_SCHEME_SLOTS entries
// and come from malloc or calloc.
void DeleteParamTable(HTAssocList **table) {
    if (!table) return;
    for (int i = 0; i < HTAA_SCHEME_SLOTS; ++i) HTAssocList_delete(table[i]);
    free(table);
}

// Host, port and path of the document a request loads: its own address, whatever proxy the
// load goes through. The host loses any user information before '@'.
struct Place {
    std::string host;
    int port = 80;
    std::string path;
    int secure = 0;  // https:
};

// Returns false when the request has no address or HTParse gives no host or path; place is then
// left as it was.
bool PlaceOf(HTRequest *request, Place &place) {
    if (!request || !request->anchor || !request->anchor->address) return false;
    const char *address = request->anchor->address;
    char *host = HTParse(address, "", PART_HOST);
    char *path = HTParse(address, "", PART_PATH);
    bool ok = host && path;
    if (ok) {
        const char *h = host;
        if (const char *at = strrchr(h, '@')) h = at + 1;
        place.host = h;
        char *access = HTParse(address, "", PART_ACCESS);
        place.secure = access && strcasecomp(access, "https") == 0 ? 1 : 0;
        free(access);
        const int standard = place.secure ? 443 : 80;
        place.port = standard;
        size_t colon = place.host.find(':');
        if (colon != std::string::npos) {
            int port = atoi(place.host.c_str() + colon + 1);
            // An empty, non-numeric or zero port makes atoi return 0, so the standard port for the
            // access scheme is used: "example.org:" over https gives 443.
            place.port = port > 0 ? port : standard;
            place.host.erase(colon);
        }
        place.path = path;
    }
    free(host);
    free(path);
    return ok;
}

// Gives a borrowed list that stays owned by the setup, or null when the setup has no table or the
// scheme is outside it.
HTAssocList *SchemeParams(const HTAASetup *setup, int scheme) {
    if (!setup || !setup->scheme_specifics || scheme < 0 || scheme >= HTAA_SCHEME_SLOTS)
        return nullptr;
    return setup->scheme_specifics[scheme];
}

}  // namespace

// Ignores case for ASCII letters and compares only the leading characters, so text following the
// scheme name does not prevent a match: "basic realm" gives HTAA_BASIC. Null or unmatched names
// give HTAA_UNKNOWN.
int HTAAScheme_enum(const char *name) {
    if (!name) return HTAA_UNKNOWN;
    std::string upper(name);
    for (char &c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // Starting at HTAA_NONE skips the unknown slot, whose matched name is null.
    for (int scheme = HTAA_NONE; scheme < HTAA_SCHEME_SLOTS; ++scheme)
        if (upper.compare(0, strlen(kSchemes[scheme].matched), kSchemes[scheme].matched) == 0)
            return scheme;
    return HTAA_UNKNOWN;
}

const char *HTAAScheme_name(int scheme) {
    return scheme >= 0 && scheme < HTAA_SCHEME_SLOTS ? kSchemes[scheme].shown : "THIS-IS-A-BUG";
}

// Registers a new record without checking for an existing one, so callers try HTAAServer_lookup
// first. The global list owns the result until HTAA_deleteAll.
HTAAServer *HTAAServer_new(const char *hostname, int portnumber, int secure) {
    if (!g_servers && !(g_servers = HTList_new())) return nullptr;
    HTAAServer *server = static_cast<HTAAServer *>(calloc(1, sizeof(HTAAServer)));
    if (server) {
        server->hostname = Copy(hostname ? hostname : "");
        server->setups = HTList_new();
        server->realms = HTList_new();
    }
    // Add is tested last, so a record enters the global list only when all its parts exist, and
    // the cleanup below never frees something the list still points to.
    if (!server || !server->hostname || !server->setups || !server->realms || !Add(g_servers, server)) {
        if (server) {
            free(server->hostname);
            HTList_delete(server->setups);
            HTList_delete(server->realms);
            free(server);
        }
        ERR_OutOfMemory("HTAABrow", "HTAAServer_new");
        return nullptr;
    }
    // The port and secure flag are normalised just as HTAAServer_lookup does it; if the two
    // differed, a stored server would not be found again.
    server->portnumber = portnumber > 0 ? portnumber : 80;
    server->secure = secure ? 1 : 0;
    return server;
}

HTAAServer *HTAAServer_lookup(const char *hostname, int portnumber, int secure) {
    if (!hostname) return nullptr;
    if (portnumber <= 0) portnumber = 80;
    HTList *cur = g_servers;
    while (HTAAServer *server = static_cast<HTAAServer *>(HTList_nextObject(cur)))
        if (server->portnumber == portnumber && server->secure == (secure ? 1 : 0) &&
            strcmp(server->hostname, hostname) == 0)
            return server;
    return nullptr;
}

// Copies template_ but takes over valid_schemes and scheme_specifics. They are released here when
// memory runs out, so the caller must drop its pointers on success and on that failure alike. A
// null server returns before anything is taken over. A null template becomes "*", which covers
// every path.
HTAASetup *HTAASetup_new(HTAAServer *server, const char *template_, HTList *valid_schemes,
                         HTAssocList **scheme_specifics) {
    if (!server) return nullptr;
    HTAASetup *setup = static_cast<HTAASetup *>(calloc(1, sizeof(HTAASetup)));
    if (setup) setup->template_ = Copy(template_ ? template_ : "*");
    if (!setup || !setup->template_ || !Add(server->setups, setup)) {
        if (setup) free(setup->template_);
        free(setup);
        HTList_delete(valid_schemes);
        DeleteParamTable(scheme_specifics);
        ERR_OutOfMemory("HTAABrow", "HTAASetup_new");
        return nullptr;
    }
    setup->server = server;
    setup->valid_schemes = valid_schemes;
    setup->scheme_specifics = scheme_specifics;
    return setup;
}

// When several templates cover the path, the first one met in the list wins, not the longest or
// most specific.
HTAASetup *HTAASetup_lookup(const char *hostname, int portnumber, const char *path, int secure) {
    HTAAServer *server = HTAAServer_lookup(hostname, portnumber, secure);
    if (!server) return nullptr;
    HTList *cur = server->setups;
    while (HTAASetup *setup = static_cast<HTAASetup *>(HTList_nextObject(cur)))
        if (HTAA_templateMatch(setup->template_, path)) return setup;
    return nullptr;
}

// A null username or password is allowed and stays null, marking a realm the user has not yet been
// asked about. Only a failed copy of a non-null value counts as an error.
HTAARealm *HTAARealm_new(HTList *realms, const char *realmname, const char *username,
                         const char *password) {
    if (!realms) return nullptr;
    HTAARealm *realm = static_cast<HTAARealm *>(calloc(1, sizeof(HTAARealm)));
    if (realm) {
        realm->realmname = Copy(realmname ? realmname : "");
        realm->username = Copy(username);
        realm->password = Copy(password);
    }
    if (!realm || !realm->realmname || (username && !realm->username) ||
        (password && !realm->password) || !Add(realms, realm)) {
        if (realm) {
            free(realm->realmname);
            WipeFree(realm->username);
            WipeFree(realm->password);
            free(realm);
        }
        ERR_OutOfMemory("HTAABrow", "HTAARealm_new");
        return nullptr;
    }
    return realm;
}

HTAARealm *HTAARealm_lookup(HTList *realms, const char *realmname) {
    if (!realmname) return nullptr;
    HTList *cur = realms;
    while (HTAARealm *realm = static_cast<HTAARealm *>(HTList_nextObject(cur)))
        if (strcmp(realm->realmname, realmname) == 0) return realm;
    return nullptr;
}

// Only the first '*' is a wildcard. The text before it must begin the path and the text after it
// must end the path; whatever lies between, slashes included, is accepted.
int HTAA_templateMatch(const char *template_, const char *path) {
    if (!template_ || !path) return 0;
    if (strcmp(template_, path) == 0) return 1;
    const char *star = strchr(template_, '*');
    if (!star) return 0;
    size_t before = static_cast<size_t>(star - template_);
    size_t after = strlen(star + 1);
    size_t length = strlen(path);
    // The length test keeps prefix and suffix from sharing characters and keeps path + length -
    // after inside the string. Template "ab*ba" needs at least 4 characters, so "aba" is refused.
    return length >= before + after && strncmp(path, template_, before) == 0 &&
                   strcmp(path + length - after, star + 1) == 0
               ? 1
               : 0;
}

char *make_template(const char *path) {
    std::string result;
    if (path) {
        if (const char *slash = strrchr(path, '/')) result.assign(path, slash + 1);
    }
    result += '*';
    return Copy(result.c_str());
}

// Splits comma-separated arguments into name and value pairs. An argument without '=' is stored
// under its position, counted from 1 over all arguments: realm="A, B", x yields realm -> A, B and
// 2 -> x. Null text yields an empty list, which the caller owns.
HTAssocList *HTAA_parseArgList(const char *text) {
    HTAssocList *list = HTAssocList_new();
    if (!list || !text) return list;
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    const char *p = text;
    int position = 0;
    while (*p) {
        while (blank(*p)) ++p;
        if (!*p) break;
        ++position;
        const char *nameStart = p;
        while (*p && *p != '=' && *p != ',') ++p;
        const char *nameEnd = p;
        while (nameEnd > nameStart && blank(nameEnd[-1])) --nameEnd;
        std::string name(nameStart, nameEnd);
        if (*p == '=') {
            ++p;
            while (blank(*p)) ++p;
            std::string value;
            if (*p == '"') {
                // Inside quotes commas and blanks belong to the value, so only a closing quote or
                // the end of the text stops the scan.
                const char *start = ++p;
                while (*p && *p != '"') ++p;
                value.assign(start, p);
                if (*p == '"') ++p;
                while (blank(*p)) ++p;
                if (*p == ',') ++p;
            } else {
                const char *start = p;
                while (*p && *p != ',') ++p;
                const char *end = p;
                while (end > start && blank(end[-1])) --end;
                value.assign(start, end);
                if (*p == ',') ++p;
            }
            HTAssoc_add(list, name.c_str(), value.c_str());
        } else {
            // Stepping over the comma is what moves the outer loop on when the argument is empty.
            if (*p == ',') ++p;
            char number[16];
            HTBoundedFormat(number, sizeof number, "%d", position);
            HTAssoc_add(list, number, name.c_str());
        }
    }
    return list;
}

std::string HTAA_base64(const char *data, size_t length) {
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // This is the exact output size, so appending does not reallocate and leave partial copies of
    // a credential in released memory. For 4 input bytes it is (4 + 2) / 3 * 4 = 8.
    out.reserve((length + 2) / 3 * 4);
    const unsigned char *b = reinterpret_cast<const unsigned char *>(data);
    size_t i = 0;
    // Each 3 bytes become four 6-bit indexes: "a:b" is 97, 58, 98, giving 24, 19, 41, 34 and so
    // "YTpi". Writing i + 2 < length avoids the unsigned wrap that length - 2 would have for short
    // input.
    for (; i + 2 < length; i += 3) {
        out += kAlphabet[b[i] >> 2];
        out += kAlphabet[((b[i] & 3) << 4) | (b[i + 1] >> 4)];
        out += kAlphabet[((b[i + 1] & 15) << 2) | (b[i + 2] >> 6)];
        out += kAlphabet[b[i + 2] & 63];
    }
    // One byte left over gives two characters and "==", two bytes give three characters and "=":
    // "a" becomes "YQ==" and "a:" becomes "YTo=". With nothing left over, no padding is added.
    if (length - i == 1) {
        out += kAlphabet[b[i] >> 2];
        out += kAlphabet[(b[i] & 3) << 4];
        out += "==";
    } else if (length - i == 2) {
        out += kAlphabet[b[i] >> 2];
        out += kAlphabet[((b[i] & 3) << 4) | (b[i + 1] >> 4)];
        out += kAlphabet[(b[i + 1] & 15) << 2];
        out += '=';
    }
    return out;
}

// Returns the encoded "username:password" without the scheme name, or null when there is nothing
// to send. The caller owns the result and has to wipe it. It also sets request->auth_realm to the
// realm named in the setup's parameters.
char *compose_Basic_auth(HTRequest *request) {
    if (!request || !request->auth_setup) return nullptr;
    HTAASetup *setup = request->auth_setup;
    const char *realmName = HTAssoc_lookup(SchemeParams(setup, HTAA_BASIC), "realm");
    if (!realmName) return nullptr;
    HTAARealm *realm = HTAARealm_lookup(setup->server->realms, realmName);
    if (!realm) {
        // A realm seen for the first time is recorded without credentials and nothing is sent.
        request->auth_realm = HTAARealm_new(setup->server->realms, realmName, nullptr, nullptr);
        return nullptr;
    }
    request->auth_realm = realm;
    char *credential = nullptr;
    try {
        std::string clear = std::string(realm->username ? realm->username : "") + ":" +
                            (realm->password ? realm->password : "");
        std::string encoded = HTAA_base64(clear.data(), clear.size());
        WipeString(clear);
        credential = Copy(encoded.c_str());
        WipeString(encoded);
    } catch (const std::bad_alloc &) {
        ERR_OutOfMemory("HTAABrow", "compose_Basic_auth");
    }
    return credential;
}

// Returns 1 only when request->authorization holds a complete value, and 0 when the load should go
// out without one.
int HTAA_composeAuth(HTRequest *request) {
    if (!request) return 0;
    // The old value goes first, so none of the early returns below can leave a credential made for
    // a previous address on the request.
    WipeFree(request->authorization);
    request->authorization = nullptr;

    Place place;
    try {
        if (!PlaceOf(request, place)) return 0;
    } catch (const std::bad_alloc &) {
        return 0;
    }
    HTAASetup *setup = HTAASetup_lookup(place.host.c_str(), place.port, place.path.c_str(), place.secure);
    request->auth_setup = setup;
    if (!setup) return 0;

    // A scheme already chosen, for instance by HTAA_retryWithAuth, is kept; only an unset one is
    // picked from what the setup offers.
    if (request->auth_scheme == HTAA_UNKNOWN || request->auth_scheme == HTAA_NONE)
        request->auth_scheme = PreferredScheme(setup);

    char *credential = nullptr;
    if (request->auth_scheme == HTAA_BASIC) {
        credential = compose_Basic_auth(request);
    } else {
        char message[256];
        HTBoundedFormat(message, sizeof message, "%s %s `%s'",
                        "This client doesn't know how to compose authentication",
                        "information for scheme", HTAAScheme_name(request->auth_scheme));
        HTAlert(message);
    }
    // Clears the mark of a refused attempt, so HTPasswordDialog asks "Retry?" only after
    // HTAA_retryWithAuth has set it again.
    setup->retry = false;
    if (!credential) return 0;

    const char *scheme = HTAAScheme_name(request->auth_scheme);
    // The two extra bytes are the space and the terminating NUL: "Basic YTpi" needs 5 + 1 + 4 + 1
    // = 11.
    size_t size = strlen(scheme) + 1 + strlen(credential) + 1;
    request->authorization = static_cast<char *>(malloc(size));
    if (request->authorization)
        HTBoundedFormat(request->authorization, size, "%s %s", scheme, credential);
    else
        ERR_OutOfMemory("HTAABrow", "HTAA_composeAuth");
    WipeFree(credential);
    return request->authorization ? 1 : 0;
}

// Handles a refused load. Returns 0 when no dialog could be opened, because no scheme was offered,
// no realm was named or memory ran out. Otherwise it runs the dialog, and with it any retry,
// before returning 1.
int HTAA_retryWithAuth(HTRequest *request, HTRetryCallback retry) {
    g_lastRetry = RetryOutcome{};
    if (!request) return 0;
    bool offered = false;
    HTList *cur = request->auth_offered;
    while (HTList_nextObject(cur)) offered = true;
    if (!request->anchor || !offered) {
        request->auth_setup = nullptr;
        return 0;
    }

    HTAASetup *setup = request->auth_setup;
    HTAAServer *server = nullptr;
    if (setup) {
        // Sent with credentials and refused: the reply's parameters replace the old ones.
        DeleteParamTable(setup->scheme_specifics);
        // The table now belongs to the setup, so the request's pointer is cleared to keep a single
        // owner. The setup keeps its earlier scheme list, and auth_offered stays with the request.
        setup->scheme_specifics = request->auth_params;
        request->auth_params = nullptr;
        request->auth_scheme = PreferredScheme(setup);
        setup->retry = true;
        server = setup->server;
    } else {
        Place place;
        try {
            if (!PlaceOf(request, place)) return 0;
        } catch (const std::bad_alloc &) {
            return 0;
        }
        server = HTAAServer_lookup(place.host.c_str(), place.port, place.secure);
        if (server)
            HTAlert("Access without authorization denied -- retrying");
        else if (!(server = HTAAServer_new(place.host.c_str(), place.port, place.secure)))
            return 0;
        char *template_ = request->protection_template ? Copy(request->protection_template)
                                                       : make_template(place.path.c_str());
        if (!template_) return 0;
        setup = HTAASetup_new(server, template_, request->auth_offered, request->auth_params);
        // HTAASetup_new made its own copy of the template.
        free(template_);
        // Both were handed to HTAASetup_new, which has either kept or released them, so they are
        // cleared before the result is checked.
        request->auth_offered = nullptr;
        request->auth_params = nullptr;
        if (!setup) return 0;
        setup->retry = false;
        request->auth_setup = setup;
        request->auth_scheme = PreferredScheme(setup);
    }

    // Without a realm name there is no record to keep the password in, so no prompt is made.
    const char *realmName = HTAssoc_lookup(SchemeParams(setup, request->auth_scheme), "realm");
    if (!realmName) return 0;
    HTAARealm *realm = HTAARealm_lookup(server->realms, realmName);
    // A realm created here has no username, which selects the "Document is protected" wording
    // below; one that already has a username gets "Authorization failed".
    if (!realm && !(realm = HTAARealm_new(server->realms, realmName, nullptr, nullptr))) return 0;
    request->auth_realm = realm;

    char prompt[1024];
    HTBoundedFormat(prompt, sizeof prompt, "%s %s at %s",
                    realm->username ? "Authorization failed. Enter username for"
                                    : "Document is protected. Enter username for",
                    realm->realmname,
                    server->hostname && server->hostname[0] ? server->hostname : "??");
    if (!HTSACopy(&request->auth_prompt, prompt)) return 0;

    request->auth_retry = retry;
    HTPasswordDialog(request);
    // The dialog reports nothing back, so the 1 returned next does not mean that the user answered
    // or that the retry succeeded. HTAA_lastRetry tells that.
    return 1;
}

// Returns 1 if the latest HTAA_retryWithAuth got as far as running the callback. Otherwise it
// returns 0 and the status is 0. status may be null.
int HTAA_lastRetry(int *status) {
    if (status) *status = g_lastRetry.status;
    return g_lastRetry.ran ? 1 : 0;
}

// Needs the setup, realm, prompt and callback on the request, all of which HTAA_retryWithAuth
// fills in beforehand.
void HTPasswordDialog(HTRequest *request) {
    if (!request || !request->auth_setup || !request->auth_realm || !request->auth_prompt ||
        !request->auth_retry) {
        HTAlert("HTPasswordDialog() called with an illegal parameter");
        return;
    }
    HTAASetup *setup = request->auth_setup;
    HTAARealm *realm = request->auth_realm;
    if (setup->retry && !HTConfirm("Authorization failed.  Retry?")) return;

    // The prompt works on a copy of the stored name, so cancelling leaves the realm's credentials
    // unchanged.
    char *username = Copy(realm->username);
    char *password = nullptr;
    HTPromptUsernameAndPassword(request->auth_prompt, &username, &password);
    // A null username means the user cancelled; a password may still have been allocated, so it is
    // wiped and freed.
    if (!username) {
        WipeFree(password);
        return;
    }
    WipeFree(realm->username);
    WipeFree(realm->password);
    // The realm takes over both strings and must hold them before the callback runs, since a load
    // that calls HTAA_composeAuth reads them from there.
    realm->username = username;
    realm->password = password;

    HTRetryCallback retry = request->auth_retry;
    int status = retry(request);
    // Recorded only after the callback returns. If the retried load enters HTAA_retryWithAuth
    // again, that inner call resets and fills the record first, and the outermost status is the
    // one that remains.
    g_lastRetry.ran = true;
    g_lastRetry.status = status;
}

// Frees all servers, setups and realms, wiping user names and passwords. Any request still holding
// auth_setup or auth_realm from before must not use them afterwards.
void HTAA_deleteAll(void) {
    HTList *servers = g_servers;
    while (HTAAServer *server = static_cast<HTAAServer *>(HTList_nextObject(servers))) {
        HTList *cur = server->setups;
        while (HTAASetup *setup = static_cast<HTAASetup *>(HTList_nextObject(cur))) {
            free(setup->template_);
            HTList_delete(setup->valid_schemes);
            DeleteParamTable(setup->scheme_specifics);
            free(setup);
        }
        cur = server->realms;
        while (HTAARealm *realm = static_cast<HTAARealm *>(HTList_nextObject(cur))) {
            free(realm->realmname);
            WipeFree(realm->username);
            WipeFree(realm->password);
            free(realm);
        }
        // The lists go only after their objects have been freed, because the loops above still
        // walk the nodes.
        HTList_delete(server->setups);
        HTList_delete(server->realms);
        free(server->hostname);
        free(server);
    }
    HTList_delete(g_servers);
    // Set back to null so that the next HTAAServer_new starts a fresh list.
    g_servers = nullptr;
    g_lastRetry = RetryOutcome{};
}
