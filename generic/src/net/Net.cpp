// Net.cpp — binding the socket library by name, the stubs, the blocking hook and the
// cooperative wrappers. The same code binds wsock32.dll or pxward.dll under Windows and the
// built-in POSIX adapters natively; only the loader differs (platform/win, platform/posix).
//
// One thread makes every socket call. The only re-entry is through the blocking hook, which
// pumps painting and timers but never starts a socket call, so the wait state below needs no
// lock; a nested wait saves and restores it all the same.

#include "Net.h"

#include <atomic>
#include <condition_variable>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Clock.h"
#include "ERR.h"
#include "HTConnPool.h"
#include "HTFormat.h"
#include "HTSecure.h"
#include "Prefs.h"
#include "WAIT.h"

const char *const NET_FunctionNames[NET_FUNCTION_COUNT] = {
    "accept",        "bind",          "closesocket",   "connect",
    "getsockname",   "htons",         "inet_addr",     "listen",
    "ntohs",         "recv",          "send",          "socket",
    "gethostbyaddr", "gethostbyname", "gethostname",   "WSAStartup",
    "WSACleanup",    "WSAGetLastError", "getpeername", "WSAIsBlocking",
    "WSACancelBlockingCall", "WSAUnhookBlockingHook", "WSASetBlockingHook", "setsockopt",
};

