// The socket binding under Wine: the real Windows Sockets library and the relay shim bound by
// name, the shim's absence, and the cooperative wait with the real busy pump: while a receive
// waits on a silent server, the window keeps painting and Esc cancels the call.
#include "Net.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "../common/Peers.h"
#include "LoadKit.h"
#include "HTAccess.h"
#include "HTFormat.h"
#include "HTTP.h"
#include "Prefs.h"
#include "WAIT.h"

namespace {

// Binds the socket layer to the system library or to the relay shim and drives real connections
// through it, from single socket calls up to whole page loads. ModuleOf shows which library was
// bound: it finds the module that contains the bound connect function and returns its lower-case
// file name, or an empty string if there is none. The order is the same throughout: set the
// preference and library folder, bind, register the protocol if a page is loaded, then load. The
// live tests need local test servers and fail without them; a second thread posts the input that
// cancels a waiting call.
std::string ModuleOf(const void *address) {
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCSTR>(address), &module))
        return "";
    char path[MAX_PATH] = "";
    GetModuleFileNameA(module, path, sizeof path);
    std::string name = path;
    name = name.substr(name.find_last_of("\\/") + 1);
    for (char &c : name) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return name;
}

// The folder above the test program: the build folder, where pxward.dll is made.
std::string BuildFolder() {
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string dir = path;
    dir = dir.substr(0, dir.find_last_of("\\/"));
    // The first cut removes the program's name and this one its folder: C:\\b\\tests\\net.exe
    // gives C:\\b.
    return dir.substr(0, dir.find_last_of("\\/"));
}

// Closes every message box of one caption that the test thread shows, and counts them.
class BoxCloser {
  public:
    // Create it on the thread that will show the box and before the call that shows it. That call
    // blocks until the box is closed, so the closing has to be done by a second thread.
    explicit BoxCloser(const char *caption) : caption_(caption), thread_(GetCurrentThreadId()) {
        worker_ = std::thread([this] {
            // Gives up after 1200 rounds of 25 ms, about 30 seconds, or as soon as the destructor
            // sets done_.
            for (int i = 0; i < 1200 && !done_; ++i) {
                EnumThreadWindows(thread_, Close, reinterpret_cast<LPARAM>(this));
                Sleep(25);
            }
        });
    }
    ~BoxCloser() {
        done_ = true;
        // The worker uses this object's members, so it must have finished before they are
        // destroyed.
        worker_.join();
    }
    int closed() const { return closed_; }

  private:
    static BOOL CALLBACK Close(HWND hwnd, LPARAM lp) {
        BoxCloser *me = reinterpret_cast<BoxCloser *>(lp);
        char cls[32] = "";
        GetClassNameA(hwnd, cls, sizeof cls);
        wchar_t title[64] = L"";
        // Reads the title without sending the window a message, so the worker does not wait on the
        // thread that owns the box.
        InternalGetWindowText(hwnd, title, 64);
        char narrow[64] = "";
        WideCharToMultiByte(CP_ACP, 0, title, -1, narrow, sizeof narrow, nullptr, nullptr);
        // #32770 is the system's window class for dialogs, message boxes included.
        if (strcmp(cls, "#32770") == 0 && strcmp(narrow, me->caption_) == 0 &&
            IsWindowVisible(hwnd)) {
            PostMessageA(hwnd, WM_COMMAND, IDOK, 0);
            ++me->closed_;
            // Gives the box time to go away, so that the next round does not find and count it
            // again.
            Sleep(100);
        }
        return TRUE;
    }
    const char *caption_;
    DWORD thread_;
    std::atomic<bool> done_{false};
    std::atomic<int> closed_{0};
    std::thread worker_;
};

class NetWin : public ::testing::Test {
  protected:
    void SetUp() override { Prefs_SetDefaults(); }
    void TearDown() override {
        NET_Unbind();
        NET_Bind(0);
        gPrefs.usePXWard = 0;
        // Restores the default library search, so that a later test does not find the shim by
        // accident.
        SetDllDirectoryA(nullptr);
    }
};

}  // namespace

