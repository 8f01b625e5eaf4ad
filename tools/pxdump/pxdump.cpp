// pxdump.cpp — loads one address with the browser's own library and prints the document as
// plain text (the text Copy puts on the clipboard, with its form fields written as text, in
// UTF-8), its page source, the lines where a text is found, or saves the content to a file; or
// prints the browser's hotlist or global history.
//
//   pxdump [-crlf] [-source | -find TEXT [-case]] [-local] [-ini FILE] [-o FILE] ADDRESS
//   pxdump [-crlf] [-ini FILE] -hotlist|-history [FILE]
//
// The load is the document window's: the same record, requests, conversions, builder and
// export, with the library's questions asked on the terminal and the progress shown as a
// one-line bar on standard error when that is a terminal. Exit status: 0 when the text or the
// file was delivered, 1 when the load failed or gave nothing to print, 2 for a wrong command
// line.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "ByteBuffer.h"
#include "ERR.h"
#include "Find.h"
#include "FrontEnd.h"
#include "HTAccess.h"
#include "HTAnchor.h"
#include "HTBounded.h"
#include "HTCharset.h"
#include "HTDocument.h"
#include "HTFTP.h"
#include "HTFormat.h"
#include "HTGlobalHistory.h"
#include "HTHotList.h"
#include "HTNews.h"
#include "HTParse.h"
#include "Load.h"
#include "Net.h"
#include "Plan.h"
#include "Prefs.h"
#include "StringTable.h"
#include "Terminal.h"
#include "TermPrompt.h"
#include "TextExport.h"
#include "WAIT.h"

