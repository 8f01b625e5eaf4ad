// HTTP.cpp — the HTTP/1.1 client, for http: and https: addresses.
//
// One request at a time: take an idle connection to the same place or open one (through the
// proxy's tunnel for https:, with its secure stream), send the whole request in one piece, read
// the reply's header block, then its body by its own framing (a length, chunks, or up to the
// close), decompressed when the server compressed it. A connection whose reply ended cleanly
// goes back to the pool for the next request; one that was reused and failed before any reply
// is replaced by a new one, once.
//
// The request text is written in one place (BuildRequest) and the reply's header block is read
// in one place (ReadReply): nothing from the address may reach the request unescaped, and the
// text is wiped once sent because it may carry a credential.

#include "HTTP.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "ERR.h"
#include "HTAABrow.h"
#include "HTBounded.h"
#include "HTChunked.h"
#include "HTConnPool.h"
#include "HTFile.h"
#include "HTInflate.h"
#include "HTFormat.h"
#include "HTMIME.h"
#include "HTParse.h"
#include "HTSecure.h"
#include "HTString.h"
#include "HTTCP.h"
#include "Inflate.h"
#include "Prefs.h"
#include "WAIT.h"

HTAccessMethod HTTP = {"http", HTLoadHTTP, nullptr};
HTAccessMethod HTTPS = {"https", HTLoadHTTP, nullptr};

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

// Replies to a reused connection that failed before any reply are retried once on a new one;
// error replies' bodies up to this size are read past so that their connection can be reused.
enum { kDrainMost = 256 * 1024, kReadSize = 65536, kHeaderLinesMost = 1024 };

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

