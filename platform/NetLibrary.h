// NetLibrary.h — the socket library as the platform offers it: the Windows Sockets 1.1 types
// and entry points the browser binds by name, and how a library is loaded, searched and unloaded
// (platform/win: the real DLLs; platform/posix: a built-in library of adapters over BSD sockets).
//
// The types mirror the Windows Sockets ones byte for byte on Windows (checked there); this
// header never includes the platform's socket headers. The binding itself and the wrappers
// everything calls are the library's (Net.h).
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#define NET_API __stdcall
#else
#define NET_API
#endif

typedef uintptr_t NET_SOCKET;
const NET_SOCKET NET_INVALID_SOCKET = ~static_cast<NET_SOCKET>(0);
enum { NET_SOCKET_ERROR = -1 };

enum {
    NET_AF_INET = 2,
    NET_SOCK_STREAM = 1,
    NET_IPPROTO_TCP = 6,
};

// Windows Sockets error numbers the wrappers set or test.
enum {
    NET_WSAEINTR = 10004,
    NET_WSAEBADF = 10009,
    NET_WSAEINVAL = 10022,
    NET_WSAEWOULDBLOCK = 10035,
    NET_WSAEINPROGRESS = 10036,
    NET_WSAEALREADY = 10037,
    NET_WSAENOTSOCK = 10038,
    NET_WSAEAFNOSUPPORT = 10047,
    NET_WSAECONNRESET = 10054,
    NET_WSAEISCONN = 10056,
    NET_WSAENOTCONN = 10057,
    NET_WSAETIMEDOUT = 10060,
    NET_WSAECONNREFUSED = 10061,
    NET_WSAHOST_NOT_FOUND = 11001,
    NET_WSANO_DATA = 11004,
};

struct NET_sockaddr {
    uint16_t sa_family;
    char sa_data[14];
};

// The IPv4 socket address: family, port and address in network byte order, 8 bytes of zero.
struct NET_sockaddr_in {
    int16_t sin_family;
    uint16_t sin_port;
    uint32_t sin_addr;
    char sin_zero[8];
};

struct NET_hostent {
    char *h_name;
    char **h_aliases;
    int16_t h_addrtype;
    int16_t h_length;
    char **h_addr_list;
};

struct NET_timeval {
    long tv_sec;
    long tv_usec;
};

enum { NET_FD_SETSIZE = 64 };
struct NET_fd_set {
    unsigned int fd_count;
    NET_SOCKET fd_array[NET_FD_SETSIZE];
};

// The start-up data WSAStartup fills: the platform's WSADATA record.
struct NET_WSAData {
    uint16_t wVersion;
    uint16_t wHighVersion;
#if defined(_WIN64)
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char *lpVendorInfo;
    char szDescription[257];
    char szSystemStatus[129];
#else
    char szDescription[257];
    char szSystemStatus[129];
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char *lpVendorInfo;
#endif
};

// A blocking hook as WSASetBlockingHook takes it (nonzero when it took a message itself).
typedef int(NET_API *NET_HookProc)(void);

// The 24 entry points, in the order they are bound. All are required.
struct NET_Functions {
    NET_SOCKET(NET_API *accept)(NET_SOCKET s, NET_sockaddr *addr, int *addrlen);
    int(NET_API *bind)(NET_SOCKET s, const NET_sockaddr *addr, int namelen);
    int(NET_API *closesocket)(NET_SOCKET s);
    int(NET_API *connect)(NET_SOCKET s, const NET_sockaddr *name, int namelen);
    int(NET_API *getsockname)(NET_SOCKET s, NET_sockaddr *name, int *namelen);
    uint16_t(NET_API *htons)(uint16_t value);
    uint32_t(NET_API *inet_addr)(const char *cp);
    int(NET_API *listen)(NET_SOCKET s, int backlog);
    uint16_t(NET_API *ntohs)(uint16_t value);
    int(NET_API *recv)(NET_SOCKET s, char *buf, int len, int flags);
    int(NET_API *send)(NET_SOCKET s, const char *buf, int len, int flags);
    NET_SOCKET(NET_API *socket)(int af, int type, int protocol);
    NET_hostent *(NET_API *gethostbyaddr)(const char *addr, int len, int type);
    NET_hostent *(NET_API *gethostbyname)(const char *name);
    int(NET_API *gethostname)(char *name, int namelen);
    int(NET_API *WSAStartup)(uint16_t version, NET_WSAData *data);
    int(NET_API *WSACleanup)(void);
    int(NET_API *WSAGetLastError)(void);
    int(NET_API *getpeername)(NET_SOCKET s, NET_sockaddr *name, int *namelen);
    int(NET_API *WSAIsBlocking)(void);
    int(NET_API *WSACancelBlockingCall)(void);
    int(NET_API *WSAUnhookBlockingHook)(void);
    NET_HookProc(NET_API *WSASetBlockingHook)(NET_HookProc hook);
    int(NET_API *setsockopt)(NET_SOCKET s, int level, int optname, const char *optval, int optlen);
};
enum { NET_FUNCTION_COUNT = 24 };

// Entry points bound when the library has them; without them the wrappers block plainly.
struct NET_Extras {
    int(NET_API *select)(int nfds, NET_fd_set *readfds, NET_fd_set *writefds,
                         NET_fd_set *exceptfds, const NET_timeval *timeout);
    int(NET_API *ioctlsocket)(NET_SOCKET s, int32_t cmd, uint32_t *argp);
};

// ---- the platform's libraries (platform/win, platform/posix) ------------------------------

// How the binding reaches a library: load by file name (no error box), find an entry point,
// unload. Natively "wsock32.dll" is the built-in adapter library and nothing else loads.
struct NET_Loader {
    void *(*load)(const char *fileName);
    void *(*symbol)(void *library, const char *name);
    void (*unload)(void *library);
    // Nonzero on a 16-bit Windows running the 32-bit subsystem, where "winsock.dll" must load.
    int (*needs16BitStack)(void);
};
const NET_Loader *PL_NetLoader(void);
