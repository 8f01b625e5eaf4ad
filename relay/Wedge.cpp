// Wedge.cpp — the forwarding layer of pxward.dll: every Windows Sockets 1.1 export passes its
// call to the real socket library, which WSAStartup loads by the file name in "socks32.ini",
// and traces it on the debug channel at the configured level.
//
// Nothing is bound until WSAStartup succeeds in binding every entry point; until then (and
// after a failed binding) each export fails with WSANOTINITIALISED instead of calling through
// a null pointer. connect and send, which relay, live in Socks.cpp.

#include "Wedge.h"

#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "HTBounded.h"

// Stands between a client program and the real socket library by way of a table of function
// pointers. WSAStartup has LoadWSock32 fill the table and then sets up the relay; after that an
// export fetches its pointer, calls through it and traces the call. The blocking-hook exports also
// share WedgeBlock with the waits in Socks.cpp, which run the stored hook and watch for a cancel.
// Traced payload passes through BlankSecrets before it is written out. WEP empties the table and
// releases the library, which puts the exports back in their unbound state.
static const char kIniFile[] = "socks32.ini";
static const char kVersion[] = "V0.6";

// Indexed by slot, in step with kEntryNames. Outside LoadWSock32 the table is either wholly null
// or wholly filled, so one null test per export is enough to tell whether the shim is bound.
WedgeProc WedgeEntry[WS_SLOT_COUNT];
// Stays 0 until LoadWSock32 reads the setting. Level 1 adds call names and results, level 2 adds
// payload and looked-up host names.
int WedgeTraceLevel = 0;
// Starts with no hook, no wait in progress and no cancel requested.
WedgeBlocking WedgeBlock = {nullptr, false, false};

static HMODULE g_realLibrary;  // the last real library loaded
static HMODULE g_self;         // this DLL, so the settings cannot make it forward to itself

// Entry-point names in slot order.
static const char *const kEntryNames[WS_SLOT_COUNT] = {
    "accept", "bind", "closesocket", "connect", "ioctlsocket", "getpeername", "getsockname",
    "getsockopt", "htonl", "htons", "inet_addr", "inet_ntoa", "listen", "ntohl", "ntohs",
    "recv", "recvfrom", "select", "send", "sendto", "setsockopt", "shutdown", "socket",
    "gethostbyaddr", "gethostbyname", "gethostname", "getservbyport", "getservbyname",
    "getprotobynumber", "getprotobyname", "WSAStartup", "WSACleanup", "WSASetLastError",
    "WSAGetLastError", "WSAIsBlocking", "WSAUnhookBlockingHook", "WSASetBlockingHook",
    "WSACancelBlockingCall", "WSAAsyncGetServByName", "WSAAsyncGetServByPort",
    "WSAAsyncGetProtoByName", "WSAAsyncGetProtoByNumber", "WSAAsyncGetHostByName",
    "WSAAsyncGetHostByAddr", "WSACancelAsyncRequest", "WSAAsyncSelect", "__WSAFDIsSet",
};

// The compiler joins the literals into one static string, so the caller has nothing to free. It
// gives the time this source file was compiled, which does not move when just another file is
// rebuilt.
const char *WedgeBuildTime(void) { return __DATE__ " " __TIME__; }

// ---- trace channel ------------------------------------------------------------------------

void WedgeTrace(int minLevel, const char *text) {
    // Level 0 text is written even if the configured level is negative. The text is not used as a
    // format, so a percent sign in it is harmless.
    if (minLevel == 0 || WedgeTraceLevel >= minLevel) OutputDebugStringA(text);
}

// The level is tested before any formatting, so a suppressed trace costs little more than a
// comparison.
void WedgeTracef(int minLevel, const char *format, ...) {
    if (minLevel != 0 && WedgeTraceLevel < minLevel) return;
    char line[512];
    va_list args;
    va_start(args, format);
    HTBoundedFormatV(line, sizeof line, format, args);
    va_end(args);
    OutputDebugStringA(line);
}

// Needs text <= end, because the difference is cast to an unsigned type. The length test comes
// first so that a word is not matched across the end of the line: "PAS" before a line end does not
// match "PASS ".
static bool StartsWithNoCase(const char *text, const char *end, const char *word) {
    size_t n = strlen(word);
    return static_cast<size_t>(end - text) >= n && _strnicmp(text, word, n) == 0;
}