TEST_F(NetWin, BindsTheWindowsSocketLibraryByName) {
    ASSERT_EQ(0, NET_Bind(1));
    EXPECT_EQ(1, NET_IsAvailable());
    EXPECT_EQ(1, NET_HasCooperativeWait());
    NET_WSAData data;
    NET_GetStartupData(&data);
    // Version 1.1 of Windows Sockets, one number in each byte.
    EXPECT_EQ(0x0101, data.wVersion);
    EXPECT_NE('\0', data.szDescription[0]);
    std::string module = ModuleOf(reinterpret_cast<const void *>(NET_Table()->connect));
    // Either name is right, since wsock32.dll can forward its functions to ws2_32.dll.
    EXPECT_TRUE(module == "wsock32.dll" || module == "ws2_32.dll") << module;
    // Port 80 is 0x0050, and swapping its two bytes for network order gives 0x5000.
    EXPECT_EQ(0x5000, NET_htons(0x50));
    EXPECT_EQ(0, NET_Unbind());
    EXPECT_EQ(0, NET_IsAvailable());
}

TEST_F(NetWin, AbsentRelayShimMeansNoNetwork) {
    gPrefs.usePXWard = 1;
    // The build folder is not on the library search path here. Binding still returns 0, so the
    // missing network shows in NET_IsAvailable and in the refused socket, not in this result.
    EXPECT_EQ(0, NET_Bind(1));
    EXPECT_EQ(0, NET_IsAvailable());
    EXPECT_EQ(NET_INVALID_SOCKET, NET_socket(NET_AF_INET, NET_SOCK_STREAM, NET_IPPROTO_TCP));
}

TEST_F(NetWin, RelayShimBesideTheProgramIsBoundByName) {
    std::string folder = BuildFolder();
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((folder + "\\pxward.dll").c_str()))
        << folder;
    // Must come before NET_Bind, which looks the shim up by name alone.
    SetDllDirectoryA(folder.c_str());
    gPrefs.usePXWard = 1;
    BoxCloser closer("INTERNET Relay");  // the shim announces its relay at start-up
    ASSERT_EQ(0, NET_Bind(1));
    EXPECT_EQ(1, NET_IsAvailable());
    EXPECT_EQ("pxward.dll", ModuleOf(reinterpret_cast<const void *>(NET_Table()->connect)));
    EXPECT_EQ(1, NET_HasCooperativeWait());
    EXPECT_EQ(0, NET_Unbind());
}


TEST_F(NetWin, LiveWaitKeepsPaintingAndEscCancels) {
    const peers::Ports &ports = peers::Get();
    ASSERT_TRUE(ports.ok()) << "no test servers (tests/peers/http-peers)";

    loadkit::PaintingWindow painting;
    HWND window = painting.hwnd();
    ASSERT_NE(nullptr, window);

    ASSERT_EQ(0, NET_Bind(1));
    NET_SOCKET s = NET_socket(NET_AF_INET, NET_SOCK_STREAM, NET_IPPROTO_TCP);
    ASSERT_NE(NET_INVALID_SOCKET, s);
    NET_sockaddr_in in{};
    in.sin_family = NET_AF_INET;
    in.sin_port = NET_htons(static_cast<uint16_t>(ports.fixture));
    in.sin_addr = NET_inet_addr("127.0.0.1");
    NET_sockaddr address;
    // The calls take the general address type, so the bytes are copied over instead of casting
    // between the structures.
    memcpy(&address, &in, sizeof address);
    ASSERT_EQ(0, NET_connect(s, &address, sizeof address));
    const char request[] = "GET /silent?ms=8000 HTTP/1.0\r\n\r\n";
    ASSERT_EQ(static_cast<int>(sizeof request - 1), NET_send(s, request, sizeof request - 1, 0));

    // Counting starts here so that paints from creating the window and connecting are left out.
    loadkit::PaintingWindow::paints() = 0;
    // This thread is about to block in NET_recv, so another has to supply the key. Posting puts it
    // in the queue of the window's thread, where the busy pump finds it.
    std::thread esc([window] {
        Sleep(600);
        PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    });
    DWORD start = GetTickCount();
    char buffer[64];
    int got;
    {
        WaitFrameGuard frame(1, "Reading");
        got = NET_recv(s, buffer, sizeof buffer, 0);
    }
    DWORD elapsed = GetTickCount() - start;
    esc.join();
    EXPECT_EQ(-1, got);
    // Read before NET_closesocket, as a later socket call may replace the error.
    EXPECT_EQ(NET_WSAEINTR, NET_WSAGetLastError());
    // The server is asked to stay silent for 8 seconds and Esc comes after 0.6, so returning
    // within 5 points to the cancel and not to a reply.
    EXPECT_LT(elapsed, 5000u);
    // A repaint every 30 ms allows about twenty in 600 ms; asking for 3 leaves room for a slow
    // machine.
    EXPECT_GE(loadkit::PaintingWindow::paints(), 3) << "the window did not paint while the call waited";

    NET_closesocket(s);
}

