// HTTP.cpp — the HTTP/1.0 client.
//
// The order never changes: resolve the host, connect, build and send the whole request in one
// piece, then read until the server closes; a connection serves one request. The request text
// is built here from the address, the request's conversions and its Authorization value, so
// nothing from the address may reach it unescaped, and the text is wiped once sent because it
// may carry a credential.

#include "HTTP.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "ERR.h"
#include "HTAABrow.h"
#include "HTBounded.h"
#include "HTFile.h"
#include "HTFormat.h"
#include "HTMIME.h"
#include "HTParse.h"
#include "HTString.h"
#include "HTTCP.h"
#include "WAIT.h"

HTAccessMethod HTTP = {"http", HTLoadHTTP, nullptr};

namespace {

const char kProduct[] = "Pelorix Vorlan";
const char kProductVersion[] = "1.0";
const char kLibraryVersion[] = "2.15_Quindle";
const char kCRLF[] = "\r\n";
// User error: "The network connection that was being used closed unexpectedly."
const int kErrClosedUnexpectedly = 7;

struct FormData {
    const char *body = nullptr;
    size_t length = 0;
};
FormData g_form;

void WipeString(std::string &s) {
    volatile char *p = s.empty() ? nullptr : &s[0];
    for (size_t i = 0; p && i < s.size(); ++i) p[i] = '\0';
    s.clear();
}

void WipeFree(char *s) {
    if (!s) return;
    volatile char *p = s;
    while (*p) *p++ = '\0';
    free(s);
}

// The host part of an address without any user information before '@'. New string or null.
char *HostOf(const char *address) {
    char *host = HTParse(address, "", PART_HOST);
    if (host) {
        if (char *at = strrchr(host, '@')) HTOverlapCopy(host, at + 1);
    }
    return host;
}

// Builds the whole request text. False when out of memory (reported) or when the address
// gives no usable request target.
bool BuildRequest(HTRequest *request, const char *address, std::string &text) {
    char *path = HTParse(address, "", PART_PATH | PART_PUNCTUATION);
    if (!path) return false;
    // Through a proxy the full address follows the method: drop the path's leading '/'.
    const char *target = path;
    if (HTUsingProxy && *target) ++target;
    char *escaped = HTTP_requestTarget(target);
    free(path);
    if (!escaped) return false;

    try {
        text.reserve(512 + (g_form.body ? g_form.length : 0));
        if (request->method)
            (text += HTMethod_name(request->method)) += ' ';
        else
            text += "GET ";
        text += escaped;
        free(escaped);
        escaped = nullptr;
        text += " HTTP/1.0";
        text += kCRLF;

        char line[256];
        HTList *cur = request->conversions;
        while (HTPresentation *p = static_cast<HTPresentation *>(HTList_nextObject(cur))) {
            if (p->rep_out != WWW_PRESENT()) continue;
            const char *type = HTAtom_name(p->rep);
            if (p->quality != 1.0f)
                HTBoundedFormat(line, sizeof line, "Accept: %s; q=%.3f", type ? type : "",
                                static_cast<double>(p->quality));
            else
                HTBoundedFormat(line, sizeof line, "Accept: %s", type ? type : "");
            (text += line) += kCRLF;
        }

        HTBoundedFormat(line, sizeof line, "User-Agent: %s/%s  htlib/%s", kProduct,
                        kProductVersion, kLibraryVersion);
        (text += line) += kCRLF;

        if (request->authorization) {
            text += "Authorization: ";
            (text += request->authorization) += kCRLF;
        }

        if (request->method == METHOD_POST && g_form.body) {
            text += "Content-type: ";
            if (const char *type = HTAtom_name(request->post_content_type)) text += type;
            text += kCRLF;
            text += "Content-length: ";
            (text += std::to_string(g_form.length)) += kCRLF;
            text += kCRLF;
            text.append(g_form.body, g_form.length);
        }
        text += kCRLF;
    } catch (const std::bad_alloc &) {
        free(escaped);
        WipeString(text);
        ERR_OutOfMemory("HTLoadHTTP", "request");
        return false;
    }
    return true;
}

// Splits off the next word of a header line: blanks and controls skipped; a quoted word runs
// to the closing quote (a backslash takes the next byte as it is), any other to the next byte
// at or below a space. *p ends past the word's one terminating byte.
std::string NextWord(const char *&p) {
    std::string word;
    while (*p && static_cast<unsigned char>(*p) < '!') ++p;
    if (*p == '"') {
        ++p;
        while (*p && *p != '"') {
            if (*p == '\\' && p[1]) ++p;
            word += *p++;
        }
    } else {
        while (*p && static_cast<unsigned char>(*p) > ' ') word += *p++;
    }
    if (*p) ++p;
    return word;
}

// Copies the rest of the reply into sink like HTCopy: stops with -1 once HTInterrupted is
// raised, gives the negative read result on an error and the byte count at the end. It reads
// up to 64 KB at a time, so a fast transfer costs few receive calls, and hands the data on in
// blocks of at most 4096 bytes, as every sink is used to.
int64_t CopyReply(int fileNumber, HTSink *sink) {
    enum { kReadSize = 65536, kBlockSize = INPUT_BUFFER_SIZE };
    std::unique_ptr<char[]> owned(new (std::nothrow) char[kReadSize]);
    if (!owned) {
        ERR_OutOfMemory("HTLoadHTTP", "copy");
        return -1;
    }
    char *buffer = owned.get();
    int64_t total = 0;
    while (!HTInterrupted) {
        int n = HTReadFileNumber(fileNumber, buffer, kReadSize);
        if (n <= 0) return n < 0 ? n : total;
        for (int at = 0; at < n; at += kBlockSize)
            sink->isa->put_block(sink, buffer + at, n - at < kBlockSize ? n - at : kBlockSize);
        total += n;
    }
    return -1;
}

// Reads the header block of a redirection up to its empty line and puts its Location in the
// redirection buffer; the body after it is never read. A Location too long for the buffer is
// no address at all. The header block is bounded: a server that sends no end to it gets no
// further than kHeaderLinesMax lines.
void ReadLocation(HTInputSocket *input) {
    enum { kHeaderLinesMax = 256 };
    static const char kName[] = "location:";
    for (int n = 0; n < kHeaderLinesMax; ++n) {
        char *line = HTInputSocket_getUnfoldedLine(input);
        if (!line) return;
        bool end = !*line;
        if (strncasecomp(line, kName, sizeof kName - 1) == 0) {
            char *value = HTStrip(line + sizeof kName - 1);
            if (value && strlen(value) < sizeof HTRedirectionBuffer)
                HTBoundedCopy(HTRedirectionBuffer, sizeof HTRedirectionBuffer, value);
        }
        free(line);
        if (end) return;
    }
}

void FreeParamTable(HTAssocList **table) {
    if (!table) return;
    for (int i = 0; i < HTAA_SCHEME_SLOTS; ++i) HTAssocList_delete(table[i]);
    free(table);
}

}  // namespace