// Copies text into out (size bytes, always terminated), replacing the value of each PASS
// command and Authorization or Proxy-Authorization header line by a fixed mask, so traces
// show neither a password nor its length.
static void BlankSecrets(const char *text, char *out, size_t size) {
    // Matched at the start of a line, ignoring case. The blank in "PASS " and the colons are part
    // of the key, so a word such as "PASSIVE" is left readable.
    static const char *const kSecretLines[] = {"PASS ", "Authorization:",
                                               "Proxy-Authorization:"};
    size_t used = 0;
    const char *p = text;
    const char *end = text + strlen(text);
    // Clips each piece so that used stays at or below size - 1 and leaves a byte for the
    // terminator. With size 2048 and used 2045, a piece of 8 bytes is cut to 2.
    auto put = [&](const char *from, size_t n) {
        if (used + 1 >= size) return;
        if (n > size - 1 - used) n = size - 1 - used;
        memcpy(out + used, from, n);
        used += n;
    };
    while (p < end) {
        const char *eol = p;
        while (eol < end && *eol != '\r' && *eol != '\n') ++eol;
        // Stays null when no key fits; otherwise it marks where the hidden part of the line
        // begins.
        const char *value = nullptr;
        for (const char *key : kSecretLines) {
            if (StartsWithNoCase(p, eol, key)) {
                // The value starts after the key and its blanks, so both remain in the trace:
                // "PASS abc" becomes "PASS ********".
                value = p + strlen(key);
                while (value < eol && *value == ' ') ++value;
                break;
            }
        }
        // A key with nothing after it has no value to hide and is copied as it stands.
        if (value && value < eol) {
            put(p, static_cast<size_t>(value - p));
            put("********", 8);
        } else {
            put(p, static_cast<size_t>(eol - p));
        }
        // Line ends are copied one character at a time, so CR LF pairs and empty lines keep their
        // shape. eol is either at the end of the text or on such a character, so each round of the
        // outer loop moves forward.
        p = eol;
        while (p < end && (*p == '\r' || *p == '\n')) put(p++, 1);
    }
    out[used < size ? used : size - 1] = '\0';
}

// count is the number printed, while dataLen and cap limit how much data is read. They differ in
// purpose: recv passes its result for both, so a failure prints "-1 bytes - " and no data.
void WedgeTraceData(const char *prefix, int count, const char *data, int dataLen, int cap,
                    const char *suffix) {
    if (WedgeTraceLevel < 2) return;
    char copy[2048];
    // The sign is tested before the cast, since -1 would turn into a huge size_t. With cap 1023,
    // 5000 bytes are cut to 1023 and 300 stay 300.
    size_t n = dataLen > 0 && data ? static_cast<size_t>(dataLen < cap ? dataLen : cap) : 0;
    // The caller's data need not end in a zero byte, but BlankSecrets measures its input with
    // strlen, so it works on this copy. For the same reason the shown text ends at the first zero
    // byte in binary data.
    HTBoundedCopyN(copy, sizeof copy, data, n);
    char shown[2048];
    // The mask can be longer than the value it replaces (8 characters for a value of 1), so the
    // output may grow; what does not fit in shown is dropped at the end.
    BlankSecrets(copy, shown, sizeof shown);
    // Large enough for the longest text recv produces: 15 for the prefix, up to 11 for the number,
    // 9 for " bytes - ", 2047 of data, the newline and the terminator make 2084.
    char line[2200];
    HTBoundedFormat(line, sizeof line, "%s%d bytes - %s%s", prefix, count, shown, suffix);
    OutputDebugStringA(line);
}

// ---- errors while unbound ---------------------------------------------------------------

int WedgeLastError(void) {
    // Reads the error without tracing, so internal code can use it freely. While unbound it falls
    // back to the thread's Windows error, which is where the exports leave WSANOTINITIALISED.
    auto real = WEDGE_REAL(WSAGetLastError);
    return real ? real() : static_cast<int>(GetLastError());
}

// Chooses the same store as WedgeLastError, so a value set here is read back there whether or not
// the table is bound.
void WedgeSetLastError(int error) {
    auto real = WEDGE_REAL(WSASetLastError);
    if (real) real(error);
    else SetLastError(static_cast<DWORD>(error));
}

// ---- loading the real library -----------------------------------------------------------

