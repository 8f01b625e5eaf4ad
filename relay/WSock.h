// WSock.h — the Windows Sockets 1.1 types and entry points, as the shim sees them.
//
// The shim exports these very names, so it cannot include the platform's socket headers (they
// declare them as imports). It declares what it needs itself; records it only passes through
// (start-up data, service and protocol entries) stay incomplete so no layout is assumed.
#pragma once

#include <windows.h>

// Gives the relay code and the forwarding code one set of data layouts, constants and prototypes
// for calls that arrive from a client program and go on to the real library. Pointers to these
// structures are handed on unconverted, so field order, widths and padding have to match what both
// sides were built with.
typedef unsigned char u_char;
typedef unsigned short u_short;
typedef unsigned int u_int;
typedef unsigned long u_long;  // 32 bits on Windows, 32- and 64-bit alike
// As wide as a pointer: 4 bytes in a 32-bit build, 8 in a 64-bit one. It is unsigned, so failure
// is found by comparing with INVALID_SOCKET, not by testing for a negative value.
typedef UINT_PTR SOCKET;

// On 32-bit x86 this is __stdcall, where the called function pops its own arguments; an export
// without it would unbalance the caller's stack.
#define WSAAPI WINAPI

static const SOCKET INVALID_SOCKET = static_cast<SOCKET>(~static_cast<SOCKET>(0));
static const int SOCKET_ERROR = -1;
static const int AF_INET = 2;
static const int SOCK_STREAM = 1;
static const int SOL_SOCKET = 0xffff;
static const int SO_ERROR = 0x1007;
// The top bit is set and long has 32 bits, so the constant becomes -2147195266, the same bit
// pattern callers pass as cmd.
static const long FIONBIO = static_cast<long>(0x8004667eUL);
static const int FD_SETSIZE = 64;

// The socket error numbers (WSAEINTR, WSAECONNREFUSED, ...) come with windows.h.

struct in_addr {
    u_long S_addr;  // network byte order
};

struct sockaddr {
    u_short sa_family;
    char sa_data[14];
};

// 2 + 2 + 4 + 8 = 16 bytes, the size of sockaddr, so one can be passed as the other by a cast.
// connect turns down a namelen other than this size before it copies the address.
struct sockaddr_in {
    short sin_family;
    u_short sin_port;  // network byte order
    struct in_addr sin_addr;
    char sin_zero[8];
};

// The library owns this record and may overwrite it on the thread's next lookup, so
// ResolveEndpoint copies the address out at once. h_addr_list ends with a null pointer.
struct hostent {
    char *h_name;
    char **h_aliases;
    short h_addrtype;
    short h_length;
    char **h_addr_list;
};

#include <_timeval.h>  // struct timeval: the C library shares it

// A counted list of handles, not a bit mask: just the first fd_count elements are valid. select
// overwrites the sets with the sockets that are ready, so WaitFor builds them afresh for each
// slice.
struct fd_set {
    u_int fd_count;
    SOCKET fd_array[FD_SETSIZE];
};

struct WSAData;
struct servent;
struct protoent;

extern "C" {
SOCKET WSAAPI accept(SOCKET s, struct sockaddr *addr, int *addrlen);
int WSAAPI bind(SOCKET s, const struct sockaddr *addr, int namelen);
int WSAAPI closesocket(SOCKET s);
int WSAAPI connect(SOCKET s, const struct sockaddr *name, int namelen);
int WSAAPI ioctlsocket(SOCKET s, long cmd, u_long *argp);
int WSAAPI getpeername(SOCKET s, struct sockaddr *name, int *namelen);
int WSAAPI getsockname(SOCKET s, struct sockaddr *name, int *namelen);
int WSAAPI getsockopt(SOCKET s, int level, int optname, char *optval, int *optlen);
u_long WSAAPI htonl(u_long hostlong);
u_short WSAAPI htons(u_short hostshort);
unsigned long WSAAPI inet_addr(const char *cp);
// The text lies in a buffer owned by the library and reused by later calls on the thread, so a
// caller that needs it longer has to copy it.
char *WSAAPI inet_ntoa(struct in_addr in);
int WSAAPI listen(SOCKET s, int backlog);
u_long WSAAPI ntohl(u_long netlong);
u_short WSAAPI ntohs(u_short netshort);
int WSAAPI recv(SOCKET s, char *buf, int len, int flags);
int WSAAPI recvfrom(SOCKET s, char *buf, int len, int flags, struct sockaddr *from, int *fromlen);
// Windows ignores nfds. The result is the number of ready sockets, 0 when the timeout runs out, or
// SOCKET_ERROR.
int WSAAPI select(int nfds, fd_set *readfds, fd_set *writefds, fd_set *exceptfds,
                  const struct timeval *timeout);
int WSAAPI send(SOCKET s, const char *buf, int len, int flags);
int WSAAPI sendto(SOCKET s, const char *buf, int len, int flags, const struct sockaddr *to,
                  int tolen);
int WSAAPI setsockopt(SOCKET s, int level, int optname, const char *optval, int optlen);
int WSAAPI shutdown(SOCKET s, int how);
SOCKET WSAAPI socket(int af, int type, int protocol);
struct hostent *WSAAPI gethostbyaddr(const char *addr, int len, int type);
struct hostent *WSAAPI gethostbyname(const char *name);
int WSAAPI gethostname(char *name, int namelen);
struct servent *WSAAPI getservbyport(int port, const char *proto);
struct servent *WSAAPI getservbyname(const char *name, const char *proto);
struct protoent *WSAAPI getprotobynumber(int number);
struct protoent *WSAAPI getprotobyname(const char *name);
int WSAAPI WSAStartup(WORD wVersionRequired, struct WSAData *lpWSAData);
int WSAAPI WSACleanup(void);
void WSAAPI WSASetLastError(int iError);
int WSAAPI WSAGetLastError(void);
BOOL WSAAPI WSAIsBlocking(void);
int WSAAPI WSAUnhookBlockingHook(void);
FARPROC WSAAPI WSASetBlockingHook(FARPROC lpBlockFunc);
int WSAAPI WSACancelBlockingCall(void);
// The asynchronous lookups return a task handle at once and post wMsg to hWnd when done; buf has
// to stay valid until then.
HANDLE WSAAPI WSAAsyncGetServByName(HWND hWnd, u_int wMsg, const char *name, const char *proto,
                                    char *buf, int buflen);
HANDLE WSAAPI WSAAsyncGetServByPort(HWND hWnd, u_int wMsg, int port, const char *proto,
                                    char *buf, int buflen);
HANDLE WSAAPI WSAAsyncGetProtoByName(HWND hWnd, u_int wMsg, const char *name, char *buf,
                                     int buflen);
HANDLE WSAAPI WSAAsyncGetProtoByNumber(HWND hWnd, u_int wMsg, int number, char *buf,
                                       int buflen);
HANDLE WSAAPI WSAAsyncGetHostByName(HWND hWnd, u_int wMsg, const char *name, char *buf,
                                    int buflen);
HANDLE WSAAPI WSAAsyncGetHostByAddr(HWND hWnd, u_int wMsg, const char *addr, int len, int type,
                                    char *buf, int buflen);
int WSAAPI WSACancelAsyncRequest(HANDLE hAsyncTaskHandle);
int WSAAPI WSAAsyncSelect(SOCKET s, HWND hWnd, u_int wMsg, long lEvent);
int WSAAPI __WSAFDIsSet(SOCKET s, fd_set *set);
int WSAAPI WEP(void);
}
