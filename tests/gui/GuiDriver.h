// GuiDriver.h — drives pxvorlan.exe from outside, as a user would, under Wine.
//
// A test gets a program directory of its own (a copy of pxvorlan.exe and the settings file it
// asks for), starts the program there, finds its windows by class, posts commands, reads window
// texts, finds message boxes and dialogs by caption, types with SendInput, and asks for
// screenshots, which the CTest wrapper (run-gui-test) takes with xwd and keeps as artifacts.
// Every program started is ended when its Program goes out of scope.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace gui {

// The Windows form of a Linux path (Wine's drive Z: is the root).
std::string WindowsPath(const std::string &unixPath);

// A fresh program directory for test name, holding pxvorlan.exe and, unless ini is null,
// pxvorlan.ini with that content. Returns its Windows path.
std::string MakeProgramDir(const std::string &name, const char *ini);

std::string ReadFile(const std::string &path);

class Program {
  public:
    // Starts pxvorlan.exe of dir with the command-line arguments.
    Program(const std::string &dir, const std::string &args);
    ~Program();
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    bool Started() const { return process_ != nullptr; }
    DWORD Id() const { return id_; }
    // The first visible top-level window of the program with this class (and title, unless
    // null), waiting at most ms; null when none appeared.
    HWND WaitForWindow(const char *cls, const char *title, int ms) const;
    // Any top-level window of the program with this class, now (visible or not).
    HWND FindWindowNow(const char *cls) const;
    // The frame window, waiting for it (and for the main loop to answer) at most ms.
    HWND Frame(int ms = 20000) const;
    // Waits for the program to end; returns its exit code, or -1 when it is still running.
    int WaitForExit(int ms) const;
    // Asks the frame to close and waits; returns the exit code or -1.
    int Close(int ms = 10000) const;

  private:
    HANDLE process_ = nullptr;
    DWORD id_ = 0;
};

struct Box {
    bool found = false;
    HWND window = nullptr;
    std::string text;  // the message text of a message box
};
// Waits at most ms for a dialog window (#32770) of the program with caption, and reads its
// message text. With close, the box is then closed with its OK (or Cancel) button.
Box WaitForBox(const Program &program, const char *caption, int ms, bool close = true);
// The program's visible top-level dialog (#32770) titled caption that is not except (the
// question a dialog asks carries its caption too), waiting at most ms; null when none came.
HWND WaitForDialog(const Program &program, const char *caption, HWND except, int ms);
// The edit control of dialog that holds proposed (a file dialog's name field), or null.
HWND FileNameField(HWND dialog, const std::string &proposed);

// Opens address through File > Open URL, as a user would type it there; false when the dialog
// did not appear as it should.
bool OpenUrl(const Program &program, HWND frame, const std::string &address);

// Text of a window of any process (WM_GETTEXT, with a timeout).
std::string WindowText(HWND hwnd);
// A child of parent with this class (depth-first), or null.
HWND FindChild(HWND parent, const char *cls);

// Puts window in front and gives it the keyboard focus; false when that did not happen.
bool BringToFront(HWND window);
// Presses the keys in order and releases them in reverse (SendInput).
void Keys(std::initializer_list<WORD> keys);

// Moves the mouse to a screen point and clicks the left button there (SendInput).
void Click(POINT at);
// Moves the mouse to a screen point and turns the wheel by notches (positive: away from the
// user, which scrolls up).
void Wheel(POINT at, int notches);

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    COLORREF At(int x, int y) const {
        size_t i = (static_cast<size_t>(y) * width + x) * 3;
        return RGB(rgb[i], rgb[i + 1], rgb[i + 2]);
    }
    bool Valid() const { return width > 0 && height > 0; }
};
// A binary PPM (P6, maximum 255) or PBM (P4, set bits black) picture; invalid when it is neither.
Image ReadPicture(const std::string &pnm);
// A screenshot of the Wine desktop (desktop coordinates = screen coordinates), kept as
// NAME.png among the build's artifacts.
Image Screenshot(const std::string &name);
// A capture of one top-level window as Wine drew it, frame included (its top left corner is the
// window rectangle's), kept as NAME.png. Under Wine's virtual desktop on Xvfb the screen shows
// dialogs opened over a program's main window black (Wine's own programs' dialogs as well), so
// whoever looks at a dialog's drawing takes this one.
Image WindowShot(const std::string &name, HWND window);

// Sleeps ms milliseconds while this thread's own queue is served.
void Wait(int ms);
// Waits (as Wait does) until done() holds, at most ms; false when it never did.
bool WaitUntil(const std::function<bool()> &done, int ms);

// The browser's document windows (MDI children of class "Vorlan_HTML") in the frame.
std::vector<HWND> Documents(HWND frame);
// Waits at most ms until the frame has a document window titled title (null: any) and the
// status bar is empty (no load running); returns that window or null.
HWND WaitForDocument(HWND frame, const char *title, int ms);
// The text of the URL bar's address field.
std::string UrlField(HWND frame);
HWND UrlFieldWindow(HWND frame);
HWND StatusBar(HWND frame);
// Whether the status bar says nothing of a load: it is empty, or rests on the page's security.
bool StatusAtRest(HWND frame);
// The clipboard's CF_TEXT, or "" when it holds none.
std::string Clipboard();

// The HTTP peers of the run (tests/peers/http-peers): the ports and nginx's access log.
struct Peers {
    int nginx = 0, fixture = 0;
    int tls = 0, tlsSelf = 0;  // nginx over TLS, and with a self-signed certificate
    std::string ca;            // the test authority's PEM file (a Linux path)
    std::string dir;  // Linux path
    bool Valid() const { return nginx > 0 && fixture > 0; }
    std::string Nginx(const std::string &path) const;    // "http://127.0.0.1:PORT" + path
    std::string Fixture(const std::string &path) const;
    std::string Secure(const std::string &path) const;   // "https://127.0.0.1:PORT" + path
    // How many GET requests for path nginx has logged so far.
    int Requests(const std::string &path) const;
};
Peers ReadPeers();

}  // namespace gui