namespace {

const char kUsage[] =
    "usage: pxdump [-crlf] [-source | -find TEXT [-case]] [-local] [-ini FILE] [-o FILE] ADDRESS\n"
    "       pxdump [-crlf] [-ini FILE] -hotlist|-history [FILE]\n"
    "  prints the document at ADDRESS (http:, https:, ftp:, gopher:, news: or file:) as plain\n"
    "  text\n"
    "  -hotlist   print the hotlist: title TAB address, one line each\n"
    "  -history   print the global history, newest first: title TAB address TAB time (UTC)\n"
    "             FILE: the list's page; by default the one the settings name, in the\n"
    "             folder of the -ini file (else the current folder)\n"
    "  -crlf      end lines with CR LF\n"
    "  -source    print the page source instead of the text\n"
    "  -find TEXT print LINE:COLUMN: and the line of the text for each match of TEXT, as Find\n"
    "             and Find Again find them in turn\n"
    "  -case      with -find: match the case of letters\n"
    "  -o FILE    save the content to FILE as it arrives, whatever its type\n"
    "  -local     run without the network\n"
    "  -ini FILE  read the settings from FILE (default: built-in settings); its [Services]\n"
    "             Trusted_Certificates names a PEM file of further trusted authorities\n";

enum { kExitOk = 0, kExitFailed = 1, kExitUsage = 2 };
enum { kSavePathSize = 260 };  // the room the save converters give a file name

enum ListKind { LIST_NONE, LIST_HOTLIST, LIST_HISTORY };

struct Options {
    ListKind list = LIST_NONE;
    bool crlf = false;
    bool source = false;
    const char *find = nullptr;
    std::string findText;  // find in the document's code page
    bool matchCase = false;
    bool local = false;
    const char *output = nullptr;
    const char *ini = nullptr;
    const char *address = nullptr;
};

// ---- what the load tells us through the hooks ----

const char *g_outputFile = nullptr;  // -o FILE, or null
bool g_saveAsked = false;            // a save converter asked for a file
std::string g_noTextType;            // the type that found no text form, when one did
// How the load's login went unanswered, when it did: the only questions the library asks are
// a login's, and its load then ends without a document and without a failure.
const char *g_loginDeclined = nullptr;

// ---- the progress bar ----

enum { kBarWidth = 79, kBarTextWidth = 48, kGaugeCells = 20 };

bool g_barShown = false;  // something is drawn on the line now
std::string g_barText;
int g_barPercent = -1;

void BarClear() {
    if (!g_barShown) return;
    fprintf(stderr, "\r%*s\r", kBarWidth, "");
    fflush(stderr);
    g_barShown = false;
}

void BarDraw() {
    if (g_barText.empty() && g_barPercent < 0) {
        BarClear();
        return;
    }
    char line[kBarWidth + 1];
    std::string text = g_barText;
    if (text.size() > kBarTextWidth) text = text.substr(0, kBarTextWidth - 3) + "...";
    if (g_barPercent >= 0) {
        int percent = g_barPercent > 100 ? 100 : g_barPercent;
        char cells[kGaugeCells + 1];
        int filled = percent * kGaugeCells / 100;
        for (int i = 0; i < kGaugeCells; ++i) cells[i] = i < filled ? '#' : '-';
        cells[kGaugeCells] = '\0';
        HTBoundedFormat(line, sizeof line, "%-*s [%s] %3d%%", int(kBarTextWidth), text.c_str(), cells, percent);
    } else {
        HTBoundedFormat(line, sizeof line, "%s", text.c_str());
    }
    fprintf(stderr, "\r%-*s", kBarWidth, line);
    fflush(stderr);
    g_barShown = true;
}

void BarText(const char *text) {
    g_barText = TermPrompt_printable(text);
    BarDraw();
}

void BarGauge(int percent) {
    g_barPercent = percent;
    BarDraw();
}

void BarEnd() {
    g_barText.clear();
    g_barPercent = -1;
    BarClear();
}

int Pump() { return PL_Interrupted(); }

// The progress group shows the bar until the text goes out (g_barQuiet).
bool g_barQuiet = false;
void ShowBarText(const char *text) {
    if (!g_barQuiet) BarText(text);
}
void ShowBarGauge(int percent) {
    if (!g_barQuiet) BarGauge(percent);
}
void EndBar() {
    if (!g_barQuiet) BarEnd();
}

// ---- failure messages and questions on the terminal ----

// Reports made during a load wait for its end, so that the one that says why it failed can
// take the place of the general one.
bool g_holdBoxes = false;
std::vector<std::string> g_heldBoxes;

// Prints a line of text that may hold what a server sent.
void PrintLine(const std::string &text) {
    BarClear();
    fprintf(stderr, "%s\n", TermPrompt_printable(text.c_str()).c_str());
}

void ShowBox(const ERR_Box *box) {
    // The numbered reports speak for themselves; the others keep their caption.
    std::string text = strcmp(box->caption, "Vorlan") == 0 ? box->text : std::string(box->caption) + " " + box->text;
    if (g_holdBoxes) {
        g_heldBoxes.push_back(text);
        return;
    }
    PrintLine(text);
    fflush(stderr);
}

// Shows the held reports, leaving out the one equal to drop.
void ReleaseBoxes(const std::string &drop) {
    g_holdBoxes = false;
    for (const std::string &text : g_heldBoxes) {
        if (text == drop) continue;
        PrintLine(text);
    }
    fflush(stderr);
    g_heldBoxes.clear();
}

HTUserInterface g_terminal;  // the terminal's hooks, which the ones below wrap

void Alert(const char *text) {
    BarClear();
    g_terminal.alert(text);
}

int Confirm(const char *text) {
    BarClear();
    int yes = g_terminal.confirm(text);
    if (!yes) g_loginDeclined = "refused the login given, and no other was tried";
    return yes;
}

char *Prompt(const char *message, const char *deflt) {
    BarClear();
    char *answer = g_terminal.prompt(message, deflt);
    if (!answer) g_loginDeclined = "asks for a login, and none was given";
    return answer;
}

char *PromptPassword(const char *message) {
    BarClear();
    return g_terminal.prompt_password(message);
}

// The save converters ask where to put the content: -o names the file; without it nothing is
// saved (the load then fails).
int ChooseSaveFile(const char *, const char *, char *path, size_t size) {
    g_saveAsked = true;
    if (!g_outputFile) return 0;
    return HTBoundedCopy(path, size, g_outputFile) == strlen(g_outputFile) ? 1 : 0;
}

// Met before the save converter for "www/present": content that has no text form is never
// saved without -o; its type is kept for the message.
HTSink *NoTextForm(HTRequest *, const char *, HTFormat input, HTFormat, HTSink *) {
    g_noTextType = input ? HTAtom_name(input) : "";
    return nullptr;
}

// pxdump's front-end table: reports and questions on the terminal, and while standard error
// is a terminal the progress as a one-line bar.
int RegisterFrontEnd() {
    g_terminal = TermPrompt_Hooks();
    FrontEnd table{};
    table.errors = ERR_defaultHooks();
    table.errors.showBox = ShowBox;
    table.questions = g_terminal;
    table.questions.alert = Alert;
    table.questions.confirm = Confirm;
    table.questions.prompt = Prompt;
    table.questions.prompt_password = PromptPassword;
    table.questions.choose_save_file = ChooseSaveFile;
    table.progress.pump = Pump;
    if (PL_IsTerminal(stderr)) {
        table.progress.showText = ShowBarText;
        table.progress.showGauge = ShowBarGauge;
        table.progress.busyEnd = EndBar;
    }
    if (FrontEnd_register(&table) != 0) return -1;
    PL_CatchInterrupt();
    return 0;
}

// ---- the command line ----

// The text to find in the document's code page: the command line's UTF-8 decoded (on Windows
// the command line is in the code page already).
std::string InCodePage(const char *text) {
#if defined(_WIN32)
    return text;
#else
    size_t n = strlen(text);
    std::vector<char> out(n + 2);
    HTUtf8Decoder decoder{};
    size_t used = HTUtf8_decode(&decoder, text, n, out.data());
    used += HTUtf8_flush(&decoder, out.data() + used);
    return std::string(out.data(), used);
#endif
}

bool ReadOptions(int argc, char **argv, Options *o) {
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (strcmp(arg, "-crlf") == 0) {
            o->crlf = true;
        } else if (strcmp(arg, "-source") == 0) {
            o->source = true;
        } else if (strcmp(arg, "-local") == 0) {
            o->local = true;
        } else if (strcmp(arg, "-case") == 0) {
            o->matchCase = true;
        } else if (strcmp(arg, "-find") == 0) {
            if (i + 1 >= argc || !*argv[i + 1]) {
                fprintf(stderr, "pxdump: -find needs a text\n");
                return false;
            }
            o->find = argv[++i];
        } else if (strcmp(arg, "-hotlist") == 0 || strcmp(arg, "-history") == 0) {
            ListKind kind = arg[2] == 'o' ? LIST_HOTLIST : LIST_HISTORY;
            if (o->list != LIST_NONE && o->list != kind) {
                fprintf(stderr, "pxdump: -hotlist and -history cannot be combined\n");
                return false;
            }
            o->list = kind;
        } else if (strcmp(arg, "-o") == 0 || strcmp(arg, "-ini") == 0) {
            if (i + 1 >= argc) {
                fprintf(stderr, "pxdump: %s needs a file name\n", arg);
                return false;
            }
            (arg[1] == 'o' ? o->output : o->ini) = argv[++i];
        } else if (arg[0] == '-' && arg[1] != '\0') {
            fprintf(stderr, "pxdump: unknown option %s\n", arg);
            return false;
        } else if (o->address) {
            fprintf(stderr, "pxdump: one address only\n");
            return false;
        } else {
            o->address = arg;
        }
    }
    if (o->list != LIST_NONE) {
        if (o->output || o->source || o->find || o->matchCase) {
            fprintf(stderr, "pxdump: -%s cannot be combined with -o, -source or -find\n",
                    o->list == LIST_HOTLIST ? "hotlist" : "history");
            return false;
        }
        return true;  // the address, when given, is the list's file
    }
    if (!o->address || !*o->address) {
        fprintf(stderr, "pxdump: no address given\n");
        return false;
    }
    if (o->output && o->source) {
        fprintf(stderr, "pxdump: -o and -source cannot be combined\n");
        return false;
    }
    if (o->find && (o->output || o->source)) {
        fprintf(stderr, "pxdump: -find cannot be combined with -o or -source\n");
        return false;
    }
    if (o->matchCase && !o->find) {
        fprintf(stderr, "pxdump: -case goes with -find\n");
        return false;
    }
    if (o->find) o->findText = InCodePage(o->find);
    if (o->find && o->findText.size() >= FIND_TEXT_SIZE) {
        fprintf(stderr, "pxdump: the text of -find must have at most %d characters\n", FIND_TEXT_SIZE - 1);
        return false;
    }
    if (o->output && (!*o->output || strlen(o->output) >= kSavePathSize)) {
        fprintf(stderr, "pxdump: the file name of -o must have 1 to %d characters\n", kSavePathSize - 1);
        return false;
    }
    return true;
}

