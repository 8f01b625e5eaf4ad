// The error reports as real message boxes under Wine: a watcher thread finds each box by its
// caption among this thread's windows, reads its text and owner, and closes it. Whatever
// happens, the watcher closes every box of the test thread before it gives up.
#include "ERR.h"
#include "ERRWin.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "../common/TestFrontEnd.h"
#include "ShellWindows.h"
#include "errtexts.h"

namespace {

const UINT kIconControl = 1088;  // the message box's icon, beside its text (0xFFFF)

struct BoxSeen {
    bool found = false;
    std::string text;
    HWND owner = nullptr;
    HICON icon = nullptr;
};

class BoxWatcher {
  public:
    explicit BoxWatcher(const char *caption) : caption_(caption), thread_(GetCurrentThreadId()) {
        worker_ = std::thread([this] { Watch(); });
    }
    ~BoxWatcher() {
        done_ = true;
        if (worker_.joinable()) worker_.join();
    }
    // Waits until the box was seen and closed (or the watcher gave up).
    const BoxSeen &Result() {
        done_ = true;
        if (worker_.joinable()) worker_.join();
        return seen_;
    }

  private:
    struct Search {
        const char *caption;
        HWND box;
    };
    static BOOL CALLBACK FindBox(HWND hwnd, LPARAM lp) {
        Search *s = reinterpret_cast<Search *>(lp);
        char cls[32] = "";
        GetClassNameA(hwnd, cls, sizeof cls);
        // Read the title without sending a message: the test thread may be blocked waiting
        // for this one.
        wchar_t title[64] = L"";
        InternalGetWindowText(hwnd, title, 64);
        char narrow[64] = "";
        WideCharToMultiByte(CP_ACP, 0, title, -1, narrow, sizeof narrow, nullptr, nullptr);
        if (strcmp(cls, "#32770") == 0 && (!s->caption || strcmp(narrow, s->caption) == 0)) {
            s->box = hwnd;
            return FALSE;
        }
        return TRUE;
    }
    HWND Find(const char *caption) {
        Search s{caption, nullptr};
        EnumThreadWindows(thread_, FindBox, reinterpret_cast<LPARAM>(&s));
        return s.box;
    }
    void Watch() {
        DWORD start = GetTickCount();
        while (GetTickCount() - start < 10000) {
            HWND box = Find(caption_);
            if (box && IsWindowVisible(box)) {
                Sleep(50);  // let the box finish setting itself up
                char text[2048] = "";
                GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
                seen_.text = text;
                seen_.owner = GetWindow(box, GW_OWNER);
                seen_.icon = reinterpret_cast<HICON>(SendDlgItemMessageA(box, kIconControl, STM_GETICON, 0, 0));
                seen_.found = true;
                PostMessageA(box, WM_COMMAND, IDOK, 0);
                break;
            }
            if (done_ && !box) break;  // the test went on without a box
            Sleep(10);
        }
        // Never leave a modal box behind, whatever it says.
        for (int i = 0; i < 200; ++i) {
            HWND box = Find(nullptr);
            if (!box) {
                if (done_) return;
            } else {
                PostMessageA(box, WM_COMMAND, IDOK, 0);
                PostMessageA(box, WM_CLOSE, 0, 0);
            }
            Sleep(25);
        }
    }

    const char *caption_;
    DWORD thread_;
    std::atomic<bool> done_{false};
    BoxSeen seen_;
    std::thread worker_;
};

class ERRWinTest : public ::testing::Test {
  protected:
    void SetUp() override {
        frame_ = CreateWindowA("STATIC", "Error frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 300, 200,
                               nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(nullptr, frame_);
        Shell_SetFrameWindow(frame_);
        TestFrontEnd_change([](FrontEnd &t) { t.errors = ERRWin_Hooks(nullptr); });
    }
    void TearDown() override {
        TestFrontEnd_reset();
        Shell_SetFrameWindow(nullptr);
        DestroyWindow(frame_);
    }
    HWND frame_ = nullptr;
};

}  // namespace

TEST_F(ERRWinTest, LoadFailureShowsOnTheFrameWithTheProgramCaption) {
    BoxWatcher watcher("Vorlan");
    ERR_Report(ERR_LOAD_FAILED, "http://example.invalid/page.html", nullptr);
    const BoxSeen &box = watcher.Result();
    ASSERT_TRUE(box.found);
    EXPECT_EQ("The attempt to load 'http://example.invalid/page.html' failed.", box.text);
    EXPECT_EQ(frame_, box.owner);
    EXPECT_EQ(LoadIconA(nullptr, IDI_EXCLAMATION), box.icon);
}

TEST_F(ERRWinTest, InternalErrorReadsTheProgramsStringTable) {
    BoxWatcher watcher("Error!");
    ERR_Internal(0, 65299);
    const BoxSeen &box = watcher.Result();
    ASSERT_TRUE(box.found);
    EXPECT_EQ("ERROR. (0x00000000 - 0xff13)\nCannot copy current window.", box.text);
    EXPECT_EQ(frame_, box.owner);
    EXPECT_EQ(LoadIconA(nullptr, IDI_HAND), box.icon);
}

TEST_F(ERRWinTest, InternalErrorWithoutATextSaysSo) {
    BoxWatcher watcher("Error!");
    ERR_Internal(5, 4242);
    const BoxSeen &box = watcher.Result();
    ASSERT_TRUE(box.found);
    EXPECT_EQ("ERROR. (0x00000005 - 0x1092)\n--No Error Message Text Available--", box.text);
}

TEST_F(ERRWinTest, WarningIsOwnedByTheWindowGiven) {
    HWND other = CreateWindowA("STATIC", "Other owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 400, 50, 200, 100,
                               nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(nullptr, other);
    {
        BoxWatcher watcher("Warning!");
        ERR_Warning("Careful with that.", other);
        const BoxSeen &box = watcher.Result();
        ASSERT_TRUE(box.found);
        EXPECT_EQ("Careful with that.", box.text);
        EXPECT_EQ(other, box.owner);
    }
    DestroyWindow(other);
    // A box for a window that is gone still shows, with no owner.
    BoxWatcher watcher("Warning!");
    ERR_Warning("Owner gone.", other);
    const BoxSeen &box = watcher.Result();
    ASSERT_TRUE(box.found);
    EXPECT_EQ("Owner gone.", box.text);
}

TEST(ERRWinStrings, TheResourceHoldsEveryInternalErrorText) {
    ERR_StringHook load = ERRWin_Hooks(nullptr).loadText;
    struct Text {
        unsigned id;
        const char *text;
    };
#define VORLAN_TEST_ENTRY(id, text) {id, text},
    const Text texts[] = {VORLAN_INTERNAL_ERROR_TEXTS(VORLAN_TEST_ENTRY)};
#undef VORLAN_TEST_ENTRY
    for (const Text &t : texts) {
        char buf[ERR_TABLE_TEXT_MAX + 1];
        EXPECT_EQ(static_cast<int>(strlen(t.text)), load(t.id, buf, sizeof buf)) << t.id;
        EXPECT_STREQ(t.text, buf) << t.id;
    }
    char buf[8];
    EXPECT_EQ(0, load(65301, buf, sizeof buf));
    EXPECT_EQ(0, load(65534, buf, sizeof buf));
}
