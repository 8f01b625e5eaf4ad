// The socket binding: which library is loaded and when it is refused, the stubs, the start-up
// warning, the blocking hook, and the cooperative wait of the wrappers (the hook runs while a
// call waits, and a cancel from the progress module ends the call with WSAEINTR).
#include "Net.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "../common/TestFrontEnd.h"
#include "ErrRecorder.h"
#include "NetFake.h"
#include "Prefs.h"
#include "WAIT.h"

namespace {

// A loopback listener of our own, for the binding's mechanics (the protocol clients meet real
// servers in their own tests).
class Listener {
  public:
    // The port field stays zero, so the system picks a free port and getsockname reads it back.
    // Tests can then run side by side without agreeing on a number.
    Listener() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in in{};
        in.sin_family = AF_INET;
        in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr *>(&in), sizeof in);
        // From here the kernel completes connections by itself and queues them. A test can
        // therefore connect first and call acceptOne afterwards on the same thread.
        listen(fd_, 4);
        socklen_t size = sizeof in;
        getsockname(fd_, reinterpret_cast<sockaddr *>(&in), &size);
        port_ = ntohs(in.sin_port);
    }
    ~Listener() {
        if (peer_ >= 0) close(peer_);
        close(fd_);
    }
    uint16_t port() const { return port_; }
    // The accepted descriptor is kept in peer_ and closed by the destructor, so a test must not
    // close it. There is room for one peer: call this once per listener.
    int acceptOne() { return peer_ = accept(fd_, nullptr, nullptr); }

  private:
    int fd_ = -1;
    int peer_ = -1;
    uint16_t port_ = 0;
};

// Uses the system's htons and htonl rather than the binding's, because a test may call this while
// the stubs are in place, and NET_htons then returns 0. The copy takes sizeof raw bytes, so
// NET_sockaddr_in must be no smaller than NET_sockaddr.
NET_sockaddr LoopbackAddress(uint16_t port) {
    NET_sockaddr_in in{};
    in.sin_family = NET_AF_INET;
    in.sin_port = htons(port);
    in.sin_addr = htonl(INADDR_LOOPBACK);
    NET_sockaddr raw;
    memcpy(&raw, &in, sizeof raw);
    return raw;
}

std::atomic<int> g_hookCalls{0};
int NET_API CountingHook(void) {
    ++g_hookCalls;
    return 0;
}

int g_pumps = 0;
int g_cancelAfterPumps = 1;
// With g_cancelAfterPumps at 3, the first two calls return 0 and the third and every later one
// return 1, so the gesture stays on once it has begun.
int CancellingPump() { return ++g_pumps >= g_cancelAfterPumps ? 1 : 0; }

// Progress hooks whose pump reports a cancel gesture, as Esc would in the program.
class CancelByPump {
  public:
    // The counter and threshold are set before the hooks go in, so the first pump already counts
    // from zero. The whole progress record is replaced: every hook except the pump is empty while
    // this object lives.
    explicit CancelByPump(int afterPumps) {
        g_pumps = 0;
        g_cancelAfterPumps = afterPumps;
        WAIT_Hooks hooks{};
        hooks.pump = CancellingPump;
        previous_ = FrontEnd_current()->progress;
        TestFrontEnd_change([&hooks](FrontEnd &t) { t.progress = hooks; });
    }
    ~CancelByPump() {
        // The busy state ends while the test's hooks are still installed, so the restored hooks
        // never see the end of a wait they did not see begin.
        WAIT_AfterMessage();
        const WAIT_Hooks previous = previous_;
        TestFrontEnd_change([previous](FrontEnd &t) { t.progress = previous; });
    }

  private:
    WAIT_Hooks previous_{};
};

class NetBinding : public ::testing::Test {
  protected:
    void SetUp() override {
        Prefs_SetDefaults();
        g_hookCalls = 0;
    }
    // Runs after the test body's locals are gone, also when an ASSERT has left the body early.
    // After a FakeNetScope the binding is already undone, so NET_Unbind has to accept a second
    // call.
    void TearDown() override {
        NET_Unbind();
        gPrefs.usePXWard = 0;
    }
};

}  // namespace

