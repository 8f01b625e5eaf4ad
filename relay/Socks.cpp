// Socks.cpp — the relay half of pxward.dll: connect reaches hosts off the local network
// through the site's relay server (version-8 relay protocol) and FTP control connections
// through the site's FTP gateway; send names the real host in the first USER command sent to
// the gateway.
//
// The gateway list remembers, per socket sent to the gateway, the destination the caller asked
// for, from that connect until its first USER command, a new connect or its closesocket.

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "HTBounded.h"
#include "Wedge.h"

static const char kIniFile[] = "socks32.ini";
static const char kCaption[] = "INTERNET Relay";
// Site endpoints of the relay service; "socks32.ini" names the real ones.
static const char kDefaultRelayHost[] = "relay";
static const char kDefaultGatewayHost[] = "ftpgw";
static const unsigned char kRelayVersion = 8;
static const unsigned char kRelayConnect = 1;
static const char kRelayUser[] = "Unknown user";
static const long kWaitSliceMicroseconds = 20000;

static char g_programName[128] = "Unknown Program";
static sockaddr_in g_relay;
static sockaddr_in g_gateway;

struct GatewayEntry {
    GatewayEntry *next;
    SOCKET socket;
    sockaddr_in destination;
};
static GatewayEntry *g_gatewayList;  // newest first

// Windows runs little-endian on every processor it supports.
static u_short NetShort(unsigned value) {
    return static_cast<u_short>(((value & 0xff) << 8) | ((value >> 8) & 0xff));
}
static uint32_t NetLong(uint32_t value) { return __builtin_bswap32(value); }

// ---- gateway list -----------------------------------------------------------------------

static GatewayEntry *FindEntry(SOCKET s) {
    for (GatewayEntry *e = g_gatewayList; e; e = e->next)
        if (e->socket == s) return e;
    return nullptr;
}

static int add_to_list(SOCKET s, const sockaddr_in *address) {
    WedgeTrace(1, "add_to_list\n");
    GatewayEntry *entry = new (std::nothrow) GatewayEntry;
    if (!entry) return 0;
    entry->socket = s;
    entry->destination = *address;
    entry->next = g_gatewayList;
    g_gatewayList = entry;
    return 1;
}

static int is_in_list(SOCKET s) {
    WedgeTrace(1, "is_in_list\n");
    bool found = FindEntry(s) != nullptr;
    WedgeTrace(1, found ? "is_in_list: was on list\n" : "is_in_list: was not on list\n");
    return found;
}

static int remove_from_list(SOCKET s) {
    WedgeTrace(1, "remove_from_list\n");
    if (!g_gatewayList) {
        WedgeTrace(1, "remove_from_list: list was empty\n");
        return 0;
    }
    if (g_gatewayList->socket == s) {
        GatewayEntry *first = g_gatewayList;
        g_gatewayList = first->next;
        delete first;
        WedgeTrace(1, "remove_from_list: was first entry\n");
        return 1;
    }
    for (GatewayEntry *prev = g_gatewayList; prev->next; prev = prev->next) {
        if (prev->next->socket == s) {
            GatewayEntry *entry = prev->next;
            prev->next = entry->next;
            delete entry;
            WedgeTrace(1, "remove_from_list: was on list\n");
            return 1;
        }
    }
    WedgeTrace(1, "remove_from_list: was not on list\n");
    return 0;
}

void WedgeForgetSocket(SOCKET s) {
    if (FindEntry(s)) remove_from_list(s);
}

// ---- configuration ----------------------------------------------------------------------

static sockaddr_in ResolveEndpoint(const char *host, unsigned port, const char *which) {
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = NetShort(port);
    struct hostent *found = gethostbyname(host);  // our own export: traced like any call
    if (found && found->h_addr_list && found->h_addr_list[0] && found->h_length >= 4) {
        memcpy(&address.sin_addr, found->h_addr_list[0], sizeof address.sin_addr);
    } else {
        WedgeTracef(0, "gethostbyname(%s) error code = %d\n", which, WedgeLastError());
        auto realInetAddr = WEDGE_REAL(inet_addr);
        address.sin_addr.S_addr = realInetAddr ? realInetAddr(host) : 0xffffffffUL;
    }
    return address;
}

