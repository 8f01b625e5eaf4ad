// Printing from pxvorlan.exe to a real printer: the cups-pdf queue "PDF" of the run's own cupsd
// (tests/peers/print-peers), which Wine offers to the program as a printer of its own. Every
// test prints a page of the HTTP peers, waits for the PDF the queue writes and reads it back
// with poppler's tools (run as Linux programs from under Wine): the page count, the header and
// footer lines, the words in order, a page range, a picture taller than a page, a picture on
// the page, and a job cancelled from the "Now Printing" dialog; and the printer System
// Information names once one is chosen.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "GuiDriver.h"

using gui::Box;
using gui::Program;

namespace {

const char kSettings[] =
    "[Main]\r\n"
    "Display Inline Images=yes\r\n";

const int kLoad = 20000;   // ms a page may take to show
const int kPrint = 60000;  // ms a job may take to reach its PDF

// The printer of the run: its scheduler's socket and the folder the PDFs arrive in.
struct Printer {
    std::string server, out;  // Linux paths
    bool Valid() const { return !server.empty() && !out.empty(); }
};

Printer ReadPrinter() {
    Printer p;
    const char *dir = getenv("VORLAN_PRINT_PEERS");
    std::istringstream in(gui::ReadFile(gui::WindowsPath(std::string(dir ? dir : "") + "/print.env")));
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("CUPS_SERVER=", 0) == 0) p.server = line.substr(12);
        if (line.rfind("OUT=", 0) == 0) p.out = line.substr(4);
    }
    return p;
}

// Runs a Linux shell command (Wine starts Linux programs too) and returns what it wrote to its
// standard output. Wine neither waits for a Linux program's end on its process handle nor
// passes on its exit code, so the command leaves a second file behind when it is done.
std::string Shell(const std::string &command) {
    char dir[MAX_PATH], name[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    GetTempFileNameA(dir, "prt", 0, name);
    char unixName[MAX_PATH * 2] = "";
    {
        // The temporary file as Linux sees it: Wine's drives map onto the Linux tree.
        typedef char *(CDECL * ToUnix)(LPCWSTR);
        wchar_t wide[MAX_PATH];
        MultiByteToWideChar(CP_ACP, 0, name, -1, wide, MAX_PATH);
        auto toUnix = reinterpret_cast<ToUnix>(reinterpret_cast<void *>(
            GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
        if (char *u = toUnix ? toUnix(wide) : nullptr) {
            lstrcpynA(unixName, u, sizeof unixName);
            HeapFree(GetProcessHeap(), 0, u);
        }
    }
    const std::string done = std::string(name) + ".done";
    DeleteFileA(done.c_str());
    std::string line = "/bin/sh -c \"" + command + " >'" + unixName + "' 2>/dev/null; : >'" + unixName + ".done'\"";
    std::vector<char> cmd(line.begin(), line.end());
    cmd.push_back('\0');
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        gui::WaitUntil([&] { return GetFileAttributesA(done.c_str()) != INVALID_FILE_ATTRIBUTES; }, 60000);
    }
    DeleteFileA(done.c_str());
    std::string text = gui::ReadFile(name);
    DeleteFileA(name);
    return text;
}

std::set<std::string> Pdfs(const Printer &p) {
    std::set<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((gui::WindowsPath(p.out) + "\\*.pdf").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return names;
    do names.insert(found.cFileName);
    while (FindNextFileA(h, &found));
    FindClose(h);
    return names;
}

int PageCount(const std::string &pdf) {
    std::string info = Shell("pdfinfo '" + pdf + "'");
    size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : atoi(info.c_str() + at + 6);
}

// The Linux path of the first PDF not in before that poppler can read, waiting at most ms;
// empty when none came.
std::string WaitForPdf(const Printer &p, const std::set<std::string> &before, int ms) {
    std::string path;
    gui::WaitUntil(
        [&] {
            for (const std::string &name : Pdfs(p)) {
                if (before.count(name)) continue;
                if (PageCount(p.out + "/" + name) > 0) {
                    path = p.out + "/" + name;
                    return true;
                }
            }
            return false;
        },
        ms);
    return path;
}

// The text of one page (0: all), laid out as on the page.
std::string PageText(const std::string &pdf, int page = 0) {
    std::string range = page > 0 ? " -f " + std::to_string(page) + " -l " + std::to_string(page) : "";
    return Shell("pdftotext -layout" + range + " '" + pdf + "' -");
}

std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.find_first_not_of(" \f\r") != std::string::npos) lines.push_back(line);
    return lines;
}

// Today's date as the footer's "&D" writes it, without the padding of a one-digit day.
std::string Today() {
    time_t now = time(nullptr);
    const struct tm *t = localtime(&now);
    static const char *months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return std::to_string(t->tm_mday) + " " + months[t->tm_mon] + " " + std::to_string(t->tm_year + 1900);
}

class PrintLive : public ::testing::Test {
  protected:
    void SetUp() override {
        peers_ = gui::ReadPeers();
        ASSERT_TRUE(peers_.Valid()) << "no HTTP peers";
        printer_ = ReadPrinter();
        ASSERT_TRUE(printer_.Valid()) << "no printer (tests/peers/print-peers)";
        // Wine's printing reaches the run's scheduler through CUPS_SERVER, which the test
        // runner sets (DIR/cups.sock of print-peers).
        ASSERT_NE(nullptr, getenv("CUPS_SERVER"));
    }

    // Chooses Print and answers the Print dialog with OK, after choosing pages from..to when
    // from is positive.
    void Print(const Program &program, HWND frame, int from = 0, int to = 0) {
        PostMessageA(frame, WM_COMMAND, 8, 0);
        Box dialog = gui::WaitForBox(program, "Print", 20000, false);
        ASSERT_TRUE(dialog.found) << "no Print dialog";
        // The printer list (cmb4) tells the dialog from a message that there is no printer.
        ASSERT_NE(nullptr, GetDlgItem(dialog.window, 0x473)) << dialog.text;
        if (from > 0) {
            SendMessageA(GetDlgItem(dialog.window, 0x422), BM_CLICK, 0, 0);  // "Pages"
            SetWindowTextA(GetDlgItem(dialog.window, 0x480), std::to_string(from).c_str());
            SetWindowTextA(GetDlgItem(dialog.window, 0x481), std::to_string(to).c_str());
        }
        PostMessageA(dialog.window, WM_COMMAND, IDOK, 0);
    }

    // Print (with pages from..to when from is positive) and the PDF that job gives, or "".
    std::string PrintToPdf(const Program &program, HWND frame, int from = 0, int to = 0) {
        auto before = Pdfs(printer_);
        Print(program, frame, from, to);
        return WaitForPdf(printer_, before, kPrint);
    }

    gui::Peers peers_;
    Printer printer_;
};

}  // namespace