namespace {

// ---- stubs: what every call gives when there is no network --------------------------------

NET_SOCKET NET_API StubAccept(NET_SOCKET, NET_sockaddr *, int *) { return NET_INVALID_SOCKET; }
int NET_API StubBind(NET_SOCKET, const NET_sockaddr *, int) { return -1; }
int NET_API StubClose(NET_SOCKET) { return -1; }
int NET_API StubConnect(NET_SOCKET, const NET_sockaddr *, int) { return -1; }
int NET_API StubGetSockName(NET_SOCKET, NET_sockaddr *, int *) { return -1; }
uint16_t NET_API StubHtons(uint16_t) { return 0; }
uint32_t NET_API StubInetAddr(const char *) { return 0; }
int NET_API StubListen(NET_SOCKET, int) { return -1; }
uint16_t NET_API StubNtohs(uint16_t) { return 0; }
int NET_API StubRecv(NET_SOCKET, char *, int, int) { return -1; }
int NET_API StubSend(NET_SOCKET, const char *, int, int) { return -1; }
NET_SOCKET NET_API StubSocket(int, int, int) { return NET_INVALID_SOCKET; }
NET_hostent *NET_API StubHostByAddr(const char *, int, int) { return nullptr; }
NET_hostent *NET_API StubHostByName(const char *) { return nullptr; }
int NET_API StubHostName(char *, int) { return -1; }
int NET_API StubStartup(uint16_t, NET_WSAData *) { return -1; }
int NET_API StubCleanup(void) { return -1; }
int NET_API StubLastError(void) { return -1; }
int NET_API StubPeerName(NET_SOCKET, NET_sockaddr *, int *) { return -1; }
int NET_API StubIsBlocking(void) { return 0; }
int NET_API StubCancel(void) { return -1; }
int NET_API StubUnhook(void) { return -1; }
NET_HookProc NET_API StubSetHook(NET_HookProc) { return nullptr; }
int NET_API StubSetSockOpt(NET_SOCKET, int, int, const char *, int) { return -1; }

const NET_Functions kStubs = {
    StubAccept,     StubBind,       StubClose,      StubConnect,   StubGetSockName,
    StubHtons,      StubInetAddr,   StubListen,     StubNtohs,     StubRecv,
    StubSend,       StubSocket,     StubHostByAddr, StubHostByName, StubHostName,
    StubStartup,    StubCleanup,    StubLastError,  StubPeerName,  StubIsBlocking,
    StubCancel,     StubUnhook,     StubSetHook,    StubSetSockOpt,
};

// ---- binding state ----------------------------------------------------------------------

struct Binding {
    int available = 0;          // the table holds the library's entry points
    void *library = nullptr;    // the library loaded, kept even when it lacked an entry point
    NET_WSAData startup{};      // what WSAStartup filled
    NET_HookProc previousHook = nullptr;
    NET_Functions table = kStubs;
    NET_Extras extras{};        // select and ioctlsocket, when the library has both
    NET_HookProc hook = nullptr;  // the hook the wrappers call between wait slices
};
Binding g_net;
const NET_Loader *g_loader = nullptr;

// The cooperative wait in progress, and the error the wrappers set themselves.
struct WaitState {
    bool waiting = false;
    bool cancelled = false;
};
WaitState g_wait;
int g_ownError = 0;

const char kStartupFailed[] =
    "Failed to initialize WinSock DLL.  Your TCP/IP network may not be functioning properly.  "
    "Please check with your system administrator.";

// Shows a box through the errors group: caption "Vorlan", warning icon, owned by the frame
// window.
void WarnBox(const char *text) {
    ERR_Box box{"Vorlan", text, ERR_ICON_EXCLAMATION, nullptr};
    ERR_hooks().showBox(&box);
}

const NET_Loader *Loader() { return g_loader ? g_loader : PL_NetLoader(); }

// How the stream readers receive from a socket file number.
// A socket with a secure stream is read through it.
int SocketReader(int socket, char *buffer, int size) {
    if (HTSecure_state(socket + 10) != HT_SECURE_NONE) return HTSecure_read(socket + 10, buffer, size);
    return NET_recv(static_cast<NET_SOCKET>(socket), buffer, size, 0);
}

bool Cooperative() { return g_net.available && g_net.extras.select && g_net.extras.ioctlsocket; }

// Calls the installed hook with the wait marked, so that a cancel inside it reaches us.
// Returns true when the wait has been cancelled.
bool CallHook() {
    if (g_net.hook) g_net.hook();
    return g_wait.cancelled;
}

// Marks a cooperative wait for its lifetime; a nested one restores the outer state.
struct WaitScope {
    WaitState outer;
    WaitScope() : outer(g_wait) {
        g_wait.waiting = true;
        g_wait.cancelled = false;
    }
    ~WaitScope() { g_wait = outer; }
};

enum class Ready { Read, Write, Connect };

// User errors of a wait that timed out: a connection not made, data not sent or received.
enum { kErrConnectFailed = 9, kErrNoData = 8 };

// Waits until s is ready, in slices with the hook between them; the hook also runs once after
// the slice in which the socket became ready, so a trickle of data that never leaves a slice
// idle still keeps the interface alive. 0 when ready; -1 with the wrappers' own error set on a
// failed connection, a select error or a cancel (NET_WSAEINTR), or when the Read_Timeout
// setting passed without the socket becoming ready (NET_WSAETIMEDOUT, reported): a server
// that stops answering never holds a load for ever.
int WaitReady(NET_SOCKET s, Ready what) {
    WaitScope scope;
    const int64_t timeoutMs = int64_t(gPrefs.readTimeout) * 1000;
    const uint32_t limit = timeoutMs <= 0 ? 0 : timeoutMs > 0x7fffffff ? 0x7fffffffu : uint32_t(timeoutMs);
    const uint32_t start = PL_TickCount();
    for (;;) {
        NET_fd_set ready{};
        ready.fd_count = 1;
        ready.fd_array[0] = s;
        NET_fd_set failed = ready;
        NET_timeval slice{0, NET_WAIT_SLICE_MS * 1000L};
        int n = g_net.extras.select(0, what == Ready::Read ? &ready : nullptr,
                                    what == Ready::Read ? nullptr : &ready,
                                    what == Ready::Connect ? &failed : nullptr, &slice);
        if (n == NET_SOCKET_ERROR) {
            g_ownError = g_net.table.WSAGetLastError();
            return -1;
        }
        if (CallHook()) {
            g_ownError = NET_WSAEINTR;
            return -1;
        }
        if (n > 0) {
            // A connection that failed is reported in the exception set (and natively as
            // writable too), so that set is looked at first.
            if (what == Ready::Connect && failed.fd_count > 0) {
                g_ownError = NET_WSAECONNREFUSED;
                return -1;
            }
            return 0;
        }
        if (limit && PL_TickCount() - start >= limit) {
            g_ownError = NET_WSAETIMEDOUT;
            ERR_Report(what == Ready::Connect ? kErrConnectFailed : kErrNoData, nullptr, nullptr);
            return -1;
        }
    }
}

bool WouldBlock() {
    int error = g_net.table.WSAGetLastError();
    return error == NET_WSAEWOULDBLOCK || error == NET_WSAEINPROGRESS;
}

// ---- host lookups on a helper thread ------------------------------------------------------

// What one lookup found, copied out of the library's storage on the helper thread. The
// caller and the helper share it; whoever finishes last frees it.
struct LookupJob {
    NET_hostent *(NET_API *lookup)(const char *name) = nullptr;
    int(NET_API *lastError)(void) = nullptr;
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    std::string name;
    bool found = false;
    int error = 0;
    int16_t addrtype = 0;
    int16_t length = 0;
    std::string hostName;
    std::vector<std::string> addresses;
};

// The hostent a lookup returns, valid until the next lookup.
struct HostStorage {
    NET_hostent entry{};
    std::string name;
    std::vector<std::string> addresses;
    std::vector<char *> pointers;
    char *noAliases[1] = {nullptr};
};
HostStorage g_host;

// Lookups still running on helper threads (one the user gave up on may outlive its wait).
std::atomic<int> g_lookupsRunning{0};

void CopyHost(const NET_hostent *h, LookupJob &job) {
    job.found = true;
    job.addrtype = h->h_addrtype;
    job.length = h->h_length;
    job.hostName = h->h_name ? h->h_name : "";
    if (h->h_length > 0 && h->h_addr_list)
        for (char **a = h->h_addr_list; *a && job.addresses.size() < 16; ++a)
            job.addresses.emplace_back(*a, static_cast<size_t>(h->h_length));
}

void RunLookup(std::shared_ptr<LookupJob> job) {
    try {
        NET_hostent *h = job->lookup(job->name.c_str());
        if (h)
            CopyHost(h, *job);
        else
            job->error = job->lastError();
    } catch (...) {
        job->found = false;
        job->error = NET_WSANO_DATA;
    }
    {
        std::lock_guard<std::mutex> guard(job->lock);
        job->done = true;
        job->finished.notify_all();
    }
    --g_lookupsRunning;
}

NET_hostent *PublishHost(const LookupJob &job) {
    g_host.name = job.hostName;
    g_host.addresses = job.addresses;
    g_host.pointers.clear();
    for (std::string &a : g_host.addresses) g_host.pointers.push_back(&a[0]);
    g_host.pointers.push_back(nullptr);
    g_host.entry.h_name = &g_host.name[0];
    g_host.entry.h_aliases = g_host.noAliases;
    g_host.entry.h_addrtype = job.addrtype;
    g_host.entry.h_length = job.length;
    g_host.entry.h_addr_list = g_host.pointers.data();
    return &g_host.entry;
}

NET_hostent *CooperativeLookup(const char *name) {
    std::shared_ptr<LookupJob> job;
    try {
        job = std::make_shared<LookupJob>();
        job->name = name;
        job->lookup = g_net.table.gethostbyname;
        job->lastError = g_net.table.WSAGetLastError;
        ++g_lookupsRunning;
        try {
            std::thread(RunLookup, job).detach();
        } catch (...) {
            --g_lookupsRunning;
            throw;
        }
    } catch (...) {
        return g_net.table.gethostbyname(name);  // no thread: block plainly
    }
    WaitScope scope;
    for (;;) {
        {
            std::unique_lock<std::mutex> guard(job->lock);
            if (job->finished.wait_for(guard, std::chrono::milliseconds(NET_WAIT_SLICE_MS),
                                       [&] { return job->done; }))
                break;
        }
        // The helper finishes on its own and frees the job; its answer is not wanted.
        if (CallHook()) {
            g_ownError = NET_WSAEINTR;
            return nullptr;
        }
    }
    if (!job->found) {
        g_ownError = job->error ? job->error : NET_WSAHOST_NOT_FOUND;
        return nullptr;
    }
    try {
        return PublishHost(*job);
    } catch (...) {
        g_ownError = NET_WSANO_DATA;
        return nullptr;
    }
}

}  // namespace

