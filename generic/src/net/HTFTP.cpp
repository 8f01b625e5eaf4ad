// HTFTP.cpp — the FTP client: files and directory listings over kept control connections.
//
// Control connections are kept in a list, newest first, keyed by the server's address, its
// port and the user logged in: a load that names another user never rides on someone else's
// login. A connection is dropped only when the server closes it, sends 421, or a command cannot
// be sent or its reply read; a load whose kept connection turns out to be dropped opens a new
// one once (two attempts in all). One transfer runs at a time, so the current connection, the
// reply line and the data connection are module state.
//
// Nothing decoded from the address reaches a command unchecked: a CR, LF or NUL in a path, user
// name or password refuses the load before anything is sent. Passwords are wiped once sent and
// never appear in a progress text or a message.

#include "HTFTP.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ERR.h"
#include "HTBTree.h"
#include "HTBounded.h"
#include "HTChunk.h"
#include "HTFile.h"
#include "HTFormat.h"
#include "HTML.h"
#include "HTMLDTD.h"
#include "HTMLGen.h"
#include "HTParse.h"
#include "HTString.h"
#include "HTTCP.h"
#include "WAIT.h"

HTAccessMethod HTFTP = {"ftp", HTLoadFTP, nullptr};

namespace {

enum {
    kFtpPort = 21,
    kReplySize = 256,           // the reply line buffer, NUL included
    kListingBufferSize = 2048,  // the read buffer over a listing's data connection
    kNameStep = 128,            // growth step of the chunk a listed name is gathered in
    kNoConnection = -99,        // a reply was wanted with no current connection
    kBadPassive = -99,          // a PASV reply without a usable port
};
// A reply longer than this in all (lines of a multi-line reply included) is a server gone
// wrong: the connection is dropped rather than read for ever.
const size_t kMaxReplyBytes = 1u << 20;

// The word before '@' in the anonymous password.
const char kAnonymousWord[] = "browser";

const char kReadError[] = "000 *** TCP read error on response\n";

void Wipe(std::string &s) {
    volatile char *p = s.empty() ? nullptr : &s[0];
    for (size_t i = 0; p && i < s.size(); ++i) p[i] = '\0';
    s.clear();
}

struct Connection {
    uint32_t address = 0;  // IPv4, network order
    uint16_t port = 0;     // network order
    std::string user;      // the name logged in with ("anonymous" when the address names none)
    int fileNumber = -1;
    int binary = 0;        // 0 in ASCII type (the state after login), 1 after TYPE I
    HTInputSocket *input = nullptr;

