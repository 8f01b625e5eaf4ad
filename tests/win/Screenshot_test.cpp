// Screenshots of pxpaint's window under Wine, checked at known pixels: link colours and
// underlines, the frames of linked and unloaded pictures, ALT texts and red crosses, a rule's
// line, a selection inverted over exactly its characters, and a partial repaint after
// scrolling that equals a full repaint. The element boxes come from pxpaint's own listing.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../common/SharedFiles.h"

namespace {

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;

    COLORREF at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return CLR_INVALID;
        const unsigned char *p = &rgb[(size_t(y) * width + x) * 3];
        return RGB(p[0], p[1], p[2]);
    }
};

bool ReadPicture(const std::string &path, Picture *picture) {
    std::string bytes = shared::ReadAll(path);
    int w = 0, h = 0, max = 0, used = 0;
    if (sscanf(bytes.c_str(), "P6\n%d %d\n%d\n%n", &w, &h, &max, &used) != 3 || used == 0) return false;
    if (bytes.size() < size_t(used) + size_t(w) * h * 3) return false;
    picture->width = w;
    picture->height = h;
    picture->rgb.assign(bytes.begin() + used, bytes.begin() + used + size_t(w) * h * 3);
    return true;
}

struct Element {
    int index, kind, style, format, in_anchor, visited;
    RECT box;
    int baseline;
    std::string text;
};

struct Listing {
    int scroll_y = 0;
    std::vector<Element> elements;

    const Element *Find(const std::string &text, int kind = 1) const {
        for (const Element &e : elements)
            if (e.kind == kind && e.text == text) return &e;
        return nullptr;
    }
    const Element *Nth(int kind, int n) const {
        for (const Element &e : elements)
            if (e.kind == kind && n-- == 0) return &e;
        return nullptr;
    }
};

bool ReadListing(const std::string &path, Listing *listing) {
    std::string bytes = shared::ReadAll(path);
    size_t start = 0;
    bool any = false;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        start = end + 1;
        int sx = 0;
        if (sscanf(line.c_str(), "scroll %d %d", &sx, &listing->scroll_y) == 2) continue;
        Element e{};
        unsigned anchor = 0, visited = 0;
        if (sscanf(line.c_str(), "element %d %d %d %d %u %u %ld %ld %ld %ld %d", &e.index, &e.kind, &e.style, &e.format,
                   &anchor, &visited, &e.box.left, &e.box.top, &e.box.right, &e.box.bottom, &e.baseline) != 11)
            continue;
        e.in_anchor = int(anchor);
        e.visited = int(visited);
        size_t bar = line.find('|');
        if (bar != std::string::npos && line.size() > bar + 1) e.text = line.substr(bar + 1, line.size() - bar - 2);
        listing->elements.push_back(e);
        any = true;
    }
    return any;
}

// Runs pxpaint beside this program; its pictures and listing go to folder.
bool RunPxpaint(const shared::TempFolder &folder, const std::string &scene, const std::string &extra) {
    char exe[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, exe, sizeof exe);
    if (n == 0 || n >= sizeof exe) return false;
    std::string path(exe, n);
    path = path.substr(0, path.rfind('\\') + 1) + "pxpaint.exe";
    std::string command = "\"" + path + "\" " + scene + " -shot \"" + folder.File(scene) + "\" -boxes \"" +
                          folder.File(scene + ".txt") + "\" " + extra;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(path.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
    DWORD waited = WaitForSingleObject(pi.hProcess, 60000);
    DWORD status = 1;
    if (waited == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &status);
    else TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return waited == WAIT_OBJECT_0 && status == 0;
}

class WinScreenshot : public ::testing::Test {
  protected:
    void Shoot(const std::string &scene, const std::string &extra = "") {
        ASSERT_TRUE(folder_.ok());
        ASSERT_TRUE(RunPxpaint(folder_, scene, extra)) << "pxpaint " << scene;
        ASSERT_TRUE(ReadPicture(folder_.File(scene + ".ppm"), &shot_));
        ASSERT_TRUE(ReadListing(folder_.File(scene + ".txt"), &listing_));
    }

    // How many pixels of r (client coordinates) have exactly this colour.
    int Count(const RECT &r, COLORREF colour) const {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += shot_.at(x, y) == colour;
        return n;
    }
    // The rows of r whose every pixel has this colour.
    std::vector<int> FullRows(const RECT &r, COLORREF colour) const {
        std::vector<int> rows;
        for (int y = r.top; y < r.bottom; ++y)
            if (Count(RECT{r.left, y, r.right, y + 1}, colour) == r.right - r.left) rows.push_back(y);
        return rows;
    }

    shared::TempFolder folder_;
    Picture shot_;
    Listing listing_;
};

// The inside of a picture's box, past its frame and the ends of its cross.
RECT Inset(const RECT &r) { return RECT{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3}; }

const COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0), kBlue = RGB(0, 0, 255),
               kVisited = RGB(200, 0, 130), kRed = RGB(255, 0, 0), kGreen = RGB(0, 160, 0);

}  // namespace

