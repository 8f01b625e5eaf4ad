// HTAccess.cpp — requests, the protocol list and the dispatcher that loads a request through
// the access method of its scheme, by way of the proxy when one is set, and follows the
// redirections a server names.
//
// The dispatcher keeps no state between loads but the protocol list, the redirection buffer
// and HTUsingProxy. A redirected load runs again on the caller's request as a plain GET, so
// it keeps its kind (a page, an inline image, a download) and its output stream, on the
// caller's anchor, whose address becomes the new one. A load follows at most
// HT_MAX_REDIRECTIONS redirections, and only to the network schemes: what a server names must
// never open a local file or start a program.
#include "HTAccess.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ByteBuffer.h"
#include "ERR.h"
#include "HTAssoc.h"
#include "HTBounded.h"
#include "HTParse.h"
#include "HTString.h"
#include "Prefs.h"

char HTRedirectionBuffer[HT_REDIRECTION_BUFFER_SIZE];
int HTUsingProxy = 0;

namespace {

char g_reason[96];  // why the last load failed; see HTLoad_reason

HTList *g_protocols = nullptr;
HTLoadContext *g_context = nullptr;

const char *const kMethodNames[] = {
    "GET", "HEAD", "POST", "PUT", "DELETE", "CHECKOUT", "CHECKIN", "SHOWMETHOD", "LINK", "UNLINK",
};

enum { kAuthParamTables = 6, kPromptReplyMax = 200 };

// Schemes whose access methods never reach the network: a proxy has nothing to do with them.
bool IsLocalScheme(const char *access) {
    static const char *const kLocal[] = {"file", "telnet", "rlogin", "tn3270", "mailto"};
    for (const char *name : kLocal)
        if (strcmp(access, name) == 0) return true;
    return false;
}

// Parses a decimal port without overflow: digits up to the first other byte, capped.
long ParsePort(const char *s, const char *end) {
    long port = 0;
    for (; s < end && *s >= '0' && *s <= '9'; ++s) {
        port = port * 10 + (*s - '0');
        if (port > 65535) return 65536;  // no real port; compares unequal to every address port
    }
    return port;
}

// True when the no_proxy list exempts address from the proxy.
bool ExemptFromProxy(const char *address, const char *access) {
    const char *list = getenv("no_proxy");
    if (!list || !address) return false;
    char *hostPart = HTParse(address, "", PART_HOST);
    if (!hostPart) return false;
    std::string host(hostPart);
    free(hostPart);
    if (host.empty()) return false;

    long port = 0;
    size_t colon = host.find(':');
    if (colon != std::string::npos) {
        const char *digits = host.c_str() + colon + 1;
        port = ParsePort(digits, digits + strlen(digits));
        host.resize(colon);
    } else if (strcmp(access, "http") == 0) {
        port = 80;
    } else if (strcmp(access, "https") == 0) {
        port = 443;
    } else if (strcmp(access, "gopher") == 0) {
        port = 70;
    } else if (strcmp(access, "ftp") == 0) {
        port = 21;
    }
    if (port == 0) port = 80;

    const char *p = list;
    for (;;) {
        while (*p && (*p == ',' || static_cast<unsigned char>(*p) <= 32)) ++p;
        if (!*p) return false;
        const char *start = p;
        while (*p && *p != ',' && static_cast<unsigned char>(*p) > 32) ++p;
        const char *end = p;
        const char *entryColon = nullptr;
        for (const char *q = start; q < end; ++q)
            if (*q == ':') entryColon = q;
        long entryPort = entryColon ? ParsePort(entryColon + 1, end) : 0;
        size_t entryLen = static_cast<size_t>((entryColon ? entryColon : end) - start);
        if ((entryPort == 0 || entryPort == port) && entryLen > 0 && entryLen <= host.size() &&
            memcmp(host.c_str() + host.size() - entryLen, start, entryLen) == 0)
            return true;
    }
}

// An address with every raw CR and LF percent-encoded, so none can reach a request line.
std::string WithoutLineBreaks(const char *address) {
    std::string out;
    for (const char *p = address; *p; ++p) {
        if (*p == '\r')
            out += "%0D";
        else if (*p == '\n')
            out += "%0A";
        else
            out += *p;
    }
    return out;
}

// One load attempt: the access method chosen by HTLoad runs on the request.
int LoadStep(HTRequest *request) {
    if (request->method == METHOD_UNSET) request->method = METHOD_GET;
    // Encoding, language and charset describe the document being loaded; each load finds its own.
    request->content_encoding = nullptr;
    request->content_language = nullptr;
    request->content_charset = nullptr;
    int r = HTLoad(request);
    if (r < 0) return r;
    const char *physical = HTAnchor_physical(request->anchor);
    if (!physical || !*physical) return -1;
    HTAccessMethod *method = HTAnchor_protocol(request->anchor);
    return method && method->load ? method->load(request) : HT_NO_ACCESS;
}

// Where a redirection leads: the Location as given, or resolved against the address it
// replaces when the server sent a relative one. Empty when there is none.
std::string RedirectionTarget(const char *previous) {
    if (!HTRedirectionBuffer[0]) return std::string();
    char *access = HTParse(HTRedirectionBuffer, "", PART_ACCESS);
    bool absolute = access && *access;
    free(access);
    if (absolute) return HTRedirectionBuffer;
    char *resolved = HTParse(HTRedirectionBuffer, previous ? previous : "", PART_ALL);
    std::string target = resolved ? resolved : "";
    free(resolved);
    return target;
}

// Whether a server may send a load to target: only to the schemes whose methods reach the
// network themselves. A local file, a terminal session or a mail program is never a server's
// choice.
bool IsNetworkTarget(const std::string &target) {
    static const char *const kNetwork[] = {"http", "https", "ftp", "gopher", "news"};
    char *access = HTParse(target.c_str(), "", PART_ACCESS);
    bool network = false;
    for (const char *name : kNetwork)
        if (access && strcmp(access, name) == 0) network = true;
    free(access);
    return network;
}

// Tells the user why a redirection is not followed (the window then reports the failed load).
void RefuseRedirection(const char *why, const std::string &target) {
    char *shown = HTMaskPassword(target.c_str());
    std::string text = std::string("The server's redirection to '") + (shown ? shown : "") + "' " + why;
    free(shown);
    HTAlert(text.c_str());
}

// Points the anchor at its new address and tells the window about it. False when there is no
// address to go to or the server may not send the load there (the user is told).
bool Redirect(HTDocAnchor *anchor) {
    char *previous = HTAnchor_address(anchor);
    std::string target = RedirectionTarget(previous);
    free(previous);
    if (target.empty()) return false;
    if (!IsNetworkTarget(target)) {
        RefuseRedirection("was refused: a server may only lead to another network address.", target);
        return false;
    }
    if (!HTSACopy(&anchor->address, target.c_str())) return false;
    if (g_context) {
        if (g_context->current_address && g_context->current_address_size)
            HTBoundedCopy(g_context->current_address, g_context->current_address_size, target.c_str());
        if (g_context->page_source) ByteBuffer_reset(g_context->page_source);
    }
    return true;
}

// The library's own answers to its questions: alerts go to the error report, every question is
// answered no or cancelled.
void DefaultAlert(const char *text) { ERR_Report(ERR_ALERT, text, ""); }
int DefaultConfirm(const char *) { return 0; }
char *DefaultPrompt(const char *, const char *) { return nullptr; }
char *DefaultPromptPassword(const char *) { return nullptr; }
int DefaultChooseSaveFile(const char *, const char *, char *path, size_t size) {
    if (path && size) path[0] = '\0';
    return 0;
}

const HTUserInterface kDefaultUI = {
    DefaultAlert, DefaultConfirm, DefaultPrompt, DefaultPromptPassword, DefaultChooseSaveFile,
};
HTUserInterface g_ui = kDefaultUI;

// A prompt reply cut to the room the dialog has (200 characters).
char *BoundedReply(char *reply) {
    if (reply && strlen(reply) > kPromptReplyMax) reply[kPromptReplyMax] = '\0';
    return reply;
}

}  // namespace