// The settings: built-in defaults, then the keys of -ini FILE. The settings file is named by
// its full path, since the platform looks a bare name up elsewhere.
bool ReadSettings(const Options &o) {
    Prefs_SetDefaults();
    gApp.settingsFile[0] = '\0';
    gApp.network = o.local ? 0 : 1;
    if (!o.ini) return true;
    std::error_code ec;
    std::filesystem::path path = std::filesystem::absolute(o.ini, ec);
    FILE *probe = ec ? nullptr : fopen(path.string().c_str(), "rb");
    if (!probe) {
        fprintf(stderr, "pxdump: cannot read the settings file %s\n", o.ini);
        return false;
    }
    fclose(probe);
    std::string full = path.string();
    if (full.size() >= sizeof gApp.settingsFile) {
        fprintf(stderr, "pxdump: the settings file's path is too long: %s\n", o.ini);
        return false;
    }
    HTBoundedCopy(gApp.settingsFile, sizeof gApp.settingsFile, full.c_str());
    Prefs_Read();
    return true;
}

// A Windows path with a drive letter ("C:\dir\page.htm", "C:/dir/page.htm") names a local
// file; anything else is an address as it stands (a bare path is a file address already).
std::string AddressOf(const char *argument) {
    bool drive = ((argument[0] >= 'A' && argument[0] <= 'Z') || (argument[0] >= 'a' && argument[0] <= 'z')) &&
                 argument[1] == ':' && (argument[2] == '\\' || argument[2] == '/');
    if (!drive) return argument;
    std::string path = argument;
    HTML_PathToAddress(&path[0]);
    return "file:///" + path;
}

