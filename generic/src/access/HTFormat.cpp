// HTFormat.cpp — content types, the choice of a converter, the stream stack and the loops that
// pump a file number or a file into it.
//
// A stack is chosen per transfer from the request's conversions list: the record of highest
// quality whose input and output formats match, the most recently registered one on ties.
// The copy loops test HTInterrupted before every read, so a cancel reported by any sink stops
// the transfer at the next read and the stack is aborted instead of freed. The character copy
// is the hot path of every text page: it hands the sink one byte at a time straight from the
// read buffer, with no work per byte beyond the CR test and the interrupt test.
#include "HTFormat.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "ERR.h"
#include "FileIO.h"
#include "HTAccess.h"
#include "HTBounded.h"
#include "HTFWriter.h"
#include "HTString.h"

int HTInterrupted = 0;
int64_t HTContentLength = 0;

// The pseudo types are looked up every time rather than cached: atoms are all freed at
// program end (and between tests), and a lookup per stack is cheap.
HTFormat WWW_PRESENT() { return HTAtom_for("www/present"); }
HTFormat WWW_UNKNOWN() { return HTAtom_for("www/unknown"); }
HTFormat WWW_INLINE_IMAGE() { return HTAtom_for("www/inline_image"); }
HTFormat WWW_MIME() { return HTAtom_for("www/mime"); }
HTFormat WWW_HOTLIST() { return HTAtom_for("www/hotlist"); }
HTFormat WWW_GLOBAL_HISTORY() { return HTAtom_for("www/global_history"); }
HTFormat WWW_ANY() { return HTAtom_for("*/*"); }

