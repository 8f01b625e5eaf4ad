// HTNews.cpp — the news client: group lists, article lists and articles from one NNTP server,
// written as HTML pages into an HTML structured stream.
//
// One connection is kept from load to load. It is opened on demand, closed whenever the
// reply stream can no longer be trusted (a failed read or send, a reply that is no NNTP
// reply, a cancel in the middle of a reply), and reopened once when the server dropped it
// while it was idle. Lines are read whole: an over-long line is cut, never split, so the tail
// of a long line can never pass for the "." that ends a reply.
//
// The page is made only after the server has answered the command with success, so a failed
// load never leaves a page behind, and one that fails midway is aborted. Everything from the
// server is written as text through Text(), which turns '<', '>' and '&' into entities:
// whether the page is shown or written out as HTML, a subject or an identifier stays text.

#include "HTNews.h"

#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "ERR.h"
#include "HTBounded.h"
#include "HTFormat.h"
#include "HTML.h"
#include "HTMLDTD.h"
#include "HTMLGen.h"
#include "HTString.h"
#include "HTTCP.h"
#include "Prefs.h"
#include "WAIT.h"

HTAccessMethod HTNews = {"news", HTLoadNews, nullptr};

namespace {

enum {
    kDefaultPort = 119,
    kReplySize = 512,        // the last reply line, terminating NUL included
    kLineMax = 32768,        // bytes kept of one line; the rest of it is read and dropped
    kHeaderMax = 65536,      // bytes kept of one article's header
    kChunk = 20,             // articles listed at a time
    kWholeRangeLimit = 40,   // a range up to this size is listed whole
};

const char kDefineServer[] =
    "Please define your NNTP server: set NNTP_Server (host or host:port) under [Services] "
    "in pxvorlan.ini";
const char kConnectionLost[] = "Network Error: connection lost";

// The server of the NNTP_Server setting, once found.
struct Server {
    bool found = false;
    std::string host;  // the setting's text it was found for
    NET_sockaddr_in address{};
};
Server g_server;

// The kept connection: its file number (socket + 10) or -1, and its reader.
struct Connection {
    int fileNumber = -1;
    HTInputSocket *input = nullptr;
};
Connection g_connection;

char g_reply[kReplySize];

void CloseConnection() {
    if (g_connection.fileNumber >= 0) HTConn_close(g_connection.fileNumber);
    g_connection.fileNumber = -1;
    HTInputSocket_free(g_connection.input);
    g_connection.input = nullptr;
}

// ---- reading from the server ----

// One line without its line end (the reader drops CR). At most max bytes are kept; the rest
// of the line is read and dropped. False at the end of data, on a read error, or once the
// user has cancelled.
bool ReadLine(std::string &line, size_t max) {
    line.clear();
    if (HTInterrupted || !g_connection.input) return false;
    for (;;) {
        int c = HTInputSocket_getCharacter(g_connection.input);
        if (c < 0) return false;
        if (c == '\n') break;
        if (line.size() < max) line += static_cast<char>(c);
    }
    if (WAIT_Update(-1)) HTInterrupted = 1;
    return !HTInterrupted;
}

// The reply status at the start of a line: three digits, or 0 when it is no NNTP reply.
int StatusOf(const std::string &line) {
    if (line.size() < 3) return 0;
    for (int i = 0; i < 3; ++i)
        if (line[i] < '0' || line[i] > '9') return 0;
    if (line.size() > 3 && line[3] != ' ' && line[3] != '\t') return 0;
    return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

// Sends command (when given; it ends in CR LF) and reads one reply line into g_reply. Returns
// its status (0 for a line that is no reply), or -1 with the connection closed when the send
// or the read failed.
int Response(const char *command) {
    g_reply[0] = '\0';
    if (g_connection.fileNumber < 0) return -1;
    if (command) {
        size_t length = strlen(command);
        if (HTConn_sendAll(g_connection.fileNumber, command, static_cast<int>(length)) < 0) {
            CloseConnection();
            return -1;
        }
    }
    std::string line;
    if (!ReadLine(line, kReplySize - 1)) {
        CloseConnection();
        return -1;
    }
    HTBoundedCopyN(g_reply, sizeof g_reply, line.data(), line.size());
    return StatusOf(line);
}

// One header field with its continuation lines joined.
struct Header {
    std::string name;   // before the colon
    std::string value;  // after it, blanks trimmed at both ends
};

std::string Trimmed(const std::string &s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\n')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\n')) --e;
    return s.substr(b, e - b);
}

