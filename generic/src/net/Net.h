// Net.h — the socket library bound at run time, and the thin wrappers everything calls it by.
//
// The browser never links a socket library: NET_Bind loads one by file name ("wsock32.dll", or
// the relay shim "pxward.dll") and binds the 24 Windows Sockets 1.1 entry points below by name.
// Natively the "library" is a built-in set of adapters over BSD sockets with the same
// signatures and Windows Sockets semantics, so every protocol client runs natively too. When
// the network is not wanted or cannot be bound, the table holds stubs that fail at once.
//
// Nothing calls the table directly: the NET_ wrappers do, and they wait cooperatively. The
// platform's library may never call the blocking hook (Wine does not), so when the library
// also offers select and ioctlsocket the wrappers make sockets non-blocking, wait in slices of
// at most 20 ms, call the installed blocking hook between slices, and end a cancelled call with
// NET_WSAEINTR. Host lookups run on a helper thread for the same reason.
//
// The types, the table of entry points and the loaders are the platform's (NetLibrary.h).
#pragma once

#include "NetLibrary.h"

// ---- the binding ------------------------------------------------------------------------

// The names bound, in table order (NET_FUNCTION_COUNT of them).
extern const char *const NET_FunctionNames[NET_FUNCTION_COUNT];

// Binds the network. wanted is 0 for local files only. Loads "pxward.dll" when the setting
// Use_PX_Ward is yes, else "wsock32.dll", binds the 24 entry points (any missing one makes
// the stubs take their place), starts the library (version 1.1) and installs NET_BlockingHook.
// Returns 0, or -1 when WSAStartup failed (after a warning box; the library stays bound).
int NET_Bind(int wanted);

// Puts the previous blocking hook back, cleans up and unloads. Returns the result of
// WSACleanup, or 0 when nothing was bound.
int NET_Unbind(void);

// 1 while the table holds the library's entry points, 0 while it holds the stubs.
int NET_IsAvailable(void);

// Copies the start-up data WSAStartup filled (sizeof(NET_WSAData) bytes); null does nothing.
void NET_GetStartupData(NET_WSAData *destination);

// The blocking hook the binding installs: keeps the interface alive through WAIT_Update(-1)
// and cancels the waiting socket call once the user has cancelled. Returns 0.
int NET_API NET_BlockingHook(void);

// The bound table (for tests and the system information); never null after NET_Bind.
const NET_Functions *NET_Table(void);
// Whether the optional select and ioctlsocket were bound too.
int NET_HasCooperativeWait(void);

// Whether s has something to read (data, or its end) at once: 1 or 0, or -1 when the library
// cannot tell (no select).
int NET_readableNow(NET_SOCKET s);

// The wait slice of the cooperative wrappers, in milliseconds.
enum { NET_WAIT_SLICE_MS = 20 };

// ---- the wrappers -----------------------------------------------------------------------
// Same arguments and results as the entry points. socket makes the new socket non-blocking
// when the library can wait cooperatively; connect, send, recv and gethostbyname then wait in
// slices with the blocking hook between them, and fail with NET_WSAEINTR after a cancel.

NET_SOCKET NET_accept(NET_SOCKET s, NET_sockaddr *addr, int *addrlen);
int NET_bind(NET_SOCKET s, const NET_sockaddr *addr, int namelen);
int NET_closesocket(NET_SOCKET s);
int NET_connect(NET_SOCKET s, const NET_sockaddr *name, int namelen);
int NET_getsockname(NET_SOCKET s, NET_sockaddr *name, int *namelen);
uint16_t NET_htons(uint16_t value);
uint32_t NET_inet_addr(const char *cp);
int NET_listen(NET_SOCKET s, int backlog);
uint16_t NET_ntohs(uint16_t value);
int NET_recv(NET_SOCKET s, char *buf, int len, int flags);
int NET_send(NET_SOCKET s, const char *buf, int len, int flags);
NET_SOCKET NET_socket(int af, int type, int protocol);
NET_hostent *NET_gethostbyaddr(const char *addr, int len, int type);
// The result lives in storage of the binding that the next lookup overwrites.
NET_hostent *NET_gethostbyname(const char *name);
int NET_gethostname(char *name, int namelen);
int NET_WSAStartup(uint16_t version, NET_WSAData *data);
int NET_WSACleanup(void);
// The error of the last failed call: the wrappers' own after a cooperative wait, else the
// library's.
int NET_WSAGetLastError(void);
int NET_getpeername(NET_SOCKET s, NET_sockaddr *name, int *namelen);
// True while a wrapper waits cooperatively or the library itself blocks.
int NET_WSAIsBlocking(void);
// Ends the waiting call: the wrapper's wait, or the library's own blocking call.
int NET_WSACancelBlockingCall(void);
int NET_WSAUnhookBlockingHook(void);
// Installs hook in the library and as the hook the wrappers call between slices; returns the
// previous one.
NET_HookProc NET_WSASetBlockingHook(NET_HookProc hook);
int NET_setsockopt(NET_SOCKET s, int level, int optname, const char *optval, int optlen);

// For tests: bind through another loader (null: the platform's). Takes effect at NET_Bind.
void NET_SetLoader(const NET_Loader *loader);