TEST_F(NetBinding, LocalOnlyLoadsNothingAndEveryCallFailsAtOnce) {
    FakeNetScope scope;
    ErrRecorder errors;
    // Choosing local-only operation is a success, not an error: the result is 0 and only
    // NET_IsAvailable tells that there is no network.
    EXPECT_EQ(0, NET_Bind(0));
    EXPECT_EQ(0, NET_IsAvailable());
    EXPECT_TRUE(scope.fake().loads.empty());
    EXPECT_TRUE(ErrRecorder::texts().empty());

    EXPECT_EQ(NET_INVALID_SOCKET, NET_socket(NET_AF_INET, NET_SOCK_STREAM, NET_IPPROTO_TCP));
    NET_sockaddr address = LoopbackAddress(80);
    EXPECT_EQ(-1, NET_connect(3, &address, sizeof address));
    char buffer[4];
    EXPECT_EQ(-1, NET_recv(3, buffer, sizeof buffer, 0));
    EXPECT_EQ(-1, NET_send(3, buffer, sizeof buffer, 0));
    EXPECT_EQ(-1, NET_closesocket(3));
    EXPECT_EQ(nullptr, NET_gethostbyname("localhost"));
    EXPECT_EQ(0, NET_htons(80));
    // The stub answers 0, not the all-ones value that inet_addr normally gives for a bad address,
    // so a caller cannot detect the unbound state by testing for that value.
    EXPECT_EQ(0u, NET_inet_addr("127.0.0.1"));
    EXPECT_EQ(0, NET_WSAIsBlocking());
    EXPECT_EQ(nullptr, NET_WSASetBlockingHook(CountingHook));
    EXPECT_EQ(0, NET_Unbind());
}

TEST_F(NetBinding, NativeAdaptersBindAsTheSocketLibrary) {
    ErrRecorder errors;
    // There is no FakeNetScope here: this goes through the platform's own loader and adapters.
    ASSERT_EQ(0, NET_Bind(1));
    EXPECT_EQ(1, NET_IsAvailable());
    EXPECT_EQ(1, NET_HasCooperativeWait());
    NET_WSAData data;
    NET_GetStartupData(&data);
    EXPECT_EQ(0x0101, data.wVersion);
    EXPECT_STREQ("POSIX sockets", data.szDescription);
    // A null destination must be accepted and ignored.
    NET_GetStartupData(nullptr);
    EXPECT_EQ(htons(8080), NET_htons(8080));
    EXPECT_EQ(htonl(0x7f000001), NET_inet_addr("127.0.0.1"));
    EXPECT_TRUE(ErrRecorder::texts().empty());
    EXPECT_EQ(0, NET_Unbind());
    EXPECT_EQ(0, NET_IsAvailable());
    // After shutdown the table holds stubs again, never an unloaded library.
    EXPECT_EQ(NET_INVALID_SOCKET, NET_socket(NET_AF_INET, NET_SOCK_STREAM, NET_IPPROTO_TCP));
}

TEST_F(NetBinding, RelayShimSettingLoadsOnlyTheShim) {
    FakeNetScope scope;
    scope.fake().absentFiles = {"pxward.dll"};
    gPrefs.usePXWard = 1;
    EXPECT_EQ(0, NET_Bind(1));
    EXPECT_EQ(0, NET_IsAvailable());
    // The platform's library is not tried instead.
    EXPECT_EQ(std::vector<std::string>{"pxward.dll"}, scope.fake().loads);

    scope.fake().absentFiles.clear();
    // The failed attempt is still on record. Without clearing it the list would hold the name
    // twice and the comparison below would fail.
    scope.fake().loads.clear();
    EXPECT_EQ(0, NET_Bind(1));
    EXPECT_EQ(1, NET_IsAvailable());
    EXPECT_EQ(std::vector<std::string>{"pxward.dll"}, scope.fake().loads);
}

TEST_F(NetBinding, ALibraryLackingAnyOneEntryPointIsNotUsed) {
    // The name select must stay out of NET_FunctionNames, since the next test expects a binding
    // without it to be available.
    for (const char *name : NET_FunctionNames) {
        // A new scope for each name clears the recorded calls and unbinds at the end of the pass,
        // so one refusal cannot influence the next.
        FakeNetScope scope;
        scope.fake().missing = {name};
        ErrRecorder errors;
        // A refused library still returns 0. The return value reports a failed start-up, while
        // NET_IsAvailable reports whether a library is in use.
        EXPECT_EQ(0, NET_Bind(1)) << name;
        EXPECT_EQ(0, NET_IsAvailable()) << name;
        EXPECT_EQ(NET_INVALID_SOCKET, NET_socket(NET_AF_INET, NET_SOCK_STREAM, NET_IPPROTO_TCP))
            << name;
        // The library stays loaded; start-up, not the binding, tells the user.
        EXPECT_TRUE(scope.fake().unloads.empty()) << name;
        EXPECT_TRUE(ErrRecorder::texts().empty()) << name;
    }
}