HTRequest *HTRequest_new() {
    HTRequest *request = static_cast<HTRequest *>(calloc(1, sizeof(HTRequest)));
    if (!request || !(request->conversions = HTList_new())) {
        free(request);
        ERR_OutOfMemory("HTAccess", "HTRequest_new()");
        return nullptr;
    }
    request->output_format = WWW_PRESENT();
    return request;
}

void HTRequest_delete(HTRequest *request) {
    if (!request) return;
    HTList *cur = request->conversions;
    while (HTPresentation *p = static_cast<HTPresentation *>(HTList_nextObject(cur))) {
        free(p->command);
        free(p);
    }
    HTList_delete(request->conversions);
    free(request->authorization);
    free(request->protection_template);
    free(request->auth_prompt);
    HTList_delete(request->auth_offered);
    if (request->auth_params) {
        for (int i = 0; i < kAuthParamTables; ++i) HTAssocList_delete(request->auth_params[i]);
        free(request->auth_params);
    }
    free(request);
}

const char *HTMethod_name(int method) {
    return method >= METHOD_GET && method <= METHOD_UNLINK ? kMethodNames[method - 1] : "INVALID-METHOD";
}

void HTRegisterProtocol(HTAccessMethod *protocol) {
    if (!g_protocols && !(g_protocols = HTList_new())) return;
    HTList_addObject(g_protocols, protocol);
}