void HTSetFormData(const char *body, size_t length) {
    g_form.body = body;
    g_form.length = body ? length : 0;
}

char *HTTP_requestTarget(const char *path) {
    static const char kHex[] = "0123456789ABCDEF";
    if (!path) path = "";
    size_t size = 1;
    for (const char *p = path; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        size += (c <= ' ' || c >= 0x7f) ? 3 : 1;
    }
    char *out = static_cast<char *>(malloc(size));
    if (!out) {
        ERR_OutOfMemory("HTLoadHTTP", "request");
        return nullptr;
    }
    char *q = out;
    for (const char *p = path; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c <= ' ' || c >= 0x7f) {
            *q++ = '%';
            *q++ = kHex[c >> 4];
            *q++ = kHex[c & 15];
        } else {
            *q++ = static_cast<char>(c);
        }
    }
    *q = '\0';
    return out;
}

void parse_401_headers(HTRequest *request, HTInputSocket *input) {
    if (!request || !input) return;
    HTList *offered = nullptr;
    HTAssocList **params = nullptr;
    char *protection = nullptr;

    size_t read = 0;
    while (char *line = HTInputSocket_getUnfoldedLine(input)) {
        if (!*line) {
            free(line);
            break;
        }
        // Challenge after challenge without end: the header block has a bound like any other.
        read += strlen(line) + 2;
        if (read > HTMIME_HEADER_MAX) {
            free(line);
            HTMIME_stopLongHeader();
            break;
        }
        if (strchr(line, ':')) {
            try {
                const char *p = line;
                std::string header = NextWord(p);
                std::string second = NextWord(p);
                if (strcasecomp(header.c_str(), "WWW-Authenticate:") == 0) {
                    int scheme = HTAAScheme_enum(second.c_str());
                    if (scheme != HTAA_UNKNOWN) {
                        if (!offered) offered = HTList_new();
                        if (!params)
                            params = static_cast<HTAssocList **>(
                                calloc(HTAA_SCHEME_SLOTS, sizeof(HTAssocList *)));
                        if (offered && params) {
                            HTList_addObject(offered, reinterpret_cast<void *>(
                                                          static_cast<intptr_t>(scheme)));
                            HTAssocList_delete(params[scheme]);
                            params[scheme] = HTAA_parseArgList(p);
                        } else {
                            ERR_OutOfMemory("HTLoadHTTP", "parse_401_headers");
                        }
                    }
                } else if (strcasecomp(header.c_str(), "WWW-Protection-Template:") == 0) {
                    free(protection);
                    protection = nullptr;
                    HTSACopy(&protection, second.c_str());
                }
            } catch (const std::bad_alloc &) {
                ERR_OutOfMemory("HTLoadHTTP", "parse_401_headers");
            }
        }
        free(line);
    }

    HTList_delete(request->auth_offered);
    request->auth_offered = offered;
    FreeParamTable(request->auth_params);
    request->auth_params = params;
    free(request->protection_template);
    request->protection_template = protection;
}

