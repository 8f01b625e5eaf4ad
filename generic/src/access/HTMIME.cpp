// HTMIME.cpp — the MIME header parser: a byte-at-a-time state machine over a reply's header
// block that keeps four headers (content type, length, transfer encoding, location) and, at
// the empty line, builds the stream stack for the announced type and passes the body on.
//
// A content type is the part of its value before the first ';', in lower case; of the
// parameters after it the charset is kept on the request, for the streams that decode text.
//
// Values live in a fixed 128-byte buffer; a longer value makes the parser skip the rest of its
// line, and a Location is taken only once its whole line has been read, so an over-long one
// is ignored rather than cut into another address.
#include "HTMIME.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ERR.h"
#include "HTAccess.h"
#include "HTBounded.h"

namespace {

enum State {
    PassBody = 0,
    LineStart = 1,
    AfterContent = 2,
    FieldLength = 3,
    AfterContentT = 4,
    FieldEncoding = 5,
    FieldType = 6,
    BeforeValue = 7,
    InHeaderValue = 8,
    SkipLine = 9,
    AfterLineEnd = 10,
    MatchName = 11,
    DropAll = 13,
    FieldLocation = 14,
};

enum { kValueSize = 128 };

struct MIMEParser : HTSink {
    State state;
    const char *check;  // the rest of the header name being matched
    State if_ok;        // the field-code state entered when it matches
    State field;        // the field whose value is being read
    State fold_state;   // where a continued line goes on
    char value[kValueSize];
    int value_pos;
    HTFormat format;
    HTFormat encoding;
    HTRequest *request;
    HTSink *sink;    // the fallback: the output stream given to the converter
    HTSink *target;  // where the body goes, once the header block is read
    HTSinkClass targetClass;
    int64_t announced;  // the Content-Length, 0 when none
    int64_t passed;     // body bytes passed on
    int64_t header;     // header bytes read
};

inline bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

inline char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Copies [begin, end) without its surrounding blanks and quotes, in lower case, cut to size.
void CopyTrimmed(const char *begin, const char *end, char *out, size_t size) {
    while (begin < end && (IsBlank(*begin) || *begin == '"')) ++begin;
    while (end > begin && (IsBlank(end[-1]) || end[-1] == '"')) --end;
    size_t n = 0;
    for (; begin < end && n + 1 < size; ++begin) out[n++] = Lower(*begin);
    out[n] = '\0';
}

// Leading decimal digits; a number too large for 64 bits is no length at all.
int64_t ParseLength(const char *s) {
    int64_t n = 0;
    for (; *s >= '0' && *s <= '9'; ++s) {
        int digit = *s - '0';
        if (n > (INT64_MAX - digit) / 10) return 0;
        n = n * 10 + digit;
    }
    return n;
}

// Applies the value read so far. at_line_end is false when a blank inside the value ended it
// for now: the value may still go on, so a Location waits for the end of its line.
void ApplyValue(MIMEParser *me, bool at_line_end) {
    me->value[me->value_pos] = '\0';
    switch (me->field) {
    case FieldLength:
        HTContentLength = me->announced = ParseLength(me->value);
        break;
    case FieldType: {
        char type[kValueSize], charset[kValueSize];
        HTMIME_splitContentType(me->value, type, sizeof type, charset, sizeof charset);
        me->format = HTAtom_for(type);
        if (me->request) me->request->content_charset = charset[0] ? HTAtom_for(charset) : nullptr;
        break;
    }
    case FieldEncoding:
        me->encoding = HTAtom_for(me->value);
        break;
    case FieldLocation:
        if (at_line_end) HTBoundedCopy(HTRedirectionBuffer, sizeof HTRedirectionBuffer, me->value);
        break;
    default:
        break;
    }
}

void EndOfHeaders(MIMEParser *me) {
    HTSink *target = HTStreamStack(me->format, me->request);
    if (!target) {
        // No way to show this type: the copy loop stops at its next read and the load fails.
        HTInterrupted = 1;
        target = me->sink;
    }
    if (target) {
        me->target = target;
        me->targetClass = *target->isa;
        me->state = PassBody;
    } else {
        me->state = DropAll;
    }
}

void Expect(MIMEParser *me, const char *rest, State if_ok) {
    me->check = rest;
    me->if_ok = if_ok;
    me->state = MatchName;
}

// A header block without end: the load stops rather than read it for ever.
void HeaderTooLong(MIMEParser *me) {
    HTMIME_stopLongHeader();
    me->state = DropAll;
}

void MIME_put_character(HTSink *sink, char c) {
    MIMEParser *me = static_cast<MIMEParser *>(sink);
    if (me->state != PassBody && me->state != DropAll && ++me->header > HTMIME_HEADER_MAX) {
        HeaderTooLong(me);
        return;
    }
    for (;;) {
        switch (me->state) {
        case PassBody:
            ++me->passed;
            me->targetClass.put_character(me->target, c);
            return;
        case DropAll:
            return;
        case LineStart:
            if (c == '\n') {
                EndOfHeaders(me);
            } else if (c == '\r') {
                // Only the very first byte can be a CR here: an empty header block written
                // CR LF must end at its LF, not swallow the first line of the body.
                me->fold_state = AfterLineEnd;
                me->state = AfterLineEnd;
            } else if (c == 'C' || c == 'c') {
                Expect(me, "ontent-", AfterContent);
            } else if (c == 'L' || c == 'l') {
                Expect(me, "ocation:", FieldLocation);
            } else {
                me->state = SkipLine;
            }
            return;
        case AfterContent:
            if (c == 'L' || c == 'l')
                Expect(me, "ength:", FieldLength);
            else if (c == 'T' || c == 't')
                me->state = AfterContentT;
            else
                me->state = SkipLine;
            return;
        case AfterContentT:
            if (c == 'R' || c == 'r')
                Expect(me, "ansfer-encoding:", FieldEncoding);
            else if (c == 'Y' || c == 'y')
                Expect(me, "pe:", FieldType);
            else
                me->state = SkipLine;
            return;
        case MatchName:
            if (Lower(c) == *me->check) {
                if (!*++me->check) me->state = me->if_ok;
            } else {
                me->state = SkipLine;
            }
            return;
        case FieldLength:
        case FieldEncoding:
        case FieldType:
        case FieldLocation:
            me->field = me->state;
            me->state = BeforeValue;
            continue;  // the byte is handled in BeforeValue
        case BeforeValue:
            if (c == '\n') {
                me->fold_state = BeforeValue;
                me->state = AfterLineEnd;
            } else if (!IsBlank(c)) {
                me->value_pos = 0;
                me->state = InHeaderValue;
                continue;
            }
            return;
        case InHeaderValue:
            if (!IsBlank(c)) {
                if (me->value_pos < kValueSize - 1)
                    me->value[me->value_pos++] = c;
                else
                    me->state = SkipLine;
            } else if (c != '\n') {
                ApplyValue(me, false);
            } else {
                ApplyValue(me, true);
                me->fold_state = AfterLineEnd;
                me->state = AfterLineEnd;
            }
            return;
        case SkipLine:
            if (c == '\n') {
                me->fold_state = AfterLineEnd;
                me->state = AfterLineEnd;
            }
            return;
        case AfterLineEnd:
            if (IsBlank(c) && c != '\n') {
                me->state = me->fold_state;
                return;
            }
            me->state = LineStart;
            continue;
        }
        return;
    }
}

void MIME_put_string(HTSink *sink, const char *s) {
    MIMEParser *me = static_cast<MIMEParser *>(sink);
    if (me->state == DropAll) return;
    if (me->state == PassBody) {
        me->passed += int64_t(strlen(s));
        me->targetClass.put_string(me->target, s);
        return;
    }
    for (; *s; ++s) MIME_put_character(sink, *s);
}

void MIME_put_block(HTSink *sink, const char *b, int len) {
    MIMEParser *me = static_cast<MIMEParser *>(sink);
    if (me->state == PassBody) {
        if (len > 0) me->passed += len;
        me->targetClass.put_block(me->target, b, len);
        return;
    }
    // The header block may end inside: the bytes after it reach the target one at a time.
    for (int i = 0; i < len; ++i) MIME_put_character(sink, b[i]);
}

void MIME_free(HTSink *sink) {
    MIMEParser *me = static_cast<MIMEParser *>(sink);
    if (me->target) me->targetClass.free(me->target);
    free(me);
}

void MIME_abort(HTSink *sink, int error) {
    MIMEParser *me = static_cast<MIMEParser *>(sink);
    if (me->target) me->targetClass.abort(me->target, error);
    free(me);
}

const HTSinkClass kMIMEClass = {
    "MIMEParser", MIME_free, MIME_abort, MIME_put_character, MIME_put_string, MIME_put_block,
};

}  // namespace