namespace {

HTSocketReader g_socketReader = nullptr;

HTPresentation *NewPresentation(const char *operation) {
    HTPresentation *p = static_cast<HTPresentation *>(calloc(1, sizeof(HTPresentation)));
    if (!p) ERR_OutOfMemory("HTFormat", operation);
    return p;
}

// Adds p at the front of list; frees it (reported) when the list cannot take it.
void Prepend(HTList *list, HTPresentation *p) {
    HTList_addObject(list, p);
    if (!list->next || list->next->object != p) {
        free(p->command);
        free(p);
    }
}

// A template such as "*", "*/*", "image/*" or "*/html" against a format. Exact names never
// match here: those are found by atom identity.
bool WildcardMatches(HTFormat templ, HTFormat format) {
    if (!templ || !format) return false;
    const char *t = HTAtom_name(templ), *f = HTAtom_name(format);
    if (strcmp(t, "*") == 0) return true;
    if (!strchr(t, '*')) return false;
    const char *tslash = strchr(t, '/'), *fslash = strchr(f, '/');
    if (!tslash || !fslash) return false;
    size_t tlen = static_cast<size_t>(tslash - t), flen = static_cast<size_t>(fslash - f);
    bool typeEndsInStar = tlen > 0 && t[tlen - 1] == '*';
    bool subtypeBeginsWithStar = tslash[1] == '*';
    bool typesEqual = tlen == flen && strncasecomp(t, f, tlen) == 0;
    bool subtypesEqual = strcasecomp(tslash + 1, fslash + 1) == 0;
    return (typeEndsInStar && (subtypeBeginsWithStar || subtypesEqual)) ||
           (subtypeBeginsWithStar && typesEqual);
}

bool FormatMatches(HTFormat wanted, HTFormat candidate) {
    return candidate == wanted || WildcardMatches(candidate, wanted);
}

// Ends a stack after its pump and forgets the request's output stream, which the stack has
// ended with it: nothing may end it a second time.
int EndStack(HTSink *stream, HTRequest *request, bool failed) {
    if (failed)
        stream->isa->abort(stream, 0);
    else
        stream->isa->free(stream);
    request->output_stream = nullptr;
    return failed ? -1 : HT_LOAD_DONE;
}

// The name of a format, "" for none.
const char *Name(HTFormat format) { return format ? HTAtom_name(format) : ""; }

// Refills an empty reader: the byte count read, 0 at the end of data, negative on error.
int Fill(HTInputSocket *isoc) {
    int n = HTReadFileNumber(isoc->input_file_number, isoc->input_buffer, INPUT_BUFFER_SIZE);
    isoc->input_pointer = isoc->input_buffer;
    isoc->input_limit = isoc->input_buffer + (n > 0 ? n : 0);
    return n;
}

// A malloc copy of text, or null (reported against operation).
char *Copy(const std::string &text, const char *operation) {
    char *result = static_cast<char *>(malloc(text.size() + 1));
    if (!result) {
        ERR_OutOfMemory("HTFormat", operation);
        return nullptr;
    }
    memcpy(result, text.data(), text.size());
    result[text.size()] = '\0';
    return result;
}

// Stops a load whose server sends a line without end.
char *LineTooLong() {
    char text[96];
    HTBoundedFormat(text, sizeof text, "The server sent a line longer than %d KB; the load was stopped.",
                    int(HT_LINE_MAX / 1024));
    HTStopLoad(text);
    return nullptr;
}

// Reads one line, and with unfold the blank-led lines that continue it.
char *ReadLine(HTInputSocket *isoc, bool unfold, const char *operation) {
    if (!isoc) return nullptr;
    try {
        std::string line;
        bool any = false;  // a byte (even a lone line end) was taken
        bool nul = false;
        for (;;) {
            bool ended = false;
            while (!ended) {
                if (isoc->input_pointer >= isoc->input_limit && Fill(isoc) <= 0) {
                    if (nul || !any) return nullptr;
                    return Copy(line, operation);
                }
                char *start = isoc->input_pointer;
                size_t avail = static_cast<size_t>(isoc->input_limit - start);
                char *lf = static_cast<char *>(memchr(start, '\n', avail));
                char *end = lf ? lf : isoc->input_limit;
                any = true;
                if (memchr(start, '\0', static_cast<size_t>(end - start))) nul = true;
                // Only a CR read in the same fill as its LF belongs to the line end.
                char *keep = lf && lf > start && lf[-1] == '\r' ? lf - 1 : end;
                line.append(start, static_cast<size_t>(keep - start));
                isoc->input_pointer = lf ? lf + 1 : isoc->input_limit;
                ended = lf != nullptr;
                if (line.size() > HT_LINE_MAX) return LineTooLong();
            }
            if (!unfold || line.empty()) break;
            if (isoc->input_pointer >= isoc->input_limit && Fill(isoc) <= 0) break;
            char next = *isoc->input_pointer;
            if (next != ' ' && next != '\t') break;
        }
        return nul ? nullptr : Copy(line, operation);
    } catch (const std::exception &) {
        ERR_OutOfMemory("HTFormat", operation);
        return nullptr;
    }
}

// The CR LF to LF filter.
struct NetToTextSink : HTSink {
    HTSink *target;
    bool pendingCR;
};

void NetToText_put_character(HTSink *me, char c) {
    NetToTextSink *s = static_cast<NetToTextSink *>(me);
    HTSink *target = s->target;
    if (s->pendingCR) {
        s->pendingCR = false;
        if (c == '\n') {
            target->isa->put_character(target, '\n');
            return;
        }
        target->isa->put_character(target, '\r');
    }
    if (c == '\r')
        s->pendingCR = true;
    else
        target->isa->put_character(target, c);
}

void NetToText_put_string(HTSink *me, const char *str) {
    for (; *str; ++str) NetToText_put_character(me, *str);
}

void NetToText_put_block(HTSink *me, const char *b, int len) {
    for (int i = 0; i < len; ++i) NetToText_put_character(me, b[i]);
}

void NetToText_free(HTSink *me) {
    HTSink *target = static_cast<NetToTextSink *>(me)->target;
    target->isa->free(target);
    free(me);
}

void NetToText_abort(HTSink *me, int error) {
    HTSink *target = static_cast<NetToTextSink *>(me)->target;
    target->isa->abort(target, error);
    free(me);
}

const HTSinkClass kNetToTextClass = {
    "NetToText", NetToText_free, NetToText_abort, NetToText_put_character, NetToText_put_string,
    NetToText_put_block,
};

}  // namespace