// ---- output ----

// Writes text whose lines end in CR LF; without crlf each CR LF becomes LF.
bool WriteLines(const char *p, size_t n, bool crlf) {
    if (crlf) return fwrite(p, 1, n, stdout) == n;
    const char *end = p + n;
    while (p < end) {
        const char *cr = static_cast<const char *>(memchr(p, '\r', size_t(end - p)));
        const char *stop = cr ? cr : end;
        if (stop > p && fwrite(p, 1, size_t(stop - p), stdout) != size_t(stop - p)) return false;
        if (!cr) break;
        if (cr + 1 < end && cr[1] == '\n') {
            p = cr + 1;  // the LF goes out with the next piece
        } else {
            if (fputc('\r', stdout) == EOF) return false;
            p = cr + 1;
        }
    }
    return true;
}

// The document's text is in the Windows code page; what pxdump prints is UTF-8.
int ToOutput(void *, const char *bytes, size_t count) {
    static std::vector<char> utf8;
    if (utf8.size() < 3 * count) utf8.resize(3 * count);
    size_t n = HTCharset_toUtf8(bytes, count, utf8.data());
    // A whole piece of the export goes straight to the file: copying it into the stream's
    // buffer first would cost as much as converting it.
    if (count >= TEXT_EXPORT_PIECE / 2) return PL_WriteDirect(stdout, utf8.data(), n) == 0 ? 0 : -1;
    return fwrite(utf8.data(), 1, n, stdout) == n ? 0 : -1;
}

int ToString(void *context, const char *bytes, size_t count) {
    static_cast<std::string *>(context)->append(bytes, count);
    return 0;
}

// Every match, as Find and then Find Again after Find Again select them, with the line of the
// text it begins in: "LINE:COLUMN:" (from 1) and the line.
bool PrintMatches(HTDocument *document, const Options &o, bool *found) {
    const std::string &text = o.findText;
    document->sel_start_element = document->sel_start_offset = -1;
    document->sel_end_element = document->sel_end_offset = -1;
    std::vector<TextExportMark> marks;
    while (Find_SelectNext(document, text.c_str(), o.matchCase))
        marks.push_back({document->sel_start_element, document->sel_start_offset, -1, -1});
    *found = !marks.empty();
    if (marks.empty()) {
        ERR_Report(ERR_NOT_FOUND, text.c_str(), nullptr);
        return true;
    }
    std::string all;
    if (TextExport_WriteMarked(document, "\n", ToString, &all, marks.data(), marks.size()) != 0) return false;
    std::vector<size_t> starts = {0};
    for (size_t at = all.find('\n'); at != std::string::npos; at = all.find('\n', at + 1)) starts.push_back(at + 1);
    const char *lineEnd = o.crlf ? "\r\n" : "\n";
    for (const TextExportMark &m : marks) {
        if (m.line < 0 || size_t(m.line) >= starts.size()) continue;
        size_t from = starts[size_t(m.line)];
        size_t to = size_t(m.line) + 1 < starts.size() ? starts[size_t(m.line) + 1] - 1 : all.size();
        if (fprintf(stdout, "%d:%d:", int(m.line) + 1, int(m.column) + 1) < 0 ||
            ToOutput(nullptr, all.data() + from, to - from) != 0 || fputs(lineEnd, stdout) == EOF)
            return false;
    }
    return true;
}

