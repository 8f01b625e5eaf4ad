// GuiDriver.cpp — the black-box driver's workings. See GuiDriver.h.
#include "GuiDriver.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace gui {

namespace {

// getenv gives null for an unset variable, which a std::string must not be built from, so unset
// reads as empty.
std::string Env(const char *name) {
    const char *v = getenv(name);
    return v ? v : "";
}

// Passed to FindTop through the LPARAM. A null title accepts any title, and found stays null
// unless a window passes all the tests.
struct Search {
    DWORD pid;
    const char *cls;
    const char *title;
    bool visibleOnly;
    HWND found;
};

// TRUE goes on to the next window and FALSE ends the enumeration, so the first match wins. Class
// and title must match exactly, including case.
BOOL CALLBACK FindTop(HWND hwnd, LPARAM lp) {
    Search *s = reinterpret_cast<Search *>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid != s->pid) return TRUE;
    if (s->visibleOnly && !IsWindowVisible(hwnd)) return TRUE;
    char cls[64] = "";
    GetClassNameA(hwnd, cls, sizeof cls);
    if (strcmp(cls, s->cls) != 0) return TRUE;
    if (s->title) {
        char title[256] = "";
        GetWindowTextA(hwnd, title, sizeof title);
        if (strcmp(title, s->title) != 0) return TRUE;
    }
    s->found = hwnd;
    return FALSE;
}