int SOCKSinit(const char *programName) {
    WedgeTracef(1, "SOCKSinit - Winsock wedge version V0.6\n Compiled %s\n", WedgeBuildTime());
    HTBoundedCopy(g_programName, sizeof g_programName, programName);

    char relayHost[128];
    char gatewayHost[128];
    GetPrivateProfileStringA("SocksServer", "Host", kDefaultRelayHost, relayHost,
                             sizeof relayHost, kIniFile);
    unsigned relayPort = GetPrivateProfileIntA("SocksServer", "Port", 1081, kIniFile) & 0xffff;
    GetPrivateProfileStringA("FTPServer", "Host", kDefaultGatewayHost, gatewayHost,
                             sizeof gatewayHost, kIniFile);
    unsigned gatewayPort = GetPrivateProfileIntA("FTPServer", "Port", 1555, kIniFile) & 0xffff;

    sockaddr_in relay = ResolveEndpoint(relayHost, relayPort, "socks");
    sockaddr_in gateway = ResolveEndpoint(gatewayHost, gatewayPort, "FTP");

    char text[512];
    HTBoundedFormat(text, sizeof text,
                    "Using relay %s for Internet services (protocol version %d)\n"
                    "Winsock wedge version V0.6 compiled on %s\n",
                    relayHost, kRelayVersion, WedgeBuildTime());
    MessageBoxA(nullptr, text, kCaption, MB_OK);

    g_relay = relay;
    g_gateway = gateway;
    return 1;
}

// ---- waiting like a blocking call -------------------------------------------------------

namespace {
// Marks the relay's own waits as a blocking call for WSAIsBlocking and WSACancelBlockingCall.
struct BlockingScope {
    bool outer;
    BlockingScope() : outer(WedgeBlock.waiting) {
        WedgeBlock.waiting = true;
        WedgeBlock.cancelled = false;
    }
    ~BlockingScope() { WedgeBlock.waiting = outer; }
};
}  // namespace

// Waits until s can be written (or read), in short select slices with the caller's blocking
// hook between them. When connecting, a failed connection ends the wait with its error.
// Returns 0, or SOCKET_ERROR with the socket error set (WSAEINTR after a cancel).
static int WaitFor(SOCKET s, bool forWrite, bool connecting) {
    auto realSelect = WEDGE_REAL(select);
    for (;;) {
        fd_set ready = {};
        ready.fd_count = 1;
        ready.fd_array[0] = s;
        fd_set failed = ready;
        struct timeval slice = {0, kWaitSliceMicroseconds};
        int n = realSelect(0, forWrite ? nullptr : &ready, forWrite ? &ready : nullptr,
                           connecting ? &failed : nullptr, &slice);
        if (n == SOCKET_ERROR) return SOCKET_ERROR;
        if (n > 0) {
            if (connecting && failed.fd_count > 0) {
                int error = 0;
                int size = sizeof error;
                WEDGE_REAL(getsockopt)(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&error),
                                       &size);
                WedgeSetLastError(error ? error : WSAECONNREFUSED);
                return SOCKET_ERROR;
            }
            return 0;
        }
        if (WedgeBlock.hook) {
            auto hook = reinterpret_cast<BOOL(WINAPI *)(void)>(
                reinterpret_cast<WedgeProc>(WedgeBlock.hook));
            hook();
        }
        if (WedgeBlock.cancelled) {
            WedgeSetLastError(WSAEINTR);
            return SOCKET_ERROR;
        }
    }
}

// Sends all n bytes, through our own send (traced) or the real one. A short write is
// completed; an error, or a send that makes no progress, fails with the socket error set.
static bool SendAll(SOCKET s, const char *data, int n, int flags, bool traced) {
    auto realSend = WEDGE_REAL(send);
    while (n > 0) {
        if (WaitFor(s, true, false) != 0) return false;
        int sent = traced ? send(s, data, n, flags) : realSend(s, data, n, flags);
        if (sent == SOCKET_ERROR) {
            if (WedgeLastError() == WSAEWOULDBLOCK) continue;
            return false;
        }
        if (sent <= 0 || sent > n) {
            WedgeSetLastError(WSAECONNRESET);
            return false;
        }
        data += sent;
        n -= sent;
    }
    return true;
}

// Receives exactly n bytes through our own recv. The end of the stream before that is a
// failure (WSAECONNRESET), like any error.
static bool RecvAll(SOCKET s, char *data, int n) {
    while (n > 0) {
        if (WaitFor(s, false, false) != 0) return false;
        int got = recv(s, data, n, 0);
        if (got == SOCKET_ERROR) {
            if (WedgeLastError() == WSAEWOULDBLOCK) continue;
            return false;
        }
        if (got <= 0 || got > n) {
            WedgeSetLastError(WSAECONNRESET);
            return false;
        }
        data += got;
        n -= got;
    }
    return true;
}