static void ClearTable(void) {
    // The loop variable has to be a reference; a copy would leave the table unchanged. This does
    // not release the library, which remains the caller's task.
    for (WedgeProc &entry : WedgeEntry) entry = nullptr;
}

// Returns 1 with every slot bound, or 0 with the table empty. The first trace uses level 0 because
// the configured level is read just after it.
int LoadWSock32(void) {
    WedgeTracef(0, "LoadWSock32: Winsock wedge version %s compiled on %s\n", kVersion,
                WedgeBuildTime());
    WedgeTraceLevel = static_cast<int>(GetPrivateProfileIntA("Debug", "Flag", 0, kIniFile));
    // WSOCK32.DLL is used when the setting is absent. A name of 128 characters or more is cut to
    // 127 to fit the buffer.
    char file[128];
    GetPrivateProfileStringA("Winsock", "File", "WSOCK32.DLL", file, sizeof file, kIniFile);

    // Emptied before the load, so a repeated start-up that fails leaves the exports unbound
    // instead of running on the pointers of the earlier one.
    ClearTable();
    HMODULE library = LoadLibraryA(file);
    if (!library) return 0;
    if (library == g_self) {  // "File" names the shim itself: forwarding would never end
        // LoadLibraryA added a reference to this DLL; unless it is given back, the DLL could not
        // be unloaded.
        FreeLibrary(library);
        return 0;
    }
    // Binding is by name, and the position of the name decides the slot. A name added or moved in
    // kEntryNames needs the same change in the slot numbering, or calls would reach the wrong
    // function.
    for (int slot = 0; slot < WS_SLOT_COUNT; ++slot) {
        FARPROC proc = GetProcAddress(library, kEntryNames[slot]);
        // One missing entry point fails the whole load; otherwise a null test on one slot would
        // say nothing about the others.
        if (!proc) {
            WedgeTracef(0, "Could not find routine: %s in WINSOCK.DLL", kEntryNames[slot]);
            // The table is cleared before the library goes, so that no slot points into unloaded
            // code.
            ClearTable();
            FreeLibrary(library);
            return 0;
        }
        WedgeEntry[slot] = reinterpret_cast<WedgeProc>(proc);
    }
    g_realLibrary = library;  // each start-up loads once more; the platform counts the loads
    return 1;
}

// ---- exports with their own behaviour ---------------------------------------------------

extern "C" int WSAAPI WSAStartup(WORD wVersionRequired, struct WSAData *lpWSAData) {
    WedgeTrace(0, "WSAStartup\n");
    // Winsock start-up reports failure through its return value, since the error functions cannot
    // be relied on before it succeeds.
    if (!LoadWSock32()) return WSASYSNOTREADY;
    int result = WEDGE_REAL(WSAStartup)(wVersionRequired, lpWSAData);
    // Comes after the real start-up because it resolves the relay and gateway hosts, which needs a
    // started library. It also shows a message box, so WSAStartup does not return until the user
    // closes it. The name given here is what later relay requests send as the program name.
    SOCKSinit("VORLAN");
    return result;
}

// Clears the pointers before freeing the code they point to. The handle is set to null afterwards,
// so a second call frees nothing.
extern "C" int WSAAPI WEP(void) {
    WedgeTrace(0, "WEP invoked");
    ClearTable();
    if (g_realLibrary) {
        FreeLibrary(g_realLibrary);
        g_realLibrary = nullptr;
    }
    return 1;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        // For a DLL the instance handle is its module handle, which is what LoadLibraryA returns;
        // LoadWSock32 relies on that when it compares the two.
        g_self = instance;
        // Thread start and exit notices are not handled below, so the loader is told not to send
        // them.
        DisableThreadLibraryCalls(instance);
    } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        // Unloaded by the caller (not at process exit): the 32-bit counterpart of the exit
        // procedure, so the real library is released with us.
        WEP();
    }
    // A FALSE result on attach would make the load of this DLL fail.
    return TRUE;
}

extern "C" unsigned long WSAAPI inet_addr(const char *cp) {
    WedgeTrace(1, "inet_addr\n");
    auto real = WEDGE_REAL(inet_addr);
    if (!real) {
        SetLastError(WSANOTINITIALISED);
        // The same value the real function gives for a malformed address, so a caller needs no
        // extra case for the unbound state.
        return 0xffffffffUL;
    }
    unsigned long result = real(cp);
    WedgeTracef(1, "%08lX\n", result);
    return result;
}

