// SGML.cpp — the SGML parser: bytes in, elements, entities and text out to a markup sink.
//
// One state machine takes every byte. Each byte is also copied into the page-source buffer of
// the current load (with a CR before every LF, as View Source shows it) and counted for the
// progress gauge. Runs of plain text that need no decision are handed to the sink as blocks,
// and tags of a bare name ("<B>", "</B>") are taken whole, which is what keeps large pages
// fast; the sink sees the same calls in the same order as when the machine takes every byte.
//
// The open-element stack holds only elements with content (never EMPTY or CHARACTER ones), and
// an end tag closes an element only when it is the one on top.
//
// Pages leave the end tags of table rows and cells out, so those are implied: a cell ends at
// the next cell or row of its table, a row at the next row, and every part of a table at the
// end of the table or of the part that holds it. Without that every cell would nest in the
// one before it. The parts are found by name, so any element table may have them or not.
//
// A comment runs from "<!--" to the next "-->", whatever it holds: pages comment out whole
// stretches of markup. Any other "<!" declaration is skipped to its first ">".
//
// An entity or character reference ends at the first byte that cannot belong to it. A ';'
// there is part of the reference; any other byte is read again as text, so "AT&T<BR>" keeps
// its tag. A reference that names nothing stays in the text as it was written.
#include "SGML.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ByteBuffer.h"
#include "ERR.h"
#include "HTAccess.h"
#include "TextScan.h"
#include "WAIT.h"

namespace {

enum State {
    InText,
    InLiteral,
    InTagName,
    AfterTagName,
    InAttrName,
    AfterAttrName,
    AfterEquals,
    InAttrValue,
    AfterAmpersand,
    InCharRef,
    InSingleQuoted,
    InDoubleQuoted,
    InEndTag,
    InEntityName,
    InJunkTag,
    AfterBang,      // "<!": a comment if two hyphens follow, else a declaration to skip
    AfterBangDash,  // "<!-"
    InComment,      // up to the next "--" directly followed by ">"
};

// Contents code of the kind that recognises entities but is not an element of ours.
const int kContentsRCData = 3;

// Bytes taken between two progress reports in a block. The progress routine throttles itself
// to one pump per 10 ms; the copy loops test the cancel flag only between blocks, so reporting
// once per slice of a block is as prompt as reporting per byte.
const int kProgressSlice = 4096;

const size_t kFirstTokenSize = 128;

struct Parser : HTSink {
    const SGML_dtd *dtd;
    HTMarkupSink *target;
    HTMarkupSinkClass actions;  // a copy of the target's class

    State state;

    // The current name or value. Always one byte of room beyond size for the terminator.
    char *token;
    size_t token_size;
    size_t token_capacity;
    bool token_lost;  // memory ran out: the rest of the document's long tokens are cut

    const HTTag *tag;  // the current element
    int tag_number;
    int attribute;     // -1 for none
    int comment_dashes;  // hyphens just read inside a comment, counted up to 2
    char present[SGML_MAX_ATTRIBUTES];
    char *value[SGML_MAX_ATTRIBUTES];

    int *open;  // element numbers of the open-element stack, bottom first
    int open_depth;
    int open_capacity;
    // Cached from the top of the stack: where entities count and where text ends only at the
    // element's own end tag.
    bool entities_active;
    bool literal_top;
    size_t top_name_length;

    int64_t count;
    int64_t expected;  // at most INT32_MAX, the range of the gauge
    bool full_reported;
    int64_t limit;     // the most bytes a document may have

    ByteBuffer *source;
    bool source_lost;

    // Entity numbers in name order, so look-ups never depend on the order of the table itself.
    int *entity_order;
    // The element names hashed: element number + 1 per slot, 0 for none (open addressing, a
    // power of two slots, at most a quarter of them used).
    int *tag_slots;
    unsigned tag_mask;

    // The current tag's attribute values, back to back, each terminated; value[] points into
    // it. Emptied at every tag, so a tag's values cost no allocation of their own.
    char *values;
    size_t values_size;
    size_t values_capacity;

