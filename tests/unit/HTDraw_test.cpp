// The portable half of drawing: which elements a paint meets, with which part of the
// selection, the same through the line index as through the whole list; and hit testing.
#include "HTDraw.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LayoutKit.h"

namespace {

const char kPage[] = "http://h/page.html";

class HTDrawTest : public LayoutTest {};

std::string Items(const HTDocument *d, const HTRect &rect, int32_t *first = nullptr) {
    std::string out;
    int32_t met = HTDocument_paintWalk(
        d, rect,
        [](void *context, const HTPaintItem &item) {
            auto *s = static_cast<std::string *>(context);
            *s += std::to_string(item.element);
            if (item.selection == HTDRAW_SELECTION_WHOLE) *s += "*";
            if (item.selection == HTDRAW_SELECTION_PART)
                *s += "[" + std::to_string(item.from) + "," + std::to_string(item.to) + "]";
            *s += " ";
        },
        &out);
    if (first) *first = met;
    return out;
}

// A page of many lines with links, pictures and rules, laid out at 300 pixels.
HTDocument *LongPage(Plan *w) {
    LayoutTest::Image("pic.gif", IMAGE_LOADED, 30, 40);
    return Build(w, kPage, [](HTDocHandle h) {
        for (int i = 0; i < 120; ++i) {
            Chars(h, "paragraph " + std::to_string(i) + " with words enough to wrap once or twice ");
            if (i % 3 == 0) {
                HTDocument_beginAnchor(h, "http://h/link", nullptr);
                Chars(h, "a link");
                HTDocument_endAnchor(h);
            }
            if (i % 7 == 0) HTDocument_appendImage(h, "pic.gif", "middle", 0, nullptr);
            if (i % 11 == 0) HTDocument_appendRule(h);
            HTDocument_paragraph(h);
        }
    });
}

}  // namespace

TEST_F(HTDrawTest, TheLineIndexMeetsWhatTheWholeListMeets) {
    Window w;
    HTDocument *d = LongPage(w);
    ASSERT_EQ(0, Layout(w, 300));
    int32_t lines = 0;
    ASSERT_NE(nullptr, HTLayout_lines(d, &lines, nullptr));
    ASSERT_GT(lines, 200);

    // A selection that starts and ends in the middle of runs far apart.
    auto textAt = [&](int position) {
        int32_t i = int32_t(&Nth(d, position) - d->elements);
        while (d->elements[i].kind != ELEMENT_TEXT) i = d->elements[i].next;
        return i;
    };
    d->sel_start_element = textAt(40);
    d->sel_start_offset = 3;
    d->sel_end_element = textAt(200);
    d->sel_end_offset = 2;

    std::vector<HTRect> rects;
    for (int y = -50; y < d->height + 100; y += 97) rects.push_back(HTRect{0, y, 280, y + 300});
    rects.push_back(HTRect{0, 0, d->width, d->height});
    rects.push_back(HTRect{200, 500, 210, 505});
    for (const HTRect &r : rects) {
        int32_t first_indexed = -2, first_full = -2;
        std::string indexed = Items(d, r, &first_indexed);
        HTLineIndex *saved = d->line_index;
        d->line_index = nullptr;  // the whole list, as after a cancelled layout
        std::string full = Items(d, r, &first_full);
        d->line_index = saved;
        EXPECT_EQ(full, indexed) << "rect at " << r.top;
        EXPECT_EQ(first_full, first_indexed) << "rect at " << r.top;
    }

    // Reversed: an end before the start leaves everything after the start selected.
    std::swap(d->sel_start_element, d->sel_end_element);
    HTRect r{0, d->height / 2, 280, d->height / 2 + 300};
    std::string indexed = Items(d, r);
    HTLineIndex *saved = d->line_index;
    d->line_index = nullptr;
    EXPECT_EQ(Items(d, r), indexed);
    d->line_index = saved;
}

