// fuzz_relay.cpp — the relay shim natively, its peers' bytes from the input: the relay's reply
// to a connection request, the data that arrives afterwards (traced at the level the input
// picks, through the tracer that blanks out logins), and a USER command sent through the FTP
// gateway.
//
// A connection through the relay succeeds exactly when a whole reply arrived with the success
// code; every other reply fails it, with the socket closed.
//
// The first byte picks the trace level and the size of the pieces the data arrives in; the
// rest is the relay's reply and what follows it, the separator of FuzzKit.h, and the USER
// command.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Wedge.h"

namespace {

const char kSeparator[] = "\n@@NEXT@@\n";

struct Peer {
    std::string replies;  // what recv gives, in order
    size_t at = 0;
    int chunk = 1;
    int traceLevel = 0;
    int error = 0;
    int closes = 0;
    std::string sent;
} g_peer;

// ---- the Win32 functions the shim calls ----

DWORD g_lastError;

}  // namespace

int MessageBoxA(HWND, const char *text, const char *caption, unsigned) {
    return int(strlen(text) + strlen(caption));
}
DWORD GetPrivateProfileStringA(const char *, const char *, const char *deflt, char *out, DWORD size,
                               const char *) {
    if (!out || size == 0) return 0;
    size_t n = strlen(deflt);
    if (n >= size) n = size - 1;
    memcpy(out, deflt, n);
    out[n] = '\0';
    return DWORD(n);
}
unsigned GetPrivateProfileIntA(const char *section, const char *key, int deflt, const char *) {
    if (strcmp(section, "Debug") == 0 && strcmp(key, "Flag") == 0) return unsigned(g_peer.traceLevel);
    return unsigned(deflt);
}
DWORD GetEnvironmentVariableA(const char *, char *, DWORD) { return 0; }
void SetLastError(DWORD error) { g_lastError = error; }
DWORD GetLastError() { return g_lastError; }
void GetSystemTimeAsFileTime(FILETIME *time) {
    uint64_t ticks = 116444736000000000ULL + 1700000000ULL * 10000000ULL;
    time->dwLowDateTime = DWORD(ticks);
    time->dwHighDateTime = DWORD(ticks >> 32);
}
void OutputDebugStringA(const char *text) {
    volatile size_t n = strlen(text);
    (void)n;
}
HMODULE LoadLibraryA(const char *) {
    static char library;
    return &library;
}
BOOL FreeLibrary(HMODULE) { return TRUE; }
BOOL DisableThreadLibraryCalls(HMODULE) { return TRUE; }

// ---- the real socket library behind the shim ----

namespace {

const SOCKET kSocket = 7;

int WSAAPI RealConnect(SOCKET, const struct sockaddr *, int) { return 0; }
int WSAAPI RealSelect(int, fd_set *, fd_set *, fd_set *exceptfds, const struct timeval *) {
    if (exceptfds) exceptfds->fd_count = 0;
    return 1;
}
int WSAAPI RealRecv(SOCKET s, char *buf, int len, int) {
    if (s != kSocket || len < 0) {
        g_peer.error = WSAECONNRESET;
        return SOCKET_ERROR;
    }
    size_t n = g_peer.replies.size() - g_peer.at;
    if (n > size_t(len)) n = size_t(len);
    if (n > size_t(g_peer.chunk)) n = size_t(g_peer.chunk);
    memcpy(buf, g_peer.replies.data() + g_peer.at, n);
    g_peer.at += n;
    return int(n);
}
int WSAAPI RealSend(SOCKET, const char *buf, int len, int) {
    g_peer.sent.append(buf, size_t(len));
    return len;
}
int WSAAPI RealClose(SOCKET) {
    ++g_peer.closes;
    return 0;
}
int WSAAPI RealGetSockOpt(SOCKET, int, int, char *optval, int *optlen) {
    if (optval && optlen && *optlen >= int(sizeof(int))) memset(optval, 0, sizeof(int));
    return 0;
}
char *WSAAPI RealInetNtoa(struct in_addr) {
    static char text[] = "10.1.2.3";
    return text;
}
unsigned long WSAAPI RealInetAddr(const char *) { return 0x0100007fUL; }
struct hostent *WSAAPI RealGetHostByName(const char *) {
    // Natively the shim's u_long, and with it its in_addr, is 8 bytes wide rather than 4: the
    // shim copies an address of that width.
    static char address[sizeof(in_addr)] = {127, 0, 0, 1};
    static char *list[] = {address, nullptr};
    static char name[] = "relay";
    static struct hostent host = {name, nullptr, AF_INET, 4, list};
    return &host;
}
int WSAAPI RealStartup(WORD, struct WSAData *) { return 0; }
int WSAAPI RealGetLastError() { return g_peer.error; }
void WSAAPI RealSetLastError(int error) { g_peer.error = error; }
INT_PTR WSAAPI Unused() { abort(); }

}  // namespace

