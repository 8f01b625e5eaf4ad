// ERR.cpp — builds the texts of failure messages and hands them to the errors group.
//
// Texts are built in fixed buffers with the limits the message boxes always had, so a long
// address is cut, never overrun. The reporters must not fail themselves: they allocate nothing.
#include "ERR.h"

#include <cstdarg>
#include <cstdio>

#include "HTBounded.h"
#include "errtexts.h"

namespace {

// A code is the position of its text here, so entries must not be reordered: 13 (ERR_LOAD_FAILED)
// is "The attempt to load '%s' failed." Neighbouring literals without a comma between them join
// into one entry, as at code 3. An entry may use at most two "%s", because FormatReport passes
// exactly two strings.
const char *const kUserFormats[ERR_CODE_COUNT] = {
    "The program was unable to %s because the system is running low on memory.",
    "Out of memory: %s %s",
    "The program couldn't save the file %s.  The disk may be full.",
    "The program could not initialize the network.  Make sure your network connection is "
    "configured correctly.  You can still view local files.",
    "The program could not find an address for the system '%s'.",
    "The system that looks up network addresses for you didn't reply to the program's request "
    "within the allotted time.",
    "Your system is not properly configured to look up network addresses.",
    "The network connection that was being used closed unexpectedly.",
    "The system that was providing information didn't send its data within the allotted time.",
    "The system could not successfully connect to another system.",
    "The program could not successfully send a request for data to another system.",
    "All of the available network connections from this system were in use.",
    "A network connection did not close down properly.",
    "The attempt to load '%s' failed.",
    "The picture '%s' did not load properly.",
    "No URL was specified.",
    "Clicking on this picture does different things depending on where you click.  You must "
    "first load the image by clicking on it with the right mouse button.",
    "The program tried to load data that was in an unexpected format, or which had a filename "
    "that implied a different format.  The program thought the file had format '%s' and needed "
    "to convert it to format '%s'.",
    "This link requires a telnet program.  To follow this link, run your telnet program, and "
    "connect to '%s'.",
    "This link requires a telnet program.  To follow this link, run your telnet program, "
    "connect to '%s' and log in as '%s'.",
    "This link requires a mail program.  To follow this link, run your mail program and send "
    "mail to '%s'.",
    "The text '%s' was not found.",
    "There was an error launching the the external viewer for the file '%s'.",
    "An unexpected error occurred.  %s%s",
    "%s%s",
};

struct TableText {
    unsigned id;
    const char *text;
};
#define VORLAN_TABLE_ENTRY(id, text) {id, text},
const TableText kInternalTexts[] = {VORLAN_INTERNAL_ERROR_TEXTS(VORLAN_TABLE_ENTRY)};
#undef VORLAN_TABLE_ENTRY

void StderrBox(const ERR_Box *box) {
    // The icon and the owner have no meaning on a stream and are dropped.
    fprintf(stderr, "%s: %s\n", box->caption, box->text);
    fflush(stderr);
}

int BuiltinString(unsigned id, char *buf, int size) {
    // The first entry with a matching id wins. An unknown id falls through to 0, which
    // ERR_Internal takes as no text.
    for (const TableText &t : kInternalTexts)
        if (t.id == id) return static_cast<int>(HTBoundedCopy(buf, static_cast<size_t>(size), t.text));
    return 0;
}

int g_oomHold;   // a hold of out-of-memory reports is on
int g_oomShown;  // the hold showed its report

ERR_Hooks g_hooks = {StderrBox, BuiltinString};

void Show(const char *caption, const char *text, unsigned icon, void *owner) {
    // The box and, for most reporters, its text live on the stack, so a hook must finish with them
    // or copy them before it returns.
    ERR_Box box{caption, text, icon, owner};
    g_hooks.showBox(&box);
}

}  // namespace

ERR_Hooks ERR_defaultHooks(void) { return ERR_Hooks{StderrBox, BuiltinString}; }

void ERR_setHooks(const ERR_Hooks *hooks) {
    // Starting from the defaults means a null entry gets the stock function, not whatever an
    // earlier group had installed.
    g_hooks = ERR_defaultHooks();
    if (!hooks) return;
    if (hooks->showBox) g_hooks.showBox = hooks->showBox;
    if (hooks->loadText) g_hooks.loadText = hooks->loadText;
}

// This refers to the live group, so a caller that wants to restore it later must keep a copy.
const ERR_Hooks &ERR_hooks(void) { return g_hooks; }