// ---- the binding ------------------------------------------------------------------------

void NET_SetLoader(const NET_Loader *loader) { g_loader = loader; }

int NET_Bind(int wanted) {
    // Connections kept from an earlier binding belong to it: they end with it.
    HTConnPool_closeAll();
    const NET_Loader *loader = Loader();
    g_net = Binding{};
    g_wait = WaitState{};
    g_net.available = wanted ? 1 : 0;

    if (g_net.available && loader->needs16BitStack && loader->needs16BitStack()) {
        void *stack16 = loader->load("winsock.dll");
        if (stack16)
            loader->unload(stack16);
        else
            g_net.available = 0;
    }

    if (g_net.available) {
        g_net.library = loader->load(gPrefs.usePXWard ? "pxward.dll" : "wsock32.dll");
        if (!g_net.library) {
            g_net.available = 0;
        } else {
            static_assert(sizeof(NET_Functions) == NET_FUNCTION_COUNT * sizeof(void *),
                          "one pointer per entry point");
            char *slots = reinterpret_cast<char *>(&g_net.table);
            for (int i = 0; i < NET_FUNCTION_COUNT; ++i) {
                void *entry = loader->symbol(g_net.library, NET_FunctionNames[i]);
                memcpy(slots + i * sizeof entry, &entry, sizeof entry);
                if (!entry) g_net.available = 0;
            }
            if (g_net.available) {
                void *select = loader->symbol(g_net.library, "select");
                void *ioctl = loader->symbol(g_net.library, "ioctlsocket");
                if (select && ioctl) {
                    g_net.extras.select = reinterpret_cast<decltype(g_net.extras.select)>(select);
                    g_net.extras.ioctlsocket =
                        reinterpret_cast<decltype(g_net.extras.ioctlsocket)>(ioctl);
                }
            }
        }
    }
    if (!g_net.available) {
        g_net.table = kStubs;
        g_net.extras = NET_Extras{};
    }
    HTSetSocketReader(SocketReader);
    if (!wanted || !g_net.available) return 0;

    if (g_net.table.WSAStartup(0x0101, &g_net.startup) != 0) {
        WarnBox(kStartupFailed);
        return -1;
    }
    g_net.previousHook = NET_WSASetBlockingHook(NET_BlockingHook);
    return 0;
}

