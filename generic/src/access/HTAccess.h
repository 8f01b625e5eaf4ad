// HTAccess.h — load requests, access methods and the dispatcher; the questions the library asks
// its user; the load context through which the library reaches the window it loads into.
#pragma once

#include <cstddef>
#include <cstdint>

#include "HTAnchor.h"
#include "HTFormat.h"
#include "HTList.h"

struct ByteBuffer;
struct HTAASetup;
struct HTAARealm;

// Load results of access methods and stream pumps.
enum {
    HT_LOAD_DONE = 29999,      // the document was delivered
    HT_LOAD_REDIRECT = 29998,  // the server named another address, now in HTRedirectionBuffer
    HT_NO_ACCESS = -10,        // no access method for the scheme
};

// Request methods.
enum {
    METHOD_UNSET = 0, METHOD_GET = 1, METHOD_HEAD = 2, METHOD_POST = 3, METHOD_PUT = 4,
    METHOD_DELETE = 5, METHOD_CHECKOUT = 6, METHOD_CHECKIN = 7, METHOD_SHOWMETHOD = 8,
    METHOD_LINK = 9, METHOD_UNLINK = 10,
};

struct HTRequest;
typedef int (*HTRetryCallback)(HTRequest *request);

// One kind of load. Created by HTRequest_new, deleted by HTRequest_delete.
struct HTRequest {
    int method;
    HTList *conversions;        // of HTPresentation*, filled by HTFormat_initRequest
    HTSink *output_stream;      // where converted data goes; null when shown on screen
    HTFormat output_format;     // "www/present" after creation
    HTDocAnchor *anchor;
    HTSubAnchor *child_anchor;
    HTFormat post_content_type;
    HTFormat content_language;
    HTFormat content_encoding;
    // The charset parameter of the reply's content type, lower case; null when none was given.
    HTAtom *content_charset;
    // How the last load's connection was secured: 0 in the clear, 1 over a checked secure
    // connection, 2 over one whose certificate the user accepted though its check failed.
    int secure;
    // Access authorization (HTAABrow): the request's deletion frees authorization,
    // protection_template, auth_prompt, auth_offered and auth_params.
    char *authorization;
    int auth_scheme;
    HTList *auth_offered;
    HTList **auth_params;       // table of six name/value lists, indexed by scheme
    char *protection_template;
    HTAASetup *auth_setup;
    HTAARealm *auth_realm;
    char *auth_prompt;
    HTRetryCallback auth_retry;
};

// An access method: the load routine of one scheme.
struct HTAccessMethod {
    const char *name;
    int (*load)(HTRequest *request);
    HTSink *(*save_stream)(HTRequest *request);
};

HTRequest *HTRequest_new();
void HTRequest_delete(HTRequest *request);
const char *HTMethod_name(int method);

void HTRegisterProtocol(HTAccessMethod *protocol);
// Registers the built-in access methods. Only the registration (HTInit.cpp), above every
// protocol client, knows them all, so it defines this; the dispatcher calls it itself before
// the first load when nobody did.
void HTAccessInit();
void HTAccess_deleteAll();  // program end: the protocol list (records untouched)

int HTLoadAbsolute(const char *address, HTRequest *request);  // 1 success, 0 failure
int HTLoadAnchor(HTDocAnchor *anchor, HTRequest *request);     // 1 success, 0 failure
int HTAccess(HTRequest *request);                              // 1 success, 0 failure
int HTLoad(HTRequest *request);                                // 0 or HT_NO_ACCESS
int HTLoadError(HTRequest *request, int number, const char *message);  // returns -number

// Why the last load failed, in words a person understands ("404 Not Found", "connection
// refused", "host not found"), or "" when nothing said why (a cancel says nothing). HTAccess
// forgets it when a load begins; the first reason given during a load is the one kept, since
// later failures are its consequences.
const char *HTLoad_reason();
void HTLoad_setReason(const char *reason);

// The most redirections one load follows; the next one fails the load.
enum { HT_MAX_REDIRECTIONS = 10 };

// Filled from the Location header of a reply.
enum { HT_REDIRECTION_BUFFER_SIZE = 1024 };
extern char HTRedirectionBuffer[HT_REDIRECTION_BUFFER_SIZE];
// Set by HTLoad when the current load goes through the proxy: an http: address then names the
// proxy in its physical address; an https: address keeps its own and goes through a tunnel.
extern int HTUsingProxy;

// What a load reaches of whoever started it: the page-source buffer the SGML parser copies
// every byte into, and the current-address buffer a redirection rewrites. Either may be null.
struct HTLoadContext {
    ByteBuffer *page_source;
    char *current_address;
    size_t current_address_size;
};
void HTLoadContext_set(HTLoadContext *context);  // null: no window (nothing is copied)
HTLoadContext *HTLoadContext_get();

// Stops the load because of what the server sent: alerts the user with text, which says why, and
// raises HTInterrupted, so the copy loop stops and the load fails.
void HTStopLoad(const char *text);

// The most a document may take, in bytes (the Document_Size_Limit setting): the page bytes its
// parser reads, and the memory its text, elements and page source hold.
int64_t HTDocumentSizeLimit(void);
// Stops the load of a document that would pass that limit, with the limit in the alert. Once
// the load is stopped (HTInterrupted raised, by this or by a cancel) it does nothing.
void HTStopLargeDocument(void);

// The questions group of the front-end table (FrontEnd.h): how the program asks its user. The
// program asks with dialogs, pxdump on the terminal, tests with fakes. The four questions have
// no default: a program that cannot ask chooses HTUserInterface_defaults() and says so.
struct HTUserInterface {
    void (*alert)(const char *text);
    int (*confirm)(const char *text);                                // 1 yes, 0 no
    char *(*prompt)(const char *message, const char *deflt);         // malloc'd, or null on cancel
    char *(*prompt_password)(const char *message);                   // malloc'd, or null on cancel
    // The save-file dialog: fills path (size bytes) and returns 1, or 0 when cancelled.
    // Optional: without it every save is cancelled.
    int (*choose_save_file)(const char *default_name, const char *title, char *path, size_t size);
};
// The library's own answers: alerts go to ERR_Report (error 24), confirm answers no, prompts
// and the save-file dialog are cancelled.
HTUserInterface HTUserInterface_defaults();
// Installs the group (FrontEnd_register does; a null entry takes its default; null: all
// defaults). The group in force, every entry set, is HTUserInterface_hooks().
void HTUserInterface_setHooks(const HTUserInterface *ui);
const HTUserInterface &HTUserInterface_hooks();

void HTAlert(const char *text);
int HTConfirm(const char *text);
char *HTPrompt(const char *message, const char *deflt);
char *HTPromptPassword(const char *message);
void HTPromptUsernameAndPassword(const char *message, char **username, char **password);
int HTChooseSaveFile(const char *default_name, const char *title, char *path, size_t size);
// Whether the user cancelled a save-file dialog since the last HTSaveCancelled_reset: a load
// that failed only because of that ends quietly, the user having chosen so.
int HTSaveCancelled(void);
void HTSaveCancelled_reset(void);
