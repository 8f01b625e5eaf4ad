// Screenshots of pxpaint's window under Wine, checked at known pixels: link colours and
// underlines, the frames of linked and unloaded pictures, ALT texts and red crosses, a rule's
// line, a selection inverted over exactly its characters, a partial repaint after scrolling
// that equals a full repaint, and pages loaded through the library whose GIF and X bitmap
// pictures and placeholders are drawn pixel for pixel in their boxes, before and after the
// missing images are loaded. The element boxes come from pxpaint's own listing.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../common/Peers.h"
#include "../common/SharedFiles.h"
#include "../unit/ImageFixtures.h"
#include "GIF.h"
#include "ImageCache.h"
#include "ImageCacheWin.h"
#include "Load.h"
#include "XBM.h"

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
    int image_state = -1, image_width = 0, image_height = 0;  // of an image's record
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
        size_t bar = line.find('|'), last = line.rfind('|');
        if (bar != std::string::npos && last > bar) e.text = line.substr(bar + 1, last - bar - 1);
        if (last != std::string::npos)
            sscanf(line.c_str() + last + 1, " image %d %d %d", &e.image_state, &e.image_width, &e.image_height);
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

    // How many pixels of the w × h picture placed at (left, top) differ from want(x, y).
    template <typename Want>
    static int Mismatches(const Picture &shot, int left, int top, int w, int h, Want want) {
        int n = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) n += shot.at(left + x, top + y) != want(x, y);
        return n;
    }
    // The same for a decoded picture drawn 1:1 with its top-left corner at (left, top).
    static int Mismatches(const Picture &shot, int left, int top, const DecodedImage &image) {
        return Mismatches(shot, left, top, image.width, image.height, [&](int x, int y) {
            const ImageColour &c = image.palette[ImagePixelAt(image, x, y)];
            return RGB(c.red, c.green, c.blue);
        });
    }
    // ... and for an image record (the placeholders).
    static int Mismatches(const Picture &shot, int left, int top, const InlineImage &image) {
        return Mismatches(shot, left, top, image.width, image.height, [&](int x, int y) {
            const ImageColour &c = image.colours[image.bits[size_t(image.height - 1 - y) * image.stride + size_t(x)]];
            return RGB(c.red, c.green, c.blue);
        });
    }

    shared::TempFolder folder_;
    Picture shot_;
    Listing listing_;
};

DecodedImage DecodeFixture(const std::string &name) {
    std::string bytes = ReadImageFixture(name);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".xbm") == 0) return XBM_decode(bytes.data(), bytes.size());
    return GIF_decode(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
}

// The placeholder pictures as this program makes them from the same resources as pxpaint.
class Placeholders {
  public:
    Placeholders() { ok_ = Placeholders_load() == 0; }
    ~Placeholders() { Placeholders_free(); }
    bool ok() const { return ok_; }
    const InlineImage &of(int state) const { return *ImageCache_placeholder(state); }