TEST_F(PrintLive, ThreePagesWithHeaderFooterWordsAndPicture) {
    std::string dir = gui::MakeProgramDir("print-three", kSettings);
    Program program(dir, "-nosplash " + peers_.Nginx("/print/three.html"));
    HWND frame = program.Frame();
    ASSERT_NE(nullptr, frame);
    HWND doc = gui::WaitForDocument(frame, "Print test", kLoad);
    ASSERT_NE(nullptr, doc);
    SetWindowPos(frame, HWND_TOP, 0, 0, 800, 600, SWP_SHOWWINDOW);
    gui::Wait(500);
    gui::Image screenBefore = gui::Screenshot("print-three-before");
    std::string pdf = PrintToPdf(program, frame);
    ASSERT_FALSE(pdf.empty()) << "no PDF";
    EXPECT_EQ(3, PageCount(pdf));

    // Header: the window's title left, the page right; footer: the date, day first, and the
    // 12-hour time.
    const std::regex clock("[01][0-9]:[0-5][0-9] [AP]M");
    for (int page = 1; page <= 3; ++page) {
        std::vector<std::string> lines = Lines(PageText(pdf, page));
        ASSERT_GE(lines.size(), 3u) << "page " << page;
        const std::string &header = lines.front(), &footer = lines.back();
        EXPECT_EQ(0u, header.find("Print test")) << header;
        EXPECT_NE(std::string::npos, header.find("Page " + std::to_string(page) + " of 3")) << header;
        EXPECT_NE(std::string::npos, footer.find(Today())) << footer;
        EXPECT_TRUE(std::regex_search(footer, clock)) << footer;
    }
    // Every word of the page, in order, and nothing twice across a page break.
    std::string all = PageText(pdf);
    size_t at = all.find("Printed page");
    EXPECT_NE(std::string::npos, at);
    for (int i = 0; i < 60 && at != std::string::npos; ++i) {
        char words[64];
        snprintf(words, sizeof words, "Paragraph %02d of the printed page.", i);
        size_t next = all.find(words, at);
        EXPECT_NE(std::string::npos, next) << words;
        EXPECT_EQ(std::string::npos, all.find(words, next + 1)) << words << " twice";
        if (next != std::string::npos) at = next;
    }
    EXPECT_NE(std::string::npos, all.find("The last words.", at));

    // The picture, as a block of red, where the first page has it: below the heading, inside
    // the margins, 60 × 40 screen pixels scaled to the printer (250 × 166 at 300 dpi, a sixth
    // of that in a 50 dpi rendering).
    Shell("pdftoppm -f 1 -l 1 -r 50 '" + pdf + "' '" + printer_.out + "/three'");
    gui::Image page = gui::ReadPicture(gui::ReadFile(gui::WindowsPath(printer_.out + "/three-1.ppm")));
    ASSERT_TRUE(page.Valid());
    RECT red = {100000, 100000, -1, -1};
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) {
            COLORREF c = page.At(x, y);
            if (GetRValue(c) > 200 && GetGValue(c) < 60 && GetBValue(c) < 60) {
                red.left = std::min<LONG>(red.left, x), red.top = std::min<LONG>(red.top, y);
                red.right = std::max<LONG>(red.right, x + 1), red.bottom = std::max<LONG>(red.bottom, y + 1);
            }
        }
    EXPECT_NEAR(42, red.right - red.left, 3);
    EXPECT_NEAR(28, red.bottom - red.top, 3);
    EXPECT_GT(red.left, 225 / 6);   // inside the left margin
    EXPECT_GT(red.top, 225 / 6 + 20);  // below the heading
    EXPECT_LT(red.bottom, page.height / 3);

    // The window is the user's again, laid out for the screen as before.
    EXPECT_TRUE(IsWindowEnabled(frame));
    gui::Wait(500);
    gui::Image screenAfter = gui::Screenshot("print-three-after");
    RECT area;
    GetWindowRect(doc, &area);
    int differ = 0;
    for (int y = area.top + 2; screenBefore.Valid() && screenAfter.Valid() && y < area.bottom - 20; ++y)
        for (int x = area.left + 2; x < area.right - 20; ++x) differ += screenBefore.At(x, y) != screenAfter.At(x, y);
    EXPECT_TRUE(screenBefore.Valid() && screenAfter.Valid());
    EXPECT_EQ(0, differ) << "pixels of the page that changed";
    EXPECT_FALSE(gui::WaitForBox(program, "Error!", 300).found);
    EXPECT_EQ(0, program.Close());
}