TEST_F(NetBinding, WithoutSelectTheWrappersBlockPlainly) {
    FakeNetScope scope;
    scope.fake().missing = {"select"};
    ASSERT_EQ(0, NET_Bind(1));
    EXPECT_EQ(1, NET_IsAvailable());
    EXPECT_EQ(0, NET_HasCooperativeWait());

    Listener listener;
    NET_SOCKET s = NET_socket(NET_AF_INET, NET_SOCK_STREAM, NET_IPPROTO_TCP);
    NET_sockaddr address = LoopbackAddress(listener.port());
    ASSERT_EQ(0, NET_connect(s, &address, sizeof address));
    int peer = listener.acceptOne();
    // The delay gives the receive time to start waiting before data arrives. The thread must be
    // joined before the listener ends, since the listener closes the descriptor the thread sends
    // on.
    std::thread later([peer] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        send(peer, "late", 4, 0);
    });
    char buffer[8];
    EXPECT_EQ(4, NET_recv(s, buffer, sizeof buffer, 0));
    later.join();
    EXPECT_EQ(0, g_hookCalls.load());
    NET_closesocket(s);
}

namespace {
// WSAStartup hands back its error code directly instead of leaving it for WSAGetLastError, so the
// replacement returns the code itself.
int NET_API FailingStartup(uint16_t, NET_WSAData *) { return 10091; }  // WSASYSNOTREADY
}

TEST_F(NetBinding, FailedStartupWarnsAndKeepsTheLibrary) {
    FakeNetScope scope;
    scope.fake().overrides["WSAStartup"] = AsEntry(FailingStartup);
    ErrRecorder errors;
    // Compare a missing library, which gives 0 and is unavailable: here the library is bound, so
    // the result is -1 and yet NET_IsAvailable stays 1.
    EXPECT_EQ(-1, NET_Bind(1));
    EXPECT_EQ(1, NET_IsAvailable());
    // This must stop the test on a mismatch, because the next check reads element 0.
    ASSERT_EQ(1u, ErrRecorder::texts().size());
    EXPECT_EQ("Failed to initialize WinSock DLL.  Your TCP/IP network may not be functioning "
              "properly.  Please check with your system administrator.",
              ErrRecorder::texts()[0]);
}

TEST_F(NetBinding, SixteenBitSubsystemNeedsItsStackLibrary) {
    {
        FakeNetScope scope;
        scope.fake().needs16 = 1;
        scope.fake().absentFiles = {"winsock.dll"};
        EXPECT_EQ(0, NET_Bind(1));
        EXPECT_EQ(0, NET_IsAvailable());
        EXPECT_EQ(std::vector<std::string>{"winsock.dll"}, scope.fake().loads);
    }
    {
        FakeNetScope scope;
        scope.fake().needs16 = 1;
        EXPECT_EQ(0, NET_Bind(1));
        EXPECT_EQ(1, NET_IsAvailable());
        // The 16-bit library is only a probe: it is loaded first, released again, and the calls
        // are bound from wsock32.dll. The single unload recorded below is that release.
        EXPECT_EQ((std::vector<std::string>{"winsock.dll", "wsock32.dll"}), scope.fake().loads);
        EXPECT_EQ(std::vector<std::string>{"library"}, scope.fake().unloads);
    }
}

namespace {
NET_HookProc g_libraryHook = nullptr;
// Keeps the library's contract of returning the hook it replaces. The binding needs that value to
// restore the earlier hook when it unbinds.
NET_HookProc NET_API RecordingSetHook(NET_HookProc hook) {
    NET_HookProc previous = g_libraryHook;
    g_libraryHook = hook;
    return previous;
}
}  // namespace

TEST_F(NetBinding, InstallsItsBlockingHookAndPutsThePreviousBack) {
    FakeNetScope scope;
    scope.fake().overrides["WSASetBlockingHook"] = AsEntry(RecordingSetHook);
    // Plays a hook that was there before the binding, so it has to be set before NET_Bind.
    g_libraryHook = CountingHook;
    ASSERT_EQ(0, NET_Bind(1));
    EXPECT_EQ(NET_BlockingHook, g_libraryHook);
    EXPECT_EQ(0, NET_Unbind());
    EXPECT_EQ(CountingHook, g_libraryHook);
}