TEST_F(WinScreenshot, LinksAreDrawnInTheAnchorColoursAndUnderlined) {
    Shoot("links");
    struct Case {
        const char *text;
        COLORREF colour, other;
    };
    const Case cases[] = {{"unvisited link", kBlue, kVisited}, {"visited link", kVisited, kBlue}};
    for (const Case &c : cases) {
        const Element *e = listing_.Find(c.text);
        ASSERT_NE(nullptr, e) << c.text;
        EXPECT_EQ(1, e->in_anchor) << c.text;
        std::vector<int> underline = FullRows(e->box, c.colour);
        ASSERT_FALSE(underline.empty()) << c.text << ": an underline across the whole run";
        EXPECT_GE(underline.front(), e->baseline) << c.text << ": below the baseline";
        EXPECT_GT(Count(e->box, c.colour), 2 * (e->box.right - e->box.left)) << c.text << ": the letters too";
        EXPECT_EQ(0, Count(e->box, c.other)) << c.text;
    }
    const Element *plain = listing_.Find(" after.");
    ASSERT_NE(nullptr, plain);
    // (A glyph of the link before it may reach a pixel or two into its box.)
    const RECT inside{plain->box.left + 3, plain->box.top, plain->box.right - 3, plain->box.bottom};
    EXPECT_EQ(0, Count(inside, kBlue) + Count(inside, kVisited));
    EXPECT_TRUE(FullRows(inside, kBlack).empty()) << "plain text has no underline";
    EXPECT_GT(Count(plain->box, kBlack), 10);
}

TEST_F(WinScreenshot, ARuleIsAOnePixelLineAcrossItsBox) {
    Shoot("links");
    const Element *rule = listing_.Nth(4, 0);
    ASSERT_NE(nullptr, rule);
    const int middle = (rule->box.top + rule->box.bottom) / 2;
    const int right = rule->box.right < shot_.width ? rule->box.right : shot_.width;
    EXPECT_EQ(right - rule->box.left, Count(RECT{rule->box.left, middle, right, middle + 1}, kBlack));
    EXPECT_EQ(right - rule->box.left, Count(RECT{rule->box.left, middle - 1, right, middle}, kWhite));
    EXPECT_EQ(right - rule->box.left, Count(RECT{rule->box.left, middle + 1, right, middle + 2}, kWhite));
    EXPECT_EQ(kWhite, shot_.at(rule->box.left - 1, middle));
}