    // The element numbers of the table parts, -1 when the element table has none.
    int table, caption, row, cell, header_cell;
};

// Letters and digits, looked up: the token loops test every byte of every name with it.
struct AlnumTable {
    bool is[256];
    AlnumTable() : is() {
        for (int c = 0; c < 256; ++c) is[c] = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    }
};
const AlnumTable kAlnum;

inline bool IsAlnum(unsigned char c) { return kAlnum.is[c]; }

inline unsigned char Upper(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c; }

// Names in the tables are upper case, so a token is folded once and then compared exactly.
void FoldToUpper(char *s) {
    for (; *s; ++s) *s = static_cast<char>(Upper(static_cast<unsigned char>(*s)));
}

// strcmp for the short names of the tables, without the cost of a library call.
inline int CompareNames(const char *a, const char *b) {
    while (*a && *a == *b) ++a, ++b;
    return static_cast<unsigned char>(*a) - static_cast<unsigned char>(*b);
}

// ---- the token ----

void TokenGrow(Parser *me, char c) {
    if (me->token_lost) return;
    size_t capacity = me->token_capacity * 2;
    char *grown = capacity > me->token_capacity ? static_cast<char *>(realloc(me->token, capacity)) : nullptr;
    if (!grown) {
        // One report per document: a box for every byte of a huge value would bury the user.
        me->token_lost = true;
        ERR_OutOfMemory("HTChunk", "HTChunkPutc");
        return;
    }
    me->token = grown;
    me->token_capacity = capacity;
    me->token[me->token_size++] = c;
}

inline void TokenPut(Parser *me, char c) {
    if (me->token_size + 1 < me->token_capacity)
        me->token[me->token_size++] = c;
    else
        TokenGrow(me, c);
}

// Appends a run of bytes: the same as TokenPut for each, in one copy.
void TokenAppend(Parser *me, const char *b, size_t n) {
    if (n == 0) return;
    if (n >= me->token_capacity - me->token_size && !me->token_lost) {
        size_t capacity = me->token_capacity;
        while (capacity > 0 && n >= capacity - me->token_size)
            capacity = capacity * 2 > capacity ? capacity * 2 : 0;  // 0: no size is large enough
        char *grown = capacity ? static_cast<char *>(realloc(me->token, capacity)) : nullptr;
        if (grown) {
            me->token = grown;
            me->token_capacity = capacity;
        } else {
            me->token_lost = true;
            ERR_OutOfMemory("HTChunk", "HTChunkPutc");
        }
    }
    size_t room = me->token_capacity - 1 - me->token_size;
    if (n > room) n = room;
    memcpy(me->token + me->token_size, b, n);
    me->token_size += n;
}

inline void TokenClear(Parser *me) { me->token_size = 0; }

inline char *TokenText(Parser *me) {
    me->token[me->token_size] = '\0';
    return me->token;
}

// Fills order with 0..n-1 sorted by the names (insertion sort: the tables are nearly sorted).
template <typename NameOf, typename Compare>
void SortNumbers(int *order, int n, NameOf name_of, Compare compare) {
    for (int i = 0; i < n; ++i) {
        int j = i;
        while (j > 0 && compare(name_of(order[j - 1]), name_of(i)) > 0) {
            order[j] = order[j - 1];
            --j;
        }
        order[j] = i;
    }
}

template <typename NameOf, typename Compare>
int Find(const int *order, int n, const char *key, NameOf name_of, Compare compare) {
    int low = 0, high = n;
    while (low < high) {
        int middle = low + (high - low) / 2;
        int diff = compare(key, name_of(order[middle]));
        if (diff == 0) return order[middle];
        if (diff < 0)
            high = middle;
        else
            low = middle + 1;
    }
    return -1;
}

// The hash of an upper-case name (FNV-1a).
inline uint32_t HashName(const char *name) {
    uint32_t h = 2166136261u;
    for (; *name; ++name) h = (h ^ static_cast<unsigned char>(*name)) * 16777619u;
    return h;
}

// The number of the element with the upper-case name and its hash, or -1.
int ElementWithHash(const Parser *me, const char *name, uint32_t h) {
    const HTTag *tags = me->dtd->tags;
    for (unsigned i = h & me->tag_mask;; i = (i + 1) & me->tag_mask) {
        int slot = me->tag_slots[i];
        if (slot == 0) return -1;
        if (CompareNames(name, tags[slot - 1].name) == 0) return slot - 1;
    }
}

int ElementNamed(const Parser *me, const char *name) { return ElementWithHash(me, name, HashName(name)); }

// Looks the token up as an element name, ignoring case (the token is folded in place).
int FindElement(Parser *me) {
    char *name = TokenText(me);
    uint32_t h = 2166136261u;
    for (char *s = name; *s; ++s) {
        *s = static_cast<char>(Upper(static_cast<unsigned char>(*s)));
        h = (h ^ static_cast<unsigned char>(*s)) * 16777619u;
    }
    return ElementWithHash(me, name, h);
}

// Looks the token up as an entity name, letter case included.
int FindEntity(Parser *me) {
    const char *const *names = me->dtd->entity_names;
    return Find(me->entity_order, me->dtd->number_of_entities, TokenText(me),
                [names](int i) { return names[i]; }, CompareNames);
}

// Looks the token up among the current element's attributes, ignoring case.
int FindAttribute(Parser *me) {
    char *name = TokenText(me);
    FoldToUpper(name);
    const HTTag *tag = me->tag;
    int low = 0, high = tag->number_of_attributes;
    while (low < high) {
        int middle = low + (high - low) / 2;
        int diff = CompareNames(name, tag->attributes[middle]);
        if (diff == 0) return middle;
        if (diff < 0)
            high = middle;
        else
            low = middle + 1;
    }
    return -1;
}

// ---- the open-element stack ----

void NoteTop(Parser *me) {
    if (me->open_depth == 0) {
        me->entities_active = true;
        me->literal_top = false;
        return;
    }
    const HTTag &top = me->dtd->tags[me->open[me->open_depth - 1]];
    me->entities_active = top.contents == SGML_MIXED || static_cast<int>(top.contents) == kContentsRCData;
    me->literal_top = top.contents == SGML_LITERAL;
    me->top_name_length = strlen(top.name);
}

void Push(Parser *me, int element) {
    if (me->open_depth == me->open_capacity) {
        int capacity = me->open_capacity ? me->open_capacity * 2 : 16;
        int *grown = capacity > me->open_capacity
                         ? static_cast<int *>(realloc(me->open, static_cast<size_t>(capacity) * sizeof(int)))
                         : nullptr;
        if (!grown) {
            ERR_OutOfMemory("SGML", "start_element");
            return;
        }
        me->open = grown;
        me->open_capacity = capacity;
    }
    me->open[me->open_depth++] = element;
    NoteTop(me);
}

// ---- elements ----

// Ends the elements above stack position at and the one there, innermost first.
void CloseDownTo(Parser *me, int at) {
    while (me->open_depth > at) {
        int element = me->open[--me->open_depth];
        NoteTop(me);
        me->actions.end_element(me->target, element);
    }
}

// The stack position of the innermost open a or b inside the innermost open table (or
// anywhere, when no table is open), or -1.
int OpenInTable(const Parser *me, int a, int b) {
    for (int at = me->open_depth - 1; at >= 0; --at) {
        int element = me->open[at];
        if (element == a || element == b) return at;
        if (element == me->table) return -1;
    }
    return -1;
}

// The parts of a table that a start of element ends.
void CloseImpliedParts(Parser *me, int element) {
    if (element < 0 || me->table < 0) return;
    int at = -1;
    if (element == me->cell || element == me->header_cell) {
        at = OpenInTable(me, me->cell, me->header_cell);
    } else if (element == me->row) {
        at = OpenInTable(me, me->row, -1);
        if (at < 0) at = OpenInTable(me, me->cell, me->header_cell);
    }
    if (at >= 0) CloseDownTo(me, at);
}

// Where an end tag of a table part that is not on top finds its element, or -1.
int OpenTablePart(const Parser *me, int element) {
    if (element < 0) return -1;
    if (element == me->table) {
        for (int at = me->open_depth - 1; at >= 0; --at)
            if (me->open[at] == element) return at;
        return -1;
    }
    if (element == me->row || element == me->cell || element == me->header_cell || element == me->caption)
        return OpenInTable(me, element, -1);
    return -1;
}

void StartElement(Parser *me) {
    CloseImpliedParts(me, me->tag_number);
    me->actions.start_element(me->target, me->tag_number, me->present, me->value);
    if (me->tag->contents != SGML_EMPTY && me->tag->contents != SGML_CHARACTER) Push(me, me->tag_number);
}

void EndElement(Parser *me, int element) {
    const HTTag &tag = me->dtd->tags[element];
    if (tag.contents == SGML_EMPTY) return;
    if (tag.contents == SGML_CHARACTER) {
        me->actions.end_element(me->target, element);
        return;
    }
    if (me->open_depth == 0 || me->open[me->open_depth - 1] != element) {
        int at = OpenTablePart(me, element);
        if (at >= 0) CloseDownTo(me, at);
        return;
    }
    --me->open_depth;
    NoteTop(me);
    me->actions.end_element(me->target, element);
}

void BeginTag(Parser *me, int element) {
    me->tag = &me->dtd->tags[element];
    me->tag_number = element;
    int n = me->tag->number_of_attributes;
    if (n > SGML_MAX_ATTRIBUTES) n = SGML_MAX_ATTRIBUTES;
    // A value left from an earlier tag must never reach a sink that forgets the present flag.
    memset(me->present, 0, static_cast<size_t>(n));
    memset(me->value, 0, static_cast<size_t>(n) * sizeof me->value[0]);
    me->values_size = 0;
    TokenClear(me);
    me->attribute = -1;
}

void NameAttribute(Parser *me) {
    int i = FindAttribute(me);
    if (i < 0 || i >= SGML_MAX_ATTRIBUTES) {
        me->attribute = -1;
        return;
    }
    me->attribute = i;
    me->present[i] = 1;
    me->value[i] = nullptr;
}

// Room for n more bytes of values; the current tag's values move with the block.
bool ValuesReserve(Parser *me, size_t n) {
    if (n <= me->values_capacity - me->values_size) return true;
    size_t capacity = me->values_capacity ? me->values_capacity : 256;
    while (capacity - me->values_size < n) {
        if (capacity > SIZE_MAX / 2) return false;
        capacity *= 2;
    }
    int count = me->tag->number_of_attributes;
    if (count > SGML_MAX_ATTRIBUTES) count = SGML_MAX_ATTRIBUTES;
    ptrdiff_t at[SGML_MAX_ATTRIBUTES];
    for (int i = 0; i < count; ++i) at[i] = me->value[i] ? me->value[i] - me->values : -1;
    char *grown = static_cast<char *>(realloc(me->values, capacity));
    if (!grown) return false;
    me->values = grown;
    me->values_capacity = capacity;
    for (int i = 0; i < count; ++i)
        if (at[i] >= 0) me->value[i] = grown + at[i];
    return true;
}

void SetValue(Parser *me) {
    if (me->attribute == -1) return;
    size_t n = me->token_size;
    char *copy = nullptr;
    if (n < SIZE_MAX && ValuesReserve(me, n + 1)) {
        copy = me->values + me->values_size;
        memcpy(copy, me->token, n);
        copy[n] = '\0';
        me->values_size += n + 1;
    } else {
        ERR_OutOfMemory("SGML", "attribute value");
    }
    me->value[me->attribute] = copy;
    me->attribute = -1;
}

// The reference as it was written, from its ampersand on, as text.
void PutWritten(Parser *me, bool number) {
    me->actions.put_character(me->target, '&');
    if (number) me->actions.put_character(me->target, '#');
    for (size_t i = 0; i < me->token_size; ++i) me->actions.put_character(me->target, me->token[i]);
}

// Ends an entity reference; true when the terminating byte c belongs to it.
bool PutEntityOrText(Parser *me, char c) {
    int entity = FindEntity(me);
    if (entity < 0) {
        PutWritten(me, false);
        return false;
    }
    me->actions.put_entity(me->target, entity);
    return c == ';';
}

// The value of a digit in base 10 or 16, or -1.
int DigitValue(char c, int base) {
    int v = c >= '0' && c <= '9'   ? c - '0'
            : c >= 'a' && c <= 'f' ? c - 'a' + 10
            : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                   : base;
    return v < base ? v : -1;
}

// Ends a character reference: the decimal or (after x) hexadecimal number at the start of the
// token; true when the terminating byte c belongs to it.
bool PutCharacterReference(Parser *me, char c) {
    size_t i = 0;
    int base = 10;
    if (me->token_size > 0 && (me->token[0] == 'x' || me->token[0] == 'X')) {
        base = 16;
        i = 1;
    }
    uint32_t code = 0;
    size_t digits = 0;
    for (int v; i < me->token_size && (v = DigitValue(me->token[i], base)) >= 0; ++i, ++digits)
        code = code > 0x10FFFF ? code : code * static_cast<uint32_t>(base) + static_cast<uint32_t>(v);
    if (digits == 0) {
        PutWritten(me, true);
        return false;
    }
    if (code > 0x10FFFF) code = 0xFFFFFFFF;
    if (me->actions.put_reference)
        me->actions.put_reference(me->target, code);
    else
        me->actions.put_character(me->target, code <= 0xFF ? static_cast<char>(code) : '?');
    return c == ';';
}

// ---- the machine ----

void Step(Parser *me, unsigned char c) {
    switch (me->state) {
    case InText:
        if (c == '&' && me->entities_active) {
            TokenClear(me);
            me->state = AfterAmpersand;
        } else if (c == '<') {
            TokenClear(me);
            me->state = me->literal_top ? InLiteral : InTagName;
        } else {
            me->actions.put_character(me->target, static_cast<char>(c));
        }
        break;

    case InLiteral: {
        TokenPut(me, static_cast<char>(c));
        size_t k = me->token_size;
        const char *name = me->dtd->tags[me->open[me->open_depth - 1]].name;
        // The byte expected next: the slash, then the name, then its terminating NUL.
        int expected = k == 1 ? '/' : -1;
        if (k >= 2 && k - 2 <= me->top_name_length) expected = static_cast<unsigned char>(name[k - 2]);
        if (Upper(c) == expected) break;
        if (c == '>' && k - 2 == me->top_name_length) {
            EndElement(me, me->open[me->open_depth - 1]);
            TokenClear(me);
            me->attribute = -1;
        } else {
            me->actions.put_character(me->target, '<');
            for (size_t i = 0; i < me->token_size; ++i) me->actions.put_character(me->target, me->token[i]);
        }
        me->state = InText;
        break;
    }

    case InTagName:
        if (IsAlnum(c)) {
            TokenPut(me, static_cast<char>(c));
        } else if (c == '/') {
            me->state = InEndTag;
        } else if (c == '!' && me->token_size == 0) {
            me->state = AfterBang;
        } else {
            int element = FindElement(me);
            if (element < 0) {
                me->state = c == '>' ? InText : InJunkTag;
                break;
            }
            BeginTag(me, element);
            if (c == '>') {
                StartElement(me);
                me->state = InText;
            } else {
                me->state = AfterTagName;
            }
        }
        break;

    case AfterTagName:
        if (c <= ' ') break;
        if (c == '>') {
            StartElement(me);
            me->state = InText;
        } else {
            TokenPut(me, static_cast<char>(c));
            me->state = InAttrName;
        }
        break;

    case InAttrName:
        if (c > ' ' && c != '=' && c != '>') {
            TokenPut(me, static_cast<char>(c));
            break;
        }
        NameAttribute(me);
        TokenClear(me);
        if (c == '>') {
            StartElement(me);
            me->state = InText;
        } else {
            me->state = c == '=' ? AfterEquals : AfterAttrName;
        }
        break;

    case AfterAttrName:
        if (c <= ' ') break;
        if (c == '>') {
            StartElement(me);
            me->state = InText;
        } else if (c == '=') {
            me->state = AfterEquals;
        } else {
            TokenPut(me, static_cast<char>(c));
            me->state = InAttrName;
        }
        break;

    case AfterEquals:
        if (c <= ' ') break;
        if (c == '\'') {
            me->state = InSingleQuoted;
        } else if (c == '"') {
            me->state = InDoubleQuoted;
        } else if (c == '>') {
            StartElement(me);
            me->state = InText;
        } else {
            TokenPut(me, static_cast<char>(c));
            me->state = InAttrValue;
        }
        break;

    case InAttrValue:
        if (c > ' ' && c != '>') {
            TokenPut(me, static_cast<char>(c));
            break;
        }
        SetValue(me);
        TokenClear(me);
        if (c == '>') {
            StartElement(me);
            me->state = InText;
        } else {
            me->state = AfterTagName;
        }
        break;

    case InSingleQuoted:
    case InDoubleQuoted:
        if (c == (me->state == InSingleQuoted ? '\'' : '"')) {
            SetValue(me);
            TokenClear(me);
            me->state = AfterTagName;
        } else {
            TokenPut(me, static_cast<char>(c));
        }
        break;

    case AfterAmpersand:
        if (c == '#') {
            me->state = InCharRef;
            break;
        }
        me->state = InEntityName;
        // The byte is the first of the name.
        [[fallthrough]];
    case InEntityName:
        if (IsAlnum(c)) {
            TokenPut(me, static_cast<char>(c));
            break;
        }
        me->state = InText;
        if (!PutEntityOrText(me, static_cast<char>(c))) Step(me, c);
        break;

    case InCharRef:
        if (IsAlnum(c)) {
            TokenPut(me, static_cast<char>(c));
            break;
        }
        me->state = InText;
        if (!PutCharacterReference(me, static_cast<char>(c))) Step(me, c);
        break;

    case InEndTag:
        if (IsAlnum(c)) {
            TokenPut(me, static_cast<char>(c));
            break;
        }
        if (me->token_size == 0) {
            if (me->open_depth > 0) EndElement(me, me->open[me->open_depth - 1]);
        } else {
            int element = FindElement(me);
            if (element >= 0) {
                me->tag = &me->dtd->tags[element];
                me->tag_number = element;
                EndElement(me, element);
            }
        }
        TokenClear(me);
        me->attribute = -1;
        me->state = c == '>' ? InText : InJunkTag;
        break;

    case InJunkTag:
        if (c == '>') me->state = InText;
        break;

    case AfterBang:
    case AfterBangDash:
        if (c == '-') {
            me->comment_dashes = 0;
            me->state = me->state == AfterBang ? AfterBangDash : InComment;
        } else {
            me->state = c == '>' ? InText : InJunkTag;
        }
        break;

    case InComment:
        if (c == '>' && me->comment_dashes >= 2)
            me->state = InText;
        else if (c == '-')
            me->comment_dashes = me->comment_dashes < 2 ? me->comment_dashes + 1 : 2;
        else
            me->comment_dashes = 0;
        break;
    }
}

// ---- page source and progress ----

void SourceLost(Parser *me) {
    me->source_lost = true;
    ERR_OutOfMemory("SGML", "page source");
}

inline void CopySourceByte(Parser *me, char c) {
    if (!me->source || me->source_lost) return;
    if ((c == '\n' && ByteBuffer_putc(me->source, '\r') != 0) || ByteBuffer_putc(me->source, c) != 0)
        SourceLost(me);
}

void CopySource(Parser *me, const char *b, size_t len) {
    if (!me->source || me->source_lost) return;
    const char *end = b + len;
    while (b < end) {
        const char *lf = static_cast<const char *>(memchr(b, '\n', static_cast<size_t>(end - b)));
        const char *stop = lf ? lf : end;
        if ((stop > b && ByteBuffer_write(me->source, b, static_cast<int32_t>(stop - b)) != 0) ||
            (lf && ByteBuffer_write(me->source, "\r\n", 2) != 0)) {
            SourceLost(me);
            return;
        }
        b = lf ? lf + 1 : end;
    }
}

void ReportProgress(Parser *me) {
    if (WAIT_UpdateCount(me->count, me->expected, &me->full_reported)) HTInterrupted = 1;
    // The page source and the parser's tokens grow with the page: a page without end stops.
    if (me->count > me->limit) HTStopLargeDocument();
}

// ---- the sink operations ----

void ParserPutCharacter(HTSink *sink, char c) {
    Parser *me = static_cast<Parser *>(sink);
    CopySourceByte(me, c);
    ++me->count;
    ReportProgress(me);
    Step(me, static_cast<unsigned char>(c));
}

// The bytes from p that the current state only collects or skips, handled in one go; returns
// the first byte that needs a decision of the state machine.
const char *TakeRun(Parser *me, const char *p, const char *end) {
    const char *q = p;
    switch (me->state) {
    case InTagName:
    case InEndTag:
    case InEntityName:
    case InCharRef:
        while (q < end && IsAlnum(static_cast<unsigned char>(*q))) ++q;
        TokenAppend(me, p, static_cast<size_t>(q - p));
        return q;
    case InAttrName:
        while (q < end && static_cast<unsigned char>(*q) > ' ' && *q != '=' && *q != '>') ++q;
        TokenAppend(me, p, static_cast<size_t>(q - p));
        return q;
    case InAttrValue:
        while (q < end && static_cast<unsigned char>(*q) > ' ' && *q != '>') ++q;
        TokenAppend(me, p, static_cast<size_t>(q - p));
        return q;
    case InSingleQuoted:
    case InDoubleQuoted:
        q = static_cast<const char *>(
            memchr(p, me->state == InSingleQuoted ? '\'' : '"', static_cast<size_t>(end - p)));
        if (!q) q = end;
        TokenAppend(me, p, static_cast<size_t>(q - p));
        return q;
    case InJunkTag:
        q = static_cast<const char *>(memchr(p, '>', static_cast<size_t>(end - p)));
        return q ? q : end;
    case InComment: {
        // Only the hyphens right before a ">" (or the end of the block) matter.
        q = static_cast<const char *>(memchr(p, '>', static_cast<size_t>(end - p)));
        const char *stop = q ? q : end, *d = stop;
        while (d > p && d[-1] == '-') --d;
        int dashes = static_cast<int>(stop - d < 2 ? stop - d : 2);
        if (d == p) dashes += me->comment_dashes;  // the hyphens go on from the last block
        me->comment_dashes = dashes < 2 ? dashes : 2;
        return stop;
    }
    case AfterTagName:
    case AfterAttrName:
    case AfterEquals:
        while (q < end && static_cast<unsigned char>(*q) <= ' ') ++q;
        return q;
    default:
        return p;
    }
}

// The longest element name a bare tag is taken whole for; longer ones go byte by byte.
const size_t kBareNameMax = 15;

// A tag of a bare name, "<B>" or "</B>", wholly in [p, end) and with p at its '<', taken in one
// go with the same effect as the machine taking it byte by byte (outside a literal element).
// Returns the byte after its '>', or p when it is no such tag: the machine takes it then.
const char *TakeBareTag(Parser *me, const char *p, const char *end) {
    const char *q = p + 1;
    const bool closing = q < end && *q == '/';
    if (closing) ++q;
    char name[kBareNameMax + 1];
    size_t n = 0;
    uint32_t h = 2166136261u;
    for (; q < end && IsAlnum(static_cast<unsigned char>(*q)); ++q) {
        if (n == kBareNameMax) return p;
        unsigned char c = Upper(static_cast<unsigned char>(*q));
        name[n++] = static_cast<char>(c);
        h = (h ^ c) * 16777619u;
    }
    if (n == 0 || q == end || *q != '>') return p;
    name[n] = '\0';
    TokenClear(me);
    const int element = ElementWithHash(me, name, h);
    if (closing) {
        if (element >= 0) {
            me->tag = &me->dtd->tags[element];
            me->tag_number = element;
            EndElement(me, element);
        }
        me->attribute = -1;
    } else if (element >= 0) {
        BeginTag(me, element);
        StartElement(me);
    }
    me->state = InText;
    return q + 1;
}

void ParserPutBlock(HTSink *sink, const char *b, int len) {
    Parser *me = static_cast<Parser *>(sink);
    while (len > 0) {
        int slice = len < kProgressSlice ? len : kProgressSlice;
        CopySource(me, b, static_cast<size_t>(slice));
        const char *p = b, *end = b + slice;
        while (p < end) {
            if (me->state == InText) {
                const char *run = p;
                p = textscan::FindEither(p, end, '<', me->entities_active ? '&' : '<');
                if (p > run) me->actions.put_block(me->target, run, static_cast<int>(p - run));
                // Most tags of a page are bare names: they need no trip through the machine.
                if (p < end && *p == '<' && !me->literal_top) {
                    const char *after = TakeBareTag(me, p, end);
                    if (after != p) {
                        p = after;
                        continue;
                    }
                }
            } else {
                p = TakeRun(me, p, end);
            }
            if (p == end) break;
            Step(me, static_cast<unsigned char>(*p++));
        }
        me->count += slice;
        ReportProgress(me);
        b += slice;
        len -= slice;
    }
}

void ParserPutString(HTSink *sink, const char *s) {
    if (!s) return;
    size_t len = strlen(s);
    while (len > 0) {
        int part = len > INT32_MAX ? INT32_MAX : static_cast<int>(len);
        ParserPutBlock(sink, s, part);
        s += part;
        len -= static_cast<size_t>(part);
    }
}

void Release(Parser *me) {
    free(me->values);
    free(me->token);
    free(me->open);
    free(me);
}

void ParserFree(HTSink *sink) {
    Parser *me = static_cast<Parser *>(sink);
    // Elements still open get no end: the target sees the data end as it is.
    me->actions.free(me->target);
    Release(me);
}

void ParserAbort(HTSink *sink, int error) {
    Parser *me = static_cast<Parser *>(sink);
    me->actions.abort(me->target, error);
    Release(me);
}

const HTSinkClass kParserClass = {
    "SGMLParser", ParserFree, ParserAbort, ParserPutCharacter, ParserPutString, ParserPutBlock,
};

}  // namespace

