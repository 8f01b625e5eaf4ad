// HTListPage.cpp — reading and writing the pages of links that hold the hotlist and the
// global history.
//
// The reader is a markup sink behind the program's SGML parser. Character data arrives as
// characters, blocks and entities alike (the parser hands runs of plain text on as blocks), and
// in UTF-8 when the reply or the page's META says so; all of it is collected in the code page.
// Attribute values reach a markup sink as written, so the reader decodes the references in an
// HREF itself: the writer escapes "&" there, and only a reference ended by ';' counts, so a
// bare "&" in a page edited by hand stays what it was.

#include "HTListPage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>

#include "ERR.h"
#include "FileIO.h"
#include "HTAccess.h"
#include "HTAnchor.h"
#include "HTBounded.h"
#include "HTCharset.h"
#include "HTMIME.h"
#include "HTMLDTD.h"
#include "HTParse.h"
#include "HTString.h"
#include "ModulePath.h"
#include "Prefs.h"
#include "SGML.h"
#include "StringTable.h"

namespace {

const char kModule[] = "HTListPage";

// How many names beside the list's file a write tries before it gives up.
const int kTemporaryTries = 100;

struct Reader : HTMarkupSink {
    int kind;
    HTListPage_Found found;
    std::string base;     // the page's own address, against which HREFs are made absolute
    std::string href;     // the open anchor's HREF, decoded
    std::string text;     // its text so far, in the code page
    intptr_t time;        // the visit time its NAME gives
    bool in_anchor;       // between the start of an A with an HREF and its end
    bool href_usable;     // the HREF fits (a longer one would be cut into another address)
    bool utf8;            // character data arrives in UTF-8
    bool charset_known;   // the reply or a META named the charset: later METAs change nothing
    HTUtf8Decoder decoder;
};

// ---- references in attribute values ----

int EntityNamed(const std::string &name) {
    for (int i = 0; i < HTML_ENTITIES; ++i) {
        const char *entity = HTML_entityName(i);
        if (entity && name == entity) return i;
    }
    return -1;
}

// The code-page character a reference from after its '&' up to its ';' stands for, or -1.
int ReferenceCharacter(const std::string &body) {
    if (body.empty()) return -1;
    if (body[0] != '#') {
        int entity = EntityNamed(body);
        return entity < 0 ? -1 : HTML_entityCharacter(entity);
    }
    size_t i = 1;
    int base = 10;
    if (i < body.size() && (body[i] == 'x' || body[i] == 'X')) {
        base = 16;
        ++i;
    }
    if (i == body.size()) return -1;
    uint32_t code = 0;
    for (; i < body.size(); ++i) {
        char c = body[i];
        int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 99;
        if (v >= base) return -1;
        if (code <= 0x10FFFF) code = code * static_cast<uint32_t>(base) + static_cast<uint32_t>(v);
    }
    if (code == 0 || code > 0x10FFFF) return '?';
    return HTCharset_fromUnicode(code);
}

// An attribute value with its references (those ended by ';') decoded.
std::string Decoded(const char *value) {
    std::string out;
    for (const char *p = value; *p; ++p) {
        if (*p == '&') {
            const char *semi = p + 1;
            while (*semi && *semi != ';' && *semi != '&' && semi - p <= 12) ++semi;
            if (*semi == ';') {
                int c = ReferenceCharacter(std::string(p + 1, semi));
                if (c > 0) {
                    out += static_cast<char>(c);
                    p = semi;
                    continue;
                }
            }
        }
        out += *p;
    }
    return out;
}

// ---- the markup sink ----

void PutCodePage(Reader *me, char c) {
    if (!me->in_anchor) return;
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    if (c == ' ' && me->text.empty() && me->kind == HTLISTPAGE_HOTLIST) return;
    if (me->text.size() < HTLISTPAGE_TEXT_MAX) me->text += c;
}

void PutBytes(Reader *me, const char *b, size_t n) {
    if (!me->in_anchor) {
        // Outside an anchor nothing is kept, but a UTF-8 sequence must not run on into one.
        if (me->utf8) me->decoder = HTUtf8Decoder{};
        return;
    }
    if (!me->utf8) {
        for (size_t i = 0; i < n; ++i) PutCodePage(me, b[i]);
        return;
    }
    char decoded[257];
    while (n > 0) {
        size_t slice = n < 256 ? n : 256;
        size_t got = HTUtf8_decode(&me->decoder, b, slice, decoded);
        for (size_t i = 0; i < got; ++i) PutCodePage(me, decoded[i]);
        b += slice;
        n -= slice;
    }
}

void FlushDecoder(Reader *me) {
    char mark;
    if (me->utf8 && HTUtf8_flush(&me->decoder, &mark)) PutCodePage(me, mark);
}

void ReaderPutCharacter(HTSink *sink, char c) { PutBytes(static_cast<Reader *>(sink), &c, 1); }

void ReaderPutString(HTSink *sink, const char *s) {
    if (s) PutBytes(static_cast<Reader *>(sink), s, strlen(s));
}

void ReaderPutBlock(HTSink *sink, const char *b, int len) {
    if (len > 0) PutBytes(static_cast<Reader *>(sink), b, static_cast<size_t>(len));
}

void ReaderPutEntity(HTMarkupSink *sink, int entity_number) {
    Reader *me = static_cast<Reader *>(sink);
    if (entity_number < 0 || entity_number >= HTML_ENTITIES) return;
    FlushDecoder(me);
    PutCodePage(me, static_cast<char>(HTML_entityCharacter(entity_number)));
}

void ReaderPutReference(HTMarkupSink *sink, uint32_t code_point) {
    Reader *me = static_cast<Reader *>(sink);
    FlushDecoder(me);
    bool none = code_point == 0 || code_point > 0x10FFFF;
    PutCodePage(me, static_cast<char>(none ? '?' : HTCharset_fromUnicode(code_point)));
}

// The decimal time of a NAME: 0 unless it is digits alone (blanks around them allowed).
intptr_t TimeOf(const char *name) {
    if (!name) return 0;
    const char *p = name;
    while (*p == ' ' || *p == '\t') ++p;
    uint64_t value = 0;
    const char *digits = p;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + static_cast<uint64_t>(*p - '0');
        if (value > static_cast<uint64_t>(INTPTR_MAX)) return 0;
    }
    if (p == digits) return 0;
    while (*p == ' ' || *p == '\t') ++p;
    return *p ? 0 : static_cast<intptr_t>(value);
}