int Print(HTDocument *document, const Options &o) {
    bool ok, found = true;
    if (o.find) {
        ok = PrintMatches(document, o, &found);
    } else if (o.source) {
        if (!document->source || ByteBuffer_length(document->source) == 0) {
            fprintf(stderr, "pxdump: no source is available for this document\n");
            return kExitFailed;
        }
        ok = WriteLines(ByteBuffer_data(document->source), size_t(ByteBuffer_length(document->source)), o.crlf);
    } else {
        ok = TextExport_WriteWithFields(document, o.crlf ? "\r\n" : "\n", ToOutput, nullptr) == 0;
    }
    if (fflush(stdout) != 0 || !ok) {
        fprintf(stderr, "pxdump: cannot write the output\n");
        return kExitFailed;
    }
    return found ? kExitOk : kExitFailed;
}

// An address as it may be shown: its password masked.
std::string Shown(const char *address) {
    char *masked = HTMaskPassword(address);
    std::string shown = masked ? masked : "";
    free(masked);
    return shown;
}

// Why a load gave nothing to print, when the hooks saw why; empty otherwise.
std::string NothingToPrint(const char *address, int status) {
    std::string why;
    if (!g_noTextType.empty())
        why = std::string("is ") + g_noTextType + ", which has no text form; use -o FILE to save it";
    else if (g_saveAsked)
        why = "has no text form; use -o FILE to save it";
    else if (status == LOAD_ELSEWHERE && g_loginDeclined)
        why = g_loginDeclined;
    else if (status == LOAD_ELSEWHERE)
        why = "went to the viewer set for its type; there is no text to print";
    return why.empty() ? why : "pxdump: '" + Shown(address) + "' " + why;
}

int Show(const char *address, const Options &o) {
    Plan *plan = Plan_new(PLAN_KIND_HTML);
    if (!plan) return kExitFailed;  // reported
    // Pictures too: the browser shows one loaded by itself as a page, which has no text.
    for (const char *type : {"*/*", "image/gif", "image/x-xbitmap"})
        HTSetConversion(plan->page_request->conversions, type, "www/present", NoTextForm,
                        strcmp(type, "*/*") == 0 ? 0.3f : 0.5f, 0.0f, 0.0f);

    char normalized[LOAD_ADDRESS_SIZE];
    HTBoundedCopy(normalized, sizeof normalized, address);
    HTML_NormalizeAddress(normalized, sizeof normalized);
    HTDocAnchor *anchor = HTAnchor_parent(HTAnchor_findAddress(normalized));
    g_holdBoxes = true;
    int status = anchor ? Load_Document(plan, anchor, o.source ? 0 : LOAD_WITHOUT_SOURCE) : LOAD_FAILED;
    plan->loading = 0;
    const char *loaded = anchor && anchor->address ? anchor->address : normalized;
    std::string why = status == LOAD_SHOWN ? std::string() : NothingToPrint(loaded, status);
    char failed[ERR_REPORT_MAX + 1];
    HTBoundedFormat(failed, sizeof failed, ERR_Format(ERR_LOAD_FAILED), Shown(loaded).c_str());
    ReleaseBoxes(why.empty() ? std::string() : std::string(failed));
    if (!anchor) ERR_Report(ERR_LOAD_FAILED, Shown(normalized).c_str(), nullptr);

    int exitCode = kExitFailed;
    if (status == LOAD_SHOWN && plan->document) {
        // The text goes out now, often to the same terminal: a bar between its lines would
        // garble them, so the export's progress is not shown.
        g_barQuiet = true;
        exitCode = Print(plan->document, o);
    } else if (!why.empty()) {
        PrintLine(why);
    }
    // The record and its document go with the process, all at once: freeing them one by one
    // first would only cost time.
    return exitCode;
}