void HTSetPresentation(HTList *conversions, const char *representation, const char *command,
                       float quality, float secs, float secs_per_byte) {
    if (!conversions) return;
    HTPresentation *p = NewPresentation("HTSetPresentation");
    if (!p) return;
    p->rep = HTAtom_for(representation);
    p->rep_out = WWW_PRESENT();
    p->converter = SaveAndExecute;
    if (command && !HTSACopy(&p->command, command)) {
        free(p);
        return;
    }
    p->quality = quality;
    p->secs = secs;
    p->secs_per_byte = secs_per_byte;
    Prepend(conversions, p);
}

void HTSetConversion(HTList *conversions, const char *rep_in, const char *rep_out,
                     HTConverter converter, float quality, float secs, float secs_per_byte) {
    if (!conversions) return;
    HTPresentation *p = NewPresentation("HTSetConversion");
    if (!p) return;
    p->rep = HTAtom_for(rep_in);
    p->rep_out = HTAtom_for(rep_out);
    p->converter = converter;
    p->quality = quality;
    p->secs = secs;
    p->secs_per_byte = secs_per_byte;
    Prepend(conversions, p);
}

HTSink *HTStreamStack(HTFormat input, HTRequest *request) {
    if (!request) return nullptr;
    HTFormat output = request->output_format;
    if (output == WWW_ANY() || input == output) return request->output_stream;

    HTPresentation *best = nullptr;
    float bestQuality = -1e30f;
    HTList *cur = request->conversions;
    while (HTPresentation *p = static_cast<HTPresentation *>(HTList_nextObject(cur))) {
        if (FormatMatches(input, p->rep) && FormatMatches(output, p->rep_out) && p->quality > bestQuality) {
            best = p;
            bestQuality = p->quality;
        }
    }
    if (!best || !best->converter) return nullptr;
    return best->converter(request, best->command, input, output, request->output_stream);
}

int HTParseSocket(HTFormat input, int file_number, HTRequest *request) {
    HTSink *stream = HTStreamStack(input, request);
    if (!stream) return HTLoadError(request, 501, "Sorry, can't convert");

    const char *name = Name(input);
    const char *encoding = request->content_encoding ? HTAtom_name(request->content_encoding) : nullptr;
    bool binary = input == HTAtom_for("application/octet-stream") || input == WWW_UNKNOWN() ||
                  (encoding && strcmp(encoding, "8bit") != 0 && strcmp(encoding, "7bit") != 0) ||
                  strstr(name, "image/") || strstr(name, "video/");
    int64_t result = binary ? HTCopy(file_number, stream) : HTCopyNoCR(file_number, stream);
    return EndStack(stream, request, result < 0);
}

int HTParseFile(HTFormat input, FILE *fp, HTRequest *request) {
    HTSink *stream = HTStreamStack(input, request);
    if (!stream) return HTLoadError(request, 501, nullptr);
    return EndStack(stream, request, HTFileCopy(fp, stream) < 0);
}

int64_t HTCopy(int file_number, HTSink *sink) {
    if (HTInterrupted) return -1;
    char buffer[INPUT_BUFFER_SIZE];
    int64_t total = 0;
    while (!HTInterrupted) {
        int n = HTReadFileNumber(file_number, buffer, sizeof buffer);
        if (n <= 0) return n < 0 ? n : total;
        sink->isa->put_block(sink, buffer, n);
        total += n;
    }
    return -1;
}

int HTFileCopy(FILE *fp, HTSink *sink) {
    if (HTInterrupted) return -1;
    if (!fp) return -1;
    char buffer[INPUT_BUFFER_SIZE];
    while (!HTInterrupted) {
        size_t n = fread(buffer, 1, sizeof buffer, fp);
        if (n == 0) return ferror(fp) ? -1 : 0;
        sink->isa->put_block(sink, buffer, static_cast<int>(n));
    }
    return -1;
}

int HTCopyNoCR(int file_number, HTSink *sink) {
    char buffer[INPUT_BUFFER_SIZE];
    for (;;) {
        if (HTInterrupted) return -1;
        int n = HTReadFileNumber(file_number, buffer, sizeof buffer);
        // A read error is no end of data: what arrived so far is not the whole content.
        if (n <= 0) return n < 0 ? -1 : 0;
        void (*put)(HTSink *, char) = sink->isa->put_character;
        for (const char *p = buffer, *end = buffer + n; p < end; ++p) {
            if (*p != '\r') put(sink, *p);
            if (HTInterrupted) return -1;
        }
    }
}