namespace {

std::string SiteFileAt(const std::string &path) { return loadkit::FileBytes(path); }

std::string SiteFile(const std::string &name) { return SiteFileAt("Z:" + peers::Get().site + "/" + name); }

}  // namespace

TEST_F(NetWin, LivePagesLoadThroughTheWindowsSocketLibrary) {
    ASSERT_TRUE(peers::Get().ok()) << "no test servers (tests/peers/http-peers)";
    ASSERT_EQ(0, NET_Bind(1));
    HTAccess_deleteAll();
    HTRegisterProtocol(&HTTP);
    // By name too: the lookup runs on its helper thread while the hook keeps running.
    for (const char *name : {"page.html", "large.bin", "localhost/other.html"}) {
        loadkit::Collected got;
        HTRequest *request = loadkit::CollectingRequest(&got);
        std::string file = name, host = "127.0.0.1";
        // The prefix picks the host and is then cut off: localhost/other.html becomes host
        // localhost and file other.html. It is 10 characters long.
        if (file.compare(0, 10, "localhost/") == 0) {
            host = "localhost";
            file = file.substr(10);
        }
        std::string address = "http://" + host + ":" + std::to_string(peers::Get().nginx) + "/" + file;
        EXPECT_EQ(1, HTLoadAbsolute(address.c_str(), request)) << name;
        EXPECT_EQ(1, got.freed) << name;
        // Compared inside EXPECT_TRUE so that a mismatch reports a size and does not print the
        // whole of a large file.
        EXPECT_TRUE(SiteFile(file) == got.bytes) << name << ": " << got.bytes.size() << " bytes";
        HTRequest_delete(request);
    }
    HTAccess_deleteAll();
}

namespace {

// The relay peers of the shim's tests (tests/peers/relay-peers): the relay's port.
int RelayPort() {
    const char *dir = getenv("PXWARD_PEERS");
    // Returns 0 when the variable is unset or the key is not found; the caller takes that as no
    // relay.
    if (!dir) return 0;
    std::string json = SiteFileAt(std::string("Z:") + dir + "/ports.json");
    size_t at = json.find("\"relay\": ");
    // The key with its quotes, colon and space is 9 characters long, so the number begins right
    // after it.
    return at == std::string::npos ? 0 : atoi(json.c_str() + at + 9);
}

std::string WindowsFile(const char *name) {
    char dir[MAX_PATH] = "";
    GetWindowsDirectoryA(dir, sizeof dir);
    return std::string(dir) + "\\" + name;
}

}  // namespace