FARPROC GetProcAddress(HMODULE, const char *name) {
    struct Entry {
        const char *name;
        FARPROC proc;
    };
    static const Entry kEntries[] = {
        {"connect", reinterpret_cast<FARPROC>(RealConnect)},
        {"select", reinterpret_cast<FARPROC>(RealSelect)},
        {"recv", reinterpret_cast<FARPROC>(RealRecv)},
        {"send", reinterpret_cast<FARPROC>(RealSend)},
        {"closesocket", reinterpret_cast<FARPROC>(RealClose)},
        {"getsockopt", reinterpret_cast<FARPROC>(RealGetSockOpt)},
        {"inet_ntoa", reinterpret_cast<FARPROC>(RealInetNtoa)},
        {"inet_addr", reinterpret_cast<FARPROC>(RealInetAddr)},
        {"gethostbyname", reinterpret_cast<FARPROC>(RealGetHostByName)},
        {"WSAStartup", reinterpret_cast<FARPROC>(RealStartup)},
        {"WSAGetLastError", reinterpret_cast<FARPROC>(RealGetLastError)},
        {"WSASetLastError", reinterpret_cast<FARPROC>(RealSetLastError)},
    };
    for (const Entry &e : kEntries)
        if (strcmp(e.name, name) == 0) return e.proc;
    return Unused;  // bound, never called
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    static const int kChunks[] = {1, 3, 12, 4096};
    std::string rest(reinterpret_cast<const char *>(data + 1), size - 1);
    size_t split = rest.find(kSeparator);
    g_peer = Peer{};
    g_peer.traceLevel = data[0] % 3;
    g_peer.chunk = kChunks[(data[0] >> 2) % 4];
    g_peer.replies = rest.substr(0, split);
    std::string user = split == std::string::npos ? std::string("USER anonymous\r\n")
                                                   : rest.substr(split + sizeof kSeparator - 1);
    if (WSAStartup(0x0101, nullptr) != 0) abort();

    // Through the relay, to a host off the local network.
    sockaddr_in destination = {};
    destination.sin_family = AF_INET;
    destination.sin_port = 0x5000;  // 80 in network order
    destination.sin_addr.S_addr = 0x0302010a;
    int result = connect(kSocket, reinterpret_cast<const sockaddr *>(&destination), sizeof destination);
    bool granted = g_peer.replies.size() >= 12 && static_cast<unsigned char>(g_peer.replies[1]) == 90;
    if ((result == 0) != granted) abort();
    if (result != 0 && g_peer.closes != 1) abort();
    if (result == 0) {
        char buffer[4096];
        while (recv(kSocket, buffer, int(sizeof buffer), 0) > 0) {
        }
    }

    // An FTP control connection goes to the gateway, and its first USER names the host.
    destination.sin_port = 0x1500;  // 21
    g_peer.sent.clear();
    if (connect(kSocket, reinterpret_cast<const sockaddr *>(&destination), sizeof destination) != 0) abort();
    int sent = send(kSocket, user.data(), int(user.size()), 0);
    if (sent != SOCKET_ERROR && sent != int(user.size())) abort();
    closesocket(kSocket);
    return 0;
}