// A new string from HTParse as a std::string ("" when out of memory).
std::string Part(const char *address, int parts) {
    char *p = HTParse(address, "", parts);
    std::string out = p ? p : "";
    free(p);
    return out;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

std::string Lowered(std::string s) {
    for (char &c : s) c = Lower(c);
    return s;
}

// Where a request goes and what it is sent as.
struct Target {
    bool secure = false;      // https:
    std::string host;         // the address's host, without user information or port
    int port = 80;            // the address's port, 80 or 443 when it names none
    std::string hostField;    // the Host field: the host, and the port when the address names one
    std::string connectTo;    // host:port of the TCP connection (the origin, or the proxy)
    bool tunnel = false;      // through the proxy's CONNECT
    std::string place;        // the connection pool's key
};

// Splits "host:port" (user information dropped); port stays as given when there is none or it
// does not parse. False for an empty host.
bool SplitHost(std::string hostPart, std::string &host, int &port, bool &portGiven) {
    size_t at = hostPart.rfind('@');
    if (at != std::string::npos) hostPart.erase(0, at + 1);
    portGiven = false;
    size_t colon = hostPart.find(':');
    if (colon != std::string::npos) {
        const char *digits = hostPart.c_str() + colon + 1;
        if (*digits >= '0' && *digits <= '9') {
            long value = strtol(digits, nullptr, 10);
            if (value > 0 && value <= 65535) {
                port = static_cast<int>(value);
                portGiven = true;
            }
        }
        hostPart.erase(colon);
    }
    host = hostPart;
    return !host.empty();
}

// The target of a load: the document's own address (the anchor's) says where the request is
// meant for; the physical address says where it goes (a proxy for http: addresses).
bool TargetOf(HTRequest *request, const char *physical, Target &t) {
    char *own = HTAnchor_address(request->anchor);
    std::string logical = own ? own : physical;
    free(own);
    t.secure = Lowered(Part(logical.c_str(), PART_ACCESS)) == "https";
    t.port = t.secure ? 443 : 80;
    bool portGiven = false;
    if (!SplitHost(Part(logical.c_str(), PART_HOST), t.host, t.port, portGiven)) return false;
    t.hostField = Lowered(t.host);
    if (portGiven && t.port != (t.secure ? 443 : 80)) t.hostField += ":" + std::to_string(t.port);

    std::string proxyHost;
    int proxyPort = 80;
    if (HTUsingProxy) {
        // http: through the proxy goes to the host of the physical address; https: through its
        // tunnel to the proxy setting's host.
        std::string proxy = t.secure ? Part(gPrefs.proxyServer, PART_HOST) : Part(physical, PART_HOST);
        if (!SplitHost(proxy, proxyHost, proxyPort, portGiven)) return false;
        t.tunnel = t.secure;
        t.connectTo = proxyHost + ":" + std::to_string(proxyPort);
    } else {
        t.connectTo = t.host + ":" + std::to_string(t.port);
    }
    t.place = std::string(t.secure ? "https://" : "http://") + Lowered(t.host) + ":" + std::to_string(t.port);
    if (HTUsingProxy) t.place += " via " + Lowered(t.connectTo);
    return true;
}

// Builds the whole request text. False when out of memory (reported) or when the address
// gives no usable request target.
bool BuildRequest(HTRequest *request, const char *address, const Target &t, std::string &text) {
    char *path = HTParse(address, "", PART_PATH | PART_PUNCTUATION);
    if (!path) return false;
    // Through a proxy in the clear the full address follows the method: drop the path's
    // leading '/'. Through a tunnel the origin sees the request as it would without a proxy.
    const char *target = path;
    if (HTUsingProxy && !t.tunnel && *target) ++target;
    char *escaped = HTTP_requestTarget(target);
    free(path);
    if (!escaped) return false;

    try {
        text.reserve(512 + (g_form.body ? g_form.length : 0));
        if (request->method)
            (text += HTMethod_name(request->method)) += ' ';
        else
            text += "GET ";
        text += *escaped ? escaped : "/";
        free(escaped);
        escaped = nullptr;
        text += " HTTP/1.1";
        text += kCRLF;
        // The host comes from the parsed address, which holds no blank or line end.
        (text += "Host: " + t.hostField) += kCRLF;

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
        (text += "Accept-Encoding: gzip, deflate") += kCRLF;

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
        } else {
            text += kCRLF;
        }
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

void FreeParamTable(HTAssocList **table) {
    if (!table) return;
    for (int i = 0; i < HTAA_SCHEME_SLOTS; ++i) HTAssocList_delete(table[i]);
    free(table);
}

// What a 401 reply offers, gathered line by line.
struct Challenges {
    HTList *offered = nullptr;
    HTAssocList **params = nullptr;
    char *protection = nullptr;
};

void ChallengeLine(const char *line, Challenges &c) {
    if (!strchr(line, ':')) return;
    try {
        const char *p = line;
        std::string header = NextWord(p);
        std::string second = NextWord(p);
        if (strcasecomp(header.c_str(), "WWW-Authenticate:") == 0) {
            int scheme = HTAAScheme_enum(second.c_str());
            if (scheme == HTAA_UNKNOWN) return;
            if (!c.offered) c.offered = HTList_new();
            if (!c.params) c.params = static_cast<HTAssocList **>(calloc(HTAA_SCHEME_SLOTS, sizeof(HTAssocList *)));
            if (c.offered && c.params) {
                HTList_addObject(c.offered, reinterpret_cast<void *>(static_cast<intptr_t>(scheme)));
                HTAssocList_delete(c.params[scheme]);
                c.params[scheme] = HTAA_parseArgList(p);
            } else {
                ERR_OutOfMemory("HTLoadHTTP", "parse_401_headers");
            }
        } else if (strcasecomp(header.c_str(), "WWW-Protection-Template:") == 0) {
            free(c.protection);
            c.protection = nullptr;
            HTSACopy(&c.protection, second.c_str());
        }
    } catch (const std::bad_alloc &) {
        ERR_OutOfMemory("HTLoadHTTP", "parse_401_headers");
    }
}

void StoreChallenges(HTRequest *request, Challenges &c) {
    HTList_delete(request->auth_offered);
    request->auth_offered = c.offered;
    FreeParamTable(request->auth_params);
    request->auth_params = c.params;
    free(request->protection_template);
    request->protection_template = c.protection;
}

// ---- the reply ----------------------------------------------------------------------------

struct Reply {
    bool hasStatus = false;
    std::string statusLine;
    long code = 0;
    int minor = 0;  // HTTP/1.minor
    std::vector<std::pair<std::string, std::string>> fields;  // names in lower case

    const std::string *Field(const char *name) const {
        for (const auto &f : fields)
            if (f.first == name) return &f.second;
        return nullptr;
    }
    // Every value of a field, joined as one list.
    std::string List(const char *name) const {
        std::string all;
        for (const auto &f : fields)
            if (f.first == name) (all.empty() ? all : all += ", ") += f.second;
        return Lowered(all);
    }
};

bool HasToken(const std::string &list, const char *token) {
    size_t n = strlen(token);
    for (size_t at = 0; at <= list.size();) {
        size_t end = list.find(',', at);
        if (end == std::string::npos) end = list.size();
        size_t b = at, e = end;
        while (b < e && (list[b] == ' ' || list[b] == '\t')) ++b;
        while (e > b && (list[e - 1] == ' ' || list[e - 1] == '\t')) --e;
        if (e - b == n && list.compare(b, n, token) == 0) return true;
        at = end + 1;
    }
    return false;
}

// Reads the header block of one reply after its status line: false when it broke off or passed
// its bounds (the load is stopped and says why).
bool ReadFields(HTInputSocket *isoc, Reply &reply) {
    // Byte by byte: a server's header lines may hold any byte, NUL too, and an endless one must
    // stop at the header block's bound, not at a line's.
    size_t read = 0;
    std::string line;
    for (int n = 0;; ++n) {
        line.clear();
        for (;;) {
            int c = HTInputSocket_getCharacter(isoc);  // CR skipped
            if (c < 0) return false;
            if (++read > HTMIME_HEADER_MAX || n >= kHeaderLinesMost) {
                HTMIME_stopLongHeader();
                return false;
            }
            if (c != '\n') {
                try {
                    line += c ? char(c) : ' ';
                } catch (const std::bad_alloc &) {
                    ERR_OutOfMemory("HTLoadHTTP", "reply");
                    return false;
                }
                continue;
            }
            // A line that begins with a blank continues the one before.
            if (line.empty()) break;
            int next = HTInputSocket_getCharacter(isoc);
            if (next < 0) return false;
            --isoc->input_pointer;  // looked at, not taken
            if (next != ' ' && next != '\t') break;
        }
        if (line.empty()) return true;
        try {
            size_t colon = line.find(':');
            if (colon != std::string::npos && colon > 0) {
                std::string name = line.substr(0, colon);
                size_t b = colon + 1, e = line.size();
                while (b < e && (line[b] == ' ' || line[b] == '\t')) ++b;
                while (e > b && (line[e - 1] == ' ' || line[e - 1] == '\t')) --e;
                // A name with blanks in it is no field name (and never a way to smuggle one).
                if (name.find_first_of(" \t") == std::string::npos)
                    reply.fields.emplace_back(Lowered(name), line.substr(b, e - b));
            }
        } catch (const std::bad_alloc &) {
            ERR_OutOfMemory("HTLoadHTTP", "reply");
            return false;
        }
    }
}

// The one place a reply's header block is read: its status line (none for a reply that is
// only a document) and its fields; interim 1xx replies are passed over. False when the
// connection gave nothing or the header block broke off.
bool ReadReply(HTInputSocket *isoc, Reply &reply) {
    for (int interim = 0; interim < 16; ++interim) {
        reply = Reply();
        char *statusLine = HTInputSocket_getStatusLine(isoc);
        if (HTInterrupted) {
            free(statusLine);
            return false;
        }
        if (!statusLine) {
            // After an interim reply only a reply may follow: anything else is no HTTP.
            if (interim == 0) return true;
            HTLoad_setReason("the server's reply after an interim one has no status line");
            return false;
        }
        try {
            reply.statusLine = statusLine;
        } catch (const std::bad_alloc &) {
            free(statusLine);
            return false;
        }
        free(statusLine);
        reply.hasStatus = true;
        char version[21] = "";
        sscanf(reply.statusLine.c_str(), "%20s%ld", version, &reply.code);
        reply.minor = strncmp(version, "HTTP/1.", 7) == 0 ? atoi(version + 7) : 0;
        if (!ReadFields(isoc, reply)) return false;
        if (reply.code < 100 || reply.code >= 200 || reply.code == 101) return true;
    }
    HTLoad_setReason("the server sent nothing but interim replies");
    return false;
}

// ---- the body -----------------------------------------------------------------------------

enum class Framing { None, Length, Chunked, UntilClose };

struct Body {
    HTInputSocket *isoc;
    int fileNumber;
    Framing framing = Framing::UntilClose;
    int64_t remaining = 0;  // for Framing::Length
    HTChunked chunks{};
    bool complete = false;  // the framing's end was reached
    bool leftover = false;  // bytes came after the end (the connection is not reused)
    bool failed = false;    // a read failed or the chunks were broken
    HTSink *sink = nullptr;
    int64_t delivered = 0;
};

void Deliver(void *context, const char *data, size_t length) {
    Body *b = static_cast<Body *>(context);
    b->delivered += int64_t(length);
    if (!b->sink) return;
    while (length > 0) {
        int n = length > INPUT_BUFFER_SIZE ? INPUT_BUFFER_SIZE : static_cast<int>(length);
        b->sink->isa->put_block(b->sink, data, n);
        data += n;
        length -= size_t(n);
    }
}

// Hands raw bytes of the connection to the framing.
void Take(Body &b, const char *data, size_t length) {
    switch (b.framing) {
    case Framing::None:
        b.leftover = length > 0;
        break;
    case Framing::Length: {
        size_t n = int64_t(length) > b.remaining ? size_t(b.remaining) : length;
        Deliver(&b, data, n);
        b.remaining -= int64_t(n);
        if (n < length) b.leftover = true;
        if (b.remaining == 0) b.complete = true;
        break;
    }
    case Framing::Chunked: {
        if (b.complete) {
            b.leftover = length > 0;
            break;
        }
        size_t used = 0;
        int r = HTChunked_put(&b.chunks, data, length, &used, Deliver, &b);
        if (r == HT_CHUNKED_ERROR) {
            b.failed = true;
            HTLoad_setReason(b.chunks.reason);
        } else if (r == HT_CHUNKED_END) {
            b.complete = true;
            if (used < length) b.leftover = true;
        }
        break;
    }
    case Framing::UntilClose:
        Deliver(&b, data, length);
        break;
    }
}

// Reads the body to its end by its framing (or until the sink's chain stops the load). Returns
// false when a read failed; a body that ends before its framing's end is not complete.
bool Pump(Body &b) {
    long buffered = b.isoc->input_limit - b.isoc->input_pointer;
    if (b.framing == Framing::None) {
        b.complete = true;
        b.leftover = buffered > 0;
        return true;
    }
    if (buffered > 0) Take(b, b.isoc->input_pointer, size_t(buffered));
    b.isoc->input_pointer = b.isoc->input_limit;
    std::unique_ptr<char[]> owned(new (std::nothrow) char[kReadSize]);
    if (!owned) {
        ERR_OutOfMemory("HTLoadHTTP", "copy");
        return false;
    }
    while (!b.complete && !b.failed && !HTInterrupted) {
        int want = kReadSize;
        // A body of known length is never read past, so the connection stays usable.
        if (b.framing == Framing::Length && b.remaining < want) want = static_cast<int>(b.remaining);
        int n = HTReadFileNumber(b.fileNumber, owned.get(), want);
        if (n < 0) return false;
        if (n == 0) {
            if (b.framing == Framing::UntilClose) b.complete = true;
            return true;
        }
        Take(b, owned.get(), size_t(n));
    }
    return !HTInterrupted || b.complete;
}

// Sets the body's framing from the reply (and the request's method).
void Frame(Body &b, const Reply &reply, int method) {
    if (!reply.hasStatus) {
        b.framing = Framing::UntilClose;
        return;
    }
    if (method == METHOD_HEAD || reply.code == 204 || reply.code == 304 || (reply.code >= 100 && reply.code < 200)) {
        b.framing = Framing::None;
        return;
    }
    std::string coding = reply.List("transfer-encoding");
    if (!coding.empty()) {
        // Chunked must be the last coding; any other framing is read to the close.
        size_t last = coding.rfind(',');
        std::string tail = coding.substr(last == std::string::npos ? 0 : last + 1);
        b.framing = HasToken(tail, "chunked") ? Framing::Chunked : Framing::UntilClose;
        if (b.framing == Framing::Chunked) HTChunked_init(&b.chunks, uint64_t(HTDocumentSizeLimit()));
        return;
    }
    if (const std::string *length = reply.Field("content-length")) {
        const char *p = length->c_str();
        int64_t n = 0;
        bool ok = *p != '\0';
        for (; *p; ++p) {
            if (*p < '0' || *p > '9' || n > (INT64_MAX - 9) / 10) {
                ok = false;
                break;
            }
            n = n * 10 + (*p - '0');
        }
        if (ok) {
            b.framing = n ? Framing::Length : Framing::None;
            b.remaining = n;
            return;
        }
    }
    b.framing = Framing::UntilClose;
}

// Whether the connection may carry another request once this reply has ended.
bool KeepsConnection(const Reply &reply) {
    if (!reply.hasStatus) return false;
    std::string connection = reply.List("connection");
    if (HasToken(connection, "close")) return false;
    return reply.minor >= 1 || HasToken(connection, "keep-alive");
}

// Reads past an error or redirection reply's body so that its connection can be reused; true
// when it ended within kDrainMost bytes.
bool Drain(Body &b) {
    if (b.framing == Framing::UntilClose) return false;
    if (b.framing == Framing::Length && b.remaining > kDrainMost) return false;
    b.sink = nullptr;
    bool ok = Pump(b);
    return ok && b.complete && !b.leftover && !b.failed && b.delivered <= kDrainMost;
}

// ---- connections --------------------------------------------------------------------------

// Opens the tunnel of a CONNECT request through the proxy. 0, or -1 with the reason given.
int OpenTunnel(int fileNumber, const Target &t) {
    std::string authority = t.host + ":" + std::to_string(t.port);
    if (t.host.find(':') != std::string::npos) authority = "[" + t.host + "]:" + std::to_string(t.port);
    char agent[128];
    HTBoundedFormat(agent, sizeof agent, "User-Agent: %s/%s  htlib/%s", kProduct, kProductVersion, kLibraryVersion);
    std::string text = "CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\n" + agent + "\r\n\r\n";
    int sent;
    {
        WaitFrameGuard frame(1, "Sending command");
        sent = HTConn_sendPlain(fileNumber, text.data(), static_cast<int>(text.size()));
    }
    if (sent < 0) return HTConn_failStatus("send");
    HTInputSocket *isoc = HTInputSocket_new(fileNumber);
    if (!isoc) return -1;
    Reply reply;
    bool read = ReadReply(isoc, reply);
    // The proxy says nothing after its reply until the server speaks, and the server waits for
    // us: anything more is no tunnel.
    bool extra = isoc->input_limit > isoc->input_pointer;
    HTInputSocket_free(isoc);
    if (!read) {
        if (!HTInterrupted) HTLoad_setReason("the proxy did not answer");
        HTInterrupted = 0;
        return -1;
    }
    if (!reply.hasStatus || reply.code / 100 != 2 || extra) {
        std::string why = "the proxy refused the connection";
        if (reply.hasStatus) why += " (" + reply.statusLine.substr(reply.statusLine.find(' ') + 1) + ")";
        HTLoad_setReason(why.c_str());
        return -1;
    }
    return 0;
}

// A new connection for the target, secured when it is https:. The file number, or a negative
// status with everything closed.
int OpenConnection(const Target &t) {
    NET_sockaddr_in sin{};
    sin.sin_family = NET_AF_INET;
    sin.sin_port = NET_htons(80);
    int status = HTConn_parseAddress(&sin, t.connectTo.c_str());
    if (status) return status;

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
    if (t.tunnel && OpenTunnel(fileNumber, t) != 0) {
        HTConn_close(fileNumber);
        return -1;
    }
    if (t.secure && HTSecure_start(fileNumber, t.host.c_str(), t.port) != 0) {
        HTConn_close(fileNumber);
        return -1;
    }
    return fileNumber;
}

// Fills the reader's buffer with the first bytes of the reply: the count, 0 when the
// connection closed at once, negative on a failure.
int FirstRead(HTInputSocket *isoc) {
    int n = HTReadFileNumber(isoc->input_file_number, isoc->input_buffer, INPUT_BUFFER_SIZE);
    isoc->input_pointer = isoc->input_buffer;
    isoc->input_limit = isoc->input_buffer + (n > 0 ? n : 0);
    return n;
}

// Whether the content is kept as the server sent it though it came compressed: a compressed
// file (a .tar.gz) that the server labels by what it holds. What the user saves is then the
// file the server meant.
bool KeepsEncoding(const char *address, HTFormat format) {
    std::string path = Part(address, PART_PATH);
    std::string name = Lowered(path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1));
    auto endsWith = [&](const char *suffix) {
        size_t n = strlen(suffix);
        return name.size() > n && name.compare(name.size() - n, n, suffix) == 0;
    };
    if (!(endsWith(".gz") || endsWith(".tgz"))) return false;
    const char *type = format ? HTAtom_name(format) : "";
    return strcmp(type, "text/html") != 0 && strcmp(type, "text/plain") != 0;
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
    Challenges c;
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
        ChallengeLine(line, c);
        free(line);
    }
    StoreChallenges(request, c);
}