int NET_Unbind(void) {
    // The connections kept open for reuse are closed while the library still works.
    HTConnPool_closeAll();
    if (!g_net.available) return 0;
    NET_WSASetBlockingHook(g_net.previousHook);
    int result = g_net.table.WSACleanup();
    // A lookup the user gave up on may still be inside the library: then it stays loaded.
    if (g_lookupsRunning == 0) Loader()->unload(g_net.library);
    // Whatever runs after shutdown fails at once instead of calling into an unloaded library.
    g_net = Binding{};
    return result;
}

int NET_IsAvailable(void) { return g_net.available; }

void NET_GetStartupData(NET_WSAData *destination) {
    if (destination) memcpy(destination, &g_net.startup, sizeof g_net.startup);
}

int NET_API NET_BlockingHook(void) {
    if (WAIT_Update(-1) && NET_WSAIsBlocking()) NET_WSACancelBlockingCall();
    return 0;
}

const NET_Functions *NET_Table(void) { return &g_net.table; }

int NET_HasCooperativeWait(void) { return Cooperative() ? 1 : 0; }

int NET_readableNow(NET_SOCKET s) {
    if (!Cooperative()) return -1;
    NET_fd_set ready{};
    ready.fd_count = 1;
    ready.fd_array[0] = s;
    NET_timeval now{0, 0};
    int n = g_net.extras.select(0, &ready, nullptr, nullptr, &now);
    return n < 0 ? -1 : n > 0 ? 1 : 0;
}

// ---- the wrappers -----------------------------------------------------------------------

NET_SOCKET NET_accept(NET_SOCKET s, NET_sockaddr *addr, int *addrlen) {
    g_ownError = 0;
    return g_net.table.accept(s, addr, addrlen);
}

int NET_bind(NET_SOCKET s, const NET_sockaddr *addr, int namelen) {
    g_ownError = 0;
    return g_net.table.bind(s, addr, namelen);
}

int NET_closesocket(NET_SOCKET s) {
    g_ownError = 0;
    return g_net.table.closesocket(s);
}

