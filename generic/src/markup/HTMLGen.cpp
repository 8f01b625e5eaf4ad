// HTMLGen.cpp — writing markup back out as HTML text, and the headings and entries of
// directory listings.
//
// Output goes through an 80-byte line buffer. When it fills, the line is broken at the best
// break point seen: after a sentence end rather than after a comma, after any space rather
// than nowhere; a line with no break point at all is written as it is. Every tag ends its own
// line, so tags never share a line with the text after them.
#include "HTMLGen.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "ERR.h"
#include "HTBounded.h"
#include "HTMLDTD.h"
#include "HTParse.h"

namespace {

const int kLineSize = 80;

struct Generator : HTMarkupSink {
    HTSink *target;
    HTSinkClass target_class;
    char buffer[kLineSize];
    int used;
    int break_at;      // position of the break point, meaningful when rank > 0
    int rank;          // 0 none, 1 after a space or at a tag, 2-5 after a space following , ; : .
    bool drop_break;   // the break point is a space, left out when the line is broken there
    bool preformatted;
};

void Flush(Generator *me) {
    if (me->used > 0) me->target_class.put_block(me->target, me->buffer, me->used);
    me->used = 0;
}

void BreakLine(Generator *me) {
    // A break at the very start that keeps its byte would write an empty line and leave the
    // buffer full, so such a line is written whole like one without a break point.
    if (me->rank > 0 && (me->break_at > 0 || me->drop_break)) {
        char saved = me->buffer[me->break_at];
        me->buffer[me->break_at] = '\n';
        me->target_class.put_block(me->target, me->buffer, me->break_at + 1);
        me->buffer[me->break_at] = saved;
        int from = me->drop_break ? me->break_at + 1 : me->break_at;
        memmove(me->buffer, me->buffer + from, static_cast<size_t>(me->used - from));
        me->used -= from;
    } else {
        me->target_class.put_block(me->target, me->buffer, me->used);
        me->used = 0;
    }
    me->rank = 0;
    me->drop_break = false;
}

void Put(Generator *me, char c) {
    me->buffer[me->used++] = c;
    if (c == '\n') {
        Flush(me);
        me->rank = 0;
        me->drop_break = false;
        return;
    }
    if (!me->preformatted && c == ' ') {
        int rank = 1;
        if (me->used >= 2) {
            const char *p = strchr(",;:.", me->buffer[me->used - 2]);
            if (p && *p) rank = 2 + static_cast<int>(p - ",;:.");
        }
        if (rank >= me->rank) {
            me->break_at = me->used - 1;
            me->rank = rank;
            me->drop_break = true;
        }
    }
    if (me->used == kLineSize) BreakLine(me);
}

void PutText(Generator *me, const char *s) {
    for (; *s; ++s) Put(me, *s);
}

void TagBreak(Generator *me) {
    me->break_at = me->used;
    me->rank = 1;
    me->drop_break = false;
}

void GenPutCharacter(HTSink *sink, char c) { Put(static_cast<Generator *>(sink), c); }

void GenPutString(HTSink *sink, const char *s) {
    if (s) PutText(static_cast<Generator *>(sink), s);
}

void GenPutBlock(HTSink *sink, const char *b, int len) {
    Generator *me = static_cast<Generator *>(sink);
    for (int i = 0; i < len; ++i) Put(me, b[i]);
}

bool KnownElement(int element) { return element >= 0 && element < HTML_ELEMENTS; }

void GenStartElement(HTMarkupSink *sink, int element, const char *present, const char *const *value) {
    Generator *me = static_cast<Generator *>(sink);
    if (!KnownElement(element)) return;
    const HTTag &tag = HTML_dtd.tags[element];
    // Spaces between attributes may break the line even inside preformatted text.
    bool was_preformatted = me->preformatted;
    me->preformatted = false;
    Put(me, '<');
    PutText(me, tag.name);
    for (int i = 0; i < tag.number_of_attributes; ++i) {
        if (!present || !present[i]) continue;
        Put(me, ' ');
        PutText(me, tag.attributes[i]);
        if (value && value[i]) {
            Put(me, '=');
            Put(me, '"');
            // A break inside a value would change the value.
            me->preformatted = true;
            PutText(me, value[i]);
            me->preformatted = false;
            Put(me, '"');
        }
    }
    PutText(me, ">\n");
    if (tag.contents != SGML_EMPTY) TagBreak(me);
    me->preformatted = element == HTML_PRE ? true : was_preformatted;
}

void GenEndElement(HTMarkupSink *sink, int element) {
    Generator *me = static_cast<Generator *>(sink);
    if (!KnownElement(element)) return;
    const HTTag &tag = HTML_dtd.tags[element];
    if (tag.contents != SGML_EMPTY) TagBreak(me);
    PutText(me, "</");
    PutText(me, tag.name);
    PutText(me, ">\n");
    if (element == HTML_PRE) me->preformatted = false;
}

void GenPutEntity(HTMarkupSink *sink, int entity_number) {
    Generator *me = static_cast<Generator *>(sink);
    const char *name = HTML_entityName(entity_number);
    if (!name) return;
    Put(me, '&');
    PutText(me, name);
    Put(me, ';');
}

void GenPutReference(HTMarkupSink *sink, uint32_t code_point) {
    Generator *me = static_cast<Generator *>(sink);
    char number[16];
    HTBoundedFormat(number, sizeof number, "&#%lu;", static_cast<unsigned long>(code_point));
    PutText(me, number);
}

// The end: the text still buffered, then a line end, then the target's own end.
void GenFree(HTSink *sink) {
    Generator *me = static_cast<Generator *>(sink);
    Flush(me);
    me->target_class.put_character(me->target, '\n');
    me->target_class.free(me->target);
    free(me);
}

// An aborted generator ends like a complete one: the target keeps what was written.
void GenAbort(HTSink *sink, int error) { GenFree(sink); }

const HTMarkupSinkClass kGeneratorClass = {
    {"text/html", GenFree, GenAbort, GenPutCharacter, GenPutString, GenPutBlock},
    GenStartElement,
    GenEndElement,
    GenPutEntity,
    GenPutReference,
};

void StartPlain(Generator *me, int element) {
    const char present[SGML_MAX_ATTRIBUTES] = {};
    const char *const value[SGML_MAX_ATTRIBUTES] = {};
    GenStartElement(me, element, present, value);
}

void PlainEnd(HTSink *sink) {
    Generator *me = static_cast<Generator *>(sink);
    GenEndElement(me, HTML_PRE);
    GenEndElement(me, HTML_BODY);
    GenEndElement(me, HTML_HTML);
    GenFree(me);
}

void PlainAbort(HTSink *sink, int error) { PlainEnd(sink); }

// Plain text is a byte sink only; the markup members stay for the generator's own calls.
const HTMarkupSinkClass kPlainToHTMLClass = {
    {"plaintexttoHTML", PlainEnd, PlainAbort, GenPutCharacter, GenPutString, GenPutBlock},
    GenStartElement,
    GenEndElement,
    GenPutEntity,
    GenPutReference,
};

Generator *NewGenerator(HTSink *target, const HTMarkupSinkClass *cls, const char *operation) {
    if (!target) return nullptr;
    Generator *me = static_cast<Generator *>(calloc(1, sizeof(Generator)));
    if (!me) {
        ERR_OutOfMemory("HTMLGen", operation);
        return nullptr;
    }
    me->isa = cls;
    me->target = target;
    me->target_class = *target->isa;
    return me;
}

// The part of an address after its last slash, or the whole when it has none.
const char *LastSegment(const char *path) {
    const char *slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

std::string Unescaped(std::string s) {
    HTUnEscape(&s[0]);
    s.resize(strlen(s.c_str()));
    return s;
}

}  // namespace

HTMarkupSink *HTMLGenerator(HTSink *target) {
    return NewGenerator(target, &kGeneratorClass, "HTMLGenerator");
}

HTSink *PlainToHTML(HTRequest *request, const char *param, HTFormat input, HTFormat output, HTSink *target) {
    Generator *me = NewGenerator(target, &kPlainToHTMLClass, "PlainToHTML");
    if (!me) return nullptr;
    StartPlain(me, HTML_HTML);
    StartPlain(me, HTML_BODY);
    StartPlain(me, HTML_PRE);
    return me;
}

void HTStartAnchor(HTMarkupSink *sink, const char *name, const char *address) {
    char present[HTML_A_ATTRIBUTES] = {};
    const char *value[HTML_A_ATTRIBUTES] = {};
    if (name) {
        present[HTML_A_NAME] = 1;
        value[HTML_A_NAME] = name;
    }
    if (address) {
        present[HTML_A_HREF] = 1;
        value[HTML_A_HREF] = address;
    }
    HTMarkupSink_class(sink)->start_element(sink, HTML_A, present, value);
}

void HTDirTitles(HTMarkupSink *sink, HTDocAnchor *anchor) {
    const HTMarkupSinkClass *cls = HTMarkupSink_class(sink);
    const char present[SGML_MAX_ATTRIBUTES] = {};
    const char *const value[SGML_MAX_ATTRIBUTES] = {};

    char *address = HTAnchor_address(anchor);
    char *parsed = HTParse(address ? address : "", "", PART_PATH + PART_PUNCTUATION);
    free(address);
    std::string path = parsed ? parsed : "";
    free(parsed);
    // A directory named with a '/' at its end is the directory before it: same title and
    // heading, and its parent is ".." from there.
    const bool trailing = path.size() > 1 && path.back() == '/';
    if (trailing) path.pop_back();

    const char *raw_last = LastSegment(path.c_str());
    std::string last = Unescaped(raw_last);

    cls->start_element(sink, HTML_TITLE, present, value);
    cls->put_string(sink, last.empty() ? "Welcome " : last.c_str());
    cls->put_string(sink, " directory");
    cls->end_element(sink, HTML_TITLE);

    cls->start_element(sink, HTML_H1, present, value);
    cls->put_string(sink, last.empty() ? "Welcome" : last.c_str());
    cls->end_element(sink, HTML_H1);

    size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash + 1 == path.size()) return;
    // The link is relative to the listing's own address, so it keeps the segment as escaped
    // in the address: an escaped slash inside a name must not become a path separator.
    std::string up = trailing ? std::string("..") : std::string(raw_last) + "/..";
    HTStartAnchor(sink, "", up.c_str());
    cls->put_string(sink, "Up to ");
    std::string parent = path.substr(0, slash);
    size_t before = parent.rfind('/');
    std::string parent_name = before == std::string::npos ? parent : parent.substr(before + 1);
    cls->put_string(sink, parent_name.empty() ? "/" : Unescaped(parent_name).c_str());
    cls->end_element(sink, HTML_A);
}

void HTDirEntry(HTMarkupSink *sink, const char *directory_path, const char *entry_name) {
    const HTMarkupSinkClass *cls = HTMarkupSink_class(sink);
    char *escaped = HTEscape(entry_name ? entry_name : "", ESC_SAFE_PLUS);
    if (!escaped) return;
    // Without a directory path the entry is named relative to the listing itself.
    std::string address = directory_path && *directory_path
                              ? std::string(directory_path) + "/" + escaped
                              : std::string(escaped);
    free(escaped);
    HTStartAnchor(sink, nullptr, address.c_str());
    cls->put_string(sink, entry_name ? entry_name : "");
    cls->end_element(sink, HTML_A);
}