const char *ERR_Format(int code) {
    // Both ends are checked because code is signed: -1 and 25 both give null.
    return code >= 0 && code < ERR_CODE_COUNT ? kUserFormats[code] : nullptr;
}

namespace {

// The text of user error code filled with a and b into text (ERR_REPORT_MAX + 1 bytes); false
// for a code outside the table, or for an out-of-memory report a hold drops.
bool FormatReport(char *text, int code, const char *a, const char *b) {
    const char *format = ERR_Format(code);
    if (!format) return false;
    // Low memory and out of memory share one flag, so under a hold a report of either kind
    // silences both.
    if (code == ERR_OUT_OF_MEMORY || code == ERR_LOW_MEMORY) {
        if (g_oomHold && g_oomShown) return false;
        // Set before the box appears, so a further memory report raised while it is showing is
        // already dropped under a hold.
        g_oomShown = 1;
    }
    // Two full arguments can still pass the whole limit: "Out of memory: " with 255 + 1 + 255
    // characters makes 526, which is cut to 515.
    char first[ERR_ARG_MAX + 1], second[ERR_ARG_MAX + 1];
    HTBoundedCopy(first, sizeof first, a);
    HTBoundedCopy(second, sizeof second, b);
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-extra-args"
#endif
    // The format comes from the fixed table above; formats with fewer "%s" ignore the rest.
    HTBoundedFormat(text, ERR_REPORT_MAX + 1, format, first, second);
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
    return true;
}

}  // namespace

void ERR_Report(int code, const char *a, const char *b) {
    char text[ERR_REPORT_MAX + 1];
    if (FormatReport(text, code, a, b)) Show("Vorlan", text, ERR_ICON_EXCLAMATION, nullptr);
}

void ERR_ReportWithReason(int code, const char *a, const char *reason) {
    // Room for a full report of 515, the line break, 255 characters of reason and the NUL: 772
    // bytes. A long report therefore never crowds out the reason.
    char text[ERR_REPORT_MAX + 1 + ERR_ARG_MAX + 1];
    if (!FormatReport(text, code, a, nullptr)) return;
    if (reason && *reason) {
        HTBoundedCat(text, sizeof text, "\n");
        HTBoundedCat(text, sizeof text, reason);
    }
    Show("Vorlan", text, ERR_ICON_EXCLAMATION, nullptr);
}

void ERR_OutOfMemory(const char *module, const char *operation) {
    ERR_Report(ERR_OUT_OF_MEMORY, module, operation);
}

int ERR_holdOutOfMemory(int on) {
    int previous = g_oomHold;
    g_oomHold = on;
    // Cleared when a hold ends as well as when it starts, so ERR_outOfMemoryShown has to be asked
    // before the hold is ended or restored.
    g_oomShown = 0;
    return previous;
}

int ERR_outOfMemoryShown(void) { return g_oomShown; }

void ERR_Internal(unsigned long errorCode, unsigned id, ...) {
    char text[ERR_INTERNAL_MAX + 1];
    // The length of the header is where the message proper starts, and the rest of the buffer is
    // its limit.
    size_t len = HTBoundedFormat(text, sizeof text, "ERROR. (0x%08lx - 0x%04x)\n", errorCode, id & 0xFFFFu);
    va_list args;
    va_start(args, id);
    if (id == ERR_ID_OWN_FORMAT || id == ERR_ID_OWN_FORMAT_A) {
        // Taking the format off the list leaves args at the first value that it prints.
        const char *format = va_arg(args, const char *);
        HTBoundedFormatV(text + len, sizeof text - len, format, args);
    } else {
        // The 127 limit applies to the text before its arguments are filled in; the result may
        // grow to the end of the buffer.
        char format[ERR_TABLE_TEXT_MAX + 1];
        if (g_hooks.loadText(id, format, sizeof format) > 0)
            HTBoundedFormatV(text + len, sizeof text - len, format, args);
        else
            HTBoundedCopy(text + len, sizeof text - len, "--No Error Message Text Available--");
    }
    va_end(args);
    Show("Error!", text, ERR_ICON_HAND, nullptr);
}

void ERR_Warning(const char *text, void *owner) {
    // The caller's text is passed on uncut, and null becomes "" so that a hook always gets a
    // string.
    Show("Warning!", text ? text : "", ERR_ICON_HAND, owner);
}
