// HTTCP.cpp — host texts to socket addresses, the one-entry lookup cache, and sockets held as
// file numbers.
//
// The cache keeps its own copy of the address: the socket library's lookup storage is
// overwritten by the next lookup, which the news client makes on its own. Its name buffer
// doubles as the status text while a lookup runs, which is why it is twice an address long.

#include "HTTCP.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "HTAccess.h"
#include "HTBounded.h"
#include "HTSecure.h"
#include "HTString.h"
#include "WAIT.h"

namespace {

enum { kHostTextSize = 256, kCacheNameSize = 516 };

struct LookupCache {
    bool valid = false;
    char name[kCacheNameSize] = "";  // the host last found, or the status text during a lookup
    HTConn_HostAddress entry{};
};
LookupCache g_cache;

char *g_localHostName = nullptr;

// Four decimal numbers of at most three digits, each 0-255, joined by dots, and nothing else.
bool IsDottedDecimal(const char *host) {
    const char *p = host;
    for (int part = 0; part < 4; ++part) {
        if (part > 0 && *p++ != '.') return false;
        int digits = 0, value = 0;
        while (*p >= '0' && *p <= '9') {
            if (++digits > 3) return false;
            value = value * 10 + (*p++ - '0');
        }
        if (digits == 0 || value > 255) return false;
    }
    return *p == '\0';
}

NET_SOCKET SocketOf(int fileNumber) { return static_cast<NET_SOCKET>(fileNumber - 10); }

}  // namespace

int HTConn_parseAddress(NET_sockaddr_in *address, const char *hostAndPort) {
    if (!address || !hostAndPort || !*hostAndPort) return -1;
    char host[kHostTextSize];
    if (strlen(hostAndPort) >= sizeof host) return -1;
    HTBoundedCopy(host, sizeof host, hostAndPort);

    if (char *colon = strchr(host, ':')) {
        *colon = '\0';
        const char *digits = colon + 1;
        if (*digits >= '0' && *digits <= '9') {
            long port = 0;
            while (*digits >= '0' && *digits <= '9') {
                port = port * 10 + (*digits++ - '0');
                if (port > 65535) return -1;
            }
            if (port < 1) return -1;
            address->sin_port = NET_htons(static_cast<uint16_t>(port));
        }
    }
    if (!host[0]) return -1;

    if (IsDottedDecimal(host)) {
        address->sin_addr = NET_inet_addr(host);
        return 0;
    }
    // Anything else is a name, even when it begins with a digit (3com.com).
    const HTConn_HostAddress *found = HTConn_lookupHost(host);
    if (!found) {
        if (!HTInterrupted) HTLoad_setReason("host not found");
        return -1;
    }
    memcpy(&address->sin_addr, &found->address, sizeof address->sin_addr);
    return 0;
}

const HTConn_HostAddress *HTConn_lookupHost(const char *name) {
    if (!name || !*name) return nullptr;
    if (g_cache.valid && strcasecomp(g_cache.name, name) == 0) return &g_cache.entry;

    g_cache.valid = false;
    HTBoundedFormat(g_cache.name, sizeof g_cache.name, "Finding the address for the system '%s'",
                    name);
    NET_hostent *found;
    {
        WaitFrameGuard frame(1, g_cache.name);
        found = NET_gethostbyname(name);
    }
    // Only an IPv4 answer of exactly four bytes is copied.
    if (!found || found->h_addrtype != NET_AF_INET || found->h_length != 4 ||
        !found->h_addr_list || !found->h_addr_list[0]) {
        g_cache.name[0] = '\0';
        return nullptr;
    }
    memcpy(&g_cache.entry.address, found->h_addr_list[0], 4);
    g_cache.entry.length = 4;
    HTBoundedCopy(g_cache.name, sizeof g_cache.name, name);
    g_cache.valid = true;
    return &g_cache.entry;
}

void HTConn_clearCache(void) {
    g_cache.valid = false;
    g_cache.name[0] = '\0';
}

namespace {

// The error of a failed socket call, in the words a person reads in the failure message. A
// cancel (WSAEINTR) is no failure to explain.
void GiveReason(int error) {
    switch (error) {
    case NET_WSAECONNREFUSED: HTLoad_setReason("connection refused"); break;
    case NET_WSAETIMEDOUT: HTLoad_setReason("timed out"); break;
    case 10050:  // WSAENETDOWN
    case 10051:  // WSAENETUNREACH
    case 10065:  // WSAEHOSTUNREACH
        HTLoad_setReason("no route");
        break;
    case NET_WSAECONNRESET: HTLoad_setReason("connection reset"); break;
    default: break;
    }
}

}  // namespace

int HTConn_failStatus(const char *callName) {
    (void)callName;
    GiveReason(NET_WSAGetLastError());
    return -1;
}

const char *HTConn_localHostName(void) {
    if (!g_localHostName) {
        g_localHostName = static_cast<char *>(malloc(sizeof "localhost"));
        if (!g_localHostName) return "localhost";
        memcpy(g_localHostName, "localhost", sizeof "localhost");
    }
    return g_localHostName;
}

void HTConn_freeLocalHostName(void) {
    free(g_localHostName);
    g_localHostName = nullptr;
}

int HTConn_openSocket(void) {
    NET_SOCKET s = NET_socket(NET_AF_INET, NET_SOCK_STREAM, NET_IPPROTO_TCP);
    if (s == NET_INVALID_SOCKET) return -1;
    // A socket number that cannot be held as a file number is of no use to anyone.
    if (s > static_cast<NET_SOCKET>(INT_MAX - 10)) {
        NET_closesocket(s);
        return -1;
    }
    return static_cast<int>(s) + 10;
}

int HTConn_connect(int fileNumber, const NET_sockaddr_in *address) {
    if (fileNumber < 10 || !address) return -1;
    NET_sockaddr raw;
    static_assert(sizeof raw == sizeof *address, "a socket address is 16 bytes");
    memcpy(&raw, address, sizeof raw);
    if (NET_connect(SocketOf(fileNumber), &raw, sizeof raw) == 0) return 0;
    // Said now: closing the socket may change the error before the caller asks for it.
    GiveReason(NET_WSAGetLastError());
    return -1;
}

int HTConn_sendAll(int fileNumber, const char *data, int length) {
    if (fileNumber < 10 || length < 0 || (length > 0 && !data)) return -1;
    if (HTSecure_state(fileNumber) != HT_SECURE_NONE) return HTSecure_write(fileNumber, data, length);
    return HTConn_sendPlain(fileNumber, data, length);
}

int HTConn_sendPlain(int fileNumber, const char *data, int length) {
    if (fileNumber < 10 || length < 0 || (length > 0 && !data)) return -1;
    int done = 0;
    while (done < length) {
        int sent = NET_send(SocketOf(fileNumber), data + done, length - done, 0);
        if (sent <= 0 || sent > length - done) return -1;
        done += sent;
    }
    return length;
}

int HTConn_close(int fileNumber) {
    if (fileNumber < 10) return -1;
    HTSecure_end(fileNumber, 1);
    return NET_closesocket(SocketOf(fileNumber));
}