TEST_F(HTDrawTest, TheSelectionCoversItsBoundariesInPartAndTheRunsBetweenWhole) {
    Window w;
    HTDocument *d = Build(w, kPage, [](HTDocHandle h) {
        Chars(h, "aaa bbb ccc ddd eee");
        HTDocument_lineBreak(h);
        Chars(h, "found here");
    });
    ASSERT_EQ(0, Layout(w, 80));
    ASSERT_EQ("[aaa bbb ] [ccc ddd ] [eee] BR [found here]", Describe(d));
    HTRect all{0, 0, 1000, 1000};
    EXPECT_EQ("0 3 4 2 ", Items(d, all)) << "no selection";

    d->sel_start_element = 0;
    d->sel_start_offset = 2;
    d->sel_end_element = 4;  // the run holding eee
    d->sel_end_offset = 1;
    EXPECT_EQ("0[2,-1] 3* 4[-1,1] 2 ", Items(d, all));

    // Start and end in one run: only that part.
    d->sel_start_element = d->sel_end_element = 2;
    d->sel_start_offset = 0;
    d->sel_end_offset = 5;
    EXPECT_EQ("0 3 4 2[-1,5] ", Items(d, all)) << "a start at offset 0 inverts from the box's edge";

    // A start above the painted rectangle: the runs inside are inverted whole, the end in part.
    d->sel_start_element = 0;
    d->sel_start_offset = 1;
    d->sel_end_element = 2;
    d->sel_end_offset = 4;
    int32_t first = -2;
    HTRect lower{0, d->elements[3].box.top, 1000, 1000};
    EXPECT_EQ("3* 4* 2[-1,4] ", Items(d, lower, &first));
    EXPECT_EQ(3, first) << "the first element the paint meets";
    HTRect below{0, 900, 1000, 1000};
    EXPECT_EQ("", Items(d, below, &first));
    EXPECT_EQ(-1, first);
}

TEST_F(HTDrawTest, HitTestingFindsTheFirstBoxHoldingThePoint) {
    Image("map.gif", IMAGE_LOADED, 20, 10);
    Window w;
    HTDocument *d = Build(w, kPage, [](HTDocHandle h) {
        Chars(h, "plain ");
        HTDocument_beginAnchor(h, "http://h/map", nullptr);
        HTDocument_appendImage(h, "map.gif", "top", 1, nullptr);
        Chars(h, "link");
        HTDocument_endAnchor(h);
        for (int i = 0; i < 50; ++i) {
            HTDocument_lineBreak(h);
            Chars(h, "line " + std::to_string(i));
        }
    });
    ASSERT_EQ(0, Layout(w, 400));
    const HTElement &plain = d->elements[0], &image = d->elements[1], &link = d->elements[2];
    ASSERT_EQ("10,20,46,35", BoxOf(&plain));
    ASSERT_EQ("46,20,70,34", BoxOf(&image));

    struct Case {
        int32_t x, y;
        int anchors_only;
        int32_t want;
    };
    const Case cases[] = {
        {10, 20, 0, 0},           // the top-left pixel is inside
        {45, 34, 0, 0},           // the bottom-right pixel too
        {46, 20, 0, 1},           // the right edge belongs to the next box
        {46, 20, 1, 1},
        {20, 25, 1, -1},          // plain text is no link
        {9, 25, 0, -1},           // the margin
        {link.box.left + 1, link.box.top + 1, 1, 2},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.want, HTDocument_elementAt(d, c.x, c.y, 0, c.anchors_only)) << c.x << "," << c.y;
        HTLineIndex *saved = d->line_index;
        d->line_index = nullptr;
        EXPECT_EQ(c.want, HTDocument_elementAt(d, c.x, c.y, 0, c.anchors_only)) << c.x << "," << c.y << " unindexed";
        d->line_index = saved;
    }
    const HTElement *line40 = RunOf(d, "line 40");
    const int32_t at = int32_t(line40 - d->elements);
    EXPECT_EQ(at, HTDocument_elementAt(d, line40->box.left, line40->box.top, 0, 0));
    EXPECT_EQ(at, HTDocument_elementAt(d, line40->box.left, line40->box.top, at, 0));
    EXPECT_EQ(-1, HTDocument_elementAt(d, line40->box.left, line40->box.top, d->last, 0)) << "only from there on";

    int32_t px = 0, py = 0;
    HTDocument_imagePoint(d, 1, image.box.left + 2, image.box.top + 2, &px, &py);
    EXPECT_EQ(0, px) << "the picture's top-left pixel, inside the 2-pixel frame";
    EXPECT_EQ(0, py);
    HTDocument_imagePoint(d, 1, image.box.left + 9, image.box.top + 5, &px, &py);
    EXPECT_EQ(7, px);
    EXPECT_EQ(3, py);
}