// EnumWindows calls back before it returns, so the search can live on this stack frame.
HWND Find(DWORD pid, const char *cls, const char *title, bool visibleOnly) {
    Search s{pid, cls, title, visibleOnly, nullptr};
    EnumWindows(FindTop, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

struct ChildSearch {
    const char *cls;
    HWND found;
};

// EnumChildWindows also visits children of children, so a control nested in other windows is found
// too.
BOOL CALLBACK FindChildProc(HWND hwnd, LPARAM lp) {
    ChildSearch *s = reinterpret_cast<ChildSearch *>(lp);
    char cls[64] = "";
    GetClassNameA(hwnd, cls, sizeof cls);
    if (strcmp(cls, s->cls) == 0) {
        s->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

std::string ArtifactsDir() { return WindowsPath(Env("VORLAN_ARTIFACTS")); }


// except lets a caller look past a dialog it already holds, to find another with the same caption.
struct DialogSearch {
    DWORD pid;
    const char *caption;
    HWND except, found;
};
BOOL CALLBACK MatchDialog(HWND hwnd, LPARAM lp) {
    auto *s = reinterpret_cast<DialogSearch *>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    char cls[64] = "", title[256] = "";
    GetClassNameA(hwnd, cls, sizeof cls);
    GetWindowTextA(hwnd, title, sizeof title);
    if (pid == s->pid && hwnd != s->except && IsWindowVisible(hwnd) && strcmp(cls, "#32770") == 0 &&
        strcmp(title, s->caption) == 0) {
        s->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

struct FieldSearch {
    const std::string *want;
    HWND found;
};
// The text of another program's edit control must be asked for by message, which WindowText does;
// GetWindowTextA would give only a caption. The class is tested first, so only edit controls are
// asked.
BOOL CALLBACK MatchField(HWND hwnd, LPARAM lp) {
    auto *s = reinterpret_cast<FieldSearch *>(lp);
    char cls[64] = "";
    GetClassNameA(hwnd, cls, sizeof cls);
    if (strcmp(cls, "Edit") == 0 && WindowText(hwnd) == *s->want) {
        s->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

// Expects an absolute path, since drive Z: stands for the Unix root: "/tmp/a" becomes "Z:\tmp\a".
std::string WindowsPath(const std::string &unixPath) {
    std::string path = "Z:" + unixPath;
    for (char &c : path)
        if (c == '/') c = '\\';
    return path;
}

// Binary mode keeps line ends and every other byte as they are. A file that cannot be opened gives
// an empty string, the same as an empty file.
std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// The directory may be left from an earlier run: creating it again merely fails, and the files
// that carry state are deleted before the program is copied in.
std::string MakeProgramDir(const std::string &name, const char *ini) {
    std::string root = WindowsPath(Env("VORLAN_GUI_WORK"));
    CreateDirectoryA(root.c_str(), nullptr);
    std::string dir = root + "\\" + name;
    CreateDirectoryA(dir.c_str(), nullptr);
    DeleteFileA((dir + "\\pxvorlan.ini").c_str());
    // Each run starts with no history: links visited by an earlier run would be drawn in the
    // visited colour, and tests find links by the colour of a link not yet followed.
    DeleteFileA((dir + "\\globhist.htm").c_str());
    DeleteFileA((dir + "\\hotlist.htm").c_str());
    // FALSE lets the copy replace an existing file, so a newer build takes the place of the one an
    // earlier run left.
    CopyFileA(WindowsPath(Env("VORLAN_PXVORLAN")).c_str(), (dir + "\\pxvorlan.exe").c_str(), FALSE);
    // The start pages, as the program directory ships them.
    std::string pages = WindowsPath(Env("VORLAN_PXINIT"));
    CreateDirectoryA((dir + "\\pxinit").c_str(), nullptr);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((pages + "\\*.htm").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            CopyFileA((pages + "\\" + found.cFileName).c_str(), (dir + "\\pxinit\\" + found.cFileName).c_str(), FALSE);
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    // The old ini is already gone, so null starts the program with no ini at all, while an empty
    // string gives it an empty one.
    if (ini) {
        std::ofstream out(dir + "\\pxvorlan.ini", std::ios::binary);
        out << ini;
    }
    return dir;
}

// CreateProcessA takes the command line as a writable buffer, hence the vector with its own
// terminator. The quotes keep a path with spaces as one argument.
Program::Program(const std::string &dir, const std::string &args) {
    std::string exe = dir + "\\pxvorlan.exe";
    std::string line = "\"" + exe + "\" " + args;
    std::vector<char> buf(line.begin(), line.end());
    buf.push_back('\0');
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (CreateProcessA(exe.c_str(), buf.data(), nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si, &pi)) {
        process_ = pi.hProcess;
        id_ = pi.dwProcessId;
        // Only the process handle is kept. While it is open the system cannot give the process id
        // to another process, so searching windows by id_ stays sound.
        CloseHandle(pi.hThread);
        WaitForInputIdle(process_, 10000);
    }
}

Program::~Program() {
    if (!process_) return;
    // A zero wait only asks whether the process still runs. Termination finishes some time after
    // the call, so the second wait gives it up to five seconds to let go of its files.
    if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process_, 99);
        WaitForSingleObject(process_, 5000);
    }
    CloseHandle(process_);
}

// Looks at least once, even when ms is 0. The unsigned subtraction stays right when the tick count
// wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
HWND Program::WaitForWindow(const char *cls, const char *title, int ms) const {
    DWORD start = GetTickCount();
    do {
        if (HWND w = Find(id_, cls, title, true)) return w;
        Wait(20);
    } while (static_cast<int>(GetTickCount() - start) < ms);
    return nullptr;
}

// Unlike WaitForWindow this looks once and accepts hidden windows too.
HWND Program::FindWindowNow(const char *cls) const { return Find(id_, cls, nullptr, false); }

HWND Program::Frame(int ms) const {
    HWND frame = WaitForWindow("Vorlan_Frame", nullptr, ms);
    DWORD_PTR result = 0;
    // WM_NULL does nothing, so an answer only shows that the frame is handling messages. The frame
    // is returned even without one, and the call may take ms twice: once to find it, once for the
    // answer.
    if (frame) SendMessageTimeoutA(frame, WM_NULL, 0, 0, SMTO_NORMAL, static_cast<UINT>(ms), &result);
    return frame;
}

// Gives the exit code, or -1 when there is no process or it still runs after ms.
int Program::WaitForExit(int ms) const {
    if (!process_ || WaitForSingleObject(process_, static_cast<DWORD>(ms)) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    return static_cast<int>(code);
}

int Program::Close(int ms) const {
    // Posted rather than sent, so a frame that puts up a question before closing does not block
    // the driver.
    if (HWND frame = FindWindowNow("Vorlan_Frame")) PostMessageA(frame, WM_CLOSE, 0, 0);
    return WaitForExit(ms);
}

// The program's top-level dialog (#32770) titled caption that is not except, waiting at most ms.
HWND WaitForDialog(const Program &program, const char *caption, HWND except, int ms) {
    DialogSearch s{program.Id(), caption, except, nullptr};
    DWORD start = GetTickCount();
    do {
        EnumWindows(MatchDialog, reinterpret_cast<LPARAM>(&s));
        if (s.found) {
            Wait(300);  // let it finish setting itself up
            return s.found;
        }
        Wait(30);
    } while (static_cast<int>(GetTickCount() - start) < ms);
    return nullptr;
}

// The save dialog's file name field: the edit control that holds the proposed name.
HWND FileNameField(HWND dialog, const std::string &proposed) {
    FieldSearch s{&proposed, nullptr};
    EnumChildWindows(dialog, MatchField, reinterpret_cast<LPARAM>(&s));
    return s.found;
}


Box WaitForBox(const Program &program, const char *caption, int ms, bool close) {
    Box box;
    box.window = program.WaitForWindow("#32770", caption, ms);
    if (!box.window) return box;
    box.found = true;
    Wait(100);  // let the box finish setting itself up
    // If the box has no such control, GetDlgItem gives null and WindowText turns that into an
    // empty text.
    box.text = WindowText(GetDlgItem(box.window, 0xFFFF));
    if (close) {
        // OK comes first and decides for a box that accepts it; Cancel is there for a box that OK
        // does not close.
        PostMessageA(box.window, WM_COMMAND, IDOK, 0);
        PostMessageA(box.window, WM_COMMAND, IDCANCEL, 0);
        // Waits until the box is gone, so that a later search for the same caption does not find
        // this one again.
        DWORD start = GetTickCount();
        while (IsWindow(box.window) && GetTickCount() - start < 5000) Wait(20);
    }
    return box;
}

// The system carries WM_GETTEXT's buffer across processes. A window that does not answer within
// five seconds gives an empty text, and a long text is cut to 4095 characters.
std::string WindowText(HWND hwnd) {
    if (!hwnd) return "";
    char text[4096] = "";
    DWORD_PTR result = 0;
    SendMessageTimeoutA(hwnd, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 5000, &result);
    text[sizeof text - 1] = '\0';
    return text;
}

HWND FindChild(HWND parent, const char *cls) {
    ChildSearch s{cls, nullptr};
    EnumChildWindows(parent, FindChildProc, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

// Windows may refuse a change of foreground window, so the result is checked and the request
// repeated, for about 2.5 seconds. Keys goes to whichever window is in front, so call this before
// it.
bool BringToFront(HWND window) {
    for (int i = 0; i < 50; ++i) {
        SetForegroundWindow(window);
        if (GetForegroundWindow() == window) return true;
        Wait(50);
    }
    return false;
}

// Presses the keys in the order given and releases them in reverse: Control, C becomes Control
// down, C down, C up, Control up.
void Keys(std::initializer_list<WORD> keys) {
    std::vector<INPUT> in;
    for (WORD k : keys) {
        INPUT i{};
        i.type = INPUT_KEYBOARD;
        i.ki.wVk = k;
        in.push_back(i);
    }
    for (auto it = keys.end(); it != keys.begin();) {
        INPUT i{};
        i.type = INPUT_KEYBOARD;
        i.ki.wVk = *--it;
        i.ki.dwFlags = KEYEVENTF_KEYUP;
        in.push_back(i);
    }
    // One call for the whole sequence keeps other input from slipping in between. The program
    // handles it later, hence the wait.
    SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
    Wait(300);
}

// True means that the address was handed over, not that the page has loaded; WaitForDocument tells
// that.
bool OpenUrl(const Program &program, HWND frame, const std::string &address) {
    // The frame drops commands while it is busy, and a page's title shows a moment before the
    // end of its load; a command that found the frame busy is given again, as a person would.
    Box dialog;
    for (int tries = 0; tries < 4 && !dialog.found; ++tries) {
        PostMessageA(frame, WM_COMMAND, 2, 0);
        dialog = WaitForBox(program, "Open URL", 3000, false);
    }
    // The label is checked before anything is typed, so a different dialog with the same caption
    // is not filled in.
    if (!dialog.found || WindowText(GetDlgItem(dialog.window, 521)) != "Enter URL") return false;
    // Sent, not posted: the text is in the field before OK is queued.
    SendMessageA(GetDlgItem(dialog.window, 522), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(address.c_str()));
    PostMessageA(dialog.window, WM_COMMAND, IDOK, 0);
    return true;
}

namespace {

// Absolute mouse positions run over 65536 steps across the primary screen, whatever its size. Half
// the width is added to round: x = 5 on a 1920 wide screen gives 328640 / 1920 = 171. The 64-bit
// product cannot overflow.
INPUT MouseAt(POINT at, DWORD flags, DWORD data = 0) {
    INPUT i{};
    i.type = INPUT_MOUSE;
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    i.mi.dx = static_cast<LONG>((at.x * 65536LL + w / 2) / w);
    i.mi.dy = static_cast<LONG>((at.y * 65536LL + h / 2) / h);
    i.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
    i.mi.mouseData = data;
    return i;
}

}  // namespace

void Click(POINT at) {
    INPUT in[3] = {MouseAt(at, 0), MouseAt(at, MOUSEEVENTF_LEFTDOWN), MouseAt(at, MOUSEEVENTF_LEFTUP)};
    // The pointer arrives first, and the pause lets the program handle the move before the button
    // goes down.
    SendInput(1, &in[0], sizeof(INPUT));
    Wait(100);
    SendInput(2, &in[1], sizeof(INPUT));
    Wait(300);
}

// Positive notches turn the wheel away from the user, negative ones towards. Each notch is a
// separate event, so the program sees single steps; 0 only moves the pointer.
void Wheel(POINT at, int notches) {
    INPUT move = MouseAt(at, 0);
    SendInput(1, &move, sizeof(INPUT));
    Wait(100);
    for (int i = 0; i < (notches < 0 ? -notches : notches); ++i) {
        INPUT turn = MouseAt(at, MOUSEEVENTF_WHEEL, static_cast<DWORD>(notches < 0 ? -WHEEL_DELTA : WHEEL_DELTA));
        SendInput(1, &turn, sizeof(INPUT));
        Wait(100);
    }
    Wait(300);
}

// Anything malformed or cut short gives an Image as it was default-constructed.
Image ReadPicture(const std::string &pnm) {
    // "P6" or "P4", width, height, for P6 the maximum value (with "#" comments between them),
    // one white-space byte, then the pixels.
    Image image;
    size_t at = 0;
    // Skips white space and comments before a token and stops on the white space after it without
    // consuming it. At the end of the data it gives an empty token, which atoi turns into 0.
    auto token = [&]() {
        std::string t;
        while (at < pnm.size()) {
            char c = pnm[at];
            if (c == '#') {
                while (at < pnm.size() && pnm[at] != '\n') ++at;
            } else if (isspace(static_cast<unsigned char>(c))) {
                if (!t.empty()) break;
                ++at;
            } else {
                t += c;
                ++at;
            }
        }
        return t;
    };
    std::string magic = token();
    if (magic != "P6" && magic != "P4") return image;
    int w = atoi(token().c_str()), h = atoi(token().c_str());
    // The cap also keeps the buffer size within 32 bits: 16384 * 16384 * 3 is 805306368.
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384) return image;
    if (magic == "P6" && atoi(token().c_str()) != 255) return image;
    // Exactly one byte is skipped, since the first pixel bytes may themselves look like white
    // space or "#".
    size_t offset = at + 1;
    // P4 packs eight pixels to a byte and pads each row to a whole byte: a width of 10 takes (10 +
    // 7) / 8 = 2 bytes.
    const size_t row = magic == "P6" ? static_cast<size_t>(w) * 3 : (static_cast<size_t>(w) + 7) / 8;
    if (pnm.size() < offset + row * h) return image;
    image.width = w;
    image.height = h;
    image.rgb.resize(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t *out = &image.rgb[(static_cast<size_t>(y) * w + x) * 3];
            const unsigned char *in = reinterpret_cast<const unsigned char *>(pnm.data() + offset + y * row);
            if (magic == "P6") {
                memcpy(out, in + x * 3, 3);
            } else {
                // The leftmost pixel is the top bit: x = 10 is byte 1, shifted right by 5.
                uint8_t v = (in[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;  // a set bit is black
                out[0] = out[1] = out[2] = v;
            }
        }
    return image;
}

namespace {

// Asks run-gui-test for a capture described by request and reads it back.
Image Capture(const std::string &name, const std::string &request) {
    Image image;
    std::string base = ArtifactsDir() + "\\" + name;
    // Must come before the request is written: a .done left from an earlier capture would end the
    // wait at once.
    DeleteFileA((base + ".done").c_str());
    DeleteFileA((base + ".ppm").c_str());
    { std::ofstream(base + ".request", std::ios::binary) << request; }
    // The block above has closed the request file, so its text is written out before the wait
    // begins.
    DWORD start = GetTickCount();
    while (GetFileAttributesA((base + ".done").c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (GetTickCount() - start > 30000) return image;
        Wait(50);
    }
    image = ReadPicture(ReadFile(base + ".ppm"));
    DeleteFileA((base + ".ppm").c_str());
    return image;
}

}  // namespace

Image Screenshot(const std::string &name) { return Capture(name, name + "\n"); }

// The window is named to the other side by its title as it reads now, on a second line of the
// request.
Image WindowShot(const std::string &name, HWND window) {
    return Capture(name, name + "\nwindow " + WindowText(window) + "\n");
}

// Handles this thread's messages while it waits, so other programs that send it one are not held
// up. Even a wait of 0 makes one round.
void Wait(int ms) {
    DWORD start = GetTickCount();
    do {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        Sleep(10);
    } while (static_cast<int>(GetTickCount() - start) < ms);
}

// The condition is tested before the clock, so it is tried at least once and a late success still
// counts.
bool WaitUntil(const std::function<bool()> &done, int ms) {
    DWORD start = GetTickCount();
    while (!done()) {
        if (static_cast<int>(GetTickCount() - start) > ms) return false;
        Wait(30);
    }
    return true;
}

namespace {

struct AllChildren {
    const char *cls;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectChild(HWND hwnd, LPARAM lp) {
    auto *s = reinterpret_cast<AllChildren *>(lp);
    char cls[64] = "";
    GetClassNameA(hwnd, cls, sizeof cls);
    if (strcmp(cls, s->cls) == 0) s->found.push_back(hwnd);
    return TRUE;
}

}  // namespace

std::vector<HWND> Documents(HWND frame) {
    AllChildren all{"Vorlan_HTML", {}};
    // The test matters: with a null parent EnumChildWindows would go through the top-level windows
    // instead.
    if (frame) EnumChildWindows(frame, CollectChild, reinterpret_cast<LPARAM>(&all));
    return all.found;
}

HWND StatusBar(HWND frame) { return FindChild(frame, "Vorlan_BHBar"); }
HWND UrlFieldWindow(HWND frame) { return GetDlgItem(FindChild(frame, "Vorlan_GWC"), 32629); }
std::string UrlField(HWND frame) { return WindowText(UrlFieldWindow(frame)); }

// A status bar that is missing or does not answer reads as empty and so counts as at rest.
bool StatusAtRest(HWND frame) {
    std::string status = WindowText(StatusBar(frame));
    return status.empty() || status.compare(0, 11, "Secure page") == 0;
}

// The title alone is not enough, as it shows before the load ends. The documents are listed anew
// each round because windows may come and go; a null title takes any document.
HWND WaitForDocument(HWND frame, const char *title, int ms) {
    DWORD start = GetTickCount();
    do {
        for (HWND doc : Documents(frame))
            if ((!title || WindowText(doc) == title) && StatusAtRest(frame)) return doc;
        Wait(30);
    } while (static_cast<int>(GetTickCount() - start) < ms);
    return nullptr;
}

std::string Clipboard() {
    std::string text;
    // Only one program can have the clipboard open at a time, so opening is retried for about a
    // second.
    for (int i = 0; i < 50 && !OpenClipboard(nullptr); ++i) Wait(20);
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        if (const char *p = static_cast<const char *>(GlobalLock(data))) {
            // Copied before the unlock, because the memory belongs to the clipboard.
            text = p;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

// Each rfind from position 0 tests only for a prefix, and the number added is that prefix's
// length. A key absent from the file leaves its member at the default.
Peers ReadPeers() {
    Peers peers;
    peers.dir = Env("VORLAN_PEERS");
    std::istringstream in(ReadFile(WindowsPath(peers.dir + "/ports.env")));
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("NGINX_PORT=", 0) == 0) peers.nginx = atoi(line.c_str() + 11);
        if (line.rfind("FIXTURE_PORT=", 0) == 0) peers.fixture = atoi(line.c_str() + 13);
        if (line.rfind("TLS_PORT=", 0) == 0) peers.tls = atoi(line.c_str() + 9);
        if (line.rfind("TLS_SELF_PORT=", 0) == 0) peers.tlsSelf = atoi(line.c_str() + 14);
        if (line.rfind("CA=", 0) == 0) peers.ca = line.substr(3);
    }
    return peers;
}

// path must begin with a slash, since it follows the port directly.
std::string Peers::Nginx(const std::string &path) const {
    return "http://127.0.0.1:" + std::to_string(nginx) + path;
}

std::string Peers::Fixture(const std::string &path) const {
    return "http://127.0.0.1:" + std::to_string(fixture) + path;
}

std::string Peers::Secure(const std::string &path) const {
    return "https://127.0.0.1:" + std::to_string(tls) + path;
}

// Counts GET requests in the whole log, so compare counts from before and after a step. The space
// after the path keeps "/a" from matching "/ab" or "/a?x=1".
int Peers::Requests(const std::string &path) const {
    std::istringstream in(ReadFile(WindowsPath(dir + "/nginx/logs/access.log")));
    std::string line, want = "\"GET " + path + " ";
    int n = 0;
    while (std::getline(in, line)) n += line.find(want) != std::string::npos;
    return n;
}

}  // namespace gui