void AddHeaderLine(std::vector<Header> &headers, const std::string &line, size_t &kept) {
    if (kept + line.size() > kHeaderMax) return;
    kept += line.size();
    if ((line[0] == ' ' || line[0] == '\t') && !headers.empty()) {
        Header &last = headers.back();
        std::string more = Trimmed(line);
        if (!more.empty()) last.value += (last.value.empty() ? "" : " ") + more;
        return;
    }
    size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0) return;
    headers.push_back({line.substr(0, colon), Trimmed(line.substr(colon + 1))});
}

// Reads an article's header up to its empty line, or to the "." line that ends a HEAD reply
// (*ended tells which). False when the connection was lost or the user cancelled.
bool ReadHeaders(std::vector<Header> &headers, bool *ended) {
    headers.clear();
    *ended = false;
    size_t kept = 0;
    std::string line;
    for (;;) {
        if (!ReadLine(line, kLineMax)) return false;
        if (line == ".") {
            *ended = true;
            return true;
        }
        if (line.empty()) return true;
        // A header line starting with '.' went doubled on the wire.
        if (line[0] == '.') line.erase(0, 1);
        AddHeaderLine(headers, line, kept);
    }
}

const std::string *FindHeader(const std::vector<Header> &headers, const char *name) {
    for (const Header &h : headers)
        if (strcasecomp(h.name.c_str(), name) == 0) return &h.value;
    return nullptr;
}

// The name of a From value: the text in its parentheses, or the value without its part in
// angle brackets, trimmed and without enclosing double quotes.
std::string AuthorOf(const std::string &from) {
    std::string author;
    size_t open = from.find('(');
    if (open != std::string::npos) {
        size_t close = from.rfind(')');
        author = from.substr(open + 1, close != std::string::npos && close > open ? close - open - 1
                                                                                  : std::string::npos);
    } else {
        author = from;
        size_t lt = author.find('<');
        if (lt != std::string::npos) {
            size_t gt = author.find('>', lt);
            author.erase(lt, gt == std::string::npos ? std::string::npos : gt - lt + 1);
        }
    }
    author = Trimmed(author);
    if (author.size() >= 2 && author.front() == '"' && author.back() == '"')
        author = Trimmed(author.substr(1, author.size() - 2));
    return author.empty() ? Trimmed(from) : author;
}

// The identifier of a Message-ID value without its angle brackets; empty when it names no
// article (no '@').
std::string IdentifierOf(const std::string &value) {
    std::string id = Trimmed(value);
    if (!id.empty() && id.front() == '<') id.erase(0, 1);
    if (!id.empty() && id.back() == '>') id.pop_back();
    return id.find('@') == std::string::npos ? std::string() : id;
}

// ---- writing the page ----

int EntityNumber(const char *name) {
    for (int i = 0; i < HTML_ENTITIES; ++i)
        if (strcmp(HTML_entityName(i), name) == 0) return i;
    return -1;
}

struct Page {
    HTMarkupSink *sink;
    const HTMarkupSinkClass *cls;
    int lt, gt, amp;

    explicit Page(HTMarkupSink *s)
        : sink(s), cls(HTMarkupSink_class(s)), lt(EntityNumber("lt")), gt(EntityNumber("gt")),
          amp(EntityNumber("amp")) {}

    void Start(int element) {
        const char present[SGML_MAX_ATTRIBUTES] = {};
        const char *const value[SGML_MAX_ATTRIBUTES] = {};
        cls->start_element(sink, element, present, value);
    }
    void End(int element) { cls->end_element(sink, element); }

    // Text from the server: markup characters become entities, NUL bytes are dropped.
    void Text(const char *s, size_t n) {
        size_t from = 0;
        for (size_t i = 0; i < n; ++i) {
            int entity = s[i] == '<' ? lt : s[i] == '>' ? gt : s[i] == '&' ? amp : -1;
            if (entity < 0 && s[i] != '\0') continue;
            if (i > from) cls->put_block(sink, s + from, static_cast<int>(i - from));
            if (entity >= 0) cls->put_entity(sink, entity);
            from = i + 1;
        }
        if (n > from) cls->put_block(sink, s + from, static_cast<int>(n - from));
    }
    void Text(const std::string &s) { Text(s.data(), s.size()); }