void HTAccess_deleteAll() {
    HTList_delete(g_protocols);
    g_protocols = nullptr;
}

int HTLoad(HTRequest *request) {
    if (!request || !request->anchor) return -1;
    HTDocAnchor *anchor = request->anchor;
    char *address = HTAnchor_address(anchor);
    if (!address) return -1;
    std::string physical;
    try {
        physical = WithoutLineBreaks(address);
    } catch (const std::exception &) {
        free(address);
        ERR_OutOfMemory("HTAccess", "HTLoad");
        return -1;
    }
    HTAnchor_setPhysical(anchor, physical.c_str());

    char *access = HTParse(physical.c_str(), "file:", PART_ACCESS);
    if (!access) {
        free(address);
        return -1;
    }
    HTUsingProxy = 0;

    const char *proxy = gPrefs.proxyServer;
    if (proxy[0] && strcmp(access, "https") == 0 && !ExemptFromProxy(address, access)) {
        // A secure load goes through the proxy's tunnel (CONNECT), to its own address: the
        // proxy never sees the request.
        HTUsingProxy = 1;
    } else if (proxy[0] && !IsLocalScheme(access) && !ExemptFromProxy(address, access)) {
        physical = proxy + physical;
        HTAnchor_setPhysical(anchor, physical.c_str());
        HTUsingProxy = 1;
        char *proxied = HTParse(physical.c_str(), "http:", PART_ACCESS);
        free(access);
        access = proxied;
        if (!access) {
            free(address);
            return -1;
        }
    }
    free(address);

    if (!g_protocols) HTAccessInit();
    HTList *cur = g_protocols;
    while (HTAccessMethod *method = static_cast<HTAccessMethod *>(HTList_nextObject(cur))) {
        if (method->name && strcmp(method->name, access) == 0) {
            HTAnchor_setProtocol(anchor, method);
            free(access);
            return 0;
        }
    }
    free(access);
    HTLoad_setReason("unsupported scheme");
    return HT_NO_ACCESS;
}

int HTAccess(HTRequest *request) {
    if (!request || !request->anchor) return 0;
    g_reason[0] = '\0';
    char *address = HTAnchor_address(request->anchor);
    // A redirected load is a GET without a body; the caller's request gets its method back.
    const int method = request->method;
    int r = HT_LOAD_REDIRECT;
    for (int redirections = 0; r == HT_LOAD_REDIRECT; ++redirections) {
        if (redirections > 0) {
            if (redirections > HT_MAX_REDIRECTIONS) {
                // The failure's own reason line says why; an alert before it would tell it twice.
                r = HTLoadError(request, 310, "Too many redirections");
                break;
            }
            if (!Redirect(request->anchor)) {
                // The output stream, untouched by the redirection, is still the caller's to end.
                r = HTLoadError(request, 310, "Redirection not followed");
                break;
            }
            request->method = METHOD_GET;
        }
        if (!request->output_format) request->output_format = WWW_PRESENT();
        // A Location left over from an earlier reply must never steer this one.
        HTRedirectionBuffer[0] = '\0';
        r = LoadStep(request);
    }
    request->method = method;
    int result = 0;
    if (r == HT_LOAD_DONE) {
        result = 1;
    } else if (r > 0) {
        fprintf(stderr, "**** HTAccess: socket or file number returned by obsolete load routine!\n");
        fprintf(stderr, "**** HTAccess: the load of %s counts as failed.\n", address ? address : "");
    }
    free(address);
    return result;
}

int HTLoadAbsolute(const char *address, HTRequest *request) {
    if (!request) return 0;
    HTAnchor *anchor = HTAnchor_findAddress(address);
    if (!anchor) return 0;
    request->anchor = HTAnchor_parent(anchor);
    request->child_anchor = HTAnchor_isDocument(anchor) ? nullptr : static_cast<HTSubAnchor *>(anchor);
    return HTAccess(request);
}

int HTLoadAnchor(HTDocAnchor *anchor, HTRequest *request) {
    if (!anchor || !request) return 0;
    request->anchor = anchor;
    request->child_anchor = nullptr;
    return HTAccess(request);
}

