// windows.h — the few Win32 declarations the relay shim uses, so that it builds natively for
// fuzzing. The functions are the fuzz target's (fuzz_relay.cpp). The build includes this
// before anything else: the C library's own fd_set must never be declared beside the shim's,
// and the shim's socket exports are renamed so that they never meet the C library's
// functions of the same names.
#pragma once

#define _SYS_SELECT_H 1

#include <strings.h>

#include <cstdint>

#define WINAPI
#define TRUE 1
#define FALSE 0
#define MB_OK 0
#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1

typedef int BOOL;
typedef unsigned short WORD;
typedef uint32_t DWORD;
// As on 64-bit Windows: a type of its own, unlike the shim's u_long.
typedef unsigned long long UINT_PTR;
typedef long long INT_PTR;
typedef void *HANDLE;
typedef void *HWND;
typedef void *HMODULE;
typedef void *HINSTANCE;
typedef void *LPVOID;
typedef INT_PTR(WINAPI *FARPROC)();

struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

enum {
    WSAEINTR = 10004,
    WSAEACCES = 10013,
    WSAEFAULT = 10014,
    WSAEWOULDBLOCK = 10035,
    WSAEAFNOSUPPORT = 10047,
    WSAENOBUFS = 10055,
    WSAECONNRESET = 10054,
    WSAETIMEDOUT = 10060,
    WSAECONNREFUSED = 10061,
    WSASYSNOTREADY = 10091,
    WSANOTINITIALISED = 10093,
};

int MessageBoxA(HWND owner, const char *text, const char *caption, unsigned type);
DWORD GetPrivateProfileStringA(const char *section, const char *key, const char *deflt, char *out,
                               DWORD size, const char *file);
unsigned GetPrivateProfileIntA(const char *section, const char *key, int deflt, const char *file);
DWORD GetEnvironmentVariableA(const char *name, char *out, DWORD size);
void SetLastError(DWORD error);
DWORD GetLastError();
void GetSystemTimeAsFileTime(FILETIME *time);
void OutputDebugStringA(const char *text);
HMODULE LoadLibraryA(const char *file);
BOOL FreeLibrary(HMODULE module);
FARPROC GetProcAddress(HMODULE module, const char *name);
BOOL DisableThreadLibraryCalls(HMODULE module);

#define _strnicmp strncasecmp

#define accept pxward_accept
#define bind pxward_bind
#define closesocket pxward_closesocket
#define connect pxward_connect
#define ioctlsocket pxward_ioctlsocket
#define getpeername pxward_getpeername
#define getsockname pxward_getsockname
#define getsockopt pxward_getsockopt
#define htonl pxward_htonl
#define htons pxward_htons
#define inet_addr pxward_inet_addr
#define inet_ntoa pxward_inet_ntoa
#define listen pxward_listen
#define ntohl pxward_ntohl
#define ntohs pxward_ntohs
#define recv pxward_recv
#define recvfrom pxward_recvfrom
#define select pxward_select
#define send pxward_send
#define sendto pxward_sendto
#define setsockopt pxward_setsockopt
#define shutdown pxward_shutdown
#define socket pxward_socket
#define gethostbyaddr pxward_gethostbyaddr
#define gethostbyname pxward_gethostbyname
#define gethostname pxward_gethostname
#define getservbyport pxward_getservbyport
#define getservbyname pxward_getservbyname
#define getprotobynumber pxward_getprotobynumber
#define getprotobyname pxward_getprotobyname

// The forwarders paste the name after WS_ once it has been renamed.
#define WS_pxward_accept WS_accept
#define WS_pxward_bind WS_bind
#define WS_pxward_closesocket WS_closesocket
#define WS_pxward_connect WS_connect
#define WS_pxward_ioctlsocket WS_ioctlsocket
#define WS_pxward_getpeername WS_getpeername
#define WS_pxward_getsockname WS_getsockname
#define WS_pxward_getsockopt WS_getsockopt
#define WS_pxward_htonl WS_htonl
#define WS_pxward_htons WS_htons
#define WS_pxward_inet_addr WS_inet_addr
#define WS_pxward_inet_ntoa WS_inet_ntoa
#define WS_pxward_listen WS_listen
#define WS_pxward_ntohl WS_ntohl
#define WS_pxward_ntohs WS_ntohs
#define WS_pxward_recv WS_recv
#define WS_pxward_recvfrom WS_recvfrom
#define WS_pxward_select WS_select
#define WS_pxward_send WS_send
#define WS_pxward_sendto WS_sendto
#define WS_pxward_setsockopt WS_setsockopt
#define WS_pxward_shutdown WS_shutdown
#define WS_pxward_socket WS_socket
#define WS_pxward_gethostbyaddr WS_gethostbyaddr
#define WS_pxward_gethostbyname WS_gethostbyname
#define WS_pxward_gethostname WS_gethostname
#define WS_pxward_getservbyport WS_getservbyport
#define WS_pxward_getservbyname WS_getservbyname
#define WS_pxward_getprotobynumber WS_getprotobynumber
#define WS_pxward_getprotobyname WS_getprotobyname
