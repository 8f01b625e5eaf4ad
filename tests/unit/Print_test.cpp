// The portable half of printing: the printable area, page breaks over laid-out boxes (with the
// element taller than a page), and the header and footer templates.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Print.h"

namespace {

// A laid-out document made only of boxes, in list order, as layout leaves them.
struct Boxes {
    std::vector<HTElement> elements;
    HTDocument doc{};
    Boxes(const std::vector<HTRect> &boxes, int32_t height) {
        for (const HTRect &b : boxes) {
            HTElement e{};
            e.box = b;
            elements.push_back(e);
        }
        for (size_t i = 0; i < elements.size(); ++i)
            elements[i].next = i + 1 < elements.size() ? int32_t(i + 1) : -1;
        doc.elements = elements.data();
        doc.count = int32_t(elements.size());
        doc.last = doc.count - 1;
        doc.height = height;
    }
    // The page heights of the page loop, page after page.
    std::vector<int32_t> Pages(const PrintArea &area) {
        std::vector<int32_t> pages;
        int64_t offset = area.top;
        int32_t total = Print_CountPages(&doc, area);
        for (int32_t p = 0; p < total && p < 1000; ++p) {
            int32_t limit = 0;
            int32_t h = Print_PageHeight(&doc, offset, area, &limit);
            EXPECT_EQ(area.top + h, limit);
            pages.push_back(h);
            offset -= h;
        }
        return pages;
    }
};

// Lines of text height h from y, one element each.
std::vector<HTRect> Lines(int32_t y, int32_t h, int n) {
    std::vector<HTRect> r;
    for (int i = 0; i < n; ++i) r.push_back(HTRect{10, y + i * h, 500, y + (i + 1) * h});
    return r;
}

}  // namespace