void NoteCharset(Reader *me, const char *charset, const char *http_equiv, const char *content) {
    if (me->charset_known) return;
    char type[64], named[64] = "";
    if (charset)
        HTMIME_splitContentType(charset, named, sizeof named, type, sizeof type);
    else if (http_equiv && content && strcasecomp(http_equiv, "Content-Type") == 0)
        HTMIME_splitContentType(content, type, sizeof type, named, sizeof named);
    if (!named[0]) return;
    me->charset_known = true;
    me->utf8 = HTCharset_isUtf8(named) != 0;
    me->decoder = HTUtf8Decoder{};
}

void ReaderStartElement(HTMarkupSink *sink, int element, const char *present, const char *const *value) {
    Reader *me = static_cast<Reader *>(sink);
    auto val = [&](int i) -> const char * { return present && present[i] && value ? value[i] : nullptr; };
    if (element == HTML_META) {
        NoteCharset(me, val(HTML_META_CHARSET), val(HTML_META_HTTP_EQUIV), val(HTML_META_CONTENT));
        return;
    }
    if (element != HTML_A) return;
    FlushDecoder(me);
    me->decoder = HTUtf8Decoder{};
    me->text.clear();
    // An A without an HREF (a name for a place in the page) is no link: it adds nothing.
    const char *href = val(HTML_A_HREF);
    me->in_anchor = href != nullptr;
    if (!href) return;
    me->href = Decoded(href);
    me->href_usable = me->href.size() <= HTLISTPAGE_HREF_MAX;
    if (me->href_usable) {
        HTSimplify(&me->href[0]);
        me->href.resize(strlen(me->href.c_str()));
    }
    me->time = TimeOf(val(HTML_A_NAME));
}

// The link just ended, made absolute and without a password, handed on.
void EndAnchor(Reader *me) {
    me->in_anchor = false;
    if (!me->href_usable) return;
    if (me->kind == HTLISTPAGE_HOTLIST) {
        while (!me->text.empty() && me->text.back() == ' ') me->text.pop_back();
        if (me->text.empty()) return;
    }
    std::string href = me->href;
    char *trimmed = HTStrip(&href[0]);
    char *absolute = HTParse(trimmed, me->base.c_str(), PART_ALL);
    char *stored = absolute ? HTStripPassword(absolute) : nullptr;
    if (stored && strlen(stored) <= HTLISTPAGE_HREF_MAX) me->found(stored, me->text.c_str(), me->time);
    free(stored);
    free(absolute);
}