int HTLoadError(HTRequest *request, int number, const char *message) {
    if (message && *message) {
        // A server's status line says it best without its protocol version ("404 Not Found").
        const char *said = message;
        if (strncmp(said, "HTTP/", 5) == 0 && strchr(said, ' ')) said = strchr(said, ' ') + 1;
        char reason[sizeof g_reason];
        HTBoundedCopy(reason, sizeof reason, said);
        size_t n = strlen(reason);
        while (n > 0 && (reason[n - 1] == '\r' || reason[n - 1] == '\n' || reason[n - 1] == ' ' || reason[n - 1] == '.'))
            reason[--n] = '\0';
        if (said == message && reason[0] >= 'A' && reason[0] <= 'Z' && !(reason[1] >= 'A' && reason[1] <= 'Z'))
            reason[0] = char(reason[0] - 'A' + 'a');
        HTLoad_setReason(reason);
    }
    if (request && request->output_stream) {
        HTSink *stream = request->output_stream;
        // The stream is ended here once; the request must not hand it to anyone afterwards.
        request->output_stream = nullptr;
        stream->isa->abort(stream, -number);
    }
    return -number;
}

int64_t HTDocumentSizeLimit(void) {
    int64_t megabytes = gPrefs.documentSizeLimit;
    if (megabytes < PREFS_DOCUMENT_SIZE_MIN) megabytes = PREFS_DOCUMENT_SIZE_MIN;
    if (megabytes > PREFS_DOCUMENT_SIZE_MAX) megabytes = PREFS_DOCUMENT_SIZE_MAX;
    return megabytes << 20;
}

void HTStopLoad(const char *text) {
    HTAlert(text);
    HTInterrupted = 1;
}

void HTStopLargeDocument(void) {
    if (HTInterrupted) return;
    char text[160];
    HTBoundedFormat(text, sizeof text,
                    "The document is larger than %d MB, the most the setting Document_Size_Limit allows; "
                    "the load was stopped.",
                    int(HTDocumentSizeLimit() >> 20));
    HTStopLoad(text);
}

const char *HTLoad_reason() { return g_reason; }

void HTLoad_setReason(const char *reason) {
    if (!g_reason[0] && reason) HTBoundedCopy(g_reason, sizeof g_reason, reason);
}

void HTLoadContext_set(HTLoadContext *context) { g_context = context; }
HTLoadContext *HTLoadContext_get() { return g_context; }

HTUserInterface HTUserInterface_defaults() { return kDefaultUI; }

void HTUserInterface_setHooks(const HTUserInterface *ui) {
    g_ui = kDefaultUI;
    if (!ui) return;
    if (ui->alert) g_ui.alert = ui->alert;
    if (ui->confirm) g_ui.confirm = ui->confirm;
    if (ui->prompt) g_ui.prompt = ui->prompt;
    if (ui->prompt_password) g_ui.prompt_password = ui->prompt_password;
    if (ui->choose_save_file) g_ui.choose_save_file = ui->choose_save_file;
}

const HTUserInterface &HTUserInterface_hooks() { return g_ui; }

void HTAlert(const char *text) { g_ui.alert(text ? text : ""); }
int HTConfirm(const char *text) { return g_ui.confirm(text ? text : "") ? 1 : 0; }
char *HTPrompt(const char *message, const char *deflt) {
    return BoundedReply(g_ui.prompt(message ? message : "", deflt ? deflt : ""));
}
char *HTPromptPassword(const char *message) { return BoundedReply(g_ui.prompt_password(message ? message : "")); }

void HTPromptUsernameAndPassword(const char *message, char **username, char **password) {
    if (!username || !password) return;
    char *user = HTPrompt(message, *username);
    free(*username);
    *username = user;
    free(*password);
    // A cancelled name ends the exchange: no password is asked for.
    *password = user ? HTPromptPassword("Password: ") : nullptr;
}

static int g_saveCancelled = 0;  // see HTSaveCancelled

int HTChooseSaveFile(const char *default_name, const char *title, char *path, size_t size) {
    if (!path || size == 0) return 0;
    path[0] = '\0';
    int chosen = g_ui.choose_save_file(default_name ? default_name : "", title ? title : "", path, size);
    if (chosen) path[size - 1] = '\0';
    if (!chosen || !path[0]) {
        g_saveCancelled = 1;
        return 0;
    }
    return 1;
}

int HTSaveCancelled(void) { return g_saveCancelled; }
void HTSaveCancelled_reset(void) { g_saveCancelled = 0; }