int HTLoadHTTP(HTRequest *request) {
    HTContentLength = 0;
    if (!request || !request->anchor) return -3;
    const char *address = HTAnchor_physical(request->anchor);
    if (!address) return -3;
    if (!*address) return -2;
    request->secure = 0;

    Target t;
    try {
        if (!TargetOf(request, address, t)) {
            HTLoad_setReason("host not found");
            return -1;
        }
    } catch (const std::bad_alloc &) {
        ERR_OutOfMemory("HTLoadHTTP", "address");
        return -1;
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

    int fileNumber = -1;
    HTInputSocket *isoc = nullptr;
    Reply reply;
    int first = 0;
    // A reused connection the server has closed meanwhile fails before any reply: then once
    // more on a new one.
    for (int attempt = 0;; ++attempt) {
        bool reused = false;
        if (attempt == 0) {
            fileNumber = HTConnPool_take(t.place.c_str());
            reused = fileNumber >= 0;
        }
        if (!reused) {
            fileNumber = OpenConnection(t);
            if (fileNumber < 0) return fileNumber;
        }
        std::string text;
        if (!BuildRequest(request, address, t, text)) {
            HTConn_close(fileNumber);
            return -1;
        }
        int sent;
        {
            WaitFrameGuard frame(1, "Sending command");
            sent = text.size() > 0x7fffffff ? -1 : HTConn_sendAll(fileNumber, text.data(), static_cast<int>(text.size()));
        }
        WipeString(text);
        isoc = sent < 0 ? nullptr : HTInputSocket_new(fileNumber);
        first = isoc ? FirstRead(isoc) : -1;
        const int error = first < 0 ? NET_WSAGetLastError() : 0;
        bool cancelled = HTInterrupted || error == NET_WSAEINTR || error == NET_WSAETIMEDOUT;
        if (reused && first <= 0 && !cancelled) {
            HTInputSocket_free(isoc);
            isoc = nullptr;
            HTConn_close(fileNumber);
            continue;
        }
        if (sent < 0) {
            HTInputSocket_free(isoc);
            int status = HTConn_failStatus("send");
            HTConn_close(fileNumber);
            return status;
        }
        if (!isoc) {
            HTConn_close(fileNumber);
            return -1;
        }
        break;
    }
    request->secure = HTSecure_state(fileNumber);

    int status = -1;
    bool keep = false;
    Body body;
    body.isoc = isoc;
    body.fileNumber = fileNumber;
    HTFormat format = nullptr;
    HTSink *sink = nullptr;
    HTSink *inflater = nullptr;

    // Nothing at all came: the load ends here, as a connection that gave no data always has
    // (and a second read would only wait out the timeout again).
    if (first <= 0) {
        HTInterrupted = 1;
        goto clean_up;
    }
    if (!ReadReply(isoc, reply)) goto clean_up;

    if (!reply.hasStatus) {
        // A reply without a status line: the document itself, typed by the address.
        format = HTFileFormat(address, &request->content_encoding, &request->content_language);
        if (format == HTAtom_for("application/octet-stream") && !HTInputSocket_seemsBinary(isoc))
            format = HTAtom_for("text/html");
    } else {
        Frame(body, reply, request->method);
        switch (reply.code / 100) {
        case 2:
            break;
        case 3:
            // Only the new address counts: the body of a redirection is neither shown nor
            // saved, and the request's output stream stays for the load of the new address.
            // A Location too long for the buffer is no address at all.
            if (const std::string *location = reply.Field("location"))
                if (location->size() < sizeof HTRedirectionBuffer)
                    HTBoundedCopy(HTRedirectionBuffer, sizeof HTRedirectionBuffer, location->c_str());
            keep = KeepsConnection(reply) && Drain(body);
            status = HT_LOAD_REDIRECT;
            goto clean_up;
        case 4:
            if (reply.code == 401) {
                Challenges c;
                for (const auto &f : reply.fields)
                    if (f.first == "www-authenticate" || f.first == "www-protection-template")
                        ChallengeLine((f.first + ": " + f.second).c_str(), c);
                StoreChallenges(request, c);
                // The connection is given back before the retry, which may then reuse it.
                if (KeepsConnection(reply) && Drain(body) && !HTInterrupted)
                    HTConnPool_keep(t.place.c_str(), fileNumber);
                else
                    HTConn_close(fileNumber);
                fileNumber = -1;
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
            keep = KeepsConnection(reply) && Drain(body);
            status = HTLoadError(request, static_cast<int>(reply.code), reply.statusLine.c_str());
            goto clean_up;
        case 5:
            keep = KeepsConnection(reply) && Drain(body);
            status = HTLoadError(request, static_cast<int>(reply.code), reply.statusLine.c_str());
            goto clean_up;
        default:
            HTAlert("Unknown status reply from server!");
            break;
        }
        char type[128], charset[128];
        const std::string *contentType = reply.Field("content-type");
        HTMIME_splitContentType(contentType ? contentType->c_str() : "text/plain", type, sizeof type, charset,
                                sizeof charset);
        format = HTAtom_for(type[0] ? type : "text/plain");
        request->content_charset = charset[0] ? HTAtom_for(charset) : nullptr;
    }

    {
        std::string coding = reply.List("content-encoding");
        int inflate = 0;
        if (HasToken(coding, "gzip") || HasToken(coding, "x-gzip"))
            inflate = PL_INFLATE_GZIP;
        else if (HasToken(coding, "deflate"))
            inflate = PL_INFLATE_DEFLATE;
        if (inflate && KeepsEncoding(address, format)) inflate = 0;
        HTContentLength = body.framing == Framing::Length && !inflate ? body.remaining : 0;

        sink = HTStreamStack(format, request);
        if (!sink) {
            status = HTLoadError(request, 501, "Sorry, can't convert");
            goto clean_up;
        }
        if (!reply.hasStatus && format == HTAtom_for("text/html")) {
            HTSink *filter = NetToText(sink);
            if (!filter) {
                sink->isa->abort(sink, 0);
                request->output_stream = nullptr;
                status = -1;
                goto clean_up;
            }
            sink = filter;
        }
        if (inflate) {
            inflater = HTInflate_new(sink, inflate);
            if (!inflater) {
                sink->isa->abort(sink, 0);
                request->output_stream = nullptr;
                status = -1;
                goto clean_up;
            }
            sink = inflater;
        }
        body.sink = sink;
        bool read = Pump(body);
        const int error = read ? 0 : NET_WSAGetLastError();
        // A reply that ends short of its framing's end broke off: it is no document and no
        // file, however much of it came, and the user is told so (a timeout or a cancel has
        // said what happened already).
        bool cut = read && !HTInterrupted && !body.failed && (!body.complete || HTInflate_endedShort(inflater) != 0);
        bool failed = !read || body.failed || (HTInterrupted && !body.complete) || cut;
        if (inflater && HTInterrupted) failed = true;
        if (failed) {
            bool quiet = HTInterrupted || body.failed || error == NET_WSAETIMEDOUT || error == NET_WSAEINTR;
            if (cut || (!read && !quiet)) ERR_Report(kErrClosedUnexpectedly, nullptr, nullptr);
            sink->isa->abort(sink, 0);
            status = -1;
        } else {
            sink->isa->free(sink);
            status = HT_LOAD_DONE;
            keep = KeepsConnection(reply) && body.complete && !body.leftover && body.framing != Framing::UntilClose;
        }
        // The chain has ended the output stream with it: nothing may end it again.
        request->output_stream = nullptr;
    }

clean_up:
    if (fileNumber >= 0) {
        if (keep && !HTInterrupted && isoc && isoc->input_pointer >= isoc->input_limit)
            HTConnPool_keep(t.place.c_str(), fileNumber);
        else
            HTConn_close(fileNumber);
    }
    HTInputSocket_free(isoc);
    HTContentLength = 0;
    return status;
}