  private:
    bool ok_;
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

TEST_F(WinScreenshot, ALocalPageShowsItsGifAndBitmapPicturesInTheirBoxes) {
    ASSERT_TRUE(folder_.ok());
    for (const char *name : {"plain.gif", "colours-16.gif", "bitmap-37x11.xbm"})
        ASSERT_TRUE(shared::WriteAll(folder_.File(name), ReadImageFixture(name)));
    ASSERT_TRUE(shared::WriteAll(folder_.File("pictures.html"),
                                 "<h1>Pictures</h1><p>A GIF <img src=\"plain.gif\"> and a bitmap "
                                 "<img src=\"bitmap-37x11.xbm\" align=top> linked <a href=\"x.html\">"
                                 "<img src=\"colours-16.gif\"></a><p>failed <img src=\"none.gif\"> "
                                 "no source <img src=\"\">"));
    std::string path = folder_.File("pictures.html");
    HTML_PathToAddress(&path[0]);
    Shoot("page", "-page \"file:///" + path + "\"");
    Placeholders placeholders;
    ASSERT_TRUE(placeholders.ok());

    const Element *gif = listing_.Nth(2, 0), *bitmap = listing_.Nth(2, 1), *linked = listing_.Nth(2, 2),
                  *failed = listing_.Nth(2, 3), *none = listing_.Nth(2, 4);
    ASSERT_NE(nullptr, none);
    const DecodedImage plain = DecodeFixture("plain.gif"), bits = DecodeFixture("bitmap-37x11.xbm"),
                       colours = DecodeFixture("colours-16.gif");
    // Local pictures are loaded with the page and fill their boxes exactly.
    EXPECT_EQ(IMAGE_LOADED, gif->image_state);
    EXPECT_EQ(plain.width, gif->box.right - gif->box.left);
    EXPECT_EQ(plain.height, gif->box.bottom - gif->box.top);
    EXPECT_EQ(0, Mismatches(shot_, gif->box.left, gif->box.top, plain));
    EXPECT_EQ(bits.width, bitmap->box.right - bitmap->box.left);
    EXPECT_EQ(0, Mismatches(shot_, bitmap->box.left, bitmap->box.top, bits));
    EXPECT_GT(Count(bitmap->box, kBlack), 20);
    EXPECT_GT(Count(bitmap->box, kWhite), 20);
    // Inside a link: the frame in the anchor colour, the picture inside it.
    const int b = (linked->box.right - linked->box.left - colours.width) / 2;
    EXPECT_GT(b, 0);
    EXPECT_EQ(0, Mismatches(shot_, linked->box.left + b, linked->box.top + b, colours));
    EXPECT_EQ(kBlue, shot_.at(linked->box.left, linked->box.top));
    EXPECT_EQ(kBlue, shot_.at(linked->box.right - 1, linked->box.bottom - 1));
    // Placeholders of a failed image and of a missing source.
    EXPECT_EQ(IMAGE_FAILED, failed->image_state);
    EXPECT_EQ(0, Mismatches(shot_, failed->box.left, failed->box.top, placeholders.of(IMAGE_FAILED)));
    EXPECT_EQ(IMAGE_NO_SOURCE, none->image_state);
    EXPECT_EQ(0, Mismatches(shot_, none->box.left, none->box.top, placeholders.of(IMAGE_NO_SOURCE)));
}

TEST_F(WinScreenshot, LiveRemoteImagesWaitAsPlaceholdersUntilLoadMissingImages) {
    ASSERT_TRUE(peers::Get().ok()) << "no test servers (tests/peers/http-peers)";
    // "Display Inline Images" off, then "Load Missing Images".
    Shoot("page", "-page " + peers::Nginx("/images.html") + " -inline no -missing yes");
    Placeholders placeholders;
    ASSERT_TRUE(placeholders.ok());
    const InlineImage &delayed = placeholders.of(IMAGE_DELAYED), &failedPicture = placeholders.of(IMAGE_FAILED);

    // plain.gif, page.html, the bitmap, plain.gif again with ALT text, missing.gif.
    std::vector<const Element *> images;
    for (int i = 0; i < 5; ++i) images.push_back(listing_.Nth(2, i));
    ASSERT_NE(nullptr, images[4]);
    for (int i : {0, 1, 2, 4}) {
        EXPECT_EQ(IMAGE_DELAYED, images[i]->image_state) << i;
        EXPECT_EQ(delayed.width, images[i]->box.right - images[i]->box.left) << i;
        EXPECT_EQ(0, Mismatches(shot_, images[i]->box.left, images[i]->box.top, delayed)) << i;
    }
    EXPECT_EQ("again", images[3]->text);
    EXPECT_EQ(0, Count(images[3]->box, kRed)) << "a delayed image's ALT text has no cross";
    EXPECT_EQ(kBlack, shot_.at(images[3]->box.left, images[3]->box.top));

    Picture loaded;
    Listing after;
    ASSERT_TRUE(ReadPicture(folder_.File("page-loaded.ppm"), &loaded));
    ASSERT_TRUE(ReadListing(folder_.File("page.txt-loaded"), &after));
    const DecodedImage plain = DecodeFixture("plain.gif"), bits = DecodeFixture("bitmap-37x11.xbm");
    const Element *gif = after.Nth(2, 0), *page = after.Nth(2, 1), *bitmap = after.Nth(2, 2), *again = after.Nth(2, 3),
                  *missing = after.Nth(2, 4);
    ASSERT_NE(nullptr, missing);
    // Laid out again at the pictures' own sizes, and drawn.
    EXPECT_EQ(IMAGE_LOADED, gif->image_state);
    EXPECT_EQ(plain.width, gif->box.right - gif->box.left);
    EXPECT_EQ(plain.height, gif->box.bottom - gif->box.top);
    EXPECT_EQ(0, Mismatches(loaded, gif->box.left, gif->box.top, plain));
    EXPECT_EQ(0, Mismatches(loaded, again->box.left, again->box.top, plain)) << "the same record, drawn twice";
    EXPECT_EQ(bits.width, bitmap->box.right - bitmap->box.left);
    EXPECT_EQ(0, Mismatches(loaded, bitmap->box.left, bitmap->box.top, bits));
    for (const Element *e : {page, missing}) {
        EXPECT_EQ(IMAGE_FAILED, e->image_state);
        EXPECT_EQ(0, Mismatches(loaded, e->box.left, e->box.top, failedPicture));
    }
}

// Pages of today in the window: a UTF-8 page (said by its META) shows its characters in the
// code page, and a table reads row by row, each row's cells on one line and apart.
TEST_F(WinScreenshot, AUtf8PageShowsItsCharactersAndATableReadsRowByRow) {
    ASSERT_TRUE(folder_.ok());
    ASSERT_TRUE(shared::WriteAll(folder_.File("today.html"),
                                 "<meta charset=\"utf-8\"><p>Caf\xc3\xa9 \xe2\x80\x94 \xe2\x80\x9cna\xc3\xafve\xe2\x80\x9d "
                                 "\xe2\x82\xac" "5 \xe2\x86\x92 &#x2014;"
                                 "<table><caption>Caption</caption><tr><th>No.<th>Item<th>Price"
                                 "<tr><td>1<td>Item number one<td>3.50<tr><td>2<td>Two<td>12.00</table><p>After"));
    std::string path = folder_.File("today.html");
    HTML_PathToAddress(&path[0]);
    Shoot("page", "-page \"file:///" + path + "\"");

    const Element *text = listing_.Find("Caf\xe9 \x97 \x93na\xefve\x94 \x80" "5 ? \x97");
    ASSERT_NE(nullptr, text) << "the decoded text is one run";
    EXPECT_GT(Count(text->box, kBlack), 100) << "and it is drawn";

    const char *const rows[][3] = {{"No.", "Item", "Price"}, {"1", "Item number one", "3.50"}, {"2", "Two", "12.00"}};
    const Element *caption = listing_.Find("Caption");
    ASSERT_NE(nullptr, caption);
    int above = caption->box.bottom;
    for (const auto &row : rows) {
        const Element *first = listing_.Find(row[0]);
        ASSERT_NE(nullptr, first) << row[0];
        EXPECT_GE(first->box.top, above) << row[0] << ": a row below the one before";
        EXPECT_EQ(caption->box.left, first->box.left) << row[0] << ": every row starts at the margin";
        const Element *left = first;
        for (int i = 1; i < 3; ++i) {
            const Element *cell = listing_.Find(row[i]);
            ASSERT_NE(nullptr, cell) << row[i];
            EXPECT_EQ(first->box.top, cell->box.top) << row[i] << ": on its row's line";
            EXPECT_GE(cell->box.left - left->box.right, 5) << row[i] << ": apart from the cell before";
            left = cell;
        }
        above = first->box.bottom;
    }
    const Element *after = listing_.Find("After");
    ASSERT_NE(nullptr, after);
    EXPECT_GT(after->box.top, above);
}