void ReaderEndElement(HTMarkupSink *sink, int element) {
    Reader *me = static_cast<Reader *>(sink);
    if (element != HTML_A || !me->in_anchor) return;
    FlushDecoder(me);
    EndAnchor(me);
}

void ReaderFree(HTSink *sink) { delete static_cast<Reader *>(sink); }

void ReaderAbort(HTSink *sink, int) { delete static_cast<Reader *>(sink); }

const HTMarkupSinkClass kReaderClass = {
    {"ListPageReader", ReaderFree, ReaderAbort, ReaderPutCharacter, ReaderPutString, ReaderPutBlock},
    ReaderStartElement,
    ReaderEndElement,
    ReaderPutEntity,
    ReaderPutReference,
};

// ---- writing ----

void AppendText(std::string &out, const char *s) {
    for (; s && *s; ++s) {
        switch (*s) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += *s; break;
        }
    }
}

void AppendAddress(std::string &out, const char *s) {
    for (; s && *s; ++s) {
        switch (*s) {
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += *s; break;
        }
    }
}

std::string PageOf(const StringTable *table, int kind) {
    std::string page = kind == HTLISTPAGE_HISTORY ? "<title>Global History</title>\n\n<h1>Global History Page</h1>\n"
                                                  : "<title>HotList</title>\n\n<h1>HotList Page</h1>\n";
    for (int i = 0; i < StringTable_count(table); ++i) {
        const char *key = nullptr, *value = nullptr;
        intptr_t tag = 0;
        if (StringTable_get(table, i, &key, &value, &tag) != 0 || !key) continue;
        const char *address = kind == HTLISTPAGE_HISTORY ? key : value;
        const char *title = kind == HTLISTPAGE_HISTORY ? value : key;
        if (!address) continue;
        if (!title) title = address;
        page += "<a href=\"";
        AppendAddress(page, address);
        page += '"';
        if (kind == HTLISTPAGE_HISTORY) {
            char name[32];
            HTBoundedFormat(name, sizeof name, " name=\"%llu\"",
                            static_cast<unsigned long long>(tag < 0 ? 0 : static_cast<uint64_t>(tag)));
            page += name;
        }
        page += '>';
        AppendText(page, title);
        page += "</a><p>\n";
    }
    return page;
}

bool Missing(const std::string &path) {
    std::error_code ec;
    std::filesystem::file_status status = std::filesystem::status(path, ec);
    return status.type() == std::filesystem::file_type::not_found;
}

// A new file beside path, its name in *made; null when none could be made.
FILE *CreateBeside(const std::string &path, std::string *made) {
    for (int n = 0; n < kTemporaryTries; ++n) {
        std::string name = path + ".new";
        if (n) name += std::to_string(n);
        if (FILE *fp = PL_CreateNewFile(name.c_str())) {
            *made = name;
            return fp;
        }
        if (Missing(name)) return nullptr;  // not a name clash: the folder cannot take a file
    }
    return nullptr;
}

int Write(const char *path, const StringTable *table, int kind) {
    const std::string page = PageOf(table, kind);
    std::string temporary;
    FILE *fp = CreateBeside(path, &temporary);
    if (!fp) return -1;
    bool written = fwrite(page.data(), 1, page.size(), fp) == page.size() && PL_SyncFile(fp) == 0;
    written = fclose(fp) == 0 && written;
    if (!written || PL_ReplaceFile(temporary.c_str(), path) != 0) {
        remove(temporary.c_str());
        return -1;
    }
    return 0;
}

}  // namespace

HTSink *HTListPage_newReader(HTRequest *request, int kind, HTListPage_Found found) {
    Reader *me = new (std::nothrow) Reader();
    if (!me) {
        ERR_OutOfMemory(kModule, "HTListPage_newReader");
        return nullptr;
    }
    me->isa = &kReaderClass;
    me->kind = kind;
    me->found = found;
    try {
        if (request && request->anchor && request->anchor->address) me->base = request->anchor->address;
    } catch (const std::bad_alloc &) {
        delete me;
        ERR_OutOfMemory(kModule, "HTListPage_newReader");
        return nullptr;
    }
    HTAtom *charset = request ? request->content_charset : nullptr;
    me->charset_known = charset != nullptr;
    me->utf8 = charset && HTCharset_isUtf8(HTAtom_name(charset));
    HTSink *parser = SGML_new(&HTML_dtd, me);
    if (!parser) delete me;
    return parser;
}

