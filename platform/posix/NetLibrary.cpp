// NetLibrary.cpp — the native "wsock32.dll": BSD sockets behind the Windows Sockets 1.1
// entry points, with their semantics (socket numbers, SOCKET_ERROR and a per-thread error
// number from WSAGetLastError, a failed connect shown in select's exception set), so the
// binding and every protocol client run natively unchanged.
//
// Like Wine, this library only stores a blocking hook and never calls it; the wrappers of
// Net.cpp wait cooperatively instead. Nothing else loads natively: the relay shim and the
// 16-bit stack exist only on Windows.

#include "NetLibrary.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "HTBounded.h"

namespace {

thread_local int t_error = 0;
NET_HookProc g_hook = nullptr;

int MapErrno(int e) {
    switch (e) {
    case EINTR: return NET_WSAEINTR;
    case EBADF: return NET_WSAEBADF;
    case EINVAL: return NET_WSAEINVAL;
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case EINPROGRESS: return NET_WSAEWOULDBLOCK;  // a non-blocking connect, as Windows says it
    case EALREADY: return NET_WSAEALREADY;
    case ENOTSOCK: return NET_WSAENOTSOCK;
    case EAFNOSUPPORT: return NET_WSAEAFNOSUPPORT;
    case EADDRINUSE: return 10048;
    case EADDRNOTAVAIL: return 10049;
    case ENETUNREACH: return 10051;
    case ECONNABORTED: return 10053;
    case EPIPE:
    case ECONNRESET: return NET_WSAECONNRESET;
    case EISCONN: return NET_WSAEISCONN;
    case ENOTCONN: return NET_WSAENOTCONN;
    case ETIMEDOUT: return NET_WSAETIMEDOUT;
    case ECONNREFUSED: return NET_WSAECONNREFUSED;
    case EHOSTUNREACH: return 10065;
    case EMFILE: return 10024;
    default: return NET_WSAEINVAL;
    }
}

int Fail() {
    t_error = MapErrno(errno);
    return NET_SOCKET_ERROR;
}

bool ToNative(const NET_sockaddr *name, int namelen, sockaddr_in &out) {
    if (!name || namelen < static_cast<int>(sizeof(NET_sockaddr_in))) {
        t_error = NET_WSAEINVAL;
        return false;
    }
    NET_sockaddr_in in;
    memcpy(&in, name, sizeof in);
    if (in.sin_family != NET_AF_INET) {
        t_error = NET_WSAEAFNOSUPPORT;
        return false;
    }
    memset(&out, 0, sizeof out);
    out.sin_family = AF_INET;
    out.sin_port = in.sin_port;
    out.sin_addr.s_addr = in.sin_addr;
    return true;
}

int FromNative(const sockaddr_in &in, NET_sockaddr *name, int *namelen) {
    if (!name || !namelen || *namelen < static_cast<int>(sizeof(NET_sockaddr_in))) {
        t_error = NET_WSAEINVAL;
        return NET_SOCKET_ERROR;
    }
    NET_sockaddr_in out{};
    out.sin_family = NET_AF_INET;
    out.sin_port = in.sin_port;
    out.sin_addr = in.sin_addr.s_addr;
    memcpy(name, &out, sizeof out);
    *namelen = sizeof out;
    return 0;
}

int Fd(NET_SOCKET s) { return s > 0x7fffffff ? -1 : static_cast<int>(s); }

NET_SOCKET NET_API Accept(NET_SOCKET s, NET_sockaddr *addr, int *addrlen) {
    sockaddr_in in{};
    socklen_t size = sizeof in;
    int fd;
    do fd = ::accept4(Fd(s), reinterpret_cast<sockaddr *>(&in), &size, SOCK_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        Fail();
        return NET_INVALID_SOCKET;
    }
    if (addr && addrlen) FromNative(in, addr, addrlen);
    return static_cast<NET_SOCKET>(fd);
}

int NET_API Bind(NET_SOCKET s, const NET_sockaddr *addr, int namelen) {
    sockaddr_in in;
    if (!ToNative(addr, namelen, in)) return NET_SOCKET_ERROR;
    return ::bind(Fd(s), reinterpret_cast<sockaddr *>(&in), sizeof in) == 0 ? 0 : Fail();
}

int NET_API CloseSocket(NET_SOCKET s) { return ::close(Fd(s)) == 0 ? 0 : Fail(); }

int NET_API Connect(NET_SOCKET s, const NET_sockaddr *name, int namelen) {
    sockaddr_in in;
    if (!ToNative(name, namelen, in)) return NET_SOCKET_ERROR;
    if (::connect(Fd(s), reinterpret_cast<sockaddr *>(&in), sizeof in) == 0) return 0;
    return Fail();
}

int NET_API GetSockName(NET_SOCKET s, NET_sockaddr *name, int *namelen) {
    sockaddr_in in{};
    socklen_t size = sizeof in;
    if (::getsockname(Fd(s), reinterpret_cast<sockaddr *>(&in), &size) != 0) return Fail();
    return FromNative(in, name, namelen);
}

int NET_API GetPeerName(NET_SOCKET s, NET_sockaddr *name, int *namelen) {
    sockaddr_in in{};
    socklen_t size = sizeof in;
    if (::getpeername(Fd(s), reinterpret_cast<sockaddr *>(&in), &size) != 0) return Fail();
    return FromNative(in, name, namelen);
}

uint16_t NET_API Htons(uint16_t value) { return htons(value); }
uint16_t NET_API Ntohs(uint16_t value) { return ntohs(value); }
uint32_t NET_API InetAddr(const char *cp) { return cp ? inet_addr(cp) : INADDR_NONE; }

int NET_API Listen(NET_SOCKET s, int backlog) {
    return ::listen(Fd(s), backlog) == 0 ? 0 : Fail();
}

int NET_API Recv(NET_SOCKET s, char *buf, int len, int flags) {
    if (len < 0) {
        t_error = NET_WSAEINVAL;
        return NET_SOCKET_ERROR;
    }
    ssize_t got;
    do got = ::recv(Fd(s), buf, static_cast<size_t>(len), flags);
    while (got < 0 && errno == EINTR);
    return got < 0 ? Fail() : static_cast<int>(got);
}

int NET_API Send(NET_SOCKET s, const char *buf, int len, int flags) {
    if (len < 0) {
        t_error = NET_WSAEINVAL;
        return NET_SOCKET_ERROR;
    }
    ssize_t sent;
    // A peer that has gone must give an error, not a signal that ends the program.
    do sent = ::send(Fd(s), buf, static_cast<size_t>(len), flags | MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    return sent < 0 ? Fail() : static_cast<int>(sent);
}

NET_SOCKET NET_API Socket(int af, int type, int protocol) {
    if (af != NET_AF_INET) {
        t_error = NET_WSAEAFNOSUPPORT;
        return NET_INVALID_SOCKET;
    }
    int fd = ::socket(AF_INET, (type == NET_SOCK_STREAM ? SOCK_STREAM : type) | SOCK_CLOEXEC,
                      protocol);
    if (fd < 0) {
        Fail();
        return NET_INVALID_SOCKET;
    }
    return static_cast<NET_SOCKET>(fd);
}

// The per-thread storage a lookup result lives in until the thread's next lookup.
struct HostResult {
    NET_hostent entry;
    char name[256];
    char *aliases[1];
    uint32_t addresses[8];
    char *list[9];
};
thread_local HostResult t_host;

// The answer's entry, pointing into h: IPv4 addresses of 4 bytes.
NET_hostent *HostEntry(HostResult &h) {
    h.entry.h_name = h.name;
    h.entry.h_aliases = h.aliases;
    h.entry.h_addrtype = NET_AF_INET;
    h.entry.h_length = 4;
    h.entry.h_addr_list = h.list;
    return &h.entry;
}

NET_hostent *NET_API GetHostByName(const char *name) {
    if (!name) {
        t_error = NET_WSAEINVAL;
        return nullptr;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    int rc = getaddrinfo(name, nullptr, &hints, &found);
    if (rc != 0 || !found) {
        t_error = rc == EAI_NONAME ? NET_WSAHOST_NOT_FOUND : NET_WSANO_DATA;
        return nullptr;
    }
    HostResult &h = t_host;
    memset(&h, 0, sizeof h);
    HTBoundedCopy(h.name, sizeof h.name, name);
    int n = 0;
    for (addrinfo *a = found; a && n < 8; a = a->ai_next) {
        if (a->ai_family != AF_INET) continue;
        h.addresses[n] = reinterpret_cast<sockaddr_in *>(a->ai_addr)->sin_addr.s_addr;
        h.list[n] = reinterpret_cast<char *>(&h.addresses[n]);
        ++n;
    }
    freeaddrinfo(found);
    if (n == 0) {
        t_error = NET_WSANO_DATA;
        return nullptr;
    }
    return HostEntry(h);
}

NET_hostent *NET_API GetHostByAddr(const char *addr, int len, int type) {
    if (!addr || len != 4 || type != NET_AF_INET) {
        t_error = NET_WSAEINVAL;
        return nullptr;
    }
    sockaddr_in in{};
    in.sin_family = AF_INET;
    memcpy(&in.sin_addr.s_addr, addr, 4);
    HostResult &h = t_host;
    memset(&h, 0, sizeof h);
    if (getnameinfo(reinterpret_cast<sockaddr *>(&in), sizeof in, h.name, sizeof h.name, nullptr,
                    0, NI_NAMEREQD) != 0) {
        t_error = NET_WSAHOST_NOT_FOUND;
        return nullptr;
    }
    memcpy(&h.addresses[0], addr, 4);
    h.list[0] = reinterpret_cast<char *>(&h.addresses[0]);
    return HostEntry(h);
}

int NET_API GetHostName(char *name, int namelen) {
    if (!name || namelen <= 0) {
        t_error = NET_WSAEINVAL;
        return NET_SOCKET_ERROR;
    }
    return ::gethostname(name, static_cast<size_t>(namelen)) == 0 ? 0 : Fail();
}

int NET_API Startup(uint16_t version, NET_WSAData *data) {
    if (!data) return NET_WSAEINVAL;
    if ((version & 0xff) < 1) return 10092;  // WSAVERNOTSUPPORTED
    memset(data, 0, sizeof *data);
    data->wVersion = 0x0101;
    data->wHighVersion = 0x0101;
    HTBoundedCopy(data->szDescription, sizeof data->szDescription, "POSIX sockets");
    HTBoundedCopy(data->szSystemStatus, sizeof data->szSystemStatus, "Running");
    data->iMaxSockets = 1024;
    data->iMaxUdpDg = 65467;
    return 0;
}

int NET_API Cleanup(void) { return 0; }
int NET_API LastError(void) { return t_error; }
int NET_API IsBlocking(void) { return 0; }

int NET_API CancelBlockingCall(void) {
    t_error = NET_WSAEINVAL;  // nothing ever blocks inside this library with a hook
    return NET_SOCKET_ERROR;
}

int NET_API UnhookBlockingHook(void) {
    g_hook = nullptr;
    return 0;
}

NET_HookProc NET_API SetBlockingHook(NET_HookProc hook) {
    NET_HookProc previous = g_hook;
    g_hook = hook;
    return previous;
}

int NET_API SetSockOpt(NET_SOCKET s, int level, int optname, const char *optval, int optlen) {
    int nativeLevel, nativeName;
    if (level == 0xffff) {  // SOL_SOCKET
        nativeLevel = SOL_SOCKET;
        switch (optname) {
        case 0x0004: nativeName = SO_REUSEADDR; break;
        case 0x0008: nativeName = SO_KEEPALIVE; break;
        case 0x1001: nativeName = SO_SNDBUF; break;
        case 0x1002: nativeName = SO_RCVBUF; break;
        default: t_error = 10042; return NET_SOCKET_ERROR;  // WSAENOPROTOOPT
        }
    } else if (level == NET_IPPROTO_TCP && optname == 1) {
        nativeLevel = IPPROTO_TCP;
        nativeName = TCP_NODELAY;
    } else {
        t_error = 10042;
        return NET_SOCKET_ERROR;
    }
    if (!optval || optlen < static_cast<int>(sizeof(int))) {
        t_error = NET_WSAEINVAL;
        return NET_SOCKET_ERROR;
    }
    int value;
    memcpy(&value, optval, sizeof value);
    return ::setsockopt(Fd(s), nativeLevel, nativeName, &value, sizeof value) == 0 ? 0 : Fail();
}

// Windows Sockets select: a failed connection shows in the exception set and not as writable;
// the end of a connection counts as readable.
int NET_API Select(int, NET_fd_set *readfds, NET_fd_set *writefds, NET_fd_set *exceptfds,
                   const NET_timeval *timeout) {
    pollfd fds[3 * NET_FD_SETSIZE];
    int n = 0;
    auto add = [&](NET_fd_set *set, short events) {
        if (!set) return;
        for (unsigned i = 0; i < set->fd_count && i < NET_FD_SETSIZE; ++i) {
            int fd = Fd(set->fd_array[i]);
            int k = 0;
            while (k < n && fds[k].fd != fd) ++k;
            if (k == n) fds[n++] = pollfd{fd, 0, 0};
            fds[k].events |= events;
        }
    };
    add(readfds, POLLIN);
    add(writefds, POLLOUT);
    add(exceptfds, POLLPRI);
    int ms = -1;
    if (timeout) {
        long long total = static_cast<long long>(timeout->tv_sec) * 1000 + timeout->tv_usec / 1000;
        ms = total > 0x7fffffff ? 0x7fffffff : static_cast<int>(total < 0 ? 0 : total);
    }
    int rc;
    do rc = ::poll(fds, static_cast<nfds_t>(n), ms);
    while (rc < 0 && errno == EINTR);
    if (rc < 0) return Fail();
    auto revents = [&](NET_SOCKET s) -> short {
        for (int k = 0; k < n; ++k)
            if (fds[k].fd == Fd(s)) return fds[k].revents;
        return 0;
    };
    int count = 0;
    auto keep = [&](NET_fd_set *set, auto ready) {
        if (!set) return;
        unsigned out = 0;
        for (unsigned i = 0; i < set->fd_count && i < NET_FD_SETSIZE; ++i)
            if (ready(revents(set->fd_array[i]))) set->fd_array[out++] = set->fd_array[i];
        set->fd_count = out;
        count += static_cast<int>(out);
    };
    keep(readfds, [](short r) { return (r & (POLLIN | POLLHUP | POLLERR)) != 0; });
    keep(writefds, [](short r) { return (r & POLLOUT) && !(r & POLLERR); });
    keep(exceptfds, [](short r) { return (r & (POLLPRI | POLLERR)) != 0; });
    return count;
}

int NET_API IoctlSocket(NET_SOCKET s, int32_t cmd, uint32_t *argp) {
    if (!argp) {
        t_error = NET_WSAEINVAL;
        return NET_SOCKET_ERROR;
    }
    if (cmd == static_cast<int32_t>(0x8004667Eu)) {  // FIONBIO
        int flags = fcntl(Fd(s), F_GETFL);
        if (flags < 0) return Fail();
        flags = *argp ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
        return fcntl(Fd(s), F_SETFL, flags) == 0 ? 0 : Fail();
    }
    if (cmd == static_cast<int32_t>(0x4004667Fu)) {  // FIONREAD
        int pending = 0;
        if (ioctl(Fd(s), FIONREAD, &pending) != 0) return Fail();
        *argp = static_cast<uint32_t>(pending);
        return 0;
    }
    t_error = NET_WSAEINVAL;
    return NET_SOCKET_ERROR;
}

struct Entry {
    const char *name;
    void *address;
};
#define NET_ENTRY(name, fn) {name, reinterpret_cast<void *>(fn)}
const Entry kEntries[] = {
    NET_ENTRY("accept", Accept),
    NET_ENTRY("bind", Bind),
    NET_ENTRY("closesocket", CloseSocket),
    NET_ENTRY("connect", Connect),
    NET_ENTRY("getsockname", GetSockName),
    NET_ENTRY("htons", Htons),
    NET_ENTRY("inet_addr", InetAddr),
    NET_ENTRY("listen", Listen),
    NET_ENTRY("ntohs", Ntohs),
    NET_ENTRY("recv", Recv),
    NET_ENTRY("send", Send),
    NET_ENTRY("socket", Socket),
    NET_ENTRY("gethostbyaddr", GetHostByAddr),
    NET_ENTRY("gethostbyname", GetHostByName),
    NET_ENTRY("gethostname", GetHostName),
    NET_ENTRY("WSAStartup", Startup),
    NET_ENTRY("WSACleanup", Cleanup),
    NET_ENTRY("WSAGetLastError", LastError),
    NET_ENTRY("getpeername", GetPeerName),
    NET_ENTRY("WSAIsBlocking", IsBlocking),
    NET_ENTRY("WSACancelBlockingCall", CancelBlockingCall),
    NET_ENTRY("WSAUnhookBlockingHook", UnhookBlockingHook),
    NET_ENTRY("WSASetBlockingHook", SetBlockingHook),
    NET_ENTRY("setsockopt", SetSockOpt),
    NET_ENTRY("select", Select),
    NET_ENTRY("ioctlsocket", IoctlSocket),
};
#undef NET_ENTRY

char g_library;  // the one library there is; its address is its handle

void *Load(const char *fileName) {
    return fileName && strcasecmp(fileName, "wsock32.dll") == 0 ? &g_library : nullptr;
}

void *Symbol(void *library, const char *name) {
    if (library != &g_library || !name) return nullptr;
    for (const Entry &e : kEntries)
        if (strcmp(e.name, name) == 0) return e.address;
    return nullptr;
}

void Unload(void *) {}

int Needs16BitStack(void) { return 0; }

const NET_Loader kLoader = {Load, Symbol, Unload, Needs16BitStack};

}  // namespace

const NET_Loader *PL_NetLoader(void) { return &kLoader; }