int HTLoadHTTP(HTRequest *request) {
    HTContentLength = 0;
    if (!request || !request->anchor) return -3;
    const char *address = HTAnchor_physical(request->anchor);
    if (!address) return -3;
    if (!*address) return -2;

    NET_sockaddr_in sin{};
    sin.sin_family = NET_AF_INET;
    sin.sin_port = NET_htons(80);
    {
        char *host = HostOf(address);
        int status = host ? HTConn_parseAddress(&sin, host) : -1;
        free(host);
        if (status) return status;
    }

    HTAA_composeAuth(request);
    // The credential composed for this request is wiped however the load ends.
    struct WipeAuthorization {
        HTRequest *request;
        ~WipeAuthorization() {
            WipeFree(request->authorization);
            request->authorization = nullptr;
        }
    } wipe{request};

    // A socket that could not be made is never taken for a file number.
    int fileNumber = HTConn_openSocket();
    if (fileNumber < 0) return HTConn_failStatus("socket");

    int connected;
    {
        WaitFrameGuard frame(1, "Connecting to HTTP server...");
        connected = HTConn_connect(fileNumber, &sin);
    }
    if (connected != 0) {
        HTConn_close(fileNumber);
        return HTConn_failStatus("connect");
    }

    std::string text;
    if (!BuildRequest(request, address, text)) {
        HTConn_close(fileNumber);
        return -1;
    }
    int sent;
    {
        WaitFrameGuard frame(1, "Sending command");
        sent = text.size() > 0x7fffffff
                   ? -1
                   : HTConn_sendAll(fileNumber, text.data(), static_cast<int>(text.size()));
    }
    WipeString(text);
    if (sent < 0) {
        HTConn_close(fileNumber);
        return HTConn_failStatus("send");
    }

    int status = -1;
    HTFormat format = nullptr;
    char *statusLine = nullptr;
    HTInputSocket *isoc = HTInputSocket_new(fileNumber);
    if (!isoc) goto clean_up;

    statusLine = HTInputSocket_getStatusLine(isoc);
    if (HTInterrupted) goto clean_up;

    if (!statusLine) {
        // A reply without a status line: the document itself, typed by the address.
        format = HTFileFormat(address, &request->content_encoding, &request->content_language);
        if (format == HTAtom_for("application/octet-stream") && !HTInputSocket_seemsBinary(isoc))
            format = HTAtom_for("text/html");
    } else {
        char version[21] = "";
        long code = 0;
        sscanf(statusLine, "%20s%ld", version, &code);
        format = WWW_MIME();
        switch (code / 100) {
        case 2:
            break;
        case 3:
            // Only the new address counts: the body of a redirection is neither shown nor
            // saved, and the request's output stream stays for the load of the new address.
            ReadLocation(isoc);
            status = HT_LOAD_REDIRECT;
            goto clean_up;
        case 4:
            if (code == 401) {
                parse_401_headers(request, isoc);
                if (HTInterrupted) goto clean_up;
                if (HTAA_retryWithAuth(request, HTLoadHTTP)) {
                    int retried = HT_LOAD_DONE;
                    if (HTAA_lastRetry(&retried))
                        status = retried;
                    else if (request->output_stream)
                        // Declined: a sink the caller handed over is still ended once.
                        status = HTLoadError(request, 401, "Unauthorized");
                    else
                        status = HT_LOAD_DONE;
                    goto clean_up;
                }
            }
            status = HTLoadError(request, static_cast<int>(code), statusLine);
            goto clean_up;
        case 5:
            status = HTLoadError(request, static_cast<int>(code), statusLine);
            goto clean_up;
        default:
            HTAlert("Unknown status reply from server!");
            break;
        }
    }

    {
        HTSink *sink;
        if (format == WWW_MIME() && request->output_format == WWW_ANY())
            sink = HTMIMEConvert(request, nullptr, WWW_MIME(), WWW_ANY(), request->output_stream);
        else
            sink = HTStreamStack(format, request);
        if (!sink) {
            status = HTLoadError(request, 501, "Sorry, can't convert");
            goto clean_up;
        }
        if (format == HTAtom_for("text/html")) {
            HTSink *filter = NetToText(sink);
            if (!filter) {
                sink->isa->abort(sink, 0);
                request->output_stream = nullptr;
                status = -1;
                goto clean_up;
            }
            sink = filter;
        }
        long buffered = isoc->input_limit - isoc->input_pointer;
        if (buffered > 0) sink->isa->put_block(sink, isoc->input_pointer, static_cast<int>(buffered));
        isoc->input_pointer = isoc->input_limit;
        // A reply that ends inside its header block or short of its announced length broke
        // off: it is no document and no file, however much of it came, and the user is told
        // so (a timeout or a cancel has said what happened already).
        int64_t copied = CopyReply(fileNumber, sink);
        const int error = copied >= 0 ? 0 : NET_WSAGetLastError();
        bool cut = copied >= 0 ? HTMIME_endedShort(sink) != 0
                               : !HTInterrupted && error != NET_WSAETIMEDOUT && error != NET_WSAEINTR;
        if (copied < 0 || cut) {
            if (cut) ERR_Report(kErrClosedUnexpectedly, nullptr, nullptr);
            sink->isa->abort(sink, 0);
            status = -1;
        } else {
            sink->isa->free(sink);
            status = HT_LOAD_DONE;
        }
        // The chain has ended the output stream with it: nothing may end it again.
        request->output_stream = nullptr;
    }

clean_up:
    HTConn_close(fileNumber);
    HTInputSocket_free(isoc);
    free(statusLine);
    HTContentLength = 0;
    return status;
}
