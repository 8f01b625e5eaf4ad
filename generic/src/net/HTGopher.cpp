// HTGopher.cpp — the Gopher client.
//
// One connection serves one item: the request line goes out whole, and the reply runs until
// the server closes (a menu may end earlier with a line holding only "."). What the address
// gives for the request line is decoded first and checked afterwards: a CR, LF or NUL in it
// would end the line early and make a second request of the rest, so such an address is
// refused and nothing is sent. Every way out of a load closes the connection, and a page once
// begun is ended exactly once: freed when it is complete, aborted otherwise.

#include "HTGopher.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "ERR.h"
#include "HTAnchor.h"
#include "HTFile.h"
#include "HTFormat.h"
#include "HTML.h"
#include "HTMLDTD.h"
#include "HTParse.h"
#include "HTString.h"
#include "HTTCP.h"
#include "WAIT.h"

HTAccessMethod HTGopher = {"gopher", HTLoadGopher, nullptr};

namespace {

enum {
    kGopherPort = 70,
    // Menu and CSO lines are kept whole up to this length. The rest of a longer line is
    // dropped up to its end, so the line after it is still read from its first byte.
    kMaxLine = 64 * 1024,
};

const char kRefused[] =
    "This Gopher address holds a line break or NUL byte in its selector or search words, "
    "which would change the request: it was not sent.";

// Bytes a selector keeps as they are when it is written into a link.
const char kSelectorSafe[] =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789./-_$";

// Host names servers put on lines that lead nowhere: information lines and error texts.
const char *const kPseudoHosts[] = {"error.host", "null.host", "fake", "(NULL)"};

// A string the library allocated, taken over. Null means memory ran out (already reported),
// which ends the load like any other allocation failure.
std::string Take(char *s) {
    if (!s) throw std::bad_alloc();
    std::string copy(s);
    free(s);
    return copy;
}

std::string Hex(unsigned char c) {
    static const char kHex[] = "0123456789abcdef";
    return std::string{'%', kHex[c >> 4], kHex[c & 15]};
}

// A selector as it is written into a link: the safe bytes as they are, every other byte as
// '%' and two lower-case hexadecimal digits.
std::string EscapeSelector(const std::string &selector) {
    std::string out;
    out.reserve(selector.size());
    for (unsigned char c : selector) {
        if (c && strchr(kSelectorSafe, c))
            out += static_cast<char>(c);
        else
            out += Hex(c);
    }
    return out;
}

// A selector as the user name of a terminal link: escaped only where it would end or split
// the host part ('/', '@', ':', '?', '#', blanks and controls), so "user" stays "user".
std::string EscapeUser(const std::string &selector) {
    std::string out;
    for (unsigned char c : selector) {
        if (c <= ' ' || c >= 0x7f || strchr("/@:?#%", c))
            out += Hex(c);
        else
            out += static_cast<char>(c);
    }
    return out;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Every %xx decoded; a '%' not followed by two hexadecimal digits stays as it is. Unlike the
// in-place unescaping of C strings, a decoded NUL stays visible here, so it can be refused.
std::string Decoded(const std::string &text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        int high, low;
        if (text[i] == '%' && i + 2 < text.size() && (high = HexValue(text[i + 1])) >= 0 &&
            (low = HexValue(text[i + 2])) >= 0) {
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The keywords of a query: '+' stands for a space, then %xx sequences are decoded (the
// searchable-index prompt encodes what the user typed that way).
std::string QueryWords(std::string query) {
    std::replace(query.begin(), query.end(), '+', ' ');
    return Decoded(query);
}

bool IsPseudoHost(const std::string &host) {
    for (const char *pseudo : kPseudoHosts)
        if (strcasecomp(host.c_str(), pseudo) == 0) return true;
    return false;
}

// A host a link can name: not empty, not a pseudo-host, and nothing in it that would end the
// host part of an address or split it into user and port.
bool IsLinkHost(const std::string &host) {
    if (host.empty() || IsPseudoHost(host)) return false;
    for (unsigned char c : host)
        if (c <= ' ' || c >= 0x7f || strchr("/@:?#%\\", c)) return false;
    return true;
}

std::string Trimmed(const std::string &text) {
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool IsDecimal(const std::string &text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// The connection of one load, closed however the load ends.
class Connection {
  public:
    Connection() : fileNumber_(HTConn_openSocket()) {}
    ~Connection() {
        if (fileNumber_ >= 0) HTConn_close(fileNumber_);
    }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    int fileNumber() const { return fileNumber_; }

  private:
    int fileNumber_;
};

// Reads a reply line by line, reporting the bytes read to the progress gauge.
class LineReader {
  public:
    explicit LineReader(int fileNumber) : fileNumber_(fileNumber) {}

    // 1 with the next line in line (without its LF and a CR before it, NUL bytes dropped);
    // 0 at the end of the data; -1 when a read failed or the user cancelled.
    int Next(std::string &line) {
        line.clear();
        bool any = false, cut = false;
        for (;;) {
            if (at_ == end_) {
                int n = Fill();
                if (n < 0) return -1;
                if (n == 0) {
                    if (!any) return 0;
                    break;
                }
            }
            any = true;
            const char *start = buffer_ + at_;
            size_t available = end_ - at_;
            const char *lf = static_cast<const char *>(memchr(start, '\n', available));
            size_t length = lf ? static_cast<size_t>(lf - start) : available;
            if (!cut) {
                size_t room = kMaxLine - line.size();
                cut = length > room;
                line.append(start, cut ? room : length);
            }
            at_ += length;
            if (lf) {
                ++at_;
                break;
            }
        }
        if (!cut && !line.empty() && line.back() == '\r') line.pop_back();
        line.erase(std::remove(line.begin(), line.end(), '\0'), line.end());
        return 1;
    }

  private:
    int Fill() {
        if (HTInterrupted) return -1;
        int n = HTReadFileNumber(fileNumber_, buffer_, sizeof buffer_);
        if (n < 0) return -1;
        at_ = 0;
        end_ = static_cast<size_t>(n);
        count_ += n;
        if (n > 0 && WAIT_UpdateCount(count_, 0, &fullReported_)) {
            HTInterrupted = 1;
            return -1;
        }
        return n;
    }

    int fileNumber_;
    char buffer_[INPUT_BUFFER_SIZE];
    size_t at_ = 0, end_ = 0;
    int64_t count_ = 0;
    bool fullReported_ = false;
};

// A page built on an HTML stream for the request: ended once, by End or, when the load gives
// up on the way, aborted by the destructor.
class Page {
  public:
    explicit Page(HTRequest *request)
        : request_(request),
          sink_(HTML_new(request, nullptr, HTAtom_for("text/html"), request->output_format,
                         request->output_stream)) {
        // Whatever HTML_new did with the output stream, it is not this request's to end again.
        if (!sink_) request_->output_stream = nullptr;
    }
    ~Page() {
        if (sink_) End(false);
    }
    Page(const Page &) = delete;
    Page &operator=(const Page &) = delete;

    bool ok() const { return sink_ != nullptr; }

    void Start(int element) { Class()->start_element(sink_, element, nullptr, nullptr); }
    void Finish(int element) { Class()->end_element(sink_, element); }
    void Text(const std::string &text) {
        if (!text.empty()) sink_->isa->put_block(sink_, text.data(), static_cast<int>(text.size()));
    }
    void Heading(int element, const std::string &text) {
        Start(element);
        Text(text);
        Finish(element);
    }
    // A line of text that leads nowhere: an item of its own, lined up with the links.
    void Line(const std::string &text) {
        Start(HTML_LI);
        Text("        ");
        Text(text);
        Text("\n");
    }
    void Anchor(const std::string &href, const std::string &title) {
        char present[HTML_A_ATTRIBUTES] = {};
        const char *value[HTML_A_ATTRIBUTES] = {};
        present[HTML_A_HREF] = 1;
        value[HTML_A_HREF] = href.c_str();
        present[HTML_A_TITLE] = 1;
        value[HTML_A_TITLE] = title.c_str();
        Class()->start_element(sink_, HTML_A, present, value);
        Text(title);
        Finish(HTML_A);
    }

    // Ends the page: freed when complete, else aborted. HT_LOAD_DONE or -1.
    int End(bool complete) {
        HTMarkupSink *sink = sink_;
        sink_ = nullptr;
        if (complete)
            sink->isa->free(sink);
        else
            sink->isa->abort(sink, 0);
        // The stream has ended the request's output stream with it.
        request_->output_stream = nullptr;
        return complete ? HT_LOAD_DONE : -1;
    }

  private:
    const HTMarkupSinkClass *Class() const { return HTMarkupSink_class(sink_); }

    HTRequest *request_;
    HTMarkupSink *sink_;
};

// One line of a menu: display text, selector, host and port, TAB-separated, after the type.
void MenuLine(Page &page, const std::string &line) {
    const char type = line[0];
    std::string fields[4];
    size_t count = 0, from = 1;
    while (count < 4) {
        size_t tab = line.find('\t', from);
        fields[count++] = line.substr(from, tab == std::string::npos ? std::string::npos : tab - from);
        if (tab == std::string::npos) break;
        from = tab + 1;
    }
    const std::string &display = fields[0], &selector = fields[1], &host = fields[2];
    const std::string port = Trimmed(fields[3]);

    if (count < 2) {  // no TAB at all: the line as it stands
        page.Line(line);
        return;
    }
    if (type == 'w') {  // the selector is a full address
        page.Start(HTML_LI);
        page.Anchor(selector, display);
        return;
    }
    // Information lines, error texts and lines of pseudo-hosts lead nowhere: their text only.
    if (type == 'i' || type == '3' || !IsLinkHost(host) || (!port.empty() && !IsDecimal(port))) {
        page.Line(display);
        return;
    }

    std::string hostPort = host;
    if (!port.empty() && port != "0") hostPort += ":" + port;
    std::string href;
    if (type == '8' || type == 'T') {
        href = type == '8' ? "telnet://" : "tn3270://";
        if (!selector.empty()) href += EscapeUser(selector) + "@";
        href += hostPort + "/";
    } else {
        // No scheme: the link keeps the gopher scheme of the menu's own address.
        href = "//" + hostPort + "/" + type + EscapeSelector(selector);
    }
    page.Start(HTML_LI);
    page.Text("        ");
    page.Anchor(href, display);
    page.Text("\n");
}

int Menu(HTRequest *request, int fileNumber) {
    Page page(request);
    if (!page.ok()) return -1;
    const char *title = HTAnchor_title(request->anchor);
    if (title && *title)
        page.Heading(HTML_H1, title);
    else
        page.Text("Select one of:\n\n");
    page.Start(HTML_MENU);
    LineReader reader(fileNumber);
    std::string line;
    for (;;) {
        int status = reader.Next(line);
        if (status < 0) return page.End(false);
        if (status == 0 || line == ".") break;
        if (!line.empty()) MenuLine(page, line);
    }
    page.Finish(HTML_MENU);
    return page.End(true);
}

// A CSO answer: "-code:record:field" data lines up to the "2xx" line that ends it, or a
// "5xx:text" error. Each record starts under a heading made of its first field.
int CsoAnswer(HTRequest *request, int fileNumber) {
    Page page(request);
    if (!page.ok()) return -1;
    page.Heading(HTML_H1, "CSO Search Results");
    page.Start(HTML_PRE);
    LineReader reader(fileNumber);
    std::string line, previous;
    bool first = true;
    for (;;) {
        int status = reader.Next(line);
        if (status < 0) return page.End(false);
        if (status == 0 || (!line.empty() && line[0] == '2')) break;
        if (line.empty()) continue;
        if (line[0] == '5') {
            page.Finish(HTML_PRE);
            page.Heading(HTML_H2, line.size() > 4 ? line.substr(4) : std::string());
            page.Start(HTML_PRE);
            break;
        }
        if (line[0] != '-') continue;
        size_t afterCode = line.find(':', 1);
        size_t afterRecord = afterCode == std::string::npos ? afterCode : line.find(':', afterCode + 1);
        if (afterRecord == std::string::npos) continue;
        // Records are told apart by their whole number: 1 and 11 are two records.
        std::string record = Trimmed(line.substr(afterCode + 1, afterRecord - afterCode - 1));
        std::string text = line.substr(afterRecord + 1) + "\n";
        if (first || record != previous) {
            page.Finish(HTML_PRE);
            page.Heading(HTML_H2, text);
            page.Start(HTML_PRE);
        } else {
            page.Text(text);
        }
        previous = record;
        first = false;
    }
    page.Text("\n");
    page.Finish(HTML_PRE);
    page.Text("\n");
    return page.End(true);
}

// The page of a search item (type 7) or CSO item (type 2) loaded without keywords.
int PromptPage(HTRequest *request, const std::string &address, char type) {
    Page page(request);
    if (!page.ok()) return -1;
    std::string shown = Take(HTMaskPassword(address.c_str()));
    page.Heading(HTML_H1, shown + " index");
    page.Start(HTML_ISINDEX);
    if (type == '7') {
        page.Text("\nThis is a searchable Gopher index.");
        page.Text(" Please enter keywords to search for.\n");
    } else {
        page.Text("\nThis is a searchable index of a CSO database.\n");
        page.Text(" Please enter keywords to search for. The keywords that you enter");
        page.Text(" will allow you to search on a person's name in the database.\n");
    }
    if (!HTAnchor_title(request->anchor)) HTAnchor_setTitle(request->anchor, shown.c_str());
    return page.End(true);
}

// The content type of an item that is not a menu, by its type character.
HTFormat DocumentFormat(char type, const char *address, HTRequest *request) {
    switch (type) {
    case '4':
    case '5':
    case '6':
    case '9': {
        HTFormat format =
            HTFileFormat(address, &request->content_encoding, &request->content_language);
        if (!format) return WWW_UNKNOWN();
        // An archive or a binary is never shown as text, whatever its name (or the lack of
        // a suffix) suggests.
        if ((type == '5' || type == '9') && strncmp(HTAtom_name(format), "text/", 5) == 0)
            return WWW_UNKNOWN();
        return format;
    }
    case 'I': {
        // Today's servers mark only pictures other than GIF this way: their suffix tells.
        HTFormat format = HTFileFormat(address, nullptr, nullptr);
        if (format && strncmp(HTAtom_name(format), "image/", 6) == 0) return format;
        return HTAtom_for("image/gif");
    }
    case 'g':
        return HTAtom_for("image/gif");
    case 'h':
        return HTAtom_for("text/html");
    case 's':
        return HTAtom_for("audio/basic");
    default:
        return HTAtom_for("text/plain");
    }
}

// Copies the reply into the sink stack for format. A read that fails (or is cancelled) before
// the server closes makes a failed load, not a short document.
int CopyDocument(HTFormat format, int fileNumber, HTRequest *request) {
    HTSink *sink = HTStreamStack(format, request);
    if (!sink) return HTLoadError(request, 501, "Sorry, can't convert");
    if (strncmp(HTAtom_name(format), "text/", 5) == 0) {
        HTSink *filter = NetToText(sink);
        if (!filter) {
            sink->isa->abort(sink, 0);
            request->output_stream = nullptr;
            return -1;
        }
        sink = filter;
    }
    char buffer[INPUT_BUFFER_SIZE];
    bool failed = false;
    for (;;) {
        if (HTInterrupted) {
            failed = true;
            break;
        }
        int n = HTReadFileNumber(fileNumber, buffer, sizeof buffer);
        if (n <= 0) {
            failed = n < 0;
            break;
        }
        sink->isa->put_block(sink, buffer, n);
    }
    if (failed)
        sink->isa->abort(sink, 0);
    else
        sink->isa->free(sink);
    request->output_stream = nullptr;
    return failed ? -1 : HT_LOAD_DONE;
}

int LoadGopher(HTRequest *request) {
    if (!request || !request->anchor) return -3;
    const char *physical = HTAnchor_physical(request->anchor);
    if (!physical) return -3;
    if (!*physical) return -2;
    HTContentLength = 0;
    const std::string address = physical;

    NET_sockaddr_in sin{};
    sin.sin_family = NET_AF_INET;
    sin.sin_port = NET_htons(kGopherPort);
    {
        std::string host = Take(HTParse(address.c_str(), "", PART_HOST));
        size_t at = host.rfind('@');
        if (at != std::string::npos) host.erase(0, at + 1);
        int status = HTConn_parseAddress(&sin, host.c_str());
        if (status) return status;
    }

    // "/", the type character, the selector; no type character: the root menu.
    const std::string path = Take(HTParse(address.c_str(), "", PART_PATH | PART_PUNCTUATION));
    char type = '1';
    std::string selector;
    if (path.size() >= 2 && path[0] == '/') {
        type = path[1];
        selector = path.substr(2);
    } else if (!path.empty()) {
        selector = path.substr(1);
    }

    std::string command;
    if (type == '7' || type == '2') {
        HTAnchor_setIndex(request->anchor);
        size_t query = selector.find('?');
        if (query == std::string::npos || query + 1 == selector.size())
            return PromptPage(request, address, type);
        std::string words = QueryWords(selector.substr(query + 1));
        if (type == '7')
            command = Decoded(selector.substr(0, query)) + '\t' + words;
        else
            command = "query " + words;
    } else {
        command = Decoded(selector);
    }
    if (command.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
        HTAlert(kRefused);
        return HTLoadError(request, 400, kRefused);
    }
    command += "\r\n";

    Connection connection;
    const int fileNumber = connection.fileNumber();
    if (fileNumber < 0) return HTConn_failStatus("socket");
    {
        WaitFrameGuard frame(1, "Connecting to Gopher server...");
        if (HTConn_connect(fileNumber, &sin) != 0) return HTConn_failStatus("connect");
    }
    {
        WaitFrameGuard frame(1, "Sending command");
        if (command.size() > 0x7fffffff ||
            HTConn_sendAll(fileNumber, command.data(), static_cast<int>(command.size())) < 0)
            return HTConn_failStatus("send");
    }

    switch (type) {
    case '1':
    case '7':
        return Menu(request, fileNumber);
    case '2':
        return CsoAnswer(request, fileNumber);
    default:
        return CopyDocument(DocumentFormat(type, address.c_str(), request), fileNumber, request);
    }
}

}  // namespace

int HTLoadGopher(HTRequest *request) {
    try {
        return LoadGopher(request);
    } catch (const std::bad_alloc &) {
        // What was begun has been ended and the connection closed on the way out.
        ERR_OutOfMemory("HTGopher", "HTLoadGopher");
        return -1;
    }
}
