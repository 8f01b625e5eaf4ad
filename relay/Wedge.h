// Wedge.h — what the shim's two halves share: the table of the real socket library's entry
// points, the trace channel, the blocking-call emulation and the relay set-up.
//
// Everything here is process-wide and unlocked: the shim serves one calling thread.
#pragma once

#include "WSock.h"

// Slots of the forwarding table, in the order they are bound from the real library.
enum WedgeSlot {
    WS_accept, WS_bind, WS_closesocket, WS_connect, WS_ioctlsocket, WS_getpeername,
    WS_getsockname, WS_getsockopt, WS_htonl, WS_htons, WS_inet_addr, WS_inet_ntoa, WS_listen,
    WS_ntohl, WS_ntohs, WS_recv, WS_recvfrom, WS_select, WS_send, WS_sendto, WS_setsockopt,
    WS_shutdown, WS_socket, WS_gethostbyaddr, WS_gethostbyname, WS_gethostname,
    WS_getservbyport, WS_getservbyname, WS_getprotobynumber, WS_getprotobyname, WS_WSAStartup,
    WS_WSACleanup, WS_WSASetLastError, WS_WSAGetLastError, WS_WSAIsBlocking,
    WS_WSAUnhookBlockingHook, WS_WSASetBlockingHook, WS_WSACancelBlockingCall,
    WS_WSAAsyncGetServByName, WS_WSAAsyncGetServByPort, WS_WSAAsyncGetProtoByName,
    WS_WSAAsyncGetProtoByNumber, WS_WSAAsyncGetHostByName, WS_WSAAsyncGetHostByAddr,
    WS_WSACancelAsyncRequest, WS_WSAAsyncSelect, WS___WSAFDIsSet,
    WS_SLOT_COUNT
};

typedef void (*WedgeProc)(void);
extern WedgeProc WedgeEntry[WS_SLOT_COUNT];

// The real library's entry point for one of our exports, typed like the export itself (null
// while unbound). Our exports have exactly the real signatures and calling convention.
#define WEDGE_REAL(name) (reinterpret_cast<decltype(&::name)>(WedgeEntry[WS_##name]))

// Trace level from the settings: 0 none, 1 calls and results, 2 also data.
extern int WedgeTraceLevel;

// Sends text to the debug channel when the trace level is at least minLevel (0: always).
void WedgeTrace(int minLevel, const char *text);
void WedgeTracef(int minLevel, const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// Level-2 data trace: "<prefix><count> bytes - <data>" plus suffix, where data is at most cap
// bytes of what the caller passed, cut at its first NUL, with login secrets blanked out.
void WedgeTraceData(const char *prefix, int count, const char *data, int dataLen, int cap,
                    const char *suffix);

// The build time shown in the banners and the relay message box.
const char *WedgeBuildTime(void);

// The socket error of the caller's thread, read and set through the real library (or the
// thread error while nothing is bound).
int WedgeLastError(void);
void WedgeSetLastError(int error);

// (Re)loads the real library named in the settings and binds the table: 1 when every entry
// point was found, else 0 with the table cleared.
int LoadWSock32(void);

// Reads the relay configuration and shows the relay message box. Returns 1.
int SOCKSinit(const char *programName);

// Takes a closed socket off the FTP gateway list.
void WedgeForgetSocket(SOCKET s);

// Blocking-call emulation. Wine never calls a blocking hook, and a caller's socket may be
// non-blocking, so the relay handshake waits with short select slices and calls the hook the
// caller installed between them. While it waits, WSAIsBlocking answers TRUE and
// WSACancelBlockingCall ends the wait with WSAEINTR.
struct WedgeBlocking {
    FARPROC hook;    // the caller's hook, or null
    bool waiting;    // inside one of our waits
    bool cancelled;  // WSACancelBlockingCall came during the wait
};
extern WedgeBlocking WedgeBlock;