TEST_F(NetWin, LiveRelayShimCarriesAPageLoad) {
    ASSERT_TRUE(peers::Get().ok()) << "no test servers (tests/peers/http-peers)";
    int relay = RelayPort();
    ASSERT_NE(0, relay) << "no relay peer (tests/peers/relay-peers)";
    std::string ini = WindowsFile("socks32.ini");
    // Keeps the present settings for the end of the test. If the file does not exist, this holds
    // the text "(missing PATH)" instead.
    std::string saved = SiteFileAt(ini);
    {
        FILE *fp = fopen(ini.c_str(), "wb");
        ASSERT_NE(nullptr, fp);
        // Written before the shim is bound, so that its settings are in place when it starts.
        fprintf(fp, "[Debug]\r\nFlag=0\r\n[SocksServer]\r\nHost=127.0.0.1\r\nPort=%d\r\n", relay);
        fclose(fp);
    }
    SetDllDirectoryA(BuildFolder().c_str());
    gPrefs.usePXWard = 1;
    {
        BoxCloser closer("INTERNET Relay");
        ASSERT_EQ(0, NET_Bind(1));
    }
    ASSERT_EQ("pxward.dll", ModuleOf(reinterpret_cast<const void *>(NET_Table()->connect)));
    HTAccess_deleteAll();
    HTRegisterProtocol(&HTTP);
    loadkit::Collected got;
    HTRequest *request = loadkit::CollectingRequest(&got);
    std::string address = "http://127.0.0.1:" + std::to_string(peers::Get().nginx) + "/page.html";
    EXPECT_EQ(1, HTLoadAbsolute(address.c_str(), request));
    EXPECT_TRUE(SiteFile("page.html") == got.bytes) << got.bytes;
    HTRequest_delete(request);
    HTAccess_deleteAll();
    std::string log = SiteFileAt(std::string("Z:") + getenv("PXWARD_PEERS") + "/relay.log");
    // The page server's port in the relay's log shows that the load went through the relay; a
    // direct connection would give the same page.
    EXPECT_NE(std::string::npos, log.find(std::to_string(peers::Get().nginx))) << log;

    NET_Unbind();
    // A file that was not there before is deleted, as writing the marker text back would leave a
    // broken settings file behind.
    if (saved.compare(0, 9, "(missing ") == 0) {
        DeleteFileA(ini.c_str());
    } else {
        FILE *fp = fopen(ini.c_str(), "wb");
        if (fp) {
            fwrite(saved.data(), 1, saved.size(), fp);
            fclose(fp);
        }
    }
}

TEST_F(NetWin, LiveRightButtonCancelsASlowLoadWhileTheWindowPaints) {
    ASSERT_TRUE(peers::Get().ok()) << "no test servers (tests/peers/http-peers)";
    loadkit::PaintingWindow painting;
    HWND window = painting.hwnd();
    ASSERT_NE(nullptr, window);
    ASSERT_EQ(0, NET_Bind(1));
    HTAccess_deleteAll();
    HTRegisterProtocol(&HTTP);

    loadkit::Collected got;
    HTRequest *request = loadkit::CollectingRequest(&got);
    // 300 bytes, one every 20 ms: six seconds unless cancelled.
    std::string address = "http://127.0.0.1:" + std::to_string(peers::Get().fixture) +
                          "/trickle?n=300&ms=20";
    loadkit::PaintingWindow::paints() = 0;
    std::thread click([window] {
        Sleep(800);
        // Arrives after about 800 ms, when roughly 40 of the 300 bytes can have come at one every
        // 20 ms.
        PostMessageA(window, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(10, 10));
    });
    DWORD start = GetTickCount();
    int loaded;
    {
        WaitFrameGuard frame(1, "Accessing URL: trickle");
        loaded = HTLoadAbsolute(address.c_str(), request);
    }
    DWORD elapsed = GetTickCount() - start;
    click.join();
    EXPECT_EQ(0, loaded);
    // A cancelled load must end its sink through abort and not free as well, since each of them
    // deletes the sink.
    EXPECT_EQ(1, got.aborted);
    EXPECT_EQ(0, got.freed);
    EXPECT_GT(got.bytes.size(), 0u);  // some had come, the rest never will
    EXPECT_LT(got.bytes.size(), 300u);
    EXPECT_LT(elapsed, 5000u);
    EXPECT_GE(loadkit::PaintingWindow::paints(), 3) << "the window did not paint while the load waited";

    HTRequest_delete(request);
    HTAccess_deleteAll();
    // The flag is shared by the whole program, so it is cleared to keep this cancel from reaching
    // later loads.
    HTInterrupted = 0;
}
