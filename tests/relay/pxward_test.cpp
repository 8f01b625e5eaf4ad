// pxward_test.cpp — pxward.dll under Wine: its export table, its traces at each level, and its
// relay and gateway rules against the relay peers (tests/peers/relay_peers.py).
//
// Every scenario runs in a child process (this program with --client) that loads pxward.dll
// by name and binds the browser's 24 entry points with GetProcAddress. This program starts the
// child as its debugger, so each OutputDebugStringA of the shim arrives here exactly as sent,
// and it finds, reads and closes the child's "INTERNET Relay" message boxes. Scenarios write
// socks32.ini in the Windows folder: the CTest entries of this program share a lock on it.

#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../common/MessageBoxes.h"

namespace {

// ---------------------------------------------------------------------------------------------
// The client: runs one scenario through pxward.dll and writes key=value results.
// ---------------------------------------------------------------------------------------------

template <typename F>
F Bind(HMODULE dll, const char *name, int *missing) {
    // A missing export is counted and its pointer stays null, so one run reports the whole gap
    // instead of stopping at the first name. Calling such a field would crash the client.
    FARPROC proc = GetProcAddress(dll, name);
    if (!proc) ++*missing;
    // The step through void (*)(void) is the generic function type that GCC accepts without a cast
    // warning; a direct cast from FARPROC to an unrelated signature draws one.
    return reinterpret_cast<F>(reinterpret_cast<void (*)(void)>(proc));
}

// The browser's 24 entry points, and the few more the scenarios use.
struct Net {
    // decltype takes the signature and calling convention from the Winsock header without
    // referring to the function itself, so every call through this table really goes to
    // pxward.dll. Each field must be spelled exactly like its export, because BIND_NET turns the
    // field name into the name it looks up.
    decltype(&::accept) accept;
    decltype(&::bind) bind;
    decltype(&::closesocket) closesocket;
    decltype(&::connect) connect;
    decltype(&::getsockname) getsockname;
    decltype(&::htons) htons;
    decltype(&::inet_addr) inet_addr;
    decltype(&::listen) listen;
    decltype(&::ntohs) ntohs;
    decltype(&::recv) recv;
    decltype(&::send) send;
    decltype(&::socket) socket;
    decltype(&::gethostbyaddr) gethostbyaddr;
    decltype(&::gethostbyname) gethostbyname;
    decltype(&::gethostname) gethostname;
    decltype(&::WSAStartup) WSAStartup;
    decltype(&::WSACleanup) WSACleanup;
    decltype(&::WSAGetLastError) WSAGetLastError;
    decltype(&::getpeername) getpeername;
    decltype(&::WSAIsBlocking) WSAIsBlocking;
    decltype(&::WSACancelBlockingCall) WSACancelBlockingCall;
    decltype(&::WSAUnhookBlockingHook) WSAUnhookBlockingHook;
    decltype(&::WSASetBlockingHook) WSASetBlockingHook;
    decltype(&::setsockopt) setsockopt;
    // extras
    decltype(&::select) select;
    // LoadShim binds the fields from select onwards after it has written bound24, so they do not
    // count in that result.
    decltype(&::ioctlsocket) ioctlsocket;
    decltype(&::getsockopt) getsockopt;
    decltype(&::inet_ntoa) inet_ntoa;
    decltype(&::WSAAsyncSelect) WSAAsyncSelect;
    decltype(&::htonl) htonl;
    decltype(&::WSASetLastError) WSASetLastError;
};

// Filled by LoadShim in the child process and used by all the scenarios. In the test process it
// stays null: the tests there work from the child's results and traces.
Net net;
HMODULE g_dll;
// ClientMain must open it before LoadShim runs, since LoadShim already writes a result.
FILE *g_results;

// Keeps each result on one line, because RunClient reads the file line by line. A reply "220 ok"
// with CR and LF at its end is written with four visible characters in their place, and Unescape
// turns them back. Keys are written as they are, so a key must hold no '=' and no line end.
void Put(const std::string &key, const std::string &value) {
    std::string escaped;
    for (char c : value) {
        if (c == '\r') escaped += "\\r";
        else if (c == '\n') escaped += "\\n";
        else if (c == '\\') escaped += "\\\\";
        else escaped += c;
    }
    fprintf(g_results, "%s=%s\n", key.c_str(), escaped.c_str());
    // Flushed after each line, so a client that crashes or is terminated at the deadline still
    // leaves the results it had reached.
    fflush(g_results);
}
void Put(const std::string &key, long long value) { Put(key, std::to_string(value)); }

// Needs a local int called missing where it is used.
#define BIND_NET(name) net.name = Bind<decltype(net.name)>(g_dll, #name, &missing)

// Returns -1 if the DLL does not load, else the number of names not found. ClientMain stops only
// on the negative value; a missing browser entry point shows up as bound24=no, which RunClient
// checks after each run.
int LoadShim() {
    g_dll = LoadLibraryA("pxward.dll");
    if (!g_dll) return -1;
    int missing = 0;
    BIND_NET(accept); BIND_NET(bind); BIND_NET(closesocket); BIND_NET(connect);
    BIND_NET(getsockname); BIND_NET(htons); BIND_NET(inet_addr); BIND_NET(listen);
    BIND_NET(ntohs); BIND_NET(recv); BIND_NET(send); BIND_NET(socket);
    BIND_NET(gethostbyaddr); BIND_NET(gethostbyname); BIND_NET(gethostname);
    BIND_NET(WSAStartup); BIND_NET(WSACleanup); BIND_NET(WSAGetLastError);
    BIND_NET(getpeername); BIND_NET(WSAIsBlocking); BIND_NET(WSACancelBlockingCall);
    BIND_NET(WSAUnhookBlockingHook); BIND_NET(WSASetBlockingHook); BIND_NET(setsockopt);
    // Written before the extras are bound, so it speaks for the browser's entry points alone.
    Put("bound24", missing == 0 ? "yes" : "no");
    BIND_NET(select); BIND_NET(ioctlsocket); BIND_NET(getsockopt); BIND_NET(inet_ntoa);
    BIND_NET(WSAAsyncSelect); BIND_NET(htonl); BIND_NET(WSASetLastError);
    return missing;
}

// Built by hand, so no traced call of the shim shows up in the traces.
sockaddr_in Address(const char *dotted, int port) {
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    // Swaps the two bytes into network order as htons would on a little-endian machine: port 80 is
    // 0x0050 and is stored as 0x5000, which lies in memory as 00 50.
    a.sin_port = static_cast<u_short>(((port & 0xff) << 8) | ((port >> 8) & 0xff));
    unsigned b[4] = {};
    sscanf(dotted, "%u.%u.%u.%u", &b[0], &b[1], &b[2], &b[3]);
    unsigned char *o = reinterpret_cast<unsigned char *>(&a.sin_addr.s_addr);
    for (int i = 0; i < 4; ++i) o[i] = static_cast<unsigned char>(b[i]);
    return a;
}

int Connect(SOCKET s, const sockaddr_in &a) {
    return net.connect(s, reinterpret_cast<const sockaddr *>(&a), sizeof a);
}

// Asks for a harmless option and looks at the error: WSAENOTSOCK means the handle no longer names
// a socket, and any other outcome counts as still open. The query can replace the last error, so
// callers must record the error of their own call first.
bool SocketClosed(SOCKET s) {
    int type = 0;
    int len = sizeof type;
    return net.getsockopt(s, SOL_SOCKET, SO_TYPE, reinterpret_cast<char *>(&type), &len) ==
               SOCKET_ERROR &&
           net.WSAGetLastError() == WSAENOTSOCK;
}

// Waits (at most 20 s) until s is readable or writable; for non-blocking sockets.
bool Ready(SOCKET s, bool write) {
    // Filled by hand with the one socket. Winsock takes the size of the set from fd_count and
    // ignores the first argument of select.
    fd_set set;
    set.fd_count = 1;
    set.fd_array[0] = s;
    timeval t = {20, 0};
    // A time-out gives 0 and a failure -1, and both count as not ready. Readable also covers a
    // connection closed by the peer, where the next recv returns 0, so the reading loops end there
    // and not at the time-out.
    return net.select(0, write ? nullptr : &set, write ? &set : nullptr, nullptr, &t) == 1;
}

// A send may take only part of the data, so the rest is offered again from where the last one
// stopped. Empty data succeeds without a call. The cap on tries ends the loop if a socket keeps
// reporting itself writable but takes nothing.
bool SendAll(SOCKET s, const std::string &data) {
    size_t done = 0;
    for (int tries = 0; done < data.size() && tries < 10000; ++tries) {
        if (!Ready(s, true)) return false;
        int n = net.send(s, data.data() + done, static_cast<int>(data.size() - done), 0);
        if (n == SOCKET_ERROR) {
            // The socket was writable a moment ago but its buffer is full now: wait in Ready
            // again. This pass counts as a try.
            if (net.WSAGetLastError() == WSAEWOULDBLOCK) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return done == data.size();
}

// Reads until the peer closes, an error occurs, or nothing arrives for 20 seconds, and returns
// what came so far in each case. It suits replies whose end is the close of the connection, as
// with HTTP/1.0. The deadline is checked between reads, so a slow trickle of data cannot keep it
// going.
std::string RecvAll(SOCKET s) {
    std::string data;
    char buf[4096];
    DWORD deadline = GetTickCount() + 20000;
    while (GetTickCount() < deadline) {
        if (!Ready(s, false)) break;
        int n = net.recv(s, buf, sizeof buf, 0);
        if (n == SOCKET_ERROR && net.WSAGetLastError() == WSAEWOULDBLOCK) continue;
        if (n <= 0) break;
        data.append(buf, static_cast<size_t>(n));
    }
    return data;
}

// One line ending in LF, read byte by byte.
std::string RecvLine(SOCKET s) {
    // Taking one byte at a time leaves whatever follows the LF in the socket for the next call. On
    // a close, a time-out or 1024 bytes without an LF the partial line is returned, and the test's
    // comparison shows it.
    std::string line;
    char c;
    while (line.size() < 1024 && Ready(s, false) && net.recv(s, &c, 1, 0) == 1) {
        line += c;
        if (c == '\n') break;
    }
    return line;
}

// Asks for Winsock 1.1, with the major and minor version in one byte each. Every call writes the
// "startup" result, and a later call in the same client overrides an earlier one when the results
// are read.
int Startup() {
    WSADATA data;
    int r = net.WSAStartup(0x0101, &data);
    Put("startup", r);
    return r;
}

// TracesCallsAndResultsAtEachLevel lists the traces of these calls in this order, so adding,
// dropping or moving a call through net means changing that list too.
void ClientBasic() {
    Startup();
    SOCKET s = net.socket(AF_INET, SOCK_STREAM, 0);
    Put("socket", static_cast<long long>(static_cast<INT_PTR>(s)));
    in_addr loop;
    // Address makes no call into the shim; using net.inet_addr here would add traces the test does
    // not expect.
    loop.s_addr = Address("127.0.0.1", 0).sin_addr.s_addr;
    Put("ntoa", net.inet_ntoa(loop));
    Put("htons", net.htons(0x1234));
    Put("inet_addr", static_cast<long long>(net.inet_addr("127.0.0.1")));
    // The swapped value is 0x80000000, which has the top bit set. The test expects the trace to
    // print it as a signed number, -2147483648.
    Put("htonl", static_cast<long long>(net.htonl(0x80)));
    net.WSASetLastError(WSAEWOULDBLOCK);
    Put("last_error", net.WSAGetLastError());
    Put("close", net.closesocket(s));
    Put("cleanup", net.WSACleanup());
    // Must stay the last use of the shim: it releases the one reference LoadShim took, after which
    // the pointers in net lead nowhere. The test expects the "WEP invoked" trace from this unload.
    Put("freed", FreeLibrary(g_dll) ? 1 : 0);
}

// Every entry point of a shim that could not bind its library fails without a crash.
void ClientUnbound() {
    // Start-up is expected to fail here with WSASYSNOTREADY. The scenario goes on regardless,
    // since what the calls do afterwards is the point.
    Put("startup", Startup());
    SOCKET s = net.socket(AF_INET, SOCK_STREAM, 0);
    Put("socket_invalid", s == INVALID_SOCKET ? 1 : 0);
    Put("socket_error", net.WSAGetLastError());
    sockaddr_in a = Address("127.0.0.1", 80);
    // The number 5 stands for a socket in the calls below; none was opened, as the socket call
    // above is expected to fail. Each call should return its own failure value.
    Put("connect", Connect(5, a));
    char buf[8] = "x";
    Put("send", net.send(5, buf, 1, 0));
    Put("recv", net.recv(5, buf, 1, 0));
    Put("closesocket", net.closesocket(5));
    Put("bind", net.bind(5, reinterpret_cast<sockaddr *>(&a), sizeof a));
    Put("listen", net.listen(5, 1));
    Put("accept_invalid", net.accept(5, nullptr, nullptr) == INVALID_SOCKET ? 1 : 0);
    Put("hostbyname_null", net.gethostbyname("localhost") == nullptr ? 1 : 0);
    Put("inet_addr", static_cast<long long>(net.inet_addr("127.0.0.1")));
    Put("htons", net.htons(1));
    Put("select", net.select(0, nullptr, nullptr, nullptr, nullptr));
    Put("asyncselect", net.WSAAsyncSelect(5, nullptr, 0, 0));
    Put("isblocking", net.WSAIsBlocking());
    Put("sethook_null", net.WSASetBlockingHook(nullptr) == nullptr ? 1 : 0);
    Put("cleanup", net.WSACleanup());
    // Read after all the other calls; the test expects WSANOTINITIALISED to be still in place.
    Put("last_error", net.WSAGetLastError());
    // Reached only if none of the calls above crashed the client.
    Put("done", 1);
}

// Fetches path from the HTTP server through the relay, blocking or non-blocking.
void ClientFetch(int port, const std::string &path, bool nonBlocking, const std::string &body) {
    Startup();
    SOCKET s = net.socket(AF_INET, SOCK_STREAM, 0);
    // Set before connect, so that the relay handshake itself runs on a non-blocking socket. The
    // test still expects connect to return 0, with the handshake complete, and not WSAEWOULDBLOCK.
    if (nonBlocking) {
        u_long on = 1;
        net.ioctlsocket(s, FIONBIO, &on);
    }
    int r = Connect(s, Address("127.0.0.1", port));
    Put("connect", r);
    // Read straight after connect, before another call can replace the error.
    Put("error", r ? net.WSAGetLastError() : 0);
    if (r == 0) {
        Put("sent", SendAll(s, "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n") ? 1 : 0);
        std::string reply = RecvAll(s);
        // The raw reply goes to a file of its own, in binary mode so that no line end is
        // translated, and the parent compares the body byte for byte.
        std::ofstream(body, std::ios::binary) << reply;
        Put("received", static_cast<long long>(reply.size()));
    }
    net.closesocket(s);
    net.WSACleanup();
}

// Connects to 192.0.2.CODE with the delivery mode as port, for each "CODE:MODE" argument.
void ClientCodes(const std::vector<std::string> &cases) {
    Startup();
    for (const std::string &c : cases) {
        int code = 0, mode = 0;
        sscanf(c.c_str(), "%d:%d", &code, &mode);
        SOCKET s = net.socket(AF_INET, SOCK_STREAM, 0);
        std::string dest = "192.0.2." + std::to_string(code);
        int r = Connect(s, Address(dest.c_str(), mode));
        Put("rc." + c, r);
        // Must come before SocketClosed, whose own query changes the last error.
        Put("err." + c, r ? net.WSAGetLastError() : 0);
        Put("closed." + c, SocketClosed(s) ? 1 : 0);
        if (r == 0) {
            // Shows that the handshake took exactly the relay's reply from the stream: a byte too
            // many or too few would shift or shorten the echo.
            SendAll(s, "ping");
            char buf[8] = {};
            int n = 0;
            while (n < 4 && Ready(s, false)) {
                // Asks for only the bytes still missing, so "ping" is complete even if it arrives
                // in pieces.
                int got = net.recv(s, buf + n, 4 - n, 0);
                if (got <= 0) break;
                n += got;
            }
            Put("echo." + c, std::string(buf, static_cast<size_t>(n)));
            // Closed here only after a successful connect; after a failed one the test expects the
            // shim to have closed the socket already.
            net.closesocket(s);
        }
    }
    net.WSACleanup();
}

// Global because a blocking hook gets no argument. Each scenario has its own process, so the
// counters start at zero.
int g_hookCalls;
int g_hookSawBlocking;
BOOL WINAPI CancellingHook() {
    ++g_hookCalls;
    if (net.WSAIsBlocking()) ++g_hookSawBlocking;
    // Cancels on the tenth call, so the hook must have run repeatedly while connect waited; the
    // test expects at least 10 calls.
    if (g_hookCalls == 10) net.WSACancelBlockingCall();
    // FALSE tells Winsock that the hook handled no message and need not be called again at once.
    return FALSE;
}

// A relay that never answers: the caller's blocking hook runs and its cancel ends connect.
void ClientSilent() {
    Startup();
    net.WSASetBlockingHook(reinterpret_cast<FARPROC>(reinterpret_cast<void (*)(void)>(
        &CancellingHook)));
    SOCKET s = net.socket(AF_INET, SOCK_STREAM, 0);
    // Code 90 with mode 4, the delivery mode in which the peer stays silent. Without the hook's
    // cancel this connect would have no answer to return on.
    int r = Connect(s, Address("192.0.2.90", 4));
    Put("rc", r);
    Put("err", r ? net.WSAGetLastError() : 0);
    Put("closed", SocketClosed(s) ? 1 : 0);
    Put("hook_calls", g_hookCalls);
    Put("hook_saw_blocking", g_hookSawBlocking);
    // Read after connect has returned, when no blocking call may be left marked as running.
    Put("blocking_after", net.WSAIsBlocking());
    net.WSAUnhookBlockingHook();
    net.WSACleanup();
}

// Network 16: "closed" connects a closed socket (so nothing leaves the machine when the
// route is direct), "open" a fresh one.
void ClientNet16(const std::string &how) {
    Startup();
    SOCKET s = net.socket(AF_INET, SOCK_STREAM, 0);
    if (how == "closed") net.closesocket(s);
    int r = Connect(s, Address("16.1.2.3", 80));
    Put("rc", r);
    Put("err", r ? net.WSAGetLastError() : 0);
    // The "closed" variant has already closed its socket above, so it is not closed a second time.
    if (how != "closed") net.closesocket(s);
    net.WSACleanup();
}

// One FTP login through the gateway per USER command variant.
void ClientFtp() {
    // The first three differ in the case of the command word, which must all be recognised and
    // reach the gateway as typed. The fourth has no line end, so it is 14 bytes long and not 16.
    static const char *const kUsers[] = {"USER anonymous\r\n", "user anonymous\r\n",
                                         "User anonymous\r\n", "USER anonymous"};
    Startup();
    for (int i = 0; i < 4; ++i) {
        std::string k = std::to_string(i);
        SOCKET s = net.socket(AF_INET, SOCK_STREAM, 0);
        Put("connect." + k, Connect(s, Address("127.0.0.1", 21)));
        // Each reply is read before the next command goes out, so every result belongs to its own
        // command.
        Put("greeting." + k, RecvLine(s));
        std::string user = kUsers[i];
        // Sent with one plain send to record its return value. The gateway gets a longer line,
        // with the host added, but the caller must see its own length: 16 here for the 26 bytes
        // sent on.
        Put("user_sent." + k, net.send(s, user.data(), static_cast<int>(user.size()), 0));
        Put("user_reply." + k, RecvLine(s));
        std::string pass = "PASS secret-pw\r\n";
        Put("pass_sent." + k, net.send(s, pass.data(), static_cast<int>(pass.size()), 0));
        Put("pass_reply." + k, RecvLine(s));
        // A command after the login, which shows that the session goes on working once the USER
        // line has been rewritten.
        SendAll(s, "PWD\r\n");
        Put("pwd_reply." + k, RecvLine(s));
        net.closesocket(s);
    }
    net.WSACleanup();
}

// Two gateway sockets, the older one's USER first; then one closed before its USER.
void ClientFtpTwo() {
    Startup();
    SOCKET a = net.socket(AF_INET, SOCK_STREAM, 0);
    SOCKET b = net.socket(AF_INET, SOCK_STREAM, 0);
    // The order of these connects matters: a goes on the shim's list before b, and the test
    // expects a to be found behind b when its USER is sent.
    Put("connect.a", Connect(a, Address("127.0.0.1", 21)));
    Put("connect.b", Connect(b, Address("127.0.0.1", 21)));
    // The greetings are dropped, so that the next line read from each socket is the reply to its
    // USER.
    RecvLine(a);
    RecvLine(b);
    std::string user = "USER older\r\n";
    Put("sent.a", net.send(a, user.data(), static_cast<int>(user.size()), 0));
    Put("reply.a", RecvLine(a));
    user = "USER newer\r\n";
    Put("sent.b", net.send(b, user.data(), static_cast<int>(user.size()), 0));
    Put("reply.b", RecvLine(b));
    net.closesocket(a);
    net.closesocket(b);
    SOCKET c = net.socket(AF_INET, SOCK_STREAM, 0);
    Put("connect.c", Connect(c, Address("127.0.0.1", 21)));
    // No USER is sent on c, so its entry is still on the list and closesocket has to take it off.
    Put("close.c", net.closesocket(c));
    net.WSACleanup();
}

// Secrets in data through the echoing relay: blanked in the traces, intact on the wire.
void ClientSecrets() {
    Startup();
    SOCKET s = net.socket(AF_INET, SOCK_STREAM, 0);
    // Code 90 is the granted reply and mode 1 the plain delivery; after that the relay peer sends
    // back what it receives.
    Put("connect", Connect(s, Address("192.0.2.90", 1)));
    std::string data =
        "GET / HTTP/1.0\r\nAuthorization: Basic dXNlcjpodW50ZXIy\r\n"
        "proxy-authorization: Basic cHDyoXu9n1RlgdN0\r\nAccept: */*\r\n\r\n";
    // 115 bytes in one send, so one trace covers both headers, with their names in different case.
    Put("sent", net.send(s, data.data(), static_cast<int>(data.size()), 0));
    std::string back;
    char buf[512];
    while (back.size() < data.size() && Ready(s, false)) {
        int n = net.recv(s, buf, sizeof buf, 0);
        if (n <= 0) break;
        back.append(buf, static_cast<size_t>(n));
    }
    Put("echo_same", back == data ? 1 : 0);
    // Longer than either trace copy holds.
    std::string bulk(3000, 'A');
    Put("bulk_sent", net.send(s, bulk.data(), static_cast<int>(bulk.size()), 0));
    // Larger than the 3000 bytes in flight, so a single recv has room for the whole echo.
    std::vector<char> big(4096);
    Sleep(300);  // let the whole echo arrive, so one recv takes more than its trace shows
    size_t got = 0;
    while (got < bulk.size() && Ready(s, false)) {
        int n = net.recv(s, big.data(), static_cast<int>(big.size()), 0);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    Put("bulk_received", static_cast<long long>(got));
    std::string pass = "PASS hunter2\r\n";
    // This connection does not go to the FTP port, so blanking a PASS line in the traces must not
    // depend on the gateway rules.
    Put("pass_sent", net.send(s, pass.data(), static_cast<int>(pass.size()), 0));
    net.closesocket(s);
    net.WSACleanup();
}

// Each start-up is paired with a clean-up. The two results have keys of their own because both
// calls also write "startup".
void ClientTwice() {
    Put("first", Startup());
    Put("second", Startup());
    net.WSACleanup();
    net.WSACleanup();
}

// connect refuses a missing, short or foreign address before reading it.
void ClientBadAddress() {
    Startup();
    SOCKET s = net.socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = Address("127.0.0.1", 80);
    // The length is valid, so the null pointer alone must cause the refusal.
    Put("null", net.connect(s, nullptr, sizeof a));
    Put("null_err", net.WSAGetLastError());
    // 8 bytes is half of a sockaddr_in. The structure itself is complete, so the length alone must
    // cause the refusal.
    Put("short", net.connect(s, reinterpret_cast<sockaddr *>(&a), 8));
    Put("short_err", net.WSAGetLastError());
    // The value is not AF_INET, while the length is right again, so the family alone is at fault.
    a.sin_family = 23;
    Put("family", net.connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a));
    Put("family_err", net.WSAGetLastError());
    net.closesocket(s);
    net.WSACleanup();
}

// The arguments are --client, the scenario, the results file, and then whatever the scenario
// takes. Exit codes 2 to 5 tell apart too few arguments, a results file that does not open, a DLL
// that does not load and an unknown scenario; RunClient expects 0.
int ClientMain(int argc, char **argv) {
    if (argc < 4) return 2;
    std::string scenario = argv[2];
    g_results = fopen(argv[3], "wb");
    if (!g_results) return 3;
    std::vector<std::string> args(argv + 4, argv + argc);
    if (LoadShim() < 0) {
        Put("loaded", 0);
        return 4;
    }
    if (scenario == "basic") ClientBasic();
    else if (scenario == "unbound") ClientUnbound();
    else if (scenario == "fetch") ClientFetch(atoi(args.at(0).c_str()), args.at(1), args.at(2) == "nonblocking", args.at(3));
    else if (scenario == "codes") ClientCodes(args);
    else if (scenario == "silent") ClientSilent();
    else if (scenario == "net16") ClientNet16(args.at(0));
    else if (scenario == "ftp") ClientFtp();
    else if (scenario == "ftp2") ClientFtpTwo();
    else if (scenario == "secrets") ClientSecrets();
    else if (scenario == "twice") ClientTwice();
    else if (scenario == "badaddr") ClientBadAddress();
    else return 5;
    // Put writes to the results file and does not touch the shim, so it works even after "basic"
    // has unloaded the DLL.
    Put("end", 1);
    fclose(g_results);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// The test side: peers, settings, and the debugger that runs a client.
// ---------------------------------------------------------------------------------------------

std::string Slurp(const std::string &path) {
    // A file that cannot be opened gives an empty string. PeerPort then returns 0 and PeerLog no
    // lines, which the tests report as peers not running or a log that did not grow.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Under Wine the Unix root is normally drive Z:, so "/tmp/peers" becomes "Z:/tmp/peers"; a path
// that does not start with a slash is used as it is. Returns an empty string if the variable is
// not set, which SetUp turns into a failure.
std::string PeerDir() {
    const char *dir = getenv("PXWARD_PEERS");
    if (!dir) return "";
    std::string d = dir;
    return d[0] == '/' ? "Z:" + d : d;
}

// A plain text search, not a JSON parser: the name must be followed by a colon and exactly one
// space, as in "relay": 4711, and atoi stops at the first character after the digits. Returns 0 if
// the name or the file is missing.
int PeerPort(const char *name) {
    std::string json = Slurp(PeerDir() + "/ports.json");
    std::string key = std::string("\"") + name + "\": ";
    size_t at = json.find(key);
    return at == std::string::npos ? 0 : atoi(json.c_str() + at + key.size());
}

// Reads the whole log anew on each call. The logs keep lines from earlier runs, so tests note the
// number of lines before a run and look only at those added after it.
std::vector<std::string> PeerLog(const char *name) {
    std::vector<std::string> lines;
    std::istringstream in(Slurp(PeerDir() + "/" + name));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Undoes Put in one pass from left to right, so an escaped backslash followed by the letter n
// stays those two characters and does not become a line end. A lone backslash at the very end is
// kept.
std::string Unescape(const std::string &v) {
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i] == '\\' && i + 1 < v.size()) {
            char c = v[++i];
            out += c == 'r' ? '\r' : c == 'n' ? '\n' : c;
        } else {
            out += v[i];
        }
    }
    return out;
}

struct Settings {
    int level = 0;
    std::string file;  // empty: the default
    std::string relayHost = "127.0.0.1";
    int relayPort = 0;  // 0: the relay peer's
    std::string gatewayHost = "127.0.0.1";
    // 0 stands for the gateway peer's port.
    int gatewayPort = 0;
};

// WriteIni and TearDown both use this path, so what one writes the other deletes.
std::string IniPath() {
    char dir[MAX_PATH];
    GetWindowsDirectoryA(dir, sizeof dir);
    return std::string(dir) + "\\socks32.ini";
}

// Replaces the whole file, so nothing of an earlier run's settings survives. The [Winsock] section
// is left out when no file is given, which makes the shim fall back on its default library.
void WriteIni(const Settings &s) {
    std::ofstream ini(IniPath(), std::ios::binary | std::ios::trunc);
    ini << "[Debug]\r\nFlag=" << s.level << "\r\n";
    if (!s.file.empty()) ini << "[Winsock]\r\nFile=" << s.file << "\r\n";
    ini << "[SocksServer]\r\nHost=" << s.relayHost << "\r\nPort="
        << (s.relayPort ? s.relayPort : PeerPort("relay")) << "\r\n";
    ini << "[FTPServer]\r\nHost=" << s.gatewayHost << "\r\nPort="
        << (s.gatewayPort ? s.gatewayPort : PeerPort("gateway")) << "\r\n";
}

struct ClientRun {
    std::vector<std::string> traces;
    std::vector<std::string> boxes;
    std::map<std::string, std::string> results;
    // Not 0, so a client that never started cannot pass for one that ended well.
    DWORD exitCode = 0xffffffff;
    bool timedOut = false;

    // A key the client never wrote gives a text naming it, so a failed string comparison says
    // which result is missing.
    std::string operator[](const std::string &key) const {
        auto it = results.find(key);
        return it == results.end() ? "<missing " + key + ">" : it->second;
    }
    int Int(const std::string &key) const { return atoi((*this)[key].c_str()); }
    std::string AllTraces() const {
        std::string all;
        for (const std::string &t : traces) all += t;
        return all;
    }
    // The build time the banner names, which every other banner repeats.
    std::string BuildTime() const {
        // The trace is this prefix, the build time and one LF. The match asks for at least one
        // character after the prefix, so taking off the LF cannot give a negative length.
        static const std::string kBanner =
            "LoadWSock32: Winsock wedge version V0.6 compiled on ";
        for (const std::string &t : traces)
            if (t.compare(0, kBanner.size(), kBanner) == 0 && t.size() > kBanner.size())
                return t.substr(kBanner.size(), t.size() - kBanner.size() - 1);
        return "<no banner>";
    }
    // Counts traces equal to the whole text, line end included; a trace that merely contains it
    // does not count.
    size_t Count(const std::string &trace) const {
        size_t n = 0;
        for (const std::string &t : traces) n += t == trace;
        return n;
    }
};

struct BoxSearch {
    DWORD pid;
    HWND found;
};

// EnumWindows goes through all top-level windows, so the process id keeps out boxes of other
// programs and the title keeps out the client's other windows. Returning FALSE ends the search at
// the first match; otherwise found stays null.
BOOL CALLBACK FindRelayBox(HWND hwnd, LPARAM param) {
    BoxSearch *search = reinterpret_cast<BoxSearch *>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    char title[64] = "";
    GetWindowTextA(hwnd, title, sizeof title);
    if (pid == search->pid && strcmp(title, "INTERNET Relay") == 0 && IsWindowVisible(hwnd)) {
        search->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

std::string SelfPath() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    return path;
}

// With 0 as its number argument GetTempFileNameA picks an unused name and creates the file. The
// client overwrites it, and whoever asked for the name has to delete it.
std::string TempFile(const char *prefix) {
    char dir[MAX_PATH], file[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    GetTempFileNameA(dir, prefix, 0, file);
    return file;
}

// Runs one client scenario under this process as its debugger, at most 60 seconds.
ClientRun RunClient(const Settings &settings, const std::vector<std::string> &args,
              const char *no16 = nullptr) {
    ClientRun run;
    // Must be on disk before the client starts, because the shim reads its settings there.
    WriteIni(settings);
    std::string results = TempFile("pxw");
    // The quotes keep a path with spaces in one argument. Quotes inside an argument are not
    // escaped, so scenario arguments must not contain any.
    std::string command = "\"" + SelfPath() + "\" --client " + args.at(0) + " \"" + results + "\"";
    for (size_t i = 1; i < args.size(); ++i) command += " \"" + args[i] + "\"";
    // The child inherits this process's environment. The variable is set just for the start and
    // removed again below, so a later run does not see it; null removes it here too.
    SetEnvironmentVariableA("NO16", no16);

    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    // CreateProcessA takes a writable, null-terminated command line, hence the copy.
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    BOOL started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE,
                                  DEBUG_ONLY_THIS_PROCESS, nullptr, nullptr, &si, &pi);
    SetEnvironmentVariableA("NO16", nullptr);
    // ADD_FAILURE is used because the ASSERT macros of GoogleTest need a function returning void.
    // The empty run keeps its failing exit code.
    if (!started) {
        ADD_FAILURE() << "cannot start the client: " << GetLastError();
        return run;
    }
    // Boxes already answered. A box can stay visible for a few more rounds after it is closed and
    // would otherwise be recorded twice.
    std::set<HWND> closed;
    DWORD deadline = GetTickCount() + 60000;
    bool exited = false;
    while (!exited) {
        if (GetTickCount() > deadline) {
            run.timedOut = true;
            TerminateProcess(pi.hProcess, 99);
            deadline = GetTickCount() + 10000;  // still collect its exit event
        }
        DEBUG_EVENT ev;
        // Windows delivers debug events only to the thread that started the process, so this one
        // loop has to serve both events and boxes. The short wait matters: while a box is open the
        // client may send no event at all, and the loop must still get to the box search.
        if (WaitForDebugEvent(&ev, 50)) {
            DWORD status = DBG_CONTINUE;
            switch (ev.dwDebugEventCode) {
            case OUTPUT_DEBUG_STRING_EVENT: {
                const OUTPUT_DEBUG_STRING_INFO &info = ev.u.DebugString;
                // One byte more than the string, so it ends in a null even if the read falls
                // short.
                std::vector<char> text(info.nDebugStringLength + 1, '\0');
                SIZE_T got = 0;
                // The client stands still until ContinueDebugEvent, so its buffer is still there
                // to read; it has to be copied before that call.
                ReadProcessMemory(pi.hProcess, info.lpDebugStringData, text.data(),
                                  info.nDebugStringLength, &got);
                if (!info.fUnicode) run.traces.emplace_back(text.data());
                break;
            }
            case CREATE_PROCESS_DEBUG_EVENT:
                // Windows opens this file handle for the debugger, which has to close it; the same
                // goes for each loaded DLL below.
                if (ev.u.CreateProcessInfo.hFile) CloseHandle(ev.u.CreateProcessInfo.hFile);
                break;
            case LOAD_DLL_DEBUG_EVENT:
                if (ev.u.LoadDll.hFile) CloseHandle(ev.u.LoadDll.hFile);
                break;
            case EXCEPTION_DEBUG_EVENT:
                // Starting under a debugger raises a breakpoint exception, which is swallowed
                // here. Other exceptions go back to the client, so a real crash ends it with an
                // exit code the check below reports.
                if (ev.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT)
                    status = DBG_EXCEPTION_NOT_HANDLED;
                break;
            case EXIT_PROCESS_DEBUG_EVENT:
                run.exitCode = ev.u.ExitProcess.dwExitCode;
                exited = true;
                break;
            }
            ContinueDebugEvent(ev.dwProcessId, ev.dwThreadId, status);
        }
        BoxSearch search = {pi.dwProcessId, nullptr};
        EnumWindows(FindRelayBox, reinterpret_cast<LPARAM>(&search));
        if (search.found && !closed.count(search.found)) {
            std::string text;
            // If closing fails, the box is not marked and the next round tries again.
            if (CloseMessageBox(search.found, &text)) {
                closed.insert(search.found);
                run.boxes.push_back(text);
            }
        }
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);

    // Read after the client's exit, so the file is complete. A client that timed out is read as
    // well, for the results it had flushed.
    std::istringstream in(Slurp(results));
    for (std::string l; std::getline(in, l);) {
        // Splits at the first '=', so a value may contain more of them.
        size_t eq = l.find('=');
        if (eq != std::string::npos) run.results[l.substr(0, eq)] = Unescape(l.substr(eq + 1));
    }
    DeleteFileA(results.c_str());
    // These checks apply to each scenario, so the tests need not repeat them. They are EXPECTs
    // because the function returns a value, and the run goes back to the caller even when one
    // fails.
    EXPECT_FALSE(run.timedOut) << args[0] << " did not finish";
    EXPECT_EQ(0u, run.exitCode) << args[0];
    EXPECT_EQ("yes", run["bound24"]) << "the browser's 24 entry points";
    return run;
}

// Compares traces with expected ones, where "{BUILD}" stands for the build time and "{N}"
// for a decimal number.
void ExpectTraces(const std::vector<std::string> &want, const ClientRun &run) {
    // The build time comes from the run's own banner, so the test holds for any build of the DLL
    // and still checks that each place shows the same time.
    std::string build = run.BuildTime();
    std::ostringstream got;
    for (const std::string &t : run.traces) got << "  [" << t << "]\n";
    // Checked first, as the loop below indexes both lists together. The failure prints every trace
    // received.
    ASSERT_EQ(want.size(), run.traces.size()) << got.str();
    for (size_t i = 0; i < want.size(); ++i) {
        std::string w = want[i];
        size_t at = w.find("{BUILD}");
        if (at != std::string::npos) w.replace(at, 7, build);
        at = w.find("{N}");
        const std::string &t = run.traces[i];
        if (at == std::string::npos) {
            EXPECT_EQ(w, t) << "trace " << i << "\n" << got.str();
            continue;
        }
        std::string head = w.substr(0, at), tail = w.substr(at + 3);
        // The text between head and tail must be at least one character, made of digits and minus
        // signs only. For "{N}" plus LF and the trace "16777343" plus LF, the first other
        // character is at index 8, which is 9 minus the tail's 1. The tail must therefore not be
        // empty or begin with a digit or minus sign.
        bool ok = t.size() > head.size() + tail.size() && t.compare(0, head.size(), head) == 0 &&
                  t.compare(t.size() - tail.size(), tail.size(), tail) == 0 &&
                  t.find_first_not_of("-0123456789", head.size()) == t.size() - tail.size();
        EXPECT_TRUE(ok) << "trace " << i << " [" << t << "] against [" << w << "]";
    }
}

bool Contains(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

// Takes the build time from the same run's banner, so the box and the trace have to agree on it.
std::string RelayBox(const ClientRun &run) {
    return "Using relay 127.0.0.1 for Internet services (protocol version 8)\n"
           "Winsock wedge version V0.6 compiled on " + run.BuildTime() + "\n";
}

class Pxward : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so a missing peer gives one clear
    // message and not a series of failed connects.
    void SetUp() override {
        ASSERT_FALSE(PeerDir().empty()) << "PXWARD_PEERS names the relay peers' folder";
        ASSERT_NE(0, PeerPort("relay")) << "the relay peers are not running";
    }
    // Also runs after a failed test, so its settings do not stay behind for other programs that
    // load the shim.
    void TearDown() override { DeleteFileA(IniPath().c_str()); }
};

// ---------------------------------------------------------------------------------------------

struct Export {
    int ordinal;
    const char *name;
};
// The test below fails for an ordinal up to 520 that the DLL exports but this table lacks, so a
// new export needs a row here.
const Export kExports[] = {
    {1, "accept"}, {2, "bind"}, {3, "closesocket"}, {4, "connect"}, {5, "getpeername"},
    {6, "getsockname"}, {7, "getsockopt"}, {8, "htonl"}, {9, "htons"}, {10, "inet_addr"},
    {11, "inet_ntoa"}, {12, "ioctlsocket"}, {13, "listen"}, {14, "ntohl"}, {15, "ntohs"},
    {16, "recv"}, {17, "recvfrom"}, {18, "select"}, {19, "send"}, {20, "sendto"},
    {21, "setsockopt"}, {22, "shutdown"}, {23, "socket"}, {51, "gethostbyaddr"},
    {52, "gethostbyname"}, {53, "getprotobyname"}, {54, "getprotobynumber"},
    {55, "getservbyname"}, {56, "getservbyport"}, {57, "gethostname"},
    {101, "WSAAsyncSelect"}, {102, "WSAAsyncGetHostByAddr"}, {103, "WSAAsyncGetHostByName"},
    {104, "WSAAsyncGetProtoByNumber"}, {105, "WSAAsyncGetProtoByName"},
    {106, "WSAAsyncGetServByPort"}, {107, "WSAAsyncGetServByName"},
    {108, "WSACancelAsyncRequest"}, {109, "WSASetBlockingHook"},
    {110, "WSAUnhookBlockingHook"}, {111, "WSAGetLastError"}, {112, "WSASetLastError"},
    {113, "WSACancelBlockingCall"}, {114, "WSAIsBlocking"}, {115, "WSAStartup"},
    {116, "WSACleanup"}, {151, "__WSAFDIsSet"}, {500, "WEP"},
};

// A plain TEST without the fixture: it loads the DLL into this process just to look up addresses,
// and needs neither the peers nor the ini file.
TEST(PxwardExports, EveryNameAndOrdinalOfTheSocketInterfaceLeadsToTheSameEntry) {
    HMODULE dll = LoadLibraryA("pxward.dll");
    ASSERT_NE(nullptr, dll);
    std::set<int> ordinals;
    for (const Export &e : kExports) {
        FARPROC byName = GetProcAddress(dll, e.name);
        // MAKEINTRESOURCEA packs the number where a name pointer would go, and GetProcAddress
        // treats such a small value as an ordinal.
        FARPROC byOrdinal = GetProcAddress(dll, MAKEINTRESOURCEA(e.ordinal));
        EXPECT_NE(nullptr, byName) << e.name;
        EXPECT_EQ(byName, byOrdinal) << e.name << " @" << e.ordinal;
        ordinals.insert(e.ordinal);
    }
    // Runs a little past the highest ordinal, 500, and covers the gaps, such as 24 to 50.
    for (int ordinal = 1; ordinal <= 520; ++ordinal) {
        if (!ordinals.count(ordinal)) {
            EXPECT_EQ(nullptr, GetProcAddress(dll, MAKEINTRESOURCEA(ordinal))) << "@" << ordinal;
        }
    }
    FreeLibrary(dll);
}

// ---------------------------------------------------------------------------------------------

TEST_F(Pxward, TracesCallsAndResultsAtEachLevel) {
    // Level 1 shows the first of these for each lookup, level 2 all three. The last is the address
    // as a number, so its place is held by {N}.
    const char *gethost2[] = {"gethostbyname\n", "gethostbyname called for 127.0.0.1\n", "{N}\n"};
    for (int level = 0; level <= 2; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        Settings s;
        s.level = level;
        ClientRun run = RunClient(s, {"basic"});
        EXPECT_EQ(0, run.Int("startup"));
        EXPECT_EQ("127.0.0.1", run["ntoa"]);
        EXPECT_EQ(0x3412, run.Int("htons"));
        EXPECT_EQ(WSAEWOULDBLOCK, run.Int("last_error"));
        EXPECT_EQ(1, run.Int("freed"));
        // These two appear even at level 0, as does the unload trace at the end.
        std::vector<std::string> want = {
            "WSAStartup\n", "LoadWSock32: Winsock wedge version V0.6 compiled on {BUILD}\n"};
        if (level >= 1) {
            want.push_back("SOCKSinit - Winsock wedge version V0.6\n Compiled {BUILD}\n");
            for (int host = 0; host < 2; ++host)
                for (int i = 0; i < (level >= 2 ? 3 : 1); ++i) want.push_back(gethost2[i]);
            want.insert(want.end(), {"socket\n", "socket = " + run["socket"] + "\n",
                                     "inet_ntoa\n", "htons\n", "htons = 13330\n",
                                     "inet_addr\n", "0100007F\n", "htonl\n",
                                     "htonl = -2147483648\n", "WSASetLastError\n",
                                     "WSAGetLastError\n", "WSAGetLastError = 10035\n",
                                     "closesocket\n", "closesocket = 0\n", "WSACleanup\n",
                                     "WSACleanup = 0\n"});
        }
        // Sent without a line end. It belongs to the FreeLibrary at the end of "basic"; the
        // "unbound" scenario does not unload the DLL, and its list ends without this trace.
        want.push_back("WEP invoked");
        ExpectTraces(want, run);
        ASSERT_EQ(1u, run.boxes.size());
        EXPECT_EQ(RelayBox(run), run.boxes[0]);
    }
}

TEST_F(Pxward, EachStartUpLoadsTheLibraryAndShowsTheRelayBoxAgain) {
    ClientRun run = RunClient(Settings(), {"twice"});
    EXPECT_EQ(0, run.Int("first"));
    EXPECT_EQ(0, run.Int("second"));
    EXPECT_EQ(2u, run.Count("WSAStartup\n"));
    EXPECT_EQ(2u, run.boxes.size());
}

// Three ways to have no usable library: a file that does not exist, one that lacks a routine, and
// the shim itself.
TEST_F(Pxward, WithoutItsLibraryStartUpFailsAndEveryCallFailsCleanly) {
    struct Case {
        const char *file;
        const char *trace;  // the trace naming the fault, or null
    };
    const Case cases[] = {
        {"nosuch.dll", nullptr},
        {"wslack.dll", "Could not find routine: WSAAsyncSelect in WINSOCK.DLL"},
        {"pxward.dll", nullptr},  // itself: it would forward to itself forever
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        Settings s;
        s.file = c.file;
        ClientRun run = RunClient(s, {"unbound"});
        EXPECT_EQ(WSASYSNOTREADY, run.Int("startup"));
        EXPECT_EQ(1, run.Int("socket_invalid"));
        EXPECT_EQ(WSANOTINITIALISED, run.Int("socket_error"));
        // All of these report failure by SOCKET_ERROR, which is -1.
        for (const char *key : {"connect", "send", "recv", "closesocket", "bind", "listen",
                                "select", "asyncselect", "cleanup"})
            EXPECT_EQ(-1, run.Int(key)) << key;
        EXPECT_EQ(1, run.Int("accept_invalid"));
        EXPECT_EQ(1, run.Int("hostbyname_null"));
        EXPECT_EQ(0, run.Int("isblocking"));
        EXPECT_EQ(WSANOTINITIALISED, run.Int("last_error"));
        EXPECT_EQ("1", run["done"]);
        // Level 0 is in force, so the fault is expected in the traces without debugging switched
        // on.
        std::vector<std::string> want = {
            "WSAStartup\n", "LoadWSock32: Winsock wedge version V0.6 compiled on {BUILD}\n"};
        if (c.trace) want.push_back(c.trace);
        ExpectTraces(want, run);
        // The relay box belongs to a start-up that succeeds.
        EXPECT_TRUE(run.boxes.empty());
    }
}

TEST_F(Pxward, FetchesAPageThroughTheRelay) {
    std::string www = PeerDir() + "/www/";
    struct Case {
        const char *path;
        const char *mode;
    };
    const Case cases[] = {{"/page.html", "blocking"}, {"/big.txt", "blocking"},
                          {"/page.html", "nonblocking"}, {"/big.txt", "nonblocking"}};
    // The log is shared by all tests, so only lines from this index on belong to the four fetches
    // below.
    size_t before = PeerLog("relay.log").size();
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.mode);
        std::string body = TempFile("pxb");
        ClientRun run = RunClient(Settings(), {"fetch", std::to_string(PeerPort("http")), c.path,
                                         c.mode, body});
        EXPECT_EQ(0, run.Int("connect")) << run["error"];
        std::string reply = Slurp(body);
        DeleteFileA(body.c_str());
        // The path's leading slash is skipped, since www already ends in one.
        std::string want = Slurp(www + (c.path + 1));
        ASSERT_FALSE(want.empty());
        EXPECT_EQ(0u, reply.find("HTTP/1.0 200 OK\r\n"));
        size_t bodyAt = reply.find("\r\n\r\n");
        ASSERT_NE(std::string::npos, bodyAt);
        // Compared inside EXPECT_TRUE, so a mismatch prints the size and not two whole bodies.
        EXPECT_TRUE(reply.substr(bodyAt + 4) == want) << "body of " << reply.size() << " bytes";
    }
    std::vector<std::string> log = PeerLog("relay.log");
    // One line per fetch: each connection went through the relay exactly once. It is an ASSERT
    // because the loop below relies on these lines.
    ASSERT_EQ(before + 4, log.size());
    std::string port = std::to_string(PeerPort("http"));
    for (size_t i = before; i < log.size(); ++i) {
        EXPECT_TRUE(Contains(log[i], "\"version\": 8, \"command\": 1, \"port\": " + port +
                                         ", \"address\": \"127.0.0.1\", \"check_ok\": true, "
                                         "\"user\": \"Unknown user\", \"program\": \"VORLAN\""))
            << log[i];
    }
}

TEST_F(Pxward, TracesTheRelayHandshakeAtLevelOne) {
    Settings s;
    s.level = 1;
    std::string body = TempFile("pxb");
    ClientRun run = RunClient(s, {"fetch", std::to_string(PeerPort("http")), "/page.html", "blocking",
                            body});
    DeleteFileA(body.c_str());
    ASSERT_EQ(0, run.Int("connect"));
    std::string all = run.AllTraces();
    // The request goes out in seven sends, and each looks for the socket on the gateway list
    // without finding it, since only connections to the gateway are put there.
    std::string sends;
    for (int i = 0; i < 7; ++i) sends += "send:\nis_in_list\nis_in_list: was not on list\n";
    // Searched for as one unbroken text, so any extra, missing or reordered trace during the
    // handshake fails the test.
    std::string want = std::string("connect: Non network 16 address\n") +
                       "connect: Starting relay protocol\n" + sends +
                       "recv\nrecv\nrecv\nrecv\nrecv\n" +
                       "Success received from Internet relay server\n";
    EXPECT_TRUE(Contains(all, "Connect: ip addr = 0100007F\n         sockaddr = ")) << all;
    EXPECT_TRUE(Contains(all, "remove_from_list\nremove_from_list: list was empty\n" + want))
        << all;
}

TEST_F(Pxward, RelayReplyCodesGiveTheirErrorsAndMessages) {
    struct Case {
        const char *code;  // CODE:MODE
        int rc, error;
        const char *box;
    };
    const Case cases[] = {
        {"91:1", -1, 10060, "Error: received SOCKS_FAIL from Internet relay server\n"},
        {"92:1", -1, 10061, "Error: bad request to Internet relay server\n"},
        {"93:1", -1, 10061, "Error: bad credentials to Internet relay server\n"},
        {"94:1", -1, 10061,
         "Error: your system is not authorized to use the Internet relay server.\n"},
        {"7:1", -1, 10013, "Error: received error code 7 from Internet relay server\n"},
        {"200:1", -1, 10013, "Error: received error code 200 from Internet relay server\n"},
        // The peer answers with version byte 0, which the shim ignores.
        {"90:1", 0, 0, nullptr},
        // The reply split into single bytes is read whole.
        {"90:2", 0, 0, nullptr},
        {"93:2", -1, 10061, "Error: bad credentials to Internet relay server\n"},
        // A relay that closes mid-reply or at once fails the connect, with no box.
        {"90:3", -1, 10054, nullptr},
        {"90:5", -1, 10054, nullptr},
    };
    // One client goes through all the cases, so each also shows that an earlier refusal leaves the
    // shim usable.
    std::vector<std::string> args = {"codes"};
    for (const Case &c : cases) args.push_back(c.code);
    ClientRun run = RunClient(Settings(), args);
    std::vector<std::string> boxes;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        std::string k = c.code;
        EXPECT_EQ(c.rc, run.Int("rc." + k));
        EXPECT_EQ(c.error, run.Int("err." + k));
        EXPECT_EQ(c.rc ? 1 : 0, run.Int("closed." + k)) << "closed after a failure";
        if (c.rc == 0) {
            EXPECT_EQ("ping", run["echo." + k]);
        }
        if (c.box) boxes.push_back(c.box);
    }
    // Guards the begin() + 1 below, which needs at least one box. The first is the start-up box;
    // the rest must match the cases in order, so a box in a case that expects none would show up
    // here as well.
    ASSERT_GE(run.boxes.size(), 1u);
    std::vector<std::string> got(run.boxes.begin() + 1, run.boxes.end());  // after start-up's
    EXPECT_EQ(boxes, got);
}

TEST_F(Pxward, TheCallersBlockingHookCancelsAWaitForASilentRelay) {
    ClientRun run = RunClient(Settings(), {"silent"});
    EXPECT_EQ(-1, run.Int("rc"));
    EXPECT_EQ(WSAEINTR, run.Int("err"));
    EXPECT_EQ(1, run.Int("closed"));
    // At least, not exactly: the cancel is given in the tenth call, and the hook may run again
    // before connect gives up.
    EXPECT_GE(run.Int("hook_calls"), 10);
    // Equal counts mean that WSAIsBlocking was true in each call of the hook.
    EXPECT_EQ(run.Int("hook_calls"), run.Int("hook_saw_blocking"));
    EXPECT_EQ(0, run.Int("blocking_after"));
}

TEST_F(Pxward, NetworkSixteenIsReachedDirectlyUnlessNO16IsSet) {
    Settings s;
    s.level = 1;
    size_t before = PeerLog("relay.log").size();
    // The socket is closed before connect, so a direct connect fails at once on this machine.
    // WSAENOTSOCK is then proof of the route taken, as no relay is involved.
    ClientRun direct = RunClient(s, {"net16", "closed"});
    EXPECT_EQ(-1, direct.Int("rc"));
    EXPECT_EQ(WSAENOTSOCK, direct.Int("err")) << "the real connect saw the closed socket";
    EXPECT_EQ(1u, direct.Count("connect: Network 16 address, using normal connect\n"));
    EXPECT_EQ(0u, direct.Count("connect: Non network 16 address\n"));
    EXPECT_EQ(before, PeerLog("relay.log").size()) << "no relay traffic";

    // The third argument sets NO16 for this one client, which sends the same address through the
    // relay.
    ClientRun relayed = RunClient(s, {"net16", "open"}, "1");
    EXPECT_EQ(-1, relayed.Int("rc"));
    EXPECT_EQ(WSAETIMEDOUT, relayed.Int("err")) << "the relay peer refuses 16.1.2.3";
    EXPECT_EQ(1u, relayed.Count("connect: Non network 16 address\n"));
    std::vector<std::string> log = PeerLog("relay.log");
    ASSERT_EQ(before + 1, log.size());
    EXPECT_TRUE(Contains(log.back(), "\"port\": 80, \"address\": \"16.1.2.3\"")) << log.back();
}

TEST_F(Pxward, ConnectRefusesABadAddressBeforeReadingIt) {
    Settings s;
    // Tracing is at its fullest, so the missing "Connect:" trace at the end means that the address
    // was not read. The capital letter matters, as the search is case-sensitive.
    s.level = 2;
    ClientRun run = RunClient(s, {"badaddr"});
    EXPECT_EQ(-1, run.Int("null"));
    EXPECT_EQ(WSAEFAULT, run.Int("null_err"));
    EXPECT_EQ(-1, run.Int("short"));
    EXPECT_EQ(WSAEAFNOSUPPORT, run.Int("short_err"));
    EXPECT_EQ(-1, run.Int("family"));
    EXPECT_EQ(WSAEAFNOSUPPORT, run.Int("family_err"));
    EXPECT_FALSE(Contains(run.AllTraces(), "Connect:"));
}

TEST_F(Pxward, FtpLoginsGoToTheGatewayWithTheHostInTheFirstUserCommand) {
    Settings s;
    s.level = 2;
    size_t before = PeerLog("gateway.log").size();
    ClientRun run = RunClient(s, {"ftp"});
    // The lengths of the four commands in ClientFtp; the last has no CR and LF.
    const int callerLengths[] = {16, 16, 16, 14};
    for (int i = 0; i < 4; ++i) {
        std::string k = std::to_string(i);
        SCOPED_TRACE("variant " + k);
        // A non-blocking connect is not in use here: the gateway connect completes.
        EXPECT_EQ(0, run.Int("connect." + k));
        EXPECT_EQ("220 FTP gateway ready\r\n", run["greeting." + k]);
        EXPECT_EQ(callerLengths[i], run.Int("user_sent." + k)) << "the caller's length";
        EXPECT_EQ(0u, run["user_reply." + k].find("331 ")) << run["user_reply." + k];
        EXPECT_EQ(16, run.Int("pass_sent." + k));
        EXPECT_EQ(0u, run["pass_reply." + k].find("230 ")) << run["pass_reply." + k];
        EXPECT_EQ(0u, run["pwd_reply." + k].find("257 ")) << run["pwd_reply." + k];
    }
    std::vector<std::string> log = PeerLog("gateway.log");
    std::vector<std::string> users, passes;
    for (size_t i = before; i < log.size(); ++i) {
        size_t at = log[i].find("\"user_line\": \"");
        // 14 is the length of the text searched for, so this takes what lies between it and the
        // next quote.
        if (at != std::string::npos) users.push_back(log[i].substr(at + 14, log[i].find('"', at + 14) - at - 14));
        if (Contains(log[i], "\"client_sent\": \"PASS ")) passes.push_back(log[i]);
    }
    // The log is JSON, where CR and LF appear as backslash sequences, hence the doubled
    // backslashes. The last command had no line end and must arrive with one.
    const std::vector<std::string> wantUsers = {
        "USER anonymous@127.0.0.1\\r\\n", "user anonymous@127.0.0.1\\r\\n",
        "User anonymous@127.0.0.1\\r\\n", "USER anonymous@127.0.0.1\\r\\n"};
    EXPECT_EQ(wantUsers, users);
    ASSERT_EQ(4u, passes.size());
    EXPECT_TRUE(Contains(passes[0], "PASS secret-pw\\r\\n")) << "PASS passes unchanged";

    std::string all = run.AllTraces();
    EXPECT_EQ(4u, run.Count("connect: an FTP port\n"));
    EXPECT_EQ(4u, run.Count("send: socket on list and USER in buf\n"));
    // The command without a line end gains one.
    EXPECT_EQ(4u, run.Count("send: sending 26 bytes - USER anonymous@127.0.0.1\r\n") +
                      run.Count("send: sending 26 bytes - user anonymous@127.0.0.1\r\n") +
                      run.Count("send: sending 26 bytes - User anonymous@127.0.0.1\r\n"));
    // The second LF is the trace's own, after the line end of the data.
    EXPECT_EQ(4u, run.Count("send: sending 16 bytes - PASS ********\r\n\n"));
    EXPECT_FALSE(Contains(all, "secret-pw"));
}

TEST_F(Pxward, TheGatewayListKeepsEachSocketUntilItsUserCommandOrItsClose) {
    Settings s;
    s.level = 1;
    size_t before = PeerLog("gateway.log").size();
    ClientRun run = RunClient(s, {"ftp2"});
    EXPECT_EQ(0, run.Int("connect.a"));
    EXPECT_EQ(0, run.Int("connect.b"));
    // The caller's 12 bytes, not the longer line that goes to the gateway.
    EXPECT_EQ(12, run.Int("sent.a"));
    EXPECT_EQ(12, run.Int("sent.b"));
    EXPECT_EQ(0u, run["reply.a"].find("331 ")) << run["reply.a"];
    EXPECT_EQ(0u, run["reply.b"].find("331 ")) << run["reply.b"];
    std::vector<std::string> log = PeerLog("gateway.log");
    std::string users;
    for (size_t i = before; i < log.size(); ++i)
        if (Contains(log[i], "\"user_line\"")) users += log[i] + "\n";
    EXPECT_TRUE(Contains(users, "USER older@127.0.0.1")) << users;
    EXPECT_TRUE(Contains(users, "USER newer@127.0.0.1")) << users;
    std::string all = run.AllTraces();
    // a, the older entry, is second on the list; b is first; c goes at its closesocket.
    EXPECT_TRUE(Contains(all, "send: socket on list and USER in buf\nremove_from_list\n"
                              "remove_from_list: was on list\n")) << all;
    EXPECT_TRUE(Contains(all, "send: socket on list and USER in buf\nremove_from_list\n"
                              "remove_from_list: was first entry\n")) << all;
    EXPECT_TRUE(Contains(all, "closesocket\nremove_from_list\nremove_from_list: was first "
                              "entry\nclosesocket = 0\n")) << all;
    EXPECT_EQ(0, run.Int("close.c"));
}

TEST_F(Pxward, DataTracesBlankOutPasswordsButTheWireCarriesThem) {
    Settings s;
    s.level = 2;
    ClientRun run = RunClient(s, {"secrets"});
    EXPECT_EQ(0, run.Int("connect"));
    EXPECT_EQ(1, run.Int("echo_same")) << "the relay echoed exactly what was sent";
    EXPECT_EQ(14, run.Int("pass_sent"));
    std::string all = run.AllTraces();
    // The count is that of the real data, while the shown text is shorter because each value is
    // replaced by eight asterisks. The header names keep their case.
    EXPECT_TRUE(Contains(all, "send: sending 115 bytes - GET / HTTP/1.0\r\n"
                              "Authorization: ********\r\nproxy-authorization: ********\r\n"
                              "Accept: */*\r\n\r\n\n")) << all;
    EXPECT_TRUE(Contains(all, "recv: received ")) << all;
    EXPECT_TRUE(Contains(all, "send: sending 14 bytes - PASS ********\r\n\n")) << all;
    // Looks through the traces of both directions, since the relay sends the headers back and recv
    // traces them too.
    for (const char *secret : {"dXNlcjpodW50ZXIy", "cHDyoXu9n1RlgdN0", "hunter2"})
        EXPECT_FALSE(Contains(all, secret)) << secret;
}

TEST_F(Pxward, DataTracesShowAtMostTheirBoundedCopy) {
    Settings s;
    s.level = 2;
    ClientRun run = RunClient(s, {"secrets"});
    EXPECT_EQ(3000, run.Int("bulk_sent"));
    EXPECT_EQ(3000, run.Int("bulk_received"));
    // The trace names the full length but shows just the first 1023 characters. Nothing in the
    // bulk is blanked, so the cut can be checked exactly.
    EXPECT_EQ(1u, run.Count("send: sending 3000 bytes - " + std::string(1023, 'A') + "\n"));
    const std::string head = "recv: received ";
    int received = 0;
    int longest = 0;
    for (const std::string &t : run.traces) {
        if (t.compare(0, head.size(), head) != 0) continue;
        int n = atoi(t.c_str() + head.size());
        // 9 is the length of " bytes - ", so data is the index of the first byte shown.
        size_t data = t.find(" bytes - ") + 9;
        // Skips the echo of the HTTP request, which starts with a G, and keeps the recvs of the
        // bulk.
        if (n <= 0 || t[data] != 'A') continue;
        received += n;
        longest = n > longest ? n : longest;
        // A recv of up to 2047 bytes is shown whole, a longer one cut to 2047; the count in front
        // is the real one in both cases.
        EXPECT_EQ(std::string(static_cast<size_t>(n < 2047 ? n : 2047), 'A') + "\n",
                  t.substr(data));
    }
    EXPECT_EQ(3000, received);
    // Without one recv above 2047 bytes the cut would not have been tried; the pause in
    // ClientSecrets is there to bring one about.
    EXPECT_GT(longest, 2047) << "one recv longer than the trace copy";
}

}  // namespace

int main(int argc, char **argv) {
    // Checked before GoogleTest sees the arguments, so a client runs its scenario and no tests,
    // and does not start clients of its own.
    if (argc > 1 && strcmp(argv[1], "--client") == 0) return ClientMain(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
