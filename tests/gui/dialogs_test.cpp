// pxvorlan.exe's document commands and small dialogs driven from outside under Wine: Find and
// Find Again (the match seen inverted on the screen), View Source and its Save..., Save As as
// HTML source or plain text, Open Local with its remembered folder and file type, the About box
// (its picture, button column and caption checked as drawn) with Support... and the system
// information's Save....
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "GuiDriver.h"

using gui::Box;
using gui::FileNameField;
using gui::Program;
using gui::WaitForDialog;

namespace {

const int kLoad = 20000;  // ms a page or a dialog may take

const char kSettings[] =
    "[Main]\r\n"
    "Display Inline Images=no\r\n"
    "Home Page=find.htm\r\n";

// The page every test starts on: lines ending in CR LF, a word split by bold, and a last
// paragraph far below the first screen.
std::string FindPage() {
    std::string page = "<html><head><title>Find Page</title></head><body>\r\n<h1>Finding</h1>\r\n"
                       "<p>The quick brown <b>fo</b>x jumps.\r\n";
    for (int i = 1; i <= 60; ++i) page += "<p>Filler paragraph " + std::to_string(i) + ".\r\n";
    return page + "<p>The zebra is here.\r\n</body></html>\r\n";
}

void WriteFile(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

bool Exists(const std::string &path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The program started on the find page in a fresh directory, its frame in front at a known size.
class Dialogs : public ::testing::Test {
  protected:
    void Start(const std::string &name) {
        dir_ = gui::MakeProgramDir(name, kSettings);
        page_ = FindPage();
        WriteFile(dir_ + "\\find.htm", page_);
        program_.reset(new Program(dir_, "-nosplash -local"));
        frame_ = program_->Frame();
        ASSERT_NE(nullptr, frame_);
        doc_ = gui::WaitForDocument(frame_, "Find Page", kLoad);
        ASSERT_NE(nullptr, doc_);
        SetWindowPos(frame_, HWND_TOP, 0, 0, 800, 600, SWP_SHOWWINDOW);
        ASSERT_TRUE(gui::BringToFront(frame_));
        gui::Wait(400);
    }
    void TearDown() override {
        if (program_) {
            EXPECT_EQ(0, program_->Close());
        }
    }

    // Posts a menu command to the frame and waits for the dialog titled caption.
    HWND Open(int command, const char *caption) {
        PostMessageA(frame_, WM_COMMAND, command, 0);
        return WaitForDialog(*program_, caption, nullptr, kLoad);
    }
    // Fills the file name of the file dialog titled caption with path and chooses OK.
    void ChooseFile(HWND dialog, const std::string &path, int type = 0) {
        ASSERT_NE(nullptr, dialog);
        HWND field = FileNameField(dialog, "");
        ASSERT_NE(nullptr, field);
        if (type) {
            HWND types = GetDlgItem(dialog, 0x470);  // the file type list of the common dialogs
            SendMessageA(types, CB_SETCURSEL, type - 1, 0);
            // As the list sends them when the user picks an item: the dialogs listen to either.
            for (WORD notification : {CBN_SELCHANGE, CBN_SELENDOK})
                SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(0x470, notification), reinterpret_cast<LPARAM>(types));
        }
        SendMessageA(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    }

    // The About box as drawn: the splash picture at the client area's top left, pixel for
    // pixel; the light grey column of the buttons right of it; the title in the caption bar.
    void ExpectAboutDrawn(HWND about);

    std::string dir_, page_;
    std::unique_ptr<Program> program_;
    HWND frame_ = nullptr, doc_ = nullptr;
};

// The rows (from the top of the document window's client area) holding a run of at least 12
// pixels in the inverse of the page's background: where a selection is drawn.
std::vector<int> InvertedRows(HWND doc, const std::string &shotName) {
    gui::Image shot = gui::Screenshot(shotName);
    std::vector<int> rows;
    if (!shot.Valid()) return rows;
    RECT client;
    GetClientRect(doc, &client);
    POINT origin = {0, 0};
    ClientToScreen(doc, &origin);
    const COLORREF background = shot.At(origin.x + 2, origin.y + 2);
    const COLORREF inverse = RGB(255 - GetRValue(background), 255 - GetGValue(background), 255 - GetBValue(background));
    for (int y = 0; y < client.bottom - 16 && origin.y + y < shot.height; ++y) {
        int run = 0, longest = 0;
        for (int x = 0; x < client.right - 16 && origin.x + x < shot.width; ++x) {
            run = shot.At(origin.x + x, origin.y + y) == inverse ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        if (longest >= 12) rows.push_back(y);
    }
    return rows;
}

// The splash picture of exe (bitmap 352) as rows of RGB from the top; empty when unreadable.
gui::Image SplashPicture(const std::string &exe) {
    gui::Image picture;
    HMODULE module = LoadLibraryExA(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) return picture;
    HBITMAP bitmap = static_cast<HBITMAP>(LoadImageA(module, MAKEINTRESOURCEA(352), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    BITMAP bm{};
    if (bitmap && GetObjectA(bitmap, sizeof bm, &bm)) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = bm.bmWidth;
        info.bmiHeader.biHeight = -bm.bmHeight;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        std::vector<uint8_t> bgra(size_t(bm.bmWidth) * bm.bmHeight * 4);
        HDC dc = GetDC(nullptr);
        if (GetDIBits(dc, bitmap, 0, bm.bmHeight, bgra.data(), &info, DIB_RGB_COLORS) == bm.bmHeight) {
            picture.width = bm.bmWidth;
            picture.height = bm.bmHeight;
            for (size_t i = 0; i < bgra.size(); i += 4)
                picture.rgb.insert(picture.rgb.end(), {bgra[i + 2], bgra[i + 1], bgra[i]});
        }
        ReleaseDC(nullptr, dc);
    }
    if (bitmap) DeleteObject(bitmap);
    FreeLibrary(module);
    return picture;
}

bool Near(COLORREF a, COLORREF b) {
    return abs(GetRValue(a) - GetRValue(b)) <= 8 && abs(GetGValue(a) - GetGValue(b)) <= 8 &&
           abs(GetBValue(a) - GetBValue(b)) <= 8;
}

}  // namespace

void Dialogs::ExpectAboutDrawn(HWND about) {
    const gui::Image picture = SplashPicture(dir_ + "\\pxvorlan.exe");
    ASSERT_TRUE(picture.Valid());
    const gui::Image shot = gui::WindowShot("dialogs-about", about);
    ASSERT_TRUE(shot.Valid()) << "no capture of the About box";
    RECT window, client, ok;
    GetWindowRect(about, &window);
    GetClientRect(about, &client);
    GetWindowRect(GetDlgItem(about, IDOK), &ok);
    POINT origin = {0, 0};
    ClientToScreen(about, &origin);
    const int cx = origin.x - window.left, cy = origin.y - window.top;
    ASSERT_EQ(window.right - window.left, shot.width);
    ASSERT_EQ(picture.height, client.bottom);
    int wrong = 0, black = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const COLORREF seen = shot.At(cx + x, cy + y);
            wrong += !Near(seen, picture.At(x, y));
            black += seen == RGB(0, 0, 0);
        }
    EXPECT_EQ(0, wrong) << "pixels of the picture drawn otherwise";
    EXPECT_LT(black, picture.width * picture.height / 10);
    // Below the buttons, beside the picture: the light grey the box is filled with.
    const int column = (ok.left + ok.right) / 2 - window.left;
    EXPECT_EQ(RGB(192, 192, 192), shot.At(column, cy + client.bottom - 4));
    EXPECT_EQ(RGB(192, 192, 192), shot.At(cx + picture.width + 2, cy + picture.height / 2));
    // The caption bar: not black, and the title's letters in the caption text colour in its
    // left half (the box is active, but either colour of the system's counts).
    EXPECT_NE(RGB(0, 0, 0), shot.At(shot.width / 2 + 40, cy / 2));
    const COLORREF text[] = {GetSysColor(COLOR_CAPTIONTEXT), GetSysColor(COLOR_INACTIVECAPTIONTEXT)};
    int letters = 0;
    for (int y = cy / 4; y < cy - 2; ++y)
        for (int x = 4; x < shot.width / 2; ++x) letters += shot.At(x, y) == text[0] || shot.At(x, y) == text[1];
    EXPECT_GT(letters, 40) << "the title drawn in the caption";
}

TEST_F(Dialogs, FindSelectsTheMatchAndFindAgainGoesOnOrReportsIt) {
    Start("dialogs-find");
    EXPECT_TRUE(InvertedRows(doc_, "dialogs-find-before").empty()) << "nothing selected at first";

    // Ctrl+F: "Start From Top" checked, "Match Case" not; a mixed-case text finds the last line.
    ASSERT_TRUE(gui::BringToFront(frame_));
    gui::Keys({VK_CONTROL, 'F'});
    HWND find = WaitForDialog(*program_, "Find", nullptr, kLoad);
    ASSERT_NE(nullptr, find);
    EXPECT_EQ(BST_UNCHECKED, SendMessageA(GetDlgItem(find, 1106), BM_GETCHECK, 0, 0));
    EXPECT_EQ(BST_CHECKED, SendMessageA(GetDlgItem(find, 1107), BM_GETCHECK, 0, 0));
    SendMessageA(GetDlgItem(find, 1105), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("ZeBrA"));
    PostMessageA(find, WM_COMMAND, IDOK, 0);
    gui::Wait(800);
    // The last paragraph, far below the first screen, is scrolled to and drawn inverted.
    std::vector<int> rows = InvertedRows(doc_, "dialogs-find-zebra");
    ASSERT_FALSE(rows.empty()) << "the match is drawn inverted in sight";
    EXPECT_LT(rows.back() - rows.front(), 30) << "one line of it";

    // Find Again: no second zebra; the message, and the match stays selected.
    ASSERT_TRUE(gui::BringToFront(frame_));
    gui::Keys({VK_CONTROL, 'G'});
    Box box = gui::WaitForBox(*program_, "Vorlan", kLoad);
    ASSERT_TRUE(box.found);
    EXPECT_EQ("The text 'ZeBrA' was not found.", box.text);
    gui::Wait(400);
    EXPECT_EQ(rows, InvertedRows(doc_, "dialogs-find-kept"));

    // The dialog again: the text kept, "Start From Top" checked again. A word split by bold is
    // found from the top.
    find = Open(16, "Find");
    ASSERT_NE(nullptr, find);
    EXPECT_EQ("ZeBrA", gui::WindowText(GetDlgItem(find, 1105)));
    EXPECT_EQ(BST_CHECKED, SendMessageA(GetDlgItem(find, 1107), BM_GETCHECK, 0, 0));
    SendMessageA(GetDlgItem(find, 1105), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("fox"));
    PostMessageA(find, WM_COMMAND, IDOK, 0);
    gui::Wait(800);
    EXPECT_FALSE(InvertedRows(doc_, "dialogs-find-fox").empty());
    EXPECT_FALSE(gui::WaitForBox(*program_, "Vorlan", 500).found);

    // Match Case: "FOX" is not there; the selection stays on the fox.
    const std::vector<int> fox = InvertedRows(doc_, "dialogs-find-fox2");
    find = Open(16, "Find");
    ASSERT_NE(nullptr, find);
    SendMessageA(GetDlgItem(find, 1106), BM_SETCHECK, BST_CHECKED, 0);
    SendMessageA(GetDlgItem(find, 1105), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("FOX"));
    PostMessageA(find, WM_COMMAND, IDOK, 0);
    box = gui::WaitForBox(*program_, "Vorlan", kLoad);
    EXPECT_EQ("The text 'FOX' was not found.", box.text);
    gui::Wait(400);
    EXPECT_EQ(fox, InvertedRows(doc_, "dialogs-find-fox3"));

    // Cancel changes nothing, not even the text kept.
    find = Open(16, "Find");
    ASSERT_NE(nullptr, find);
    EXPECT_EQ(BST_CHECKED, SendMessageA(GetDlgItem(find, 1106), BM_GETCHECK, 0, 0)) << "match case is kept";
    SendMessageA(GetDlgItem(find, 1105), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("other"));
    PostMessageA(find, WM_COMMAND, IDCANCEL, 0);
    gui::Wait(400);
    find = Open(16, "Find");
    ASSERT_NE(nullptr, find);
    EXPECT_EQ("FOX", gui::WindowText(GetDlgItem(find, 1105)));
    PostMessageA(find, WM_COMMAND, IDCANCEL, 0);
}

TEST_F(Dialogs, ViewSourceShowsAndSavesTheSourceAsItCame) {
    Start("dialogs-source");
    const std::string saved = dir_ + "\\source.htm";
    DeleteFileA(saved.c_str());

    HWND source = Open(4, "View Source");
    ASSERT_NE(nullptr, source);
    EXPECT_NE(std::string::npos, gui::WindowText(GetDlgItem(source, 769)).find("find.htm"));
    EXPECT_EQ(page_, gui::WindowText(GetDlgItem(source, 770))) << "CR LF once, as in the file";

    // Save...: a new name is taken; the bytes are the page's, CR LF never doubled.
    PostMessageA(source, WM_COMMAND, 771, 0);
    ChooseFile(WaitForDialog(*program_, "Save HTML", nullptr, kLoad), saved);
    ASSERT_TRUE(gui::WaitUntil([&] { return Exists(saved); }, kLoad));
    gui::Wait(300);
    EXPECT_EQ(page_, gui::ReadFile(saved));

    // A file that exists is replaced only after the question.
    WriteFile(saved, "an older file");
    PostMessageA(source, WM_COMMAND, 771, 0);
    HWND chooser = WaitForDialog(*program_, "Save HTML", nullptr, kLoad);
    ChooseFile(chooser, saved);
    HWND ask = WaitForDialog(*program_, "Save HTML", chooser, 5000);
    ASSERT_NE(nullptr, ask) << "replacing a file asks";
    PostMessageA(ask, WM_COMMAND, IDYES, 0);
    ASSERT_TRUE(gui::WaitUntil([&] { return gui::ReadFile(saved) == page_; }, kLoad));

    // The dialog stays open through its saves and Close ends it.
    ASSERT_TRUE(IsWindow(source));
    PostMessageA(source, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(gui::WaitUntil([&] { return !IsWindow(source); }, 5000));
}

TEST_F(Dialogs, SaveAsWritesTheSourceOrThePlainTextAndCancelIsQuiet) {
    Start("dialogs-saveas");
    const std::string html = dir_ + "\\copy.htm", text = dir_ + "\\copy.txt";
    DeleteFileA(html.c_str());
    DeleteFileA(text.c_str());

    ASSERT_TRUE(gui::BringToFront(frame_));
    gui::Keys({VK_CONTROL, 'S'});  // Save As has no hint in the menu, but the key
    ChooseFile(WaitForDialog(*program_, "Save As", nullptr, kLoad), html, 1);
    ASSERT_TRUE(gui::WaitUntil([&] { return gui::ReadFile(html) == page_; }, kLoad)) << gui::ReadFile(html);

    ChooseFile(Open(5, "Save As"), text, 2);
    ASSERT_TRUE(gui::WaitUntil([&] { return Exists(text); }, kLoad));
    gui::Wait(300);
    const std::string plain = gui::ReadFile(text);
    EXPECT_NE(std::string::npos, plain.find("The quick brown fox jumps. \r\nFiller paragraph 1. \r\n")) << plain;
    EXPECT_NE(std::string::npos, plain.find("The zebra is here.")) << plain;
    EXPECT_EQ(std::string::npos, plain.find('<'));
    EXPECT_EQ(std::string::npos, plain.find("\r\r\n"));

    HWND chooser = Open(5, "Save As");
    ASSERT_NE(nullptr, chooser);
    PostMessageA(chooser, WM_COMMAND, IDCANCEL, 0);
    EXPECT_FALSE(gui::WaitForBox(*program_, "Vorlan", 1500).found) << "a cancel says nothing";
    EXPECT_FALSE(gui::WaitForBox(*program_, "Error!", 100).found);
}

TEST_F(Dialogs, OpenLocalRemembersTheFolderAndTheFileType) {
    Start("dialogs-open");
    const std::string sub = dir_ + "\\pages";
    CreateDirectoryA(sub.c_str(), nullptr);
    WriteFile(sub + "\\one.htm", "<title>Page One</title><p>one");
    WriteFile(sub + "\\two.html", "<title>Page Two</title><p>two");

    HWND open = Open(3, "Open Local");
    ASSERT_NE(nullptr, open);
    EXPECT_EQ(0, SendMessageA(GetDlgItem(open, 0x470), CB_GETCURSEL, 0, 0)) << "HTML files first";
    ChooseFile(open, sub + "\\one.htm", 2);
    EXPECT_NE(nullptr, gui::WaitForDocument(frame_, "Page One", kLoad));

    // The folder and "All Files" are remembered: the bare name of the other page opens it.
    open = Open(3, "Open Local");
    ASSERT_NE(nullptr, open);
    EXPECT_EQ(1, SendMessageA(GetDlgItem(open, 0x470), CB_GETCURSEL, 0, 0));
    ChooseFile(open, "two.html");
    EXPECT_NE(nullptr, gui::WaitForDocument(frame_, "Page Two", kLoad));
}

TEST_F(Dialogs, AboutLeadsToTheSystemInformationWhichSavesItself) {
    Start("dialogs-about");
    const std::string saved = dir_ + "\\support.txt";
    DeleteFileA(saved.c_str());

    HWND about = Open(27, "About Pelorix Vorlan");
    ASSERT_NE(nullptr, about);
    // The buttons stand in a column right of the picture, 6 pixels from the edges.
    RECT client, ok, support;
    GetClientRect(about, &client);
    GetWindowRect(GetDlgItem(about, IDOK), &ok);
    GetWindowRect(GetDlgItem(about, 743), &support);
    MapWindowPoints(nullptr, about, reinterpret_cast<POINT *>(&ok), 2);
    MapWindowPoints(nullptr, about, reinterpret_cast<POINT *>(&support), 2);
    EXPECT_EQ(client.right - 6, ok.right);
    EXPECT_EQ(6, ok.top);
    EXPECT_EQ(ok.left, support.left);
    EXPECT_EQ(ok.bottom - ok.top + 12, support.top);
    EXPECT_GT(client.bottom, 100) << "as high as the picture";
    gui::Wait(1000);
    ExpectAboutDrawn(about);

    PostMessageA(about, WM_COMMAND, 743, 0);
    HWND info = WaitForDialog(*program_, "Technical Support System Information", nullptr, kLoad);
    ASSERT_NE(nullptr, info);
    gui::Wait(1000);
    gui::WindowShot("dialogs-sysinfo", info);
    EXPECT_EQ("Vorlan Version:", gui::WindowText(GetDlgItem(info, 999)));
    EXPECT_EQ("1.0.0.0 (1.0) (Jul 15 1994)", gui::WindowText(GetDlgItem(info, 993)));
    EXPECT_EQ(0u, gui::WindowText(GetDlgItem(info, 994)).find("Windows NT "));
    EXPECT_EQ("[No Printer Currently Setup in Vorlan]", gui::WindowText(GetDlgItem(info, 997)));
    EXPECT_EQ("Network access disabled", gui::WindowText(GetDlgItem(info, 1005)));
    const std::string video = gui::WindowText(GetDlgItem(info, 996));
    EXPECT_EQ(0u, video.find("[ver 0x")) << video;

    PostMessageA(info, WM_COMMAND, 998, 0);
    ChooseFile(WaitForDialog(*program_, "Save", nullptr, kLoad), saved);
    ASSERT_TRUE(gui::WaitUntil([&] { return Exists(saved); }, kLoad));
    gui::Wait(300);
    const std::string file = gui::ReadFile(saved);
    const std::string head = "Pelorix Vorlan\r\nVersion 1.0 \r\n\r\nTechnical Support Configuration Information\r\n" +
                             std::string(79, '=') + "\r\n\r\nVorlan Version:\r\n1.0.0.0 (1.0) (Jul 15 1994)\r\n\r\n";
    EXPECT_EQ(head, file.substr(0, head.size()));
    EXPECT_NE(std::string::npos, file.find("Video Support:\r\n" + video + "\r\n\r\n")) << "CR LF kept, not doubled";
    EXPECT_NE(std::string::npos, file.find("Network Support:\r\nNetwork access disabled\r\n\r\n"));
    EXPECT_EQ(std::string::npos, file.find("\r\r\n"));

    PostMessageA(info, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(gui::WaitUntil([&] { return !IsWindow(info); }, 5000));
    PostMessageA(about, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(gui::WaitUntil([&] { return !IsWindow(about); }, 5000));
}