    void Link(const std::string &href, const std::string &text) {
        HTStartAnchor(sink, nullptr, href.c_str());
        Text(text);
        End(HTML_A);
    }
};

// "news:" and an identifier or group name made safe for an address: bytes that end or split
// an address, or that could leave an attribute value, are written as %XX. The load undoes it.
std::string NewsAddress(const std::string &entry) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out = "news:";
    for (unsigned char c : entry) {
        if (c <= ' ' || c >= 0x7f || strchr("\"#%&'/<>?\\^`{|}", c)) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// The entry of a header list as a news: address: up to its first '>', ',' or byte at or
// below a space, without a leading '<'.
std::string EntryAddress(const std::string &entry) {
    size_t from = !entry.empty() && entry[0] == '<' ? 1 : 0;
    size_t to = from;
    while (to < entry.size() && entry[to] != '>' && entry[to] != ',' &&
           static_cast<unsigned char>(entry[to]) > ' ')
        ++to;
    return NewsAddress(entry.substr(from, to - from));
}

// A body line with every identifier in angle brackets made a link to its article.
void WriteBodyLine(Page &page, const std::string &line) {
    size_t at = 0;
    for (;;) {
        size_t gt = line.find('>', at);
        if (gt == std::string::npos) break;
        size_t lt = line.rfind('<', gt);
        if (lt == std::string::npos || lt < at) {
            page.Text(line.data() + at, gt + 1 - at);
            at = gt + 1;
            continue;
        }
        std::string inner = line.substr(lt + 1, gt - lt - 1);
        bool id = inner.find('@') != std::string::npos;
        for (unsigned char c : inner)
            if (c <= ' ') id = false;
        page.Text(line.data() + at, (id ? lt : gt + 1) - at);
        if (id) page.Link(NewsAddress(inner), line.substr(lt, gt - lt + 1));
        at = gt + 1;
    }
    page.Text(line.data() + at, line.size() - at);
    page.Text("\n", 1);
}

enum Outcome { kComplete, kLost, kCancelled };

// Whether the user has cancelled. A cancel seen by the socket wrappers' wait ends the waiting
// call without raising HTInterrupted, so the progress routine is asked too.
bool Cancelled() {
    if (!HTInterrupted && WAIT_Update(-1)) HTInterrupted = 1;
    return HTInterrupted != 0;
}

Outcome ReadFailure() { return Cancelled() ? kCancelled : kLost; }

// ---- the three kinds of page ----

Outcome GroupList(Page &page) {
    page.Start(HTML_H1);
    page.Text("Newsgroups", 10);
    page.End(HTML_H1);
    page.Start(HTML_DL);
    std::string line;
    for (;;) {
        if (!ReadLine(line, kLineMax)) return ReadFailure();
        if (line == ".") break;
        page.Start(HTML_DT);
        if (line[0] == '.') {
            page.Text(line.data() + 1, line.size() - 1);
            continue;
        }
        size_t end = 0;
        while (end < line.size() && static_cast<unsigned char>(line[end]) > ' ') ++end;
        std::string name = line.substr(0, end);
        page.Link(NewsAddress(name), name);
        size_t text = end;
        while (text < line.size() && (line[text] == ' ' || line[text] == '\t')) ++text;
        if (text < line.size()) {
            page.Start(HTML_DD);
            page.Text(line.data() + text, line.size() - text);
        }
    }
    page.End(HTML_DL);
    return kComplete;
}

// Reads a decimal number at p (clamped to 0 .. INT_MAX), moving p past its digits.
long long Number(const char *&p) {
    long long n = 0;
    while (*p >= '0' && *p <= '9') {
        n = n * 10 + (*p++ - '0');
        if (n > INT_MAX) n = INT_MAX;
    }
    return n;
}

std::string Format(const char *format, ...) {
    char text[kReplySize + 64];
    va_list args;
    va_start(args, format);
    HTBoundedFormatV(text, sizeof text, format, args);
    va_end(args);
    return text;
}

Outcome ArticleList(Page &page, const std::string &group, long long wantFirst, long long wantLast) {
    // "211 count first last group"
    const char *p = g_reply + 3;
    while (*p == ' ') ++p;
    Number(p);
    while (*p == ' ') ++p;
    long long first = Number(p);
    while (*p == ' ') ++p;
    long long last = Number(p);

    if (last == 0 || last < first) {
        page.Text("\nNo articles in this group.\n");
        return kComplete;
    }
    if (wantFirst < first) wantFirst = first;
    if (wantLast == 0 || wantLast > last) wantLast = last;
    if (wantLast < wantFirst) {
        page.Text("\nNo articles in this range.\n");
        return kComplete;
    }
    if (wantLast - wantFirst + 1 > kWholeRangeLimit) wantFirst = wantLast - (kChunk - 1);

    page.Start(HTML_TITLE);
    page.Text(Format("Newsgroup %s,  Articles %lld-%lld", group.c_str(), wantFirst, wantLast));
    page.End(HTML_TITLE);

    if (wantFirst > first) {
        long long start = wantFirst - first > kWholeRangeLimit ? wantFirst - kChunk : first;
        page.Text(" (");
        page.Link(NewsAddress(group) + Format("/%lld-%lld", start, wantFirst - 1), "Earlier articles");
        page.Text("...)\n");
    }
    page.Text(wantFirst == first && wantLast == last ? "\nAll available articles in "
                                                     : "\nArticles in ");
    page.Text(group);
    page.Start(HTML_MENU);

    // The gauge follows the articles; the status text stays the load's.
    const WaitFrame *top = WAIT_Top();
    WaitFrameGuard frame(1, top ? top->message : nullptr);
    WAIT_SetRange(0, 100, static_cast<int>(wantLast - wantFirst + 1));

    std::vector<Header> headers;
    for (long long n = wantFirst; n <= wantLast; ++n) {
        if (WAIT_Update(static_cast<int>(n - wantFirst))) HTInterrupted = 1;
        if (HTInterrupted) return kCancelled;
        int status = Response(Format("HEAD %lld\r\n", n).c_str());
        if (status < 0) return ReadFailure();
        if (status == 0 || status == 400) return kLost;
        if (status != 221) continue;
        bool ended;
        if (!ReadHeaders(headers, &ended)) return ReadFailure();
        // A HEAD reply has no body: anything before its "." is read and dropped.
        std::string rest;
        while (!ended) {
            if (!ReadLine(rest, kLineMax)) return ReadFailure();
            ended = rest == ".";
        }
        const std::string *subject = FindHeader(headers, "Subject");
        const std::string *from = FindHeader(headers, "From");
        const std::string *messageId = FindHeader(headers, "Message-ID");
        std::string id = messageId ? IdentifierOf(*messageId) : std::string();
        std::string text = "\"" + (subject ? *subject : std::string()) + "\" - " +
                           (from ? AuthorOf(*from) : std::string());
        page.Start(HTML_LI);
        if (!id.empty())
            page.Link(NewsAddress(id), text);
        else
            page.Text(text);
    }
    page.End(HTML_MENU);
    page.Start(HTML_P);
    if (wantLast < last) {
        page.Text("(");
        std::string later = wantLast + kChunk == last
                                ? NewsAddress(group)
                                : NewsAddress(group) + Format("/%lld-%lld", wantLast + 1, wantLast + kChunk);
        page.Link(later, "Later articles");
        page.Text("...)\n");
    }
    return kComplete;
}

// The Newsgroups or References list of an article as links, one entry a line.
void HeaderList(Page &page, const char *label, const std::string &list) {
    page.Start(HTML_DT);
    page.Text(label);
    page.Start(HTML_DD);
    size_t at = 0;
    while (at < list.size()) {
        while (at < list.size() && (list[at] == ' ' || list[at] == ',' || list[at] == '\t')) ++at;
        size_t end = at;
        while (end < list.size() && list[end] != ' ' && list[end] != ',' && list[end] != '\t') ++end;
        if (end > at) {
            std::string entry = list.substr(at, end - at);
            page.Link(EntryAddress(entry), entry);
            page.Start(HTML_BR);
        }
        at = end;
    }
}

Outcome Article(Page &page, bool raw) {
    std::string line;
    if (!raw) {
        std::vector<Header> headers;
        bool ended;
        if (!ReadHeaders(headers, &ended)) return ReadFailure();
        page.Start(HTML_ADDRESS);
        std::string newsgroups, references;
        for (const Header &h : headers) {
            const char *name = h.name.c_str();
            if (strcasecomp(name, "Subject") == 0) {
                page.End(HTML_ADDRESS);
                page.Start(HTML_TITLE);
                page.Text(h.value);
                page.End(HTML_TITLE);
                page.Start(HTML_H1);
                page.Text(h.value);
                page.End(HTML_H1);
                page.Start(HTML_ADDRESS);
            } else if (strcasecomp(name, "Date") == 0 || strcasecomp(name, "Organization") == 0) {
                page.Text(h.value);
                page.Start(HTML_BR);
            } else if (strcasecomp(name, "Newsgroups") == 0) {
                newsgroups = h.value;
            } else if (strcasecomp(name, "References") == 0) {
                references = h.value;
            }
        }
        page.End(HTML_ADDRESS);
        if (!newsgroups.empty() || !references.empty()) {
            page.Start(HTML_DL);
            if (!newsgroups.empty()) HeaderList(page, "Newsgroups:", newsgroups);
            if (!references.empty()) HeaderList(page, "References:", references);
            page.End(HTML_DL);
        }
        page.Text("\n\n\n");
        if (ended) return kComplete;  // an article without a body
    }
    page.Start(HTML_PRE);
    for (;;) {
        if (!ReadLine(line, kLineMax)) return ReadFailure();
        if (line == ".") break;
        if (!line.empty() && line[0] == '.') line.erase(0, 1);
        WriteBodyLine(page, line);
    }
    page.End(HTML_PRE);
    return kComplete;
}

// ---- the load ----

enum Kind { kArticle, kGroupList, kGroup };

struct Target {
    Kind kind = kGroup;
    std::string name;  // identifier with its brackets, or group
    long long first = 0, last = 0;
    std::string command;
};

// Undoes the %XX escapes of an address. False when the result holds a byte that must never
// reach a command: NUL, CR or LF.
bool Unescape(const char *s, std::string &out) {
    auto hex = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                              : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    out.clear();
    for (; *s; ++s) {
        char c = *s;
        if (c == '%' && hex(s[1]) >= 0 && hex(s[2]) >= 0) {
            c = static_cast<char>(hex(s[1]) * 16 + hex(s[2]));
            s += 2;
        }
        if (c == '\0' || c == '\r' || c == '\n') return false;
        out += c;
    }
    return true;
}

// Bytes no group name or identifier has: controls, space and DEL.
bool Printable(const std::string &s) {
    for (unsigned char c : s)
        if (c <= ' ' || c == 0x7f) return false;
    return !s.empty();
}

// Classifies the address after "news:". False when it must not be sent.
bool Classify(const std::string &rest, Target &t) {
    if (rest.find('@') != std::string::npos) {
        t.kind = kArticle;
        t.name = rest;
        if (t.name[0] != '<') t.name.insert(0, "<");
        if (t.name.back() != '>') t.name += '>';
        if (!Printable(t.name)) return false;
        t.command = "ARTICLE " + t.name + "\r\n";
    } else if (rest.find('*') != std::string::npos) {
        t.kind = kGroupList;
        t.command = "LIST NEWSGROUPS\r\n";
    } else {
        t.kind = kGroup;
        size_t slash = rest.find('/');
        t.name = rest.substr(0, slash);
        if (!Printable(t.name)) return false;
        if (slash != std::string::npos) {
            const char *p = rest.c_str() + slash + 1;
            t.first = Number(p);
            if (*p == '-') t.last = Number(++p);
        }
        t.command = "GROUP " + t.name + "\r\n";
    }
    return true;
}

// Ends a request that never reached a page: the caller's output stream is aborted.
int Unloaded(HTRequest *request, int status) {
    if (request->output_stream) HTLoadError(request, 400, "News load failed");
    return status;
}

// Reports what the server said and fails the load.
int ServerError(HTRequest *request, const char *format) {
    char text[kReplySize + 128];
    HTBoundedFormat(text, sizeof text, format, g_server.host.c_str(), g_reply);
    HTAlert(text);
    return HTLoadError(request, 500, text);
}

// Finds the server of the setting; a changed setting is found afresh. 0, or -1 (alerted).
int FindServer() {
    const char *host = gPrefs.nntpServer;
    if (g_server.found && g_server.host == host) return 0;
    CloseConnection();
    g_server.found = false;
    NET_sockaddr_in address{};
    address.sin_family = NET_AF_INET;
    address.sin_port = NET_htons(kDefaultPort);
    if (!*host || HTConn_parseAddress(&address, host) != 0) {
        char text[PREFS_NAME_SIZE + sizeof kDefineServer + 64];
        HTBoundedFormat(text, sizeof text, "HTNews: Can't find news host `%s'.\n%s", host, kDefineServer);
        HTAlert(text);
        return -1;
    }
    g_server.host = host;
    g_server.address = address;
    g_server.found = true;
    return 0;
}

// Opens the connection and reads the greeting: 0, or the load's failure status.
int Connect(HTRequest *request) {
    int fileNumber = HTConn_openSocket();
    int connected = -1;
    if (fileNumber >= 0) {
        WaitFrameGuard frame(1, "Connecting to news server...");
        connected = HTConn_connect(fileNumber, &g_server.address);
    }
    if (connected != 0) {
        if (fileNumber >= 0) HTConn_close(fileNumber);
        if (Cancelled()) return Unloaded(request, -1);
        char text[PREFS_NAME_SIZE + 80];
        HTBoundedFormat(text, sizeof text, "\nCould not access %s.\n\n (Check default WorldWideWeb NewsHost ?)\n",
                        g_server.host.c_str());
        return HTLoadError(request, 500, text);
    }
    g_connection.fileNumber = fileNumber;
    g_connection.input = HTInputSocket_new(fileNumber);
    if (!g_connection.input) {
        CloseConnection();
        return Unloaded(request, -1);
    }
    int status = Response(nullptr);
    if (status / 100 != 2) {
        CloseConnection();
        if (Cancelled()) return Unloaded(request, -1);
        return ServerError(request, "Can't read news info. News host %.20s responded: %.200s");
    }
    return 0;
}

}  // namespace