int NET_connect(NET_SOCKET s, const NET_sockaddr *name, int namelen) {
    g_ownError = 0;
    int result = g_net.table.connect(s, name, namelen);
    if (result == 0 || !Cooperative() || !WouldBlock()) return result;
    return WaitReady(s, Ready::Connect) == 0 ? 0 : NET_SOCKET_ERROR;
}

int NET_getsockname(NET_SOCKET s, NET_sockaddr *name, int *namelen) {
    g_ownError = 0;
    return g_net.table.getsockname(s, name, namelen);
}

uint16_t NET_htons(uint16_t value) { return g_net.table.htons(value); }
uint32_t NET_inet_addr(const char *cp) { return g_net.table.inet_addr(cp); }

int NET_listen(NET_SOCKET s, int backlog) {
    g_ownError = 0;
    return g_net.table.listen(s, backlog);
}

uint16_t NET_ntohs(uint16_t value) { return g_net.table.ntohs(value); }

int NET_recv(NET_SOCKET s, char *buf, int len, int flags) {
    g_ownError = 0;
    for (;;) {
        int got = g_net.table.recv(s, buf, len, flags);
        if (got != NET_SOCKET_ERROR || !Cooperative() || !WouldBlock()) return got;
        if (WaitReady(s, Ready::Read) != 0) return NET_SOCKET_ERROR;
    }
}

int NET_send(NET_SOCKET s, const char *buf, int len, int flags) {
    g_ownError = 0;
    for (;;) {
        int sent = g_net.table.send(s, buf, len, flags);
        if (sent != NET_SOCKET_ERROR || !Cooperative() || !WouldBlock()) return sent;
        if (WaitReady(s, Ready::Write) != 0) return NET_SOCKET_ERROR;
    }
}

NET_SOCKET NET_socket(int af, int type, int protocol) {
    g_ownError = 0;
    NET_SOCKET s = g_net.table.socket(af, type, protocol);
    if (s != NET_INVALID_SOCKET && Cooperative()) {
        // If the library will not switch the socket, it simply stays blocking.
        uint32_t on = 1;
        const int32_t kFIONBIO = static_cast<int32_t>(0x8004667Eu);
        g_net.extras.ioctlsocket(s, kFIONBIO, &on);
    }
    return s;
}

NET_hostent *NET_gethostbyaddr(const char *addr, int len, int type) {
    g_ownError = 0;
    return g_net.table.gethostbyaddr(addr, len, type);
}

NET_hostent *NET_gethostbyname(const char *name) {
    g_ownError = 0;
    if (!name) return nullptr;
    // Only a hook can keep anything alive or cancel, so without one the lookup just blocks.
    if (!g_net.available || !g_net.hook) return g_net.table.gethostbyname(name);
    return CooperativeLookup(name);
}

int NET_gethostname(char *name, int namelen) {
    g_ownError = 0;
    return g_net.table.gethostname(name, namelen);
}

int NET_WSAStartup(uint16_t version, NET_WSAData *data) {
    g_ownError = 0;
    return g_net.table.WSAStartup(version, data);
}

int NET_WSACleanup(void) {
    g_ownError = 0;
    return g_net.table.WSACleanup();
}

int NET_WSAGetLastError(void) { return g_ownError ? g_ownError : g_net.table.WSAGetLastError(); }

int NET_getpeername(NET_SOCKET s, NET_sockaddr *name, int *namelen) {
    g_ownError = 0;
    return g_net.table.getpeername(s, name, namelen);
}

int NET_WSAIsBlocking(void) { return g_wait.waiting || g_net.table.WSAIsBlocking() ? 1 : 0; }

int NET_WSACancelBlockingCall(void) {
    if (g_wait.waiting) {
        g_wait.cancelled = true;
        return 0;
    }
    return g_net.table.WSACancelBlockingCall();
}

int NET_WSAUnhookBlockingHook(void) {
    g_net.hook = nullptr;
    return g_net.table.WSAUnhookBlockingHook();
}

NET_HookProc NET_WSASetBlockingHook(NET_HookProc hook) {
    NET_HookProc previous = g_net.table.WSASetBlockingHook(hook);
    g_net.hook = hook;
    return previous;
}

int NET_setsockopt(NET_SOCKET s, int level, int optname, const char *optval, int optlen) {
    g_ownError = 0;
    return g_net.table.setsockopt(s, level, optname, optval, optlen);
}