    Connection() = default;
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    ~Connection() {
        if (fileNumber >= 0) HTConn_close(fileNumber);
        HTInputSocket_free(input);
    }
};

std::vector<std::unique_ptr<Connection>> g_connections;  // newest first
Connection *g_current = nullptr;  // the one replies are read from and commands sent to
char g_reply[kReplySize];         // the last reply line read
int g_data = -1;                  // the data connection of the running transfer, or -1

// Closes a connection and forgets it; the current one is then none.
void Discard(Connection *c) {
    if (!c) return;
    if (g_current == c) g_current = nullptr;
    for (auto it = g_connections.begin(); it != g_connections.end(); ++it)
        if (it->get() == c) {
            g_connections.erase(it);
            return;
        }
}

void CloseData() {
    if (g_data < 0) return;
    HTConn_close(g_data);  // a failed close changes nothing for the load
    g_data = -1;
}

// The data connection is closed however a load ends.
struct DataScope {
    DataScope() { CloseData(); }
    ~DataScope() { CloseData(); }
};

// True once the user has cancelled: a sink saw it, or a socket wait was ended by it. The
// cancel is then the library's flag too, so nothing retries and the load ends as cancelled.
bool Cancelled() {
    if (!HTInterrupted && WAIT_IsBusy() && WAIT_Update(-1)) HTInterrupted = 1;
    return HTInterrupted != 0;
}

// Reads one line into the reply buffer. Bytes beyond its room are read and dropped up to the
// LF, so the next line starts in step. The input reader drops CR bytes and gives every byte,
// 255 included, as data; false at the end of data, on a read error, or past the reply budget.
bool ReadReplyLine(Connection *c, size_t *budget) {
    size_t n = 0;
    for (;;) {
        int ch = HTInputSocket_getCharacter(c->input);
        if (ch < 0 || *budget == 0) return false;
        --*budget;
        if (n < kReplySize - 1) g_reply[n++] = static_cast<char>(ch);
        if (ch == '\n') break;
    }
    g_reply[n] = '\0';
    return true;
}

// The reply code at the start of a line (at most three digits), and how many digits it had.
int ReplyCode(const char *line, int *digits) {
    int code = 0, n = 0;
    while (n < 3 && line[n] >= '0' && line[n] <= '9') code = code * 10 + (line[n++] - '0');
    *digits = n;
    return code;
}

// Sends command (a whole line, or null for none) over the current connection and reads the
// reply to its end. Returns the reply's class (code / 100); -1 when the connection failed or
// sent 421 (it is discarded then); kNoConnection when there is no current connection.
int Response(const std::string *command) {
    Connection *c = g_current;
    if (!c) return kNoConnection;
    if (command) {
        if (command->size() > 0x7fffffff ||
            HTConn_sendAll(c->fileNumber, command->data(), static_cast<int>(command->size())) < 0) {
            Cancelled();
            Discard(c);
            return HTConn_failStatus("send");
        }
    }
    size_t budget = kMaxReplyBytes;
    bool read = ReadReplyLine(c, &budget);
    int digits = 0;
    int code = read ? ReplyCode(g_reply, &digits) : 0;
    if (read && digits == 3 && g_reply[3] == '-') {
        // A multi-line reply ends with a line of the same code and a space (or nothing) after it.
        for (;;) {
            read = ReadReplyLine(c, &budget);
            if (!read) break;
            int lineDigits = 0;
            char after = g_reply[3];
            if (ReplyCode(g_reply, &lineDigits) == code && lineDigits == 3 &&
                (after == ' ' || after == '\n' || after == '\0'))
                break;
        }
    }
    if (!read) {
        Cancelled();
        HTBoundedCopy(g_reply, sizeof g_reply, kReadError);
        Discard(c);
        return -1;
    }
    if (code == 421) {
        Discard(c);
        return -1;
    }
    return code / 100;
}

// Sends "VERB argument" (or the verb alone) and reads the reply: Response's result. An argument
// holding CR, LF or NUL would end the command early and start another, so it is never sent:
// the loads check their texts before anything goes out, and this is the last guard.
int Command(const char *verb, const std::string *argument = nullptr, bool secret = false) {
    if (argument && argument->find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
        return -1;
    std::string line = verb;
    if (argument) (line += ' ') += *argument;
    line += "\r\n";
    int status = Response(&line);
    if (secret) Wipe(line);
    return status;
}

// A negative load status for a reply class other than the one wanted.
int Negated(int status) { return status > 0 ? -status : -1; }

// What the address says about the login.
struct Login {
    std::string host;      // host[:port], without user information
    std::string user;      // decoded; empty when the address names none
    std::string password;  // decoded
    bool hasPassword = false;
    Login() = default;
    Login(const Login &) = delete;
    Login &operator=(const Login &) = delete;
    ~Login() { Wipe(password); }
};

// Decodes the %xx sequences of an address part by HTUnEscape's rules into out. False when the
// decoded text holds a CR, LF or NUL, which would end or cut the command that carries it.
bool Decode(const std::string &in, std::string *out) {
    // The number of bytes HTUnEscape makes: a NUL among them shows as a shorter string.
    size_t made = 0;
    for (size_t i = 0; i < in.size(); ++made) {
        if (in[i] != '%' || i + 1 >= in.size())
            ++i;
        else
            i += i + 2 < in.size() ? 3 : 2;
    }
    std::string decoded = in;
    HTUnEscape(&decoded[0]);
    decoded.resize(strlen(decoded.c_str()));
    bool clean = decoded.size() == made && decoded.find_first_of("\r\n") == std::string::npos;
    if (clean) *out = decoded;
    Wipe(decoded);
    return clean;
}

// Takes an HTParse result, or returns false (a failed HTParse has reported itself).
bool Take(char *parsed, std::string *out) {
    if (!parsed) return false;
    *out = parsed;
    free(parsed);
    return true;
}

// Reads the host part of address: user information before its last '@' splits at the first ':'
// into user name and password. False when a decoded name or password must not be sent.
bool ReadLogin(const char *address, Login *login) {
    std::string host;
    if (!Take(HTParse(address, "", PART_HOST), &host)) return false;
    size_t at = host.rfind('@');
    if (at == std::string::npos) {
        login->host = host;
        return true;
    }
    login->host = host.substr(at + 1);
    std::string info = host.substr(0, at);
    size_t colon = info.find(':');
    bool ok = Decode(info.substr(0, colon), &login->user);
    if (ok && colon != std::string::npos) {
        login->hasPassword = true;
        ok = Decode(info.substr(colon + 1), &login->password);
    }
    Wipe(info);
    Wipe(host);
    return ok;
}

// The anonymous password: the module's word, '@', and the local host name when it has a dot.
std::string AnonymousPassword() {
    std::string password = kAnonymousWord;
    password += '@';
    const char *local = HTConn_localHostName();
    if (local && strchr(local, '.')) password += local;
    return password;
}

// Finds or opens a logged-in control connection for the login and makes it the current one.
// Returns its file number, or a negative status.
int get_connection(const Login &login) {
    NET_sockaddr_in sin{};
    sin.sin_family = NET_AF_INET;
    sin.sin_port = NET_htons(kFtpPort);
    if (HTConn_parseAddress(&sin, login.host.c_str()) != 0) return -1;
    const std::string user = login.user.empty() ? "anonymous" : login.user;

    for (const auto &c : g_connections)
        if (c->address == sin.sin_addr && c->port == sin.sin_port && c->user == user) {
            g_current = c.get();
            return c->fileNumber;
        }

    std::unique_ptr<Connection> made(new (std::nothrow) Connection);
    if (!made) {
        ERR_OutOfMemory("HTFTP", "get_connection");
        return -1;
    }
    made->address = sin.sin_addr;
    made->port = sin.sin_port;
    made->user = user;
    made->fileNumber = HTConn_openSocket();
    if (made->fileNumber < 0) return HTConn_failStatus("socket");

    WaitFrameGuard frame(1, "Connecting to ftp server...");
    if (HTConn_connect(made->fileNumber, &sin) != 0) {
        Cancelled();
        return HTConn_failStatus("connect");
    }
    WAIT_SetMessage("Connected...");
    made->input = HTInputSocket_new(made->fileNumber);
    if (!made->input) return -1;
    Connection *c = made.get();
    g_connections.insert(g_connections.begin(), std::move(made));
    g_current = c;

    int status = Response(nullptr);
    if (status == 2) status = Command("USER", &user);
    if (status == 3) {
        std::string password = login.hasPassword ? login.password : AnonymousPassword();
        status = Command("PASS", &password, true);
        Wipe(password);
    }
    if (status == 3) {
        const std::string account = "noaccount";
        status = Command("ACCT", &account);
    }
    if (status != 2) {
        if (g_current == c) Discard(c);
        return -1;
    }
    return c->fileNumber;
}

// The data port of a 227 reply: after the code come four address bytes (not used: the data
// connection goes to the control connection's address) and the port's two bytes, each 0-255.
// Every character that is not a digit separates numbers. 0 when the reply lacks them or they
// are out of range.
int PassivePort(const char *reply) {
    long numbers[7];
    int count = 0;
    for (const char *p = reply; *p && count < 7;) {
        if (*p < '0' || *p > '9') {
            ++p;
            continue;
        }
        long value = 0;
        while (*p >= '0' && *p <= '9') {
            if (value < 100000) value = value * 10 + (*p - '0');
            ++p;
        }
        numbers[count++] = value;
    }
    if (count < 7) return 0;
    for (int i = 1; i < 7; ++i)
        if (numbers[i] > 255) return 0;
    return static_cast<int>(numbers[5] * 256 + numbers[6]);
}

// The size a 150 reply announces as "(N bytes)", for the transfer's gauge; 0 when it names none.
int64_t AnnouncedSize(const char *reply) {
    const char *open = strrchr(reply, '(');
    if (!open) return 0;
    int64_t size = 0;
    const char *p = open + 1;
    if (*p < '0' || *p > '9') return 0;
    while (*p >= '0' && *p <= '9') {
        if (size > (INT64_MAX - 9) / 10) return 0;
        size = size * 10 + (*p++ - '0');
    }
    return strncmp(p, " bytes)", 7) == 0 ? size : 0;
}

int CompareNames(const void *a, const void *b) {
    return strcasecomp(static_cast<const char *>(a), static_cast<const char *>(b));
}

// Owns the names of a listing while they are gathered.
struct NameTree {
    HTBTree *tree = HTBTree_new(CompareNames);
    ~NameTree() { HTBTree_freeAll(tree); }
};

// Reads the names of a listing from the data connection into tree, a line each (CR or LF ends
// a line, empty lines are skipped, the end of data ends the last one). Returns 0 at the end of
// data, -1 on a read error or a cancel.
int ReadNames(HTBTree *tree) {
    HTChunk *line = HTChunkCreate(kNameStep);
    if (!line) return -1;
    auto addLine = [&]() {
        if (line->size == 0) return;
        HTChunkTerminate(line);
        char *name = nullptr;
        if (HTSACopy(&name, line->data)) HTBTree_add(tree, name);
        line->size = 0;
    };
    char buffer[kListingBufferSize];
    int status = 0;
    // The names become a page: a list without end stops where a page would.
    const int64_t limit = HTDocumentSizeLimit();
    int64_t read = 0;
    for (;;) {
        if (Cancelled()) {
            status = -1;
            break;
        }
        int n = HTReadFileNumber(g_data, buffer, sizeof buffer);
        if (n < 0) {
            Cancelled();
            status = -1;
            break;
        }
        if (n == 0) {
            addLine();
            break;
        }
        read += n;
        if (read > limit) {
            HTStopLargeDocument();
            status = -1;
            break;
        }
        for (int i = 0; i < n; ++i) {
            char c = buffer[i];
            if (c == '\r' || c == '\n')
                addLine();
            else
                HTChunkPutc(line, c);
        }
    }
    HTChunkFree(line);
    return status;
}

// Turns the name list on the data connection into a page of links, sorted by name without
// regard to case, each relative to the listing's own address. HT_LOAD_DONE, or -1 when the
// list could not be read or the final reply is not of class 2.
int read_directory(HTRequest *request, const std::string &rawPath) {
    NameTree names;
    if (!names.tree) return -1;
    int status = ReadNames(names.tree);
    CloseData();
    if (status < 0) {
        // After a cancel the last reply is still on its way: the connection is out of step.
        if (HTInterrupted)
            Discard(g_current);
        else
            Response(nullptr);
        return -1;
    }

    HTMarkupSink *sink = HTML_new(request, nullptr, HTAtom_for("text/html"),
                                  request->output_format, request->output_stream);
    if (!sink) {
        Response(nullptr);
        return -1;
    }
    const HTMarkupSinkClass *cls = HTMarkupSink_class(sink);
    const char present[SGML_MAX_ATTRIBUTES] = {};
    const char *const value[SGML_MAX_ATTRIBUTES] = {};

    HTDirTitles(sink, request->anchor);
    // Entries are linked from the listing's own address: through its last segment, or, for an
    // address that ends in '/' (or has no path), by their names alone.
    size_t slash = rawPath.rfind('/');
    std::string prefix = slash == std::string::npos ? rawPath : rawPath.substr(slash + 1);
    cls->start_element(sink, HTML_DIR, present, value);
    for (HTBTElement *e = HTBTree_next(names.tree, nullptr); e; e = HTBTree_next(names.tree, e)) {
        cls->start_element(sink, HTML_LI, present, value);
        HTDirEntry(sink, prefix.c_str(), static_cast<const char *>(HTBTree_object(e)));
    }
    cls->end_element(sink, HTML_DIR);
    cls->free(sink);
    request->output_stream = nullptr;  // the stream ended it

    return Response(nullptr) == 2 ? HT_LOAD_DONE : -1;
}

// Refuses an address whose decoded parts would change the commands that carry them.
int Refuse() {
    HTAlert("This ftp address holds a line break or a NUL character, which cannot be sent to "
            "an ftp server.");
    return -1;
}

int LoadFTP(HTRequest *request) {
    HTContentLength = 0;
    if (!request || !request->anchor) return -1;
    const char *physical = HTAnchor_physical(request->anchor);
    if (!physical || !*physical) return -1;
    const std::string address = physical;

    Login login;
    std::string rawPath, path;
    if (!Take(HTParse(address.c_str(), "", PART_PATH | PART_PUNCTUATION), &rawPath)) return -1;
    if (rawPath.empty()) rawPath = "/";
    if (!ReadLogin(address.c_str(), &login) || !Decode(rawPath, &path)) return Refuse();

    DataScope data;
    int status = -1;
    for (int attempt = 0; attempt < 2; ++attempt) {
        int connection = get_connection(login);
        if (connection < 0) return connection;
        status = Command("PASV");
        if (status == 2) break;
        if (status >= 0) return Negated(status);
        // The server dropped the kept connection (or sent 421): a new one, unless cancelled.
        if (Cancelled()) return -1;
    }
    if (status != 2) return status;

    int port = PassivePort(g_reply);
    if (port <= 0) return kBadPassive;
    Connection *c = g_current;
    NET_sockaddr_in sin{};
    sin.sin_family = NET_AF_INET;
    sin.sin_port = NET_htons(static_cast<uint16_t>(port));
    sin.sin_addr = c->address;
    g_data = HTConn_openSocket();
    if (g_data < 0) return HTConn_failStatus("socket for data");
    if (HTConn_connect(g_data, &sin) != 0) {
        Cancelled();
        CloseData();
        return HTConn_failStatus("connect for data");
    }

    HTAtom *encoding = nullptr, *language = nullptr;
    HTFormat format = HTFileFormat(path.c_str(), &encoding, &language);
    request->content_encoding = encoding;
    request->content_language = language;
    const char *enc = encoding ? HTAtom_name(encoding) : "";
    int binary = strcmp(enc, "8bit") == 0 || strcmp(enc, "7bit") == 0 ? 0 : 1;
    if (binary != c->binary) {
        const std::string type = binary ? "I" : "A";
        status = Command("TYPE", &type);
        if (status != 2) return Negated(status);
        c->binary = binary;
    }

    // A file if RETR starts a transfer; else a directory if CWD accepts the path.
    status = Command("RETR", &path);
    if (status >= 0 && status != 1) {
        status = Command("CWD", &path);
        if (status == 2) {
            status = Command("NLST");
            return status == 1 ? read_directory(request, rawPath) : Negated(status);
        }
    }
    if (status != 1) return Negated(status);

    HTContentLength = AnnouncedSize(g_reply);
    int copied = HTParseSocket(format, g_data, request);
    CloseData();
    if (Cancelled()) {
        // The transfer's last reply is still on its way: the connection is out of step.
        Discard(g_current);
        HTContentLength = 0;
        return -1;
    }
    status = Response(nullptr);
    HTContentLength = 0;
    if (copied < 0) return copied;
    if (status != 2) return HTLoadError(request, 500, "Transfer not completed");
    return HT_LOAD_DONE;
}

}  // namespace

int HTLoadFTP(HTRequest *request) {
    try {
        return LoadFTP(request);
    } catch (const std::exception &) {
        ERR_OutOfMemory("HTFTP", "HTLoadFTP");
        CloseData();
        HTContentLength = 0;
        return -1;
    }
}

int HTFTP_openConnections(void) { return static_cast<int>(g_connections.size()); }

void HTFTP_closeAll(void) {
    CloseData();
    g_current = nullptr;
    g_connections.clear();
}