// ---- the relay handshake ----------------------------------------------------------------

namespace {
// The 12-byte request and reply, fields in wire order, multi-byte fields in network order.
struct RelayRecord {
    unsigned char version;
    unsigned char code;  // command in the request, reply code in the reply
    u_short port;
    uint32_t address;
    uint32_t check;
};
}  // namespace

// Check value: the UNIX time in seconds XOR the destination address (as a 32-bit number in
// host order) XOR 0x50585744, sent in network order; the relay recovers the time from it and
// accepts a request within five minutes of its own clock. It marks a well-formed request of
// this client; it is no secret and no authentication.
static uint32_t CheckValue(const sockaddr_in &destination) {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    uint64_t ticks = (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    uint32_t unixSeconds = static_cast<uint32_t>((ticks - 116444736000000000ULL) / 10000000ULL);
    return unixSeconds ^ NetLong(destination.sin_addr.S_addr) ^ 0x50585744u;
}

static bool SendRequest(SOCKET s, RelayRecord &record) {
    return SendAll(s, reinterpret_cast<char *>(&record.version), 1, 0, true) &&
           SendAll(s, reinterpret_cast<char *>(&record.code), 1, 0, true) &&
           SendAll(s, reinterpret_cast<char *>(&record.port), 2, 0, true) &&
           SendAll(s, reinterpret_cast<char *>(&record.address), 4, 0, true) &&
           SendAll(s, reinterpret_cast<char *>(&record.check), 4, 0, true) &&
           SendAll(s, kRelayUser, sizeof kRelayUser, 0, true) &&
           SendAll(s, g_programName, static_cast<int>(strlen(g_programName)) + 1, 0, true);
}

static bool ReceiveReply(SOCKET s, RelayRecord &record) {
    return RecvAll(s, reinterpret_cast<char *>(&record.version), 1) &&
           RecvAll(s, reinterpret_cast<char *>(&record.code), 1) &&
           RecvAll(s, reinterpret_cast<char *>(&record.port), 2) &&
           RecvAll(s, reinterpret_cast<char *>(&record.address), 4) &&
           RecvAll(s, reinterpret_cast<char *>(&record.check), 4);
}

// Closes the socket after a failed relay attempt, keeping error as the socket error.
static int FailRelay(SOCKET s, int error, const char *message) {
    WEDGE_REAL(closesocket)(s);
    if (message) MessageBoxA(nullptr, message, kCaption, MB_OK);
    WedgeSetLastError(error);  // last: the close and the box may change the thread's error
    return SOCKET_ERROR;
}

static int RelayConnect(SOCKET s, const sockaddr_in &destination, int namelen) {
    BlockingScope blocking;
    int result = WEDGE_REAL(connect)(s, reinterpret_cast<const sockaddr *>(&g_relay), namelen);
    if (result == SOCKET_ERROR) {
        int error = WedgeLastError();
        // A non-blocking socket connects in the background: the handshake needs it done.
        if (error != WSAEWOULDBLOCK || WaitFor(s, true, true) != 0) {
            if (error == WSAEWOULDBLOCK) error = WedgeLastError();
            WedgeTracef(1, "connect: error connecting to host: %d, %d\n", result, error);
            WedgeSetLastError(error);
            return SOCKET_ERROR;
        }
    }

    WedgeTrace(1, "connect: Starting relay protocol\n");
    RelayRecord record;
    record.version = kRelayVersion;
    record.code = kRelayConnect;
    record.port = destination.sin_port;
    record.address = destination.sin_addr.S_addr;
    record.check = NetLong(CheckValue(destination));
    if (!SendRequest(s, record) || !ReceiveReply(s, record))
        return FailRelay(s, WedgeLastError(), nullptr);

    // Only the reply code counts: relays in use answer with other version bytes.
    char message[128];
    switch (record.code) {
    case 90:
        WedgeTrace(1, "Success received from Internet relay server\n");
        return 0;
    case 91:
        return FailRelay(s, WSAETIMEDOUT,
                         "Error: received SOCKS_FAIL from Internet relay server\n");
    case 92:
        return FailRelay(s, WSAECONNREFUSED, "Error: bad request to Internet relay server\n");
    case 93:
        return FailRelay(s, WSAECONNREFUSED,
                         "Error: bad credentials to Internet relay server\n");
    case 94:
        return FailRelay(s, WSAECONNREFUSED,
                         "Error: your system is not authorized to use the Internet relay "
                         "server.\n");
    default:
        HTBoundedFormat(message, sizeof message,
                        "Error: received error code %d from Internet relay server\n",
                        record.code);
        return FailRelay(s, WSAEACCES, message);
    }
}

// ---- exports ------------------------------------------------------------------------------

extern "C" int WSAAPI connect(SOCKET s, const struct sockaddr *name, int namelen) {
    auto realConnect = WEDGE_REAL(connect);
    if (!realConnect) {
        SetLastError(WSANOTINITIALISED);
        return SOCKET_ERROR;
    }
    // The address is checked before anything reads it.
    if (!name) {
        WedgeSetLastError(WSAEFAULT);
        return SOCKET_ERROR;
    }
    sockaddr_in destination;
    if (namelen != static_cast<int>(sizeof destination)) {
        WedgeSetLastError(WSAEAFNOSUPPORT);
        return SOCKET_ERROR;
    }
    memcpy(&destination, name, sizeof destination);
    if (destination.sin_family != AF_INET) {
        WedgeSetLastError(WSAEAFNOSUPPORT);
        return SOCKET_ERROR;
    }

    WedgeTracef(1, "Connect: ip addr = %08lX\n", destination.sin_addr.S_addr);
    WedgeTracef(1, "         sockaddr = %08llX\n",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(name)));
    remove_from_list(s);

    const unsigned char firstOctet =
        reinterpret_cast<const unsigned char *>(&destination.sin_addr.S_addr)[0];
    bool no16 = GetEnvironmentVariableA("NO16", nullptr, 0) > 0;
    if (!no16 && firstOctet == 16) {
        WedgeTrace(1, "connect: Network 16 address, using normal connect\n");
        return realConnect(s, name, namelen);
    }
    WedgeTrace(1, "connect: Non network 16 address\n");

    if (destination.sin_port == NetShort(21)) {
        WedgeTrace(1, "connect: an FTP port\n");
        add_to_list(s, &destination);
        return realConnect(s, reinterpret_cast<const sockaddr *>(&g_gateway), namelen);
    }
    return RelayConnect(s, destination, namelen);
}