TEST_F(NetBinding, WaitingCallsRunTheHookBetweenSlices) {
    ASSERT_EQ(0, NET_Bind(1));
    // Has to follow NET_Bind, which installs the binding's own hook and would replace this one.
    NET_WSASetBlockingHook(CountingHook);
    Listener listener;
    NET_SOCKET s = NET_socket(NET_AF_INET, NET_SOCK_STREAM, NET_IPPROTO_TCP);
    NET_sockaddr address = LoopbackAddress(listener.port());
    ASSERT_EQ(0, NET_connect(s, &address, sizeof address));
    int peer = listener.acceptOne();
    std::thread later([peer] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        send(peer, "slow", 4, 0);
    });
    char buffer[8];
    EXPECT_EQ(4, NET_recv(s, buffer, sizeof buffer, 0));
    later.join();
    EXPECT_EQ(0, memcmp(buffer, "slow", 4));
    // 200 ms in slices of at most 20 ms.
    EXPECT_GE(g_hookCalls.load(), 5);
    EXPECT_EQ(0, NET_closesocket(s));
}

TEST_F(NetBinding, CancelFromTheProgressModuleEndsAWaitingReceive) {
    ASSERT_EQ(0, NET_Bind(1));
    Listener listener;
    NET_SOCKET s = NET_socket(NET_AF_INET, NET_SOCK_STREAM, NET_IPPROTO_TCP);
    NET_sockaddr address = LoopbackAddress(listener.port());
    ASSERT_EQ(0, NET_connect(s, &address, sizeof address));
    listener.acceptOne();  // and then never send

    // The peer stays silent, so only the cancel can end the receive: pumps 1 and 2 let it wait,
    // pump 3 ends it. The frame below is declared later and so closes before the hooks are
    // restored.
    CancelByPump cancel(3);
    WaitFrameGuard frame(1, "Reading");
    auto start = std::chrono::steady_clock::now();
    char buffer[8];
    EXPECT_EQ(-1, NET_recv(s, buffer, sizeof buffer, 0));
    // Read before NET_closesocket, which may set an error of its own.
    EXPECT_EQ(NET_WSAEINTR, NET_WSAGetLastError());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_GE(g_pumps, 3);
    EXPECT_EQ(0, NET_WSAIsBlocking());
    NET_closesocket(s);
}

TEST_F(NetBinding, ConnectWaitsCooperativelyAndReportsRefusal) {
    ASSERT_EQ(0, NET_Bind(1));
    uint16_t closedPort;
    {
        // Opening and closing a listener yields a port number that was just free and that nobody
        // listens on any more, so the connection is refused.
        Listener gone;
        closedPort = gone.port();
    }
    NET_SOCKET s = NET_socket(NET_AF_INET, NET_SOCK_STREAM, NET_IPPROTO_TCP);
    NET_sockaddr address = LoopbackAddress(closedPort);
    EXPECT_EQ(-1, NET_connect(s, &address, sizeof address));
    EXPECT_EQ(NET_WSAECONNREFUSED, NET_WSAGetLastError());
    NET_closesocket(s);
}

namespace {
NET_hostent *NET_API SlowLookup(const char *) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    return nullptr;
}
}  // namespace

TEST_F(NetBinding, HostLookupKeepsTheHookRunningAndCanBeCancelled) {
    {
        ASSERT_EQ(0, NET_Bind(1));
        // The entry belongs to the library, so everything needed from it is checked or copied
        // before NET_Unbind.
        NET_hostent *h = NET_gethostbyname("localhost");
        ASSERT_NE(nullptr, h);
        EXPECT_EQ(NET_AF_INET, h->h_addrtype);
        EXPECT_EQ(4, h->h_length);
        uint32_t address;
        memcpy(&address, h->h_addr_list[0], 4);
        EXPECT_EQ(htonl(0x7f000001), address);
        NET_Unbind();
    }
    FakeNetScope scope;
    scope.fake().overrides["gethostbyname"] = AsEntry(SlowLookup);
    ASSERT_EQ(0, NET_Bind(1));
    CancelByPump cancel(2);
    WaitFrameGuard frame(1, "Looking up");
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(nullptr, NET_gethostbyname("slow.example"));
    EXPECT_EQ(NET_WSAEINTR, NET_WSAGetLastError());
    // The lookup sleeps 1500 ms, so returning within 1200 ms proves that the caller did not wait
    // for it. The lookup therefore has to run on another thread, which may still be asleep when
    // the call returns.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1200));
}