size_t HTListPage_normalizeTitle(const char *title, int kind, char *out, size_t size) {
    if (!out || size == 0) return 0;
    const char *p = title ? title : "";
    if (kind == HTLISTPAGE_HOTLIST)
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
    size_t n = 0;
    for (; *p && n < HTLISTPAGE_TEXT_MAX && n + 1 < size; ++p)
        out[n++] = *p == '\t' || *p == '\n' || *p == '\r' ? ' ' : *p;
    if (kind == HTLISTPAGE_HOTLIST)
        while (n > 0 && out[n - 1] == ' ') --n;
    out[n] = '\0';
    return n;
}

int HTListPage_write(const char *path, const StringTable *table, int kind) {
    if (!path || !*path) return -1;
    try {
        return Write(path, table, kind);
    } catch (const std::bad_alloc &) {
        ERR_OutOfMemory(kModule, "HTListPage_write");
        return -1;
    }
}

bool HTListPage_ready(HTListPage_List *list) {
    if (!list->ready) list->ready = StringTable_init(&list->table) == 0;
    return list->ready;
}

int HTListPage_load(HTListPage_List *list, const char *path, HTFormat output) {
    HTListPage_release(list);
    if (!HTListPage_ready(list)) return -1;
    list->path = path ? path : "";
    list->loaded = HTListPage_read(path, output) == 0;
    return list->loaded ? 0 : -1;
}

void HTListPage_release(HTListPage_List *list) {
    if (list->ready) StringTable_release(&list->table);
    list->ready = false;
    list->loaded = false;
}

size_t HTListPage_programFile(const char *name, char *out, size_t size) {
    if (!out || size == 0) return 0;
    out[0] = '\0';
    if (!gApp.programDirectory[0] || !name || !*name) return 0;
    size_t n = HTBoundedFormat(out, size, "%s%c%s", gApp.programDirectory, PL_PATH_SEPARATOR, name);
    if (n + 1 >= size) {
        out[0] = '\0';  // cut short, it would name another file
        return 0;
    }
    return n;
}

size_t HTListPage_fileAddress(const char *path, char *out, size_t size) {
    if (!out || size == 0) return 0;
    out[0] = '\0';
    if (!path) return 0;
    std::string address = "file:///";
    // A path from the root already has the separator "file://" wants before it.
    const char *p = path[0] == '/' ? path + 1 : path;
    for (; *p; ++p) {
        switch (*p) {
        case '\\': address += '/'; break;
        case ':': address += '|'; break;
        case '%': address += "%25"; break;
        case '#': address += "%23"; break;
        case '?': address += "%3F"; break;
        default: address += *p; break;
        }
    }
    if (address.size() + 1 > size) return 0;
    return HTBoundedCopy(out, size, address.c_str());
}

int HTListPage_read(const char *path, HTFormat output) {
    if (!path || !*path) return -1;
    int64_t size = 0;
    FILE *fp = PL_OpenRegularFile(path, false, &size);
    if (!fp) return Missing(path) ? 0 : -1;
    char address[HTLISTPAGE_HREF_MAX + 4 + 1];
    HTRequest *request = HTListPage_fileAddress(path, address, sizeof address) ? HTRequest_new() : nullptr;
    HTAnchor *anchor = request ? HTAnchor_findAddress(address) : nullptr;
    int result = -1;
    if (anchor) {
        HTFormat_initRequest(request->conversions);
        request->output_format = output;
        request->anchor = HTAnchor_parent(anchor);
        // The parser copies what it reads into the page source of a load; this one has none.
        HTLoadContext *context = HTLoadContext_get();
        HTLoadContext_set(nullptr);
        HTContentLength = size;
        result = HTParseFile(HTAtom_for("text/html"), fp, request) == HT_LOAD_DONE ? 0 : -1;
        HTContentLength = 0;
        HTLoadContext_set(context);
    }
    HTRequest_delete(request);
    fclose(fp);
    return result;
}