TEST_F(WinScreenshot, ASelectionIsInvertedExactlyOverItsCharacters) {
    Shoot("links");
    const Element *e = listing_.Find("select these characters");
    ASSERT_NE(nullptr, e);
    // The widths of "select " and "select these" in the Normal font, measured here.
    HDC dc = GetDC(nullptr);
    HFONT font = CreateFontA(-12, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Times New Roman");
    HGDIOBJ old = SelectObject(dc, font);
    SIZE before, through;
    GetTextExtentPoint32A(dc, "select ", 7, &before);
    GetTextExtentPoint32A(dc, "select these", 12, &through);
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(nullptr, dc);

    const int left = e->box.left + before.cx, right = e->box.left + through.cx;
    for (int y : {int(e->box.top), int(e->box.bottom) - 1}) {
        EXPECT_EQ(right - left, Count(RECT{left, y, right, y + 1}, kBlack)) << "row " << y;
        EXPECT_EQ(kWhite, shot_.at(left - 1, y)) << "row " << y;
        EXPECT_EQ(kWhite, shot_.at(right, y)) << "row " << y;
    }
    EXPECT_EQ(0, Count(RECT{e->box.left, e->box.top, left, e->box.top + 1}, kBlack));
    EXPECT_GT(Count(RECT{left, e->box.top, right, e->box.bottom}, kWhite), 5) << "the letters inverted to white";
}

TEST_F(WinScreenshot, PicturesAltTextsAndPlaceholdersHaveTheirFrames) {
    Shoot("images");
    const Element *linked = listing_.Nth(2, 0), *plain = listing_.Nth(2, 1), *failed = listing_.Nth(2, 2),
                  *delayed = listing_.Nth(2, 3), *failedLink = listing_.Nth(2, 4), *placeholder = listing_.Nth(2, 5),
                  *delayedPlaceholder = listing_.Nth(2, 6);
    ASSERT_NE(nullptr, delayedPlaceholder);

    // A linked picture: a 2-pixel frame in the anchor colour, the picture inside it.
    const RECT &l = linked->box;
    const int my = (l.top + l.bottom) / 2, mx = (l.left + l.right) / 2;
    EXPECT_EQ(44, l.right - l.left);
    for (int x : {l.left, l.left + 1, l.right - 2, l.right - 1}) EXPECT_EQ(kBlue, shot_.at(x, my)) << x;
    for (int y : {l.top, l.top + 1, l.bottom - 2, l.bottom - 1}) EXPECT_EQ(kBlue, shot_.at(mx, y)) << y;
    EXPECT_EQ(kGreen, shot_.at(l.left + 2, my));
    EXPECT_EQ(kGreen, shot_.at(l.right - 3, my));
    EXPECT_EQ(kGreen, shot_.at(mx, l.top + 2));
    EXPECT_EQ(kWhite, shot_.at(l.left - 1, my));
    // Outside an anchor the picture fills its box.
    EXPECT_EQ(kGreen, shot_.at(plain->box.left, plain->box.top));
    EXPECT_EQ(kGreen, shot_.at(plain->box.right - 1, plain->box.bottom - 1));

    // A failed picture with ALT text: a black frame, the text, and a red cross from corner to corner.
    const RECT &f = failed->box;
    EXPECT_EQ("broken", failed->text);
    EXPECT_EQ(kBlack, shot_.at(f.left, (f.top + f.bottom) / 2));
    EXPECT_EQ(kBlack, shot_.at(f.left + 1, (f.top + f.bottom) / 2));
    EXPECT_EQ(kBlack, shot_.at((f.left + f.right) / 2, f.bottom - 1));
    EXPECT_EQ(kWhite, shot_.at(f.left + 2, f.top + 2));
    EXPECT_EQ(kRed, shot_.at(f.left + 3, f.top + 3)) << "the cross starts one pixel inside the frame";
    EXPECT_EQ(kRed, shot_.at(f.right - 3, f.top + 3));
    EXPECT_GT(Count(Inset(f), kBlack), 10) << "the ALT text";
    // A delayed one shows its ALT text without the cross.
    EXPECT_EQ(0, Count(delayed->box, kRed));
    EXPECT_EQ(kBlack, shot_.at(delayed->box.left, delayed->box.top));
    EXPECT_GT(Count(Inset(delayed->box), kBlack), 10);
    // Inside a visited link the frame takes the visited colour; the cross stays red.
    EXPECT_EQ(kVisited, shot_.at(failedLink->box.left, failedLink->box.top));
    EXPECT_EQ(kVisited, shot_.at(failedLink->box.left + 1, failedLink->box.top + 1));
    EXPECT_EQ(kRed, shot_.at(failedLink->box.left + 3, failedLink->box.top + 3));
    // Without ALT text the placeholder of the state is drawn.
    EXPECT_EQ(44, placeholder->box.right - placeholder->box.left);
    EXPECT_EQ(62, placeholder->box.bottom - placeholder->box.top);
    EXPECT_EQ(44 * 62, Count(placeholder->box, RGB(128, 128, 128)));
    EXPECT_EQ(44 * 62, Count(delayedPlaceholder->box, RGB(192, 192, 192)));
}

TEST_F(WinScreenshot, APartialRepaintAfterScrollingEqualsAFullRepaint) {
    Shoot("long", "-scroll 157");
    EXPECT_EQ(157, listing_.scroll_y);
    Picture scrolled, full;
    ASSERT_TRUE(ReadPicture(folder_.File("long-scrolled.ppm"), &scrolled));
    ASSERT_TRUE(ReadPicture(folder_.File("long-full.ppm"), &full));
    ASSERT_EQ(full.width, scrolled.width);
    ASSERT_EQ(full.height, scrolled.height);
    int differing = 0;
    for (size_t i = 0; i < full.rgb.size(); i += 3) differing += memcmp(&full.rgb[i], &scrolled.rgb[i], 3) != 0;
    EXPECT_EQ(0, differing);
    EXPECT_NE(shot_.rgb, full.rgb) << "the window did scroll";
    // The selection began above the window: what shows of it is inverted in the full repaint.
    int inverted = 0;
    for (size_t i = 0; i + 2 < full.rgb.size(); i += 3) inverted += full.rgb[i] == 0 && full.rgb[i + 1] == 0 && full.rgb[i + 2] == 0;
    EXPECT_GT(inverted, 5000);
}