TEST(Print, PrintableAreaKeepsMarginsOrTakesTheWholePage) {
    struct Case {
        int32_t w, h, dx, dy;
        float l, t, r, b;
        PrintArea want;
    } cases[] = {
        // A4 at 300 dpi with the default margins: 225 pixels from every edge.
        {2479, 3508, 300, 300, 0.75f, 0.75f, 0.75f, 0.75f, {225, 225, 2254, 3283}},
        // Products are truncated: 0.333 × 300 = 99.9.
        {2479, 3508, 300, 300, 0.333f, 1.0f, 0.0f, 0.5f, {99, 300, 2479, 3358}},
        // Left and right leave no room: the whole width; the height keeps its margins.
        {2479, 3508, 300, 300, 5.0f, 0.75f, 4.0f, 0.75f, {0, 225, 2479, 3283}},
        // A margin as large as the page, or larger than any number of pixels.
        {2479, 3508, 300, 300, 0.75f, 20.0f, 0.75f, 1e30f, {225, 0, 2254, 3508}},
        // A device that reports no resolution counts as 72 dpi; negative or unreadable margins as 0.
        {600, 800, 0, -5, 1.0f, -1.0f, NAN, 1.0f, {72, 0, 600, 728}},
        // A device without pixels: nothing to divide, an empty area.
        {0, 0, 300, 300, 0.75f, 0.75f, 0.75f, 0.75f, {0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        PrintArea a = Print_Area(c.w, c.h, c.dx, c.dy, c.l, c.t, c.r, c.b);
        EXPECT_EQ(c.want.left, a.left) << c.w << "x" << c.h << " margins " << c.l << "," << c.r;
        EXPECT_EQ(c.want.right, a.right) << c.w << "x" << c.h << " margins " << c.l << "," << c.r;
        EXPECT_EQ(c.want.top, a.top) << c.w << "x" << c.h << " margins " << c.t << "," << c.b;
        EXPECT_EQ(c.want.bottom, a.bottom) << c.w << "x" << c.h << " margins " << c.t << "," << c.b;
    }
}

TEST(Print, PagesEndAboveTheLineThatCrossesTheirBottom) {
    const PrintArea area{225, 225, 2254, 3283};  // 3058 pixels high
    // Lines of 100 pixels from y 50: the 31st line (y 3050..3150) crosses 3058.
    Boxes doc(Lines(50, 100, 70), 50 + 70 * 100);

    int32_t limit = 0;
    EXPECT_EQ(3050, Print_PageHeight(&doc.doc, area.top, area, &limit));
    EXPECT_EQ(225 + 3050, limit);
    // 7050 pixels: 3050 on the first page, 3000 on the second, the rest on a full third.
    EXPECT_EQ(3, Print_CountPages(&doc.doc, area));
    EXPECT_EQ((std::vector<int32_t>{3050, 3000, 3058}), doc.Pages(area));
}

TEST(Print, ABreakMovedUpIntoAnEarlierElementMovesAboveItToo) {
    const PrintArea area{0, 0, 1000, 1000};
    // A picture listed first ends above the bottom (900..990); a taller one listed after it
    // crosses it (950..1050) and moves the break to 950, inside the first, which moves it to 900.
    Boxes doc({HTRect{0, 900, 100, 990}, HTRect{100, 950, 500, 1050}}, 1050);
    int32_t limit = 0;
    EXPECT_EQ(900, Print_PageHeight(&doc.doc, 0, area, &limit));
    EXPECT_EQ(900, limit);
}

TEST(Print, AnElementTallerThanThePageIsCutAcrossPages) {
    const PrintArea area{225, 225, 2254, 3283};
    struct Case {
        const char *what;
        std::vector<HTRect> boxes;
        int32_t height;
        std::vector<int32_t> pages;
    } cases[] = {
        // At the top of the first page: cut at every page's bottom, 8000 pixels on three pages.
        {"tall first", {HTRect{10, 0, 500, 8000}}, 8000, {3058, 3058, 3058}},
        // Below a line: the first page ends above it, the next ones cut through it.
        {"tall after a line", {HTRect{10, 0, 500, 100}, HTRect{10, 100, 500, 7000}}, 7000, {100, 3058, 3058, 3058}},
        // A line beside the tall element does not hold the break up either.
        {"tall beside a line", {HTRect{10, 0, 500, 4000}, HTRect{600, 3000, 900, 3100}}, 4000, {3000, 3058}},
    };
    for (Case &c : cases) {
        Boxes doc(c.boxes, c.height);
        EXPECT_EQ(c.pages, doc.Pages(area)) << c.what;
    }
}

TEST(Print, EmptyDocumentsAndEmptyAreasPrintOnePage) {
    Boxes empty({}, 0);
    EXPECT_EQ(1, Print_CountPages(&empty.doc, PrintArea{225, 225, 2254, 3283}));
    Boxes some({HTRect{0, 0, 10, 10}}, 10);
    EXPECT_EQ(1, Print_CountPages(&some.doc, PrintArea{0, 0, 0, 0}));
    EXPECT_EQ(1, Print_CountPages(nullptr, PrintArea{0, 0, 100, 100}));
}

TEST(Print, TemplatesExpandTheirCodes) {
    struct tm morning{};
    morning.tm_year = 2026 - 1900;
    morning.tm_mon = 11;
    morning.tm_mday = 5;
    morning.tm_hour = 0;
    morning.tm_min = 7;
    struct tm afternoon = morning;
    afternoon.tm_mday = 15;
    afternoon.tm_hour = 14;
    afternoon.tm_min = 40;
    PrintFields f{"The title", "http://host/page.html", 2, 3, &morning};
    PrintFields later = f;
    later.now = &afternoon;
    PrintFields none{nullptr, nullptr, 1, 1, nullptr};
    struct Case {
        const PrintFields *fields;
        const char *text, *want;
    } cases[] = {
        {&f, "&w", "The title"},
        {&f, "&W at &U", "The title at http://host/page.html"},
        {&f, "Page &p of &P", "Page 2 of 3"},
        {&f, "100%&&", "100%&"},
        {&f, "ends with &", "ends with &"},
        {&f, "&x&&y&", "&x&y&"},
        {&f, "&d|&D", "Dec  5 2026| 5 Dec 2026"},
        {&later, "&d|&D", "Dec 15 2026|15 Dec 2026"},
        {&f, "&t &T", "12:07 AM 00:07"},
        {&later, "&t &T", "02:40 PM 14:40"},
        {&none, "[&w][&u][&d][&t]", "[][][][]"},
        {&f, "%s %d &%", "%s %d &%"},
    };
    for (const Case &c : cases) {
        char out[PRINT_EXPANSION_SIZE];
        size_t n = Print_ExpandText(c.fields, c.text, out, sizeof out);
        EXPECT_STREQ(c.want, out) << c.text;
        EXPECT_EQ(strlen(c.want), n) << c.text;
    }
}

TEST(Print, ExpansionStopsAtTheEndOfItsBuffer) {
    std::string title(600, 'T');
    PrintFields f{title.c_str(), nullptr, 1, 1, nullptr};
    char out[PRINT_EXPANSION_SIZE + 8];
    memset(out, '#', sizeof out);
    EXPECT_EQ(512u, Print_ExpandText(&f, "&w&w", out, PRINT_EXPANSION_SIZE));
    EXPECT_EQ(std::string(512, 'T'), out);
    EXPECT_EQ('#', out[PRINT_EXPANSION_SIZE]);  // nothing past the buffer
    // A small buffer cuts a code's text in the middle and stays terminated.
    char small[6];
    PrintFields g{"abcdefgh", nullptr, 12345, 1, nullptr};
    EXPECT_EQ(5u, Print_ExpandText(&g, "x&w", small, sizeof small));
    EXPECT_STREQ("xabcd", small);
    EXPECT_EQ(5u, Print_ExpandText(&g, "&p&p", small, sizeof small));
    EXPECT_STREQ("12345", small);
}