extern "C" struct hostent *WSAAPI gethostbyname(const char *name) {
    WedgeTrace(1, "gethostbyname\n");
    // The empty string stands in for null in the trace alone; the real function still gets the
    // caller's pointer.
    WedgeTracef(2, "gethostbyname called for %s\n", name ? name : "");
    auto real = WEDGE_REAL(gethostbyname);
    if (!real) {
        SetLastError(WSANOTINITIALISED);
        return nullptr;
    }
    struct hostent *result = real(name);
    // Traces the record's address in decimal, where 0 means the lookup failed. Widening to 64 bits
    // lets one format serve both pointer sizes.
    WedgeTracef(2, "%llu\n", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(result)));
    return result;
}

extern "C" int WSAAPI recv(SOCKET s, char *buf, int len, int flags) {
    WedgeTrace(1, "recv\n");
    auto real = WEDGE_REAL(recv);
    if (!real) {
        SetLastError(WSANOTINITIALISED);
        return SOCKET_ERROR;
    }
    int result = real(s, buf, len, flags);
    // The result is also the data length, so after an error (-1) or an orderly close (0) the
    // buffer is not read. The cap of 2047 plus a terminator just fills the trace buffer.
    WedgeTraceData("recv: received ", result, buf, result, 2047, "\n");
    return result;
}

extern "C" int WSAAPI closesocket(SOCKET s) {
    WedgeTrace(1, "closesocket\n");
    auto real = WEDGE_REAL(closesocket);
    if (!real) {
        SetLastError(WSANOTINITIALISED);
        return SOCKET_ERROR;
    }
    WedgeForgetSocket(s);  // its number may come back for another connection
    // Runs after the entry is dropped: once closed, the number may be given to a new socket, and a
    // later removal could take away that socket's entry.
    int result = real(s);
    WedgeTracef(1, "closesocket = %d\n", result);
    return result;
}

extern "C" void WSAAPI WSASetLastError(int iError) {
    WedgeTrace(1, "WSASetLastError\n");
    // Set after the trace, so that nothing in this function can change the thread's error
    // afterwards.
    WedgeSetLastError(iError);
}

extern "C" int WSAAPI WSAGetLastError(void) {
    WedgeTrace(1, "WSAGetLastError\n");
    // Also works while unbound, so a caller whose start-up failed can still read
    // WSANOTINITIALISED.
    int result = WedgeLastError();
    WedgeTracef(1, "WSAGetLastError = %d\n", result);
    return result;
}

// The caller's hook is remembered for the relay handshake's waits (Wine never calls it).
extern "C" FARPROC WSAAPI WSASetBlockingHook(FARPROC lpBlockFunc) {
    WedgeTrace(1, "WSASetBlockingHook\n");
    auto real = WEDGE_REAL(WSASetBlockingHook);
    if (!real) {
        SetLastError(WSANOTINITIALISED);
        return nullptr;
    }
    FARPROC previous = real(lpBlockFunc);
    // Kept here as well because the relay waits in short select slices and has to call the hook
    // itself between them. The previous hook returned to the caller comes from the real library.
    WedgeBlock.hook = lpBlockFunc;
    return previous;
}

extern "C" int WSAAPI WSAUnhookBlockingHook(void) {
    WedgeTrace(1, "WSAUnhookBlockingHook\n");
    auto real = WEDGE_REAL(WSAUnhookBlockingHook);
    if (!real) {
        SetLastError(WSANOTINITIALISED);
        return SOCKET_ERROR;
    }
    int result = real();
    // Null makes WaitFor skip the hook call; its slices and cancel test go on as before.
    WedgeBlock.hook = nullptr;
    WedgeTracef(1, "WSAUnhookBlockingHook = %d\n", result);
    return result;
}

extern "C" BOOL WSAAPI WSAIsBlocking(void) {
    WedgeTrace(1, "WSAIsBlocking\n");
    // Asked first because the relay's waits run the hook between select calls, when the real
    // library has no blocking call of its own to report.
    if (WedgeBlock.waiting) return TRUE;
    auto real = WEDGE_REAL(WSAIsBlocking);
    if (!real) {
        SetLastError(WSANOTINITIALISED);
        return FALSE;
    }
    return real();
}