// Builds "<command without its line end>@<a.b.c.d>\r\n" for a USER command on a gateway socket
// and sends all of it. Returns the caller's length, which is what the caller handed over.
static int SendGatewayUser(SOCKET s, const char *buf, int len, int flags,
                           sockaddr_in destination) {
    int keep = len;
    if (keep >= 2 && buf[keep - 2] == '\r' && buf[keep - 1] == '\n') keep -= 2;
    else if (buf[keep - 1] == '\n') keep -= 1;
    char host[16] = "";
    const char *dotted = WEDGE_REAL(inet_ntoa)(destination.sin_addr);
    HTBoundedCopy(host, sizeof host, dotted);
    size_t hostLen = strlen(host);

    size_t total = static_cast<size_t>(keep) + 1 + hostLen + 2;
    std::unique_ptr<char[]> command(total <= INT_MAX ? new (std::nothrow) char[total + 1]
                                                     : nullptr);
    if (!command) {
        WedgeSetLastError(WSAENOBUFS);
        return SOCKET_ERROR;
    }
    memcpy(command.get(), buf, static_cast<size_t>(keep));
    command[keep] = '@';
    memcpy(command.get() + keep + 1, host, hostLen);
    memcpy(command.get() + keep + 1 + hostLen, "\r\n", 2);
    command[total] = '\0';

    int length = static_cast<int>(total);
    WedgeTraceData("send: sending ", length, command.get(), length, 1023, "");
    remove_from_list(s);
    BlockingScope blocking;
    if (!SendAll(s, command.get(), length, flags, false)) return SOCKET_ERROR;
    return len;
}

extern "C" int WSAAPI send(SOCKET s, const char *buf, int len, int flags) {
    WedgeTrace(1, "send:\n");
    auto realSend = WEDGE_REAL(send);
    if (!realSend) {
        SetLastError(WSANOTINITIALISED);
        return SOCKET_ERROR;
    }
    if (is_in_list(s) && buf && len >= 4 && _strnicmp(buf, "user", 4) == 0) {
        WedgeTrace(1, "send: socket on list and USER in buf\n");
        return SendGatewayUser(s, buf, len, flags, FindEntry(s)->destination);
    }
    WedgeTraceData("send: sending ", len, buf, len, 1023, "\n");
    return realSend(s, buf, len, flags);
}