TEST_F(PrintLive, PageSetupTemplatesAPageRangeAndTheKeptPrinter) {
    std::string dir = gui::MakeProgramDir("print-range", kSettings);
    const std::string address = peers_.Nginx("/print/three.html");
    Program program(dir, "-nosplash " + address);
    HWND frame = program.Frame();
    ASSERT_NE(nullptr, frame);
    ASSERT_NE(nullptr, gui::WaitForDocument(frame, "Print test", kLoad));

    // Page Setup shows the settings; Cancel keeps them, OK takes the new texts.
    auto pageSetup = [&]() {
        PostMessageA(frame, WM_COMMAND, 9, 0);
        Box box = gui::WaitForBox(program, "Page Setup", 10000, false);
        return box.window;
    };
    HWND setup = pageSetup();
    ASSERT_NE(nullptr, setup);
    const int fields[] = {1073, 1075, 1074, 1076, 1077, 1078, 1079, 1080};
    const char *defaults[] = {"0.75", "0.75", "0.75", "0.75", "&w", "Page &p of &P", "&D", "&t"};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(defaults[i], gui::WindowText(GetDlgItem(setup, fields[i]))) << fields[i];
    SendMessageA(GetDlgItem(setup, 1077), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Not kept"));
    PostMessageA(setup, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(gui::WaitUntil([&] { return !IsWindow(setup); }, 5000));
    setup = pageSetup();
    ASSERT_NE(nullptr, setup);
    EXPECT_EQ("&w", gui::WindowText(GetDlgItem(setup, 1077)));
    SendMessageA(GetDlgItem(setup, 1077), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("At &u"));
    SendMessageA(GetDlgItem(setup, 1078), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("&p/&P 100%&&"));
    SendMessageA(GetDlgItem(setup, 1080), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("[&T]"));
    PostMessageA(setup, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(gui::WaitUntil([&] { return !IsWindow(setup); }, 5000));

    // Pages 2 to 2: only the second page is sent, and it still counts from 1.
    std::string pdf = PrintToPdf(program, frame, 2, 2);
    ASSERT_FALSE(pdf.empty()) << "no PDF";
    EXPECT_EQ(1, PageCount(pdf));
    std::vector<std::string> lines = Lines(PageText(pdf));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(0u, lines.front().find("At " + address)) << lines.front();
    EXPECT_NE(std::string::npos, lines.front().find("2/3 100%&")) << lines.front();
    EXPECT_TRUE(std::regex_search(lines.back(), std::regex("\\[[0-2][0-9]:[0-5][0-9]\\]"))) << lines.back();
    std::string text = PageText(pdf);
    EXPECT_EQ(std::string::npos, text.find("Printed page"));
    EXPECT_EQ(std::string::npos, text.find("The last words."));
    EXPECT_NE(std::string::npos, text.find("Paragraph 30 of the printed page."));

    // The printer chosen is kept: Print prints at once, with the same range.
    auto before = Pdfs(printer_);
    PostMessageA(frame, WM_COMMAND, 8, 0);
    pdf = WaitForPdf(printer_, before, kPrint);
    ASSERT_FALSE(pdf.empty()) << "no PDF without the dialog";
    EXPECT_EQ(1, PageCount(pdf));
    EXPECT_FALSE(gui::WaitForBox(program, "Print", 200, false).found);
    EXPECT_EQ(0, program.Close());
}

TEST_F(PrintLive, PrinterSetupAndAPictureTallerThanAPage) {
    std::string dir = gui::MakeProgramDir("print-tall", kSettings);
    Program program(dir, "-nosplash " + peers_.Nginx("/print/tall.html"));
    HWND frame = program.Frame();
    ASSERT_NE(nullptr, frame);
    ASSERT_NE(nullptr, gui::WaitForDocument(frame, "Tall", kLoad));
    // Printer Setup is the Print dialog; cancelled the first time, it keeps no printer, so
    // Print asks again.
    PostMessageA(frame, WM_COMMAND, 10, 0);
    Box setup = gui::WaitForBox(program, "Print", 20000, false);
    ASSERT_TRUE(setup.found);
    ASSERT_NE(nullptr, GetDlgItem(setup.window, 0x473)) << setup.text;
    PostMessageA(setup.window, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(gui::WaitUntil([&] { return !IsWindow(setup.window); }, 5000));
    std::string pdf = PrintToPdf(program, frame);
    ASSERT_FALSE(pdf.empty()) << "no PDF";
    // The first page ends above the picture (3333 pixels at 300 dpi, the page holds 3058), the
    // second is cut through it, the third has its rest and the line below it.
    ASSERT_EQ(3, PageCount(pdf));
    EXPECT_NE(std::string::npos, PageText(pdf, 1).find("Above the tall picture."));
    EXPECT_NE(std::string::npos, PageText(pdf, 3).find("Below the tall picture."));
    // Page 2 in a 30 dpi rendering: blue over the whole printable height (3058 / 10 pixels).
    Shell("pdftoppm -f 2 -l 2 -r 30 '" + pdf + "' '" + printer_.out + "/tall'");
    gui::Image page = gui::ReadPicture(gui::ReadFile(gui::WindowsPath(printer_.out + "/tall-2.ppm")));
    ASSERT_TRUE(page.Valid());
    int top = -1, bottom = -1;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) {
            COLORREF c = page.At(x, y);
            if (GetBValue(c) > 200 && GetRValue(c) < 60 && GetGValue(c) < 60) {
                if (top < 0) top = y;
                bottom = y + 1;
            }
        }
    EXPECT_NEAR(22, top, 2);
    EXPECT_NEAR(306, bottom - top, 3);
    EXPECT_EQ(0, program.Close());
}

TEST_F(PrintLive, CancelInNowPrintingStopsTheJobAndGivesTheWindowBack) {
    std::string dir = gui::MakeProgramDir("print-cancel", kSettings);
    Program program(dir, "-nosplash " + peers_.Nginx("/print/long.html"));
    HWND frame = program.Frame();
    ASSERT_NE(nullptr, frame);
    ASSERT_NE(nullptr, gui::WaitForDocument(frame, "Long print", kLoad));
    auto before = Pdfs(printer_);
    Print(program, frame);
    Box now = gui::WaitForBox(program, "Now Printing", 20000, false);
    ASSERT_TRUE(now.found);
    EXPECT_FALSE(IsWindowEnabled(frame)) << "the frame takes no input during the job";
    EXPECT_EQ("Long print", gui::WindowText(GetDlgItem(now.window, 1057)));
    std::smatch m;
    std::string pageText;
    ASSERT_TRUE(gui::WaitUntil([&] {
        pageText = gui::WindowText(GetDlgItem(now.window, 1058));
        return std::regex_match(pageText, m, std::regex("Page ([0-9]+) of ([0-9]+)\\.\\.\\."));
    }, 20000)) << pageText;
    PostMessageA(now.window, WM_COMMAND, IDCANCEL, 0);
    const int total = atoi(m[2].str().c_str());
    EXPECT_GT(total, 100);
    ASSERT_TRUE(gui::WaitUntil([&] { return !IsWindow(now.window); }, 10000));
    ASSERT_TRUE(gui::WaitUntil([&] { return IsWindowEnabled(frame) != FALSE; }, 10000));

    // No complete document reaches the printer.
    gui::Wait(5000);
    for (const std::string &name : Pdfs(printer_)) {
        if (before.count(name)) continue;
        EXPECT_LT(PageCount(printer_.out + "/" + name), total) << name;
    }
    // The window answers again.
    EXPECT_FALSE(gui::WaitForBox(program, "Error!", 200).found);
    PostMessageA(frame, WM_COMMAND, 2, 0);
    Box open = gui::WaitForBox(program, "Open URL", 10000, false);
    ASSERT_TRUE(open.found);
    PostMessageA(open.window, WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(0, program.Close());
}

// System Information names the printer the print settings hold: none before Printer Setup,
// then the queue chosen there, with what its device context reports.
TEST_F(PrintLive, SystemInformationNamesThePrinterChosenInPrinterSetup) {
    std::string dir = gui::MakeProgramDir("print-sysinfo", kSettings);
    Program program(dir, "-nosplash " + peers_.Nginx("/print/three.html"));
    HWND frame = program.Frame();
    ASSERT_NE(nullptr, frame);
    ASSERT_NE(nullptr, gui::WaitForDocument(frame, "Print test", kLoad));
    // Help > About, then Support...: the printer line, and the dialogs closed again.
    auto printerLine = [&]() {
        PostMessageA(frame, WM_COMMAND, 27, 0);
        HWND about = gui::WaitForDialog(program, "About Pelorix Vorlan", nullptr, kLoad);
        if (!about) return std::string("(no About box)");
        PostMessageA(about, WM_COMMAND, 743, 0);
        HWND info = gui::WaitForDialog(program, "Technical Support System Information", nullptr, kLoad);
        std::string line = info ? gui::WindowText(GetDlgItem(info, 997)) : "(no System Information)";
        if (info) PostMessageA(info, WM_COMMAND, IDOK, 0);
        gui::WaitUntil([&] { return !info || !IsWindow(info); }, 5000);
        PostMessageA(about, WM_COMMAND, IDOK, 0);
        gui::WaitUntil([&] { return !IsWindow(about); }, 5000);
        return line;
    };
    EXPECT_EQ("[No Printer Currently Setup in Vorlan]", printerLine());

    PostMessageA(frame, WM_COMMAND, 10, 0);
    Box setup = gui::WaitForBox(program, "Print", 20000, false);
    ASSERT_TRUE(setup.found);
    ASSERT_NE(nullptr, GetDlgItem(setup.window, 0x473)) << setup.text;
    PostMessageA(setup.window, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(gui::WaitUntil([&] { return !IsWindow(setup.window); }, 5000));

    // "[driver,device,output]", then the printer's own figures: a raster printer (technology 2)
    // that can at least copy bitmaps.
    const std::string line = printerLine();
    std::smatch m;
    ASSERT_TRUE(std::regex_search(line, m, std::regex("^\\[([^,\\]]+),([^,\\]]+),([^\\]]*)\\]\r\n"))) << line;
    EXPECT_EQ("PDF", m[2].str()) << "the queue of the run";
    EXPECT_TRUE(std::regex_search(line, std::regex("\r\n\\[ver 0x[0-9a-f]{8}\\]\\[tech 2\\]\\[text 0x[0-9a-f]{8}\\]\r\n"
                                                   "\\[cap 0x[0-9a-f]{8}\\]( [A-Z_0-9]+)*$")))
        << line;
    EXPECT_NE(std::string::npos, line.find(" BITBLT")) << line;
    EXPECT_EQ(0, program.Close());
}