void HTMIME_splitContentType(const char *value, char *type, size_t type_size, char *charset, size_t charset_size) {
    if (!value) value = "";
    const char *semicolon = strchr(value, ';');
    const char *end = semicolon ? semicolon : value + strlen(value);
    CopyTrimmed(value, end, type, type_size);
    charset[0] = '\0';
    while (semicolon) {
        const char *name = semicolon + 1;
        semicolon = strchr(name, ';');
        const char *stop = semicolon ? semicolon : name + strlen(name);
        const char *equals = static_cast<const char *>(memchr(name, '=', static_cast<size_t>(stop - name)));
        if (!equals) continue;
        char key[16];
        CopyTrimmed(name, equals, key, sizeof key);
        if (strcmp(key, "charset") == 0) {
            CopyTrimmed(equals + 1, stop, charset, charset_size);
            return;
        }
    }
}

void HTMIME_stopLongHeader(void) {
    char text[96];
    HTBoundedFormat(text, sizeof text, "The server's reply header is longer than %d KB; the load was stopped.",
                    int(HTMIME_HEADER_MAX / 1024));
    HTStopLoad(text);
}

int HTMIME_endedShort(const HTSink *sink) {
    if (!sink || sink->isa != &kMIMEClass) return 0;
    const MIMEParser *me = static_cast<const MIMEParser *>(sink);
    if (me->state == DropAll) return 0;
    if (me->state != PassBody) return 1;
    return me->announced > 0 && me->passed < me->announced ? 1 : 0;
}

HTSink *HTMIMEConvert(HTRequest *request, const char *param, HTFormat input, HTFormat output, HTSink *target) {
    MIMEParser *me = static_cast<MIMEParser *>(calloc(1, sizeof(MIMEParser)));
    if (!me) {
        ERR_OutOfMemory("HTMIME", "HTMIMEConvert");
        return nullptr;
    }
    me->isa = &kMIMEClass;
    me->state = LineStart;
    me->field = FieldType;
    me->fold_state = AfterLineEnd;
    me->format = HTAtom_for("text/plain");
    me->request = request;
    me->sink = target;
    if (request) request->content_charset = nullptr;
    HTContentLength = 0;
    return me;
}