void HTNews_closeConnection(void) { CloseConnection(); }

namespace {

// The load itself; *made is the page once it exists.
int Load(HTRequest *request, HTMarkupSink **made) {
    const char *physical = HTAnchor_physical(request->anchor);
    if (!physical) return Unloaded(request, -1);
    if (strncasecomp(physical, "news:", 5) == 0) physical += 5;
    if (!*physical) return Unloaded(request, 0);

    std::string rest;
    Target target;
    if (!Unescape(physical, rest) || rest.empty() || !Classify(rest, target))
        return Unloaded(request, -1);

    if (FindServer() != 0) return Unloaded(request, -1);

    // A connection kept from an earlier load may have been dropped by the server meanwhile:
    // then the command fails or is answered with 400, and one new connection is tried.
    for (int attempt = 0;; ++attempt) {
        bool kept = g_connection.fileNumber >= 0;
        if (!kept) {
            int failed = Connect(request);
            if (failed) return failed;
        }
        int status = Response(target.command.c_str());
        if (status / 100 == 2) break;
        if (Cancelled()) {
            CloseConnection();
            return Unloaded(request, -1);
        }
        if (status < 0 || status == 400) {
            CloseConnection();
            if (kept && attempt == 0) continue;
            HTAlert(kConnectionLost);
            return Unloaded(request, -1);
        }
        // An error reply leaves the session usable; a line that is no reply does not.
        if (status < 400) CloseConnection();
        return ServerError(request, "News host %.20s responded: %.200s");
    }

    HTMarkupSink *sink = HTML_new(request, nullptr, HTAtom_for("text/html"), request->output_format,
                                  request->output_stream);
    if (!sink) {
        CloseConnection();  // the reply is still coming
        return HTLoadError(request, 501, "Sorry, can't convert");
    }
    // The stream owns the caller's output stream now and ends it with itself.
    request->output_stream = nullptr;
    *made = sink;

    Page page(sink);
    Outcome outcome;
    switch (target.kind) {
    case kGroupList:
        outcome = GroupList(page);
        break;
    case kGroup:
        outcome = ArticleList(page, target.name, target.first, target.last);
        break;
    default:
        outcome = Article(page, request->output_format == WWW_ANY());
        break;
    }

    *made = nullptr;
    if (outcome == kComplete) {
        sink->isa->free(sink);
        return HT_LOAD_DONE;
    }
    CloseConnection();
    if (outcome == kLost) {
        page.Text("\n");
        page.Text(kConnectionLost);
        page.Text("\n");
        HTAlert(kConnectionLost);
    }
    sink->isa->abort(sink, -1);
    return -1;
}

}  // namespace

int HTLoadNews(HTRequest *request) {
    if (!request || !request->anchor) return -1;
    HTMarkupSink *page = nullptr;
    try {
        return Load(request, &page);
    } catch (const std::bad_alloc &) {
        ERR_OutOfMemory("HTNews", "HTLoadNews");
        CloseConnection();
        if (page) {
            page->isa->abort(page, -1);
            return -1;
        }
        return Unloaded(request, -1);
    }
}