HTSink *SGML_new(const SGML_dtd *dtd, HTMarkupSink *target) {
    if (!dtd || !target) return nullptr;
    int tags = dtd->number_of_tags > 0 ? dtd->number_of_tags : 0;
    int entities = dtd->number_of_entities > 0 ? dtd->number_of_entities : 0;
    size_t orders = static_cast<size_t>(entities) * sizeof(int);

    // The record, the entity order and the element slots are one block.
    unsigned slots = 64;
    while (slots < 4u * static_cast<unsigned>(tags)) slots *= 2;
    Parser *me = static_cast<Parser *>(calloc(1, sizeof(Parser) + orders + slots * sizeof(int)));
    char *token = static_cast<char *>(malloc(kFirstTokenSize));
    if (!me || !token) {
        free(me);
        free(token);
        ERR_Report(ERR_LOW_MEMORY, "parse the document", nullptr);
        return nullptr;
    }
    me->isa = &kParserClass;
    me->dtd = dtd;
    me->target = target;
    me->actions = *HTMarkupSink_class(target);
    me->state = InText;
    me->token = token;
    me->token_capacity = kFirstTokenSize;
    me->attribute = -1;
    NoteTop(me);

    me->entity_order = reinterpret_cast<int *>(me + 1);
    me->tag_slots = me->entity_order + entities;
    me->tag_mask = slots - 1;
    // The first of equal names keeps its slot, as the first in the table.
    for (int t = 0; t < tags; ++t) {
        const char *name = dtd->tags[t].name;
        unsigned i = HashName(name) & me->tag_mask;
        while (me->tag_slots[i] != 0 && CompareNames(name, dtd->tags[me->tag_slots[i] - 1].name) != 0)
            i = (i + 1) & me->tag_mask;
        if (me->tag_slots[i] == 0) me->tag_slots[i] = t + 1;
    }
    me->table = ElementNamed(me, "TABLE");
    me->caption = ElementNamed(me, "CAPTION");
    me->row = ElementNamed(me, "TR");
    me->cell = ElementNamed(me, "TD");
    me->header_cell = ElementNamed(me, "TH");
    const char *const *entity_table = dtd->entity_names;
    SortNumbers(me->entity_order, entities, [entity_table](int i) { return entity_table[i]; },
                CompareNames);

    me->expected = HTContentLength > 0 ? (HTContentLength < INT32_MAX ? HTContentLength : INT32_MAX) : 0;
    me->limit = HTDocumentSizeLimit();
    if (me->expected) WAIT_SetRange(0, 100, static_cast<int>(me->expected));

    HTLoadContext *context = HTLoadContext_get();
    me->source = context ? context->page_source : nullptr;
    if (me->source) {
        ByteBuffer_reset(me->source);
        // Room for the announced bytes and the CR added before each LF, so that a large page
        // is copied once rather than again at every growth.
        int64_t room = me->expected + me->expected / 16 + 2;
        if (me->expected > 0 && room < INT32_MAX) ByteBuffer_reserve(me->source, static_cast<int32_t>(room));
    }
    return me;
}