extern "C" int WSAAPI WSACancelBlockingCall(void) {
    WedgeTrace(1, "WSACancelBlockingCall\n");
    int result;
    if (WedgeBlock.waiting) {
        // Just raises a flag. WaitFor tests it after the hook returns and then fails with
        // WSAEINTR; a cancel made from inside the hook therefore takes effect as soon as the hook
        // is done.
        WedgeBlock.cancelled = true;
        result = 0;
    } else {
        auto real = WEDGE_REAL(WSACancelBlockingCall);
        if (!real) {
            SetLastError(WSANOTINITIALISED);
            return SOCKET_ERROR;
        }
        result = real();
    }
    WedgeTracef(1, "WSACancelBlockingCall = %d\n", result);
    return result;
}

// ---- plain forwarders -------------------------------------------------------------------
//
// Each traces its name (level 1), calls the real entry point with the same arguments and, for
// the integer result types, traces "name = result" as a signed decimal number.

namespace {
// One overload per integer result type, so the macro below can print them all with %lld. SOCKET is
// a separate type from u_long in both 32-bit and 64-bit builds, so the overloads do not collide.
inline long long SignedResult(int r) { return r; }
// Goes through 32 bits so that 0xffffffff is traced as -1, not 4294967295.
inline long long SignedResult(u_long r) { return static_cast<int32_t>(r); }
inline long long SignedResult(u_short r) { return r; }
// Turns INVALID_SOCKET into -1 at either pointer size.
inline long long SignedResult(SOCKET r) { return static_cast<INT_PTR>(r); }

// The macros name R explicitly, so a plain 0 or nullptr converts to the export's result type.
template <typename R>
R Unbound(R failure) {
    SetLastError(WSANOTINITIALISED);
    return failure;
}
}  // namespace