// ---- the hotlist and the global history ----

// The list's file: the one named, else the one the settings name beside the settings file (or
// in the current folder without one), as the browser keeps it beside itself.
std::string ListFile(const Options &o) {
    if (o.address && *o.address) return o.address;
    std::string name = o.list == LIST_HOTLIST ? gPrefs.hotListFile : GLOBAL_HISTORY_FILE;
    std::filesystem::path folder = gApp.settingsFile[0] ? std::filesystem::path(gApp.settingsFile).parent_path()
                                                        : std::filesystem::path(".");
    return (folder / name).string();
}

// "YYYY-MM-DDTHH:MM:SSZ", or "-" for a time the page did not give.
std::string TimeText(intptr_t when) {
    if (when <= 0) return "-";
    time_t t = static_cast<time_t>(when);
    const struct tm *calendar = gmtime(&t);
    char text[32];
    if (!calendar || !strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", calendar)) return "-";
    return text;
}

// A field of a line: in UTF-8, and with no TAB or line end of its own, which would split it.
std::string Field(const char *text) {
    std::string in = text ? text : "";
    for (char &c : in)
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    std::vector<char> utf8(3 * in.size() + 1);
    size_t n = HTCharset_toUtf8(in.data(), in.size(), utf8.data());
    return std::string(utf8.data(), n);
}

int PrintList(const Options &o) {
    const std::string path = ListFile(o);
    const char *what = o.list == LIST_HOTLIST ? "hotlist" : "global history";
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        fprintf(stderr, "pxdump: there is no %s at %s\n", what, path.c_str());
        return kExitFailed;
    }
    int read = o.list == LIST_HOTLIST ? HotList_Load(path.c_str()) : GlobalHistory_Load(path.c_str());
    if (read != 0) {
        fprintf(stderr, "pxdump: cannot read the %s at %s\n", what, path.c_str());
        return kExitFailed;
    }
    StringTable *table = o.list == LIST_HOTLIST ? HotList_Table() : GlobalHistory_Table();
    // The history is shown as the History dialog shows it: newest first.
    if (o.list == LIST_HISTORY) StringTable_sortByTag(table);
    const char *eol = o.crlf ? "\r\n" : "\n";
    bool ok = true;
    for (int i = 0; i < StringTable_count(table); ++i) {
        const char *key = nullptr, *value = nullptr;
        intptr_t tag = 0;
        StringTable_get(table, i, &key, &value, &tag);
        std::string line = o.list == LIST_HOTLIST
                               ? Field(key) + "\t" + Field(value)
                               : Field(value) + "\t" + Field(key) + "\t" + TimeText(tag);
        line += eol;
        ok = fwrite(line.data(), 1, line.size(), stdout) == line.size() && ok;
    }
    if (fflush(stdout) != 0 || !ok) {
        fprintf(stderr, "pxdump: cannot write the output\n");
        return kExitFailed;
    }
    return kExitOk;
}

int Save(const char *address, const Options &o) {
    g_outputFile = o.output;
    if (Load_Download(address) != 0) return kExitFailed;  // reported
    if (g_saveAsked) return kExitOk;
    PrintLine("pxdump: '" + Shown(address) + "' gave nothing to save; " + o.output + " was not written");
    return kExitFailed;
}

}  // namespace

int main(int argc, char **argv) {
    Options o;
    if (!ReadOptions(argc, argv, &o)) {
        fputs(kUsage, stderr);
        return kExitUsage;
    }
    if (!ReadSettings(o)) return kExitUsage;
    PL_BinaryOutput(stdout);
    // The export hands its text on in pieces of this size; a stream buffer of the same size
    // passes each whole piece to the system in one write.
    static char outputBuffer[TEXT_EXPORT_PIECE];
    setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
#if defined(_WIN32)
    o.crlf = true;  // the platform's own line ends
#endif
    if (RegisterFrontEnd() != 0) return kExitFailed;
    if (o.list != LIST_NONE) return PrintList(o);

    // The socket library, or with -local the stubs that fail at once (a failure to start it
    // has been reported; local files still load).
    NET_Bind(gApp.network);
    std::string address = AddressOf(o.address);
    int code = o.output ? Save(address.c_str(), o) : Show(address.c_str(), o);
    BarEnd();
    HTFTP_closeAll();
    HTNews_closeConnection();
    NET_Unbind();
    return code;
}
