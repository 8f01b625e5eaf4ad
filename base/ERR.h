// ERR.h — the program's three kinds of failure message: numbered user errors, internal errors
// and warnings.
//
// The texts are built here, portably; showing them is the errors group's job (a message box in
// the program, standard error in the command-line tools, a recorder in tests). Nothing here ends
// the program: every reporter returns to its caller, which then gives up visibly.
#pragma once

// Icon and button values as the platform's message box takes them.
enum {
    ERR_ICON_HAND = 0x10,         // stop sign: internal errors and warnings
    ERR_ICON_EXCLAMATION = 0x30,  // user error reports
};

// User error codes that callers name often.
enum {
    ERR_LOW_MEMORY = 0,
    ERR_OUT_OF_MEMORY = 1,
    ERR_LOAD_FAILED = 13,
    ERR_NO_URL = 15,
    ERR_TELNET = 18,
    ERR_TELNET_USER = 19,
    ERR_MAILTO = 20,
    ERR_NOT_FOUND = 21,
    ERR_ALERT = 24,
    ERR_CODE_COUNT = 25,
};

// Identifiers of ERR_Internal that take a caller's format instead of a string-table text.
enum { ERR_ID_OWN_FORMAT_A = 65534, ERR_ID_OWN_FORMAT = 65535 };

// Limits of the texts, in characters.
enum { ERR_ARG_MAX = 255, ERR_REPORT_MAX = 515, ERR_TABLE_TEXT_MAX = 127, ERR_INTERNAL_MAX = 1023 };

// One message box to show. owner is a window handle, or null for the frame window.
struct ERR_Box {
    const char *caption;
    const char *text;
    unsigned icon;  // ERR_ICON_* (with the OK button, value 0)
    void *owner;
};
typedef void (*ERR_BoxHook)(const ERR_Box *box);

// Loads string-table text id into buf (size bytes); returns its length, 0 when there is none.
typedef int (*ERR_StringHook)(unsigned id, char *buf, int size);

// The errors group of the front-end table (FrontEnd.h): how the program shows a box, and where
// it reads the string-table texts of internal errors.
struct ERR_Hooks {
    ERR_BoxHook showBox;      // no default: every program says where its failures go
    ERR_StringHook loadText;  // default: the built-in copy of the texts (errtexts.h)
};
// The stock entries: a box is written as "caption: text" on standard error, the texts come
// from the built-in copy. The command-line tools and the tests choose them.
ERR_Hooks ERR_defaultHooks(void);
// Installs the group (FrontEnd_register does; a null entry takes its default; null: all
// defaults). The group in force, every entry set, is ERR_hooks().
void ERR_setHooks(const ERR_Hooks *hooks);
const ERR_Hooks &ERR_hooks(void);

// User error report: the format of code filled with a and b (null counts as ""), each cut to
// 255 characters, the whole cut to 515; caption "Vorlan". A code outside the table shows nothing.
void ERR_Report(int code, const char *a, const char *b);

// ERR_Report of code with the one argument a, followed on a line of its own by reason when
// there is one (why a load failed: "404 Not Found", "connection refused").
void ERR_ReportWithReason(int code, const char *a, const char *reason);

// Error 1, "Out of memory: %s %s", with the module and the operation that failed.
void ERR_OutOfMemory(const char *module, const char *operation);

// A load says it ran out of memory once, however many allocations fail after the first: while
// a hold is on, the first out-of-memory or low-memory report is shown and later ones dropped.
// ERR_holdOutOfMemory(1) starts a hold with nothing shown yet, (0) ends it; it gives the hold
// it replaced, to be restored. ERR_outOfMemoryShown: whether the hold showed a report.
int ERR_holdOutOfMemory(int on);
int ERR_outOfMemoryShown(void);

// Internal error box, caption "Error!": a header with the system error code and the low 16
// bits of id, then the string-table text of id filled with the further arguments, or, for ids
// 65534 and 65535, the caller's format (the next argument) filled with the ones after it.
void ERR_Internal(unsigned long errorCode, unsigned id, ...);

// Warning box with a ready text, caption "Warning!", owned by owner or the frame.
void ERR_Warning(const char *text, void *owner);

// The built-in format of a user error code, or null outside the table.
const char *ERR_Format(int code);