// params and args carry their own parentheses, so "real args" expands to a complete call. R needs
// a SignedResult overload.
#define WEDGE_FORWARD_TRACED(R, name, params, args, failure)     \
    extern "C" R WSAAPI name params {                            \
        WedgeTrace(1, #name "\n");                               \
        auto real = WEDGE_REAL(name);                            \
        if (!real) return Unbound<R>(failure);                   \
        R result = real args;                                    \
        WedgeTracef(1, #name " = %lld\n", SignedResult(result)); \
        return result;                                           \
    }

// For pointer and handle results, which have no SignedResult overload; just the call is traced,
// not what it returned.
#define WEDGE_FORWARD(R, name, params, args, failure)  \
    extern "C" R WSAAPI name params {                  \
        WedgeTrace(1, #name "\n");                     \
        auto real = WEDGE_REAL(name);                  \
        if (!real) return Unbound<R>(failure);         \
        return real args;                              \
    }

// The last argument is what a caller gets while unbound, chosen to match the function's own
// failure value; the byte-order functions have none and give 0. WSACleanup is forwarded like the
// rest and leaves the table bound. An export added to this list also needs its slot and its name
// in kEntryNames.
WEDGE_FORWARD_TRACED(SOCKET, accept, (SOCKET s, struct sockaddr *addr, int *addrlen),
                     (s, addr, addrlen), INVALID_SOCKET)
WEDGE_FORWARD_TRACED(int, bind, (SOCKET s, const struct sockaddr *addr, int namelen),
                     (s, addr, namelen), SOCKET_ERROR)
WEDGE_FORWARD_TRACED(int, ioctlsocket, (SOCKET s, long cmd, u_long *argp), (s, cmd, argp),
                     SOCKET_ERROR)
WEDGE_FORWARD_TRACED(int, getpeername, (SOCKET s, struct sockaddr *name, int *namelen),
                     (s, name, namelen), SOCKET_ERROR)
WEDGE_FORWARD_TRACED(int, getsockname, (SOCKET s, struct sockaddr *name, int *namelen),
                     (s, name, namelen), SOCKET_ERROR)
WEDGE_FORWARD_TRACED(int, getsockopt,
                     (SOCKET s, int level, int optname, char *optval, int *optlen),
                     (s, level, optname, optval, optlen), SOCKET_ERROR)
WEDGE_FORWARD_TRACED(u_long, htonl, (u_long hostlong), (hostlong), 0)
WEDGE_FORWARD_TRACED(u_short, htons, (u_short hostshort), (hostshort), 0)
WEDGE_FORWARD(char *, inet_ntoa, (struct in_addr in), (in), nullptr)
WEDGE_FORWARD_TRACED(int, listen, (SOCKET s, int backlog), (s, backlog), SOCKET_ERROR)
WEDGE_FORWARD_TRACED(u_long, ntohl, (u_long netlong), (netlong), 0)
WEDGE_FORWARD_TRACED(u_short, ntohs, (u_short netshort), (netshort), 0)
WEDGE_FORWARD_TRACED(int, recvfrom,
                     (SOCKET s, char *buf, int len, int flags, struct sockaddr *from,
                      int *fromlen),
                     (s, buf, len, flags, from, fromlen), SOCKET_ERROR)
WEDGE_FORWARD_TRACED(int, select,
                     (int nfds, fd_set *readfds, fd_set *writefds, fd_set *exceptfds,
                      const struct timeval *timeout),
                     (nfds, readfds, writefds, exceptfds, timeout), SOCKET_ERROR)
WEDGE_FORWARD_TRACED(int, sendto,
                     (SOCKET s, const char *buf, int len, int flags, const struct sockaddr *to,
                      int tolen),
                     (s, buf, len, flags, to, tolen), SOCKET_ERROR)
WEDGE_FORWARD_TRACED(int, setsockopt,
                     (SOCKET s, int level, int optname, const char *optval, int optlen),
                     (s, level, optname, optval, optlen), SOCKET_ERROR)
WEDGE_FORWARD_TRACED(int, shutdown, (SOCKET s, int how), (s, how), SOCKET_ERROR)
WEDGE_FORWARD_TRACED(SOCKET, socket, (int af, int type, int protocol), (af, type, protocol),
                     INVALID_SOCKET)
WEDGE_FORWARD(struct hostent *, gethostbyaddr, (const char *addr, int len, int type),
              (addr, len, type), nullptr)
WEDGE_FORWARD_TRACED(int, gethostname, (char *name, int namelen), (name, namelen),
                     SOCKET_ERROR)
WEDGE_FORWARD(struct servent *, getservbyport, (int port, const char *proto), (port, proto),
              nullptr)
WEDGE_FORWARD(struct servent *, getservbyname, (const char *name, const char *proto),
              (name, proto), nullptr)
WEDGE_FORWARD(struct protoent *, getprotobynumber, (int number), (number), nullptr)
WEDGE_FORWARD(struct protoent *, getprotobyname, (const char *name), (name), nullptr)
WEDGE_FORWARD_TRACED(int, WSACleanup, (void), (), SOCKET_ERROR)
WEDGE_FORWARD(HANDLE, WSAAsyncGetServByName,
              (HWND hWnd, u_int wMsg, const char *name, const char *proto, char *buf,
               int buflen),
              (hWnd, wMsg, name, proto, buf, buflen), nullptr)
WEDGE_FORWARD(HANDLE, WSAAsyncGetServByPort,
              (HWND hWnd, u_int wMsg, int port, const char *proto, char *buf, int buflen),
              (hWnd, wMsg, port, proto, buf, buflen), nullptr)
WEDGE_FORWARD(HANDLE, WSAAsyncGetProtoByName,
              (HWND hWnd, u_int wMsg, const char *name, char *buf, int buflen),
              (hWnd, wMsg, name, buf, buflen), nullptr)
WEDGE_FORWARD(HANDLE, WSAAsyncGetProtoByNumber,
              (HWND hWnd, u_int wMsg, int number, char *buf, int buflen),
              (hWnd, wMsg, number, buf, buflen), nullptr)
WEDGE_FORWARD(HANDLE, WSAAsyncGetHostByName,
              (HWND hWnd, u_int wMsg, const char *name, char *buf, int buflen),
              (hWnd, wMsg, name, buf, buflen), nullptr)
WEDGE_FORWARD(HANDLE, WSAAsyncGetHostByAddr,
              (HWND hWnd, u_int wMsg, const char *addr, int len, int type, char *buf,
               int buflen),
              (hWnd, wMsg, addr, len, type, buf, buflen), nullptr)
WEDGE_FORWARD_TRACED(int, WSACancelAsyncRequest, (HANDLE hAsyncTaskHandle),
                     (hAsyncTaskHandle), SOCKET_ERROR)
WEDGE_FORWARD_TRACED(int, WSAAsyncSelect, (SOCKET s, HWND hWnd, u_int wMsg, long lEvent),
                     (s, hWnd, wMsg, lEvent), SOCKET_ERROR)
WEDGE_FORWARD_TRACED(int, __WSAFDIsSet, (SOCKET s, fd_set *set), (s, set), 0)