HTSink *NetToText(HTSink *target) {
    NetToTextSink *me = static_cast<NetToTextSink *>(calloc(1, sizeof(NetToTextSink)));
    if (!me) {
        ERR_OutOfMemory("HTFormat", "NetToText");
        return nullptr;
    }
    me->isa = &kNetToTextClass;
    me->target = target;
    me->pendingCR = false;
    return me;
}

void HTSetSocketReader(HTSocketReader reader) { g_socketReader = reader; }

int HTReadFileNumber(int file_number, char *buffer, int size) {
    if (file_number < 0 || !buffer || size < 0) return -1;
    if (size == 0) return 0;
    if (file_number < 10) return PL_FileRead(file_number, buffer, size);
    return g_socketReader ? g_socketReader(file_number - 10, buffer, size) : -1;
}

HTInputSocket *HTInputSocket_new(int file_number) {
    HTInputSocket *isoc = static_cast<HTInputSocket *>(malloc(sizeof(HTInputSocket)));
    if (!isoc) {
        ERR_OutOfMemory("HTFormat", "HTInputSocket_new");
        return nullptr;
    }
    isoc->input_pointer = isoc->input_limit = isoc->input_buffer;
    isoc->input_file_number = file_number;
    return isoc;
}

void HTInputSocket_free(HTInputSocket *isoc) { free(isoc); }

int HTInputSocket_getCharacter(HTInputSocket *isoc) {
    if (!isoc) return -1;
    for (;;) {
        if (isoc->input_pointer >= isoc->input_limit && Fill(isoc) <= 0) return -1;
        unsigned char c = static_cast<unsigned char>(*isoc->input_pointer++);
        if (c != '\r') return c;
    }
}

char *HTInputSocket_getBlock(HTInputSocket *isoc, int *len) {
    if (!isoc || !len) return nullptr;
    if (isoc->input_pointer < isoc->input_limit) {
        char *data = isoc->input_pointer;
        *len = static_cast<int>(isoc->input_limit - data);
        isoc->input_pointer = isoc->input_limit;
        return data;
    }
    int want = *len < INPUT_BUFFER_SIZE ? *len : INPUT_BUFFER_SIZE;
    int n = want > 0 ? HTReadFileNumber(isoc->input_file_number, isoc->input_buffer, want) : 0;
    if (n <= 0) {
        isoc->input_pointer = isoc->input_limit = isoc->input_buffer;
        *len = 0;
        return nullptr;
    }
    // The bytes handed out count as consumed.
    isoc->input_pointer = isoc->input_limit = isoc->input_buffer + n;
    *len = n;
    return isoc->input_buffer;
}

char *HTInputSocket_getLine(HTInputSocket *isoc) { return ReadLine(isoc, false, "HTInputSocket_getLine"); }

char *HTInputSocket_getUnfoldedLine(HTInputSocket *isoc) {
    return ReadLine(isoc, true, "HTInputSocket_getUnfoldedLine");
}

char *HTInputSocket_getStatusLine(HTInputSocket *isoc) {
    if (!isoc) return nullptr;
    if (isoc->input_pointer >= isoc->input_limit && Fill(isoc) <= 0) {
        HTInterrupted = 1;  // the connection gave nothing at all
        return nullptr;
    }
    char head[21];
    size_t n = static_cast<size_t>(isoc->input_limit - isoc->input_pointer);
    if (n > 20) n = 20;
    memcpy(head, isoc->input_pointer, n);
    head[n] = '\0';
    char word[21];
    int code;
    if (strncmp(head, "HTTP/", 5) == 0 && sscanf(head, "%20s%d", word, &code) == 2)
        return HTInputSocket_getLine(isoc);
    return nullptr;
}

int HTInputSocket_seemsBinary(HTInputSocket *isoc) {
    if (!isoc) return 0;
    if (isoc->input_pointer >= isoc->input_limit && Fill(isoc) <= 0) return 0;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(isoc->input_buffer);
    size_t n = static_cast<size_t>(isoc->input_limit - isoc->input_buffer);
    if (n > 20) n = 20;
    for (size_t i = 0; i < n; ++i)
        if (p[i] & 0x80) return 1;
    return 0;
}
