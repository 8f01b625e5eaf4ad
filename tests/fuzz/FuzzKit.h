// FuzzKit.h — what the fuzz targets share: a library that shows nothing and asks nobody
// anything, an input cut into the pieces a protocol conversation is made of, a network whose
// every connection answers with the next piece, and a load into a document window's record as
// the browser makes it, followed by the plain-text export.
//
// Every run leaves the process as it found it (LoadAndExport lets everything a load made go
// again), so one input never depends on another and what a run leaves behind shows up as a
// leak.
#pragma once

#include <arpa/inet.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ERR.h"
#include "FrontEnd.h"
#include "HTAABrow.h"
#include "HTAccess.h"
#include "HTAnchor.h"
#include "HTDocument.h"
#include "HTFTP.h"
#include "HTNews.h"
#include "HTTCP.h"
#include "ImageCache.h"
#include "Load.h"
#include "Net.h"
#include "Plan.h"
#include "Prefs.h"
#include "TextExport.h"
#include "WAIT.h"

namespace fuzzkit {

// The text between the pieces of an input: what the server sends on one connection, then on
// the next. The targets' dictionaries hold it, so mutations keep the conversation's shape.
inline const char kSeparator[] = "\n@@NEXT@@\n";

inline std::vector<std::string> Pieces(const uint8_t *data, size_t size) {
    std::vector<std::string> pieces;
    std::string all(reinterpret_cast<const char *>(data), size);
    size_t at = 0;
    const size_t sepLength = sizeof kSeparator - 1;
    for (;;) {
        size_t next = all.find(kSeparator, at);
        if (next == std::string::npos) break;
        pieces.push_back(all.substr(at, next - at));
        at = next + sepLength;
    }
    pieces.push_back(all.substr(at));
    return pieces;
}

// The sizes a server's data arrives in, chosen by one byte of the input: a byte at a time,
// odd small sizes that cut lines and tags anywhere, and whole buffers.
inline int ChunkSize(uint8_t choice) {
    static const int kSizes[] = {1, 2, 3, 7, 16, 100, 511, 4096, 65536};
    return kSizes[choice % (sizeof kSizes / sizeof kSizes[0])];
}

// ---- the quiet front end ------------------------------------------------------------------

inline void DropBox(const ERR_Box *) {}
inline void DropAlert(const char *) {}
inline int SayNo(const char *) { return 0; }
inline char *GiveNothing(const char *, const char *) { return nullptr; }
inline char *GiveNoPassword(const char *) { return nullptr; }

// The questions group of the front-end table in force, and a change of it.
inline HTUserInterface Questions() { return FrontEnd_current()->questions; }
inline void SetQuestions(const HTUserInterface &ui) {
    FrontEnd table = *FrontEnd_current();
    table.questions = ui;
    if (FrontEnd_register(&table) != 0) abort();
}

// Once per process: default settings, the front-end table of a program that asks nothing with
// reports dropped and every question answered no.
inline void Quiet() {
    static bool done = false;
    if (done) return;
    done = true;
    Prefs_SetDefaults();
    gApp.network = 1;
    FrontEnd table = FrontEnd_unattended();
    table.errors.showBox = DropBox;
    table.questions.alert = DropAlert;
    table.questions.confirm = SayNo;
    table.questions.prompt = GiveNothing;
    table.questions.prompt_password = GiveNoPassword;
    table.progress = WAIT_Hooks{};
    if (FrontEnd_register(&table) != 0) abort();
}

// ---- the network ----------------------------------------------------------------------------

// The conversation of one run: connection n (in the order of connect calls) receives piece n,
// in chunks of at most chunk bytes, then the end of data. A connect past the last piece is
// refused.
struct Conversation {
    std::vector<std::string> pieces;
    int chunk = 4096;
    size_t connects = 0;
    struct Socket {
        int piece = -1;  // -1 until connected
        size_t at = 0;
        bool open = true;
    };
    std::vector<Socket> sockets;
    int error = 0;
    std::string sent;  // every byte the client sent, in order
};

inline Conversation &Current() {
    static Conversation conversation;
    return conversation;
}

enum { kFirstSocket = 100 };

inline Conversation::Socket *SocketOf(NET_SOCKET s) {
    Conversation &c = Current();
    if (s < kFirstSocket || s - kFirstSocket >= c.sockets.size()) return nullptr;
    return &c.sockets[s - kFirstSocket];
}

inline NET_SOCKET NET_API Accept(NET_SOCKET, NET_sockaddr *, int *) { return NET_INVALID_SOCKET; }
inline int NET_API Bind(NET_SOCKET, const NET_sockaddr *, int) { return 0; }
inline int NET_API CloseSocket(NET_SOCKET s) {
    Conversation::Socket *socket = SocketOf(s);
    if (!socket || !socket->open) return NET_SOCKET_ERROR;
    socket->open = false;
    return 0;
}
inline int NET_API Connect(NET_SOCKET s, const NET_sockaddr *, int) {
    Conversation &c = Current();
    Conversation::Socket *socket = SocketOf(s);
    if (!socket || socket->piece >= 0 || c.connects >= c.pieces.size()) {
        c.error = NET_WSAECONNREFUSED;
        return NET_SOCKET_ERROR;
    }
    socket->piece = int(c.connects++);
    return 0;
}
inline int NET_API NameOf(NET_SOCKET s, NET_sockaddr *name, int *namelen) {
    if (!SocketOf(s) || !name || !namelen || *namelen < int(sizeof(NET_sockaddr_in))) return NET_SOCKET_ERROR;
    NET_sockaddr_in in{};
    in.sin_family = NET_AF_INET;
    in.sin_port = htons(2100);
    in.sin_addr = htonl(0x7f000001);
    memcpy(name, &in, sizeof in);
    *namelen = sizeof in;
    return 0;
}
inline uint16_t NET_API Htons(uint16_t v) { return htons(v); }
inline uint32_t NET_API InetAddr(const char *cp) { return cp ? inet_addr(cp) : 0xffffffffu; }
inline int NET_API Listen(NET_SOCKET, int) { return 0; }
inline uint16_t NET_API Ntohs(uint16_t v) { return ntohs(v); }
inline int NET_API Recv(NET_SOCKET s, char *buf, int len, int) {
    Conversation &c = Current();
    Conversation::Socket *socket = SocketOf(s);
    if (!socket || !socket->open || socket->piece < 0 || len < 0) {
        c.error = NET_WSAENOTCONN;
        return NET_SOCKET_ERROR;
    }
    const std::string &piece = c.pieces[size_t(socket->piece)];
    size_t n = piece.size() - socket->at;
    if (n > size_t(len)) n = size_t(len);
    if (n > size_t(c.chunk)) n = size_t(c.chunk);
    memcpy(buf, piece.data() + socket->at, n);
    socket->at += n;
    return int(n);
}
inline int NET_API Send(NET_SOCKET s, const char *buf, int len, int) {
    Conversation::Socket *socket = SocketOf(s);
    if (!socket || !socket->open || len < 0) return NET_SOCKET_ERROR;
    Current().sent.append(buf, size_t(len));
    return len;
}
inline NET_SOCKET NET_API Socket(int, int, int) {
    Conversation &c = Current();
    c.sockets.emplace_back();
    return NET_SOCKET(kFirstSocket + c.sockets.size() - 1);
}
inline NET_hostent *NET_API HostByAddr(const char *, int, int) { return nullptr; }
inline NET_hostent *NET_API HostByName(const char *) {
    static char address[4] = {127, 0, 0, 1};
    static char *list[] = {address, nullptr};
    static char name[] = "fuzz.example";
    static NET_hostent host = {name, nullptr, NET_AF_INET, 4, list};
    return &host;
}
inline int NET_API HostName(char *name, int namelen) {
    if (!name || namelen < 10) return NET_SOCKET_ERROR;
    memcpy(name, "localhost", 10);
    return 0;
}
inline int NET_API Startup(uint16_t, NET_WSAData *data) {
    if (data) memset(data, 0, sizeof *data);
    return 0;
}
inline int NET_API Cleanup() { return 0; }
inline int NET_API LastError() { return Current().error; }
inline int NET_API IsBlocking() { return 0; }
inline int NET_API CancelBlockingCall() { return 0; }
inline int NET_API UnhookBlockingHook() { return 0; }
inline NET_HookProc NET_API SetBlockingHook(NET_HookProc) { return nullptr; }
inline int NET_API SetSockOpt(NET_SOCKET, int, int, const char *, int) { return 0; }

inline void *LoadLibraryOf(const char *) {
    static char library;
    return &library;
}
inline void *SymbolOf(void *, const char *name) {
    struct Entry {
        const char *name;
        void *entry;
    };
    // select and ioctlsocket are left out, so the wrappers call straight through.
    static const Entry kEntries[] = {
        {"accept", reinterpret_cast<void *>(Accept)},
        {"bind", reinterpret_cast<void *>(Bind)},
        {"closesocket", reinterpret_cast<void *>(CloseSocket)},
        {"connect", reinterpret_cast<void *>(Connect)},
        {"getsockname", reinterpret_cast<void *>(NameOf)},
        {"htons", reinterpret_cast<void *>(Htons)},
        {"inet_addr", reinterpret_cast<void *>(InetAddr)},
        {"listen", reinterpret_cast<void *>(Listen)},
        {"ntohs", reinterpret_cast<void *>(Ntohs)},
        {"recv", reinterpret_cast<void *>(Recv)},
        {"send", reinterpret_cast<void *>(Send)},
        {"socket", reinterpret_cast<void *>(Socket)},
        {"gethostbyaddr", reinterpret_cast<void *>(HostByAddr)},
        {"gethostbyname", reinterpret_cast<void *>(HostByName)},
        {"gethostname", reinterpret_cast<void *>(HostName)},
        {"WSAStartup", reinterpret_cast<void *>(Startup)},
        {"WSACleanup", reinterpret_cast<void *>(Cleanup)},
        {"WSAGetLastError", reinterpret_cast<void *>(LastError)},
        {"getpeername", reinterpret_cast<void *>(NameOf)},
        {"WSAIsBlocking", reinterpret_cast<void *>(IsBlocking)},
        {"WSACancelBlockingCall", reinterpret_cast<void *>(CancelBlockingCall)},
        {"WSAUnhookBlockingHook", reinterpret_cast<void *>(UnhookBlockingHook)},
        {"WSASetBlockingHook", reinterpret_cast<void *>(SetBlockingHook)},
        {"setsockopt", reinterpret_cast<void *>(SetSockOpt)},
    };
    for (const Entry &e : kEntries)
        if (strcmp(e.name, name) == 0) return e.entry;
    return nullptr;
}
inline void UnloadLibrary(void *) {}
inline int No16BitStack() { return 0; }

// Binds the conversation's network once per process. Host lookups call straight through
// (no blocking hook, so no helper thread).
inline void BindNetwork() {
    static bool bound = false;
    if (bound) return;
    bound = true;
    static const NET_Loader kLoader = {LoadLibraryOf, SymbolOf, UnloadLibrary, No16BitStack};
    NET_SetLoader(&kLoader);
    NET_Bind(1);
    NET_WSAUnhookBlockingHook();
}

// Starts a conversation for one run.
inline void Converse(std::vector<std::string> pieces, int chunk) {
    BindNetwork();
    Conversation &c = Current();
    c = Conversation{};
    c.pieces = std::move(pieces);
    c.chunk = chunk;
}

// ---- loads ----------------------------------------------------------------------------------

inline int CountBytes(void *context, const char *, size_t count) {
    *static_cast<size_t *>(context) += count;
    return 0;
}

// Loads address into a new window record as the browser does, exports the document it shows
// as plain text, and lets everything go again: the record and its documents, the anchors, the
// pictures, the kept connections, the lookup cache and the credentials. The atoms stay, as
// they do for the whole run of the program. Returns what Load_Document returned.
inline int LoadAndExport(const char *address, unsigned flags = 0) {
    Plan *plan = Plan_new(PLAN_KIND_HTML);
    if (!plan) return LOAD_FAILED;
    char normalized[LOAD_ADDRESS_SIZE];
    snprintf(normalized, sizeof normalized, "%s", address);
    HTML_NormalizeAddress(normalized, sizeof normalized);
    HTDocAnchor *anchor = HTAnchor_parent(HTAnchor_findAddress(normalized));
    int status = anchor ? Load_Document(plan, anchor, flags) : LOAD_FAILED;
    plan->loading = 0;
    if (status == LOAD_SHOWN && plan->document) {
        size_t bytes = 0;
        TextExport_WritePlainText(plan->document, "\n", CountBytes, &bytes);
    }
    Plan_free(plan);
    ImageCache_freeAll();
    HTFTP_closeAll();
    HTNews_closeConnection();
    HTConn_clearCache();
    HTAA_deleteAll();
    HTAnchor_deleteAll();
    return status;
}

}  // namespace fuzzkit
