// Layout while a page arrives: lines are added as the page completes them and never run into
// what the builder may still change, the page ends with the boxes of a layout made in one go,
// the work over a whole page is what one layout costs, and the window keeps its old page until
// the new one fills it (or has kept the person waiting).
#include "HTLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../common/TestFrontEnd.h"
#include "HTMLDTD.h"
#include "LayoutKit.h"

namespace {

const char kPage[] = "http://h/arriving.html";

int32_t &LayoutWidth() {
    static int32_t width = 300;
    return width;
}

class ArrivingTest : public LayoutTest {
  public:
    void SetUp() override {
        LayoutTest::SetUp();
        LayoutWidth() = 300;
        TestFrontEnd_change([](FrontEnd &t) {
            t.window.layoutRect = [](Plan *, HTRect *r) { *r = HTRect{0, 0, LayoutWidth(), 300}; };
        });
    }
    void TearDown() override {
        HTDocument_setTarget(nullptr, nullptr, nullptr);
        LayoutTest::TearDown();
    }
};

// One packet of a page: what the builder is given between two passes.
using Packets = std::vector<Steps>;

// A page of paragraphs in packets that end anywhere: inside a run, inside an anchor, between a
// list item's mark and its text, before a picture.
Packets MixedPage() {
    Packets page;
    page.push_back([](HTDocHandle h) {
        HTDocument_setStyle(h, STYLE_H1);
        Chars(h, "A page that arrives");
        HTDocument_setStyle(h, STYLE_NORMAL);
        Chars(h, "Its first paragraph is long enough to break over several lines of the ");
    });
    page.push_back([](HTDocHandle h) {
        Chars(h, "window, with a ");
        HTDocument_beginBold(h);
        Chars(h, "bold");
    });
    page.push_back([](HTDocHandle h) {
        HTDocument_endBold(h);
        Chars(h, " word and a ");
        HTDocument_beginAnchor(h, "next.html", nullptr);
        Chars(h, "link that itself runs on over");
    });
    page.push_back([](HTDocHandle h) {
        Chars(h, " the end of a line");
        HTDocument_endAnchor(h);
        Chars(h, ". ");
        HTDocument_appendImage(h, "pic.gif", nullptr, 0, "a picture");
        Chars(h, " after the picture.");
        HTDocument_paragraph(h);
    });
    page.push_back([](HTDocHandle h) {
        HTDocument_beginList(h, HTML_UL);
        HTDocument_listItem(h);
    });
    page.push_back([](HTDocHandle h) {
        Chars(h, "an item whose text wraps under itself rather than under the bullet");
        HTDocument_listItem(h);
        Chars(h, "a short one");
        HTDocument_endList(h);
        HTDocument_appendRule(h);
    });
    page.push_back([](HTDocHandle h) {
        HTDocument_setStyle(h, STYLE_PRE);
        Chars(h, "preformatted line one\npreformatted line two, longer than the window is wide\n");
        HTDocument_setStyle(h, STYLE_NORMAL);
    });
    for (int i = 0; i < 12; ++i)
        page.push_back([i](HTDocHandle h) {
            Chars(h, "Paragraph " + std::to_string(i) + " has a few words in it, and then some more words. ");
            HTDocument_paragraph(h);
        });
    return page;
}

// The boxes of a document in list order, pieces emptied by a later pass left out: kind, text
// and box of each element, one per line.
std::string Boxes(const HTDocument *d, int32_t stopAfter = -1) {
    std::string out;
    for (int32_t i = 0; i >= 0; i = d->elements[i].next) {
        const HTElement &e = d->elements[i];
        if (!(e.kind == ELEMENT_TEXT && (e.flags & ELEMENT_FLAG_CONTINUED) && e.text_length == 0))
            out += std::to_string(e.kind) + " [" + TextOf(d, e) + "] " + BoxOf(&e) + "\n";
        if (i == stopAfter) break;
    }
    return out;
}

// The document a one-go layout of packets gives.
HTDocument *InOneGo(Window &w, const Packets &packets, int width) {
    HTDocument *d = Build(w, kPage, [&](HTDocHandle h) {
        for (const Steps &s : packets) s(h);
    });
    if (d) LayoutTest::Layout(w, width);
    return d;
}

}  // namespace

TEST_F(ArrivingTest, LinesAreAddedAsThePageCompletesThemAndEndAsALayoutInOneGo) {
    Image("pic.gif", IMAGE_DELAYED, 0, 0);
    const Packets page = MixedPage();
    Window whole;
    HTDocument *reference = InOneGo(whole, page, 300);
    ASSERT_NE(nullptr, reference);
    const std::string expected = Boxes(reference);

    Window w;
    HTDocHandle h = Begin(w, kPage);
    HTDocument *d = w.plan->document;
    ASSERT_NE(nullptr, d);
    int32_t lines = 0;
    for (const Steps &packet : page) {
        packet(h);
        HTDocument_showArrived(w, 0);
        int32_t count = 0;
        const HTLine *index = HTLayout_lines(d, &count, nullptr);
        ASSERT_GE(count, lines) << "lines are only added";
        lines = count;
        if (!index) continue;
        // Every line laid out so far is final: it is the start of the page laid out in one go,
        // and none reaches the open run.
        const std::string so_far = Boxes(d, index[count - 1].last);
        EXPECT_EQ(expected.substr(0, so_far.size()), so_far) << "after packet " << (&packet - &page[0]);
        for (int32_t i = index[0].first; i >= 0; i = d->elements[i].next) {
            EXPECT_FALSE(HTDocument_mayChange(d, i));
            if (i == index[count - 1].last) break;
        }
    }
    EXPECT_GT(lines, 20) << "most of the page was laid out before it ended";

    HTDocument_endAppend(h);
    HTDocument_setTarget(nullptr, nullptr, nullptr);
    ASSERT_EQ(d, HTDocument_completed());
    EXPECT_EQ(0, HTDocument_showArrived(w, 0)) << "an ended page is no longer arriving";
    ASSERT_EQ(0, Layout(w, 300));
    EXPECT_EQ(expected, Boxes(d));
    EXPECT_EQ(reference->height, d->height);
    EXPECT_EQ(reference->width, d->width);
    EXPECT_FALSE(HTLayout_showsArrived(d));
    int32_t count = 0;
    EXPECT_NE(nullptr, HTLayout_lines(d, &count, nullptr)) << "the whole page's index again";
}

TEST_F(ArrivingTest, AWindowResizedDuringTheLoadStartsAgainAndStillEndsAsALayoutInOneGo) {
    Image("pic.gif", IMAGE_DELAYED, 0, 0);
    const Packets page = MixedPage();
    Window whole;
    HTDocument *reference = InOneGo(whole, page, 260);
    ASSERT_NE(nullptr, reference);

    Window w;
    HTDocHandle h = Begin(w, kPage);
    HTDocument *d = w.plan->document;
    for (size_t k = 0; k < page.size(); ++k) {
        page[k](h);
        const size_t left = page.size() - 1 - k;  // the last pass is at 260
        LayoutWidth() = left % 3 == 0 ? 260 : left % 3 == 1 ? 420 : 180;  // pieces split and joined again
        HTDocument_showArrived(w, 0);
    }
    int32_t count = 0;
    const HTLine *index = HTLayout_lines(d, &count, nullptr);
    ASSERT_NE(nullptr, index);
    const std::string so_far = Boxes(d, index[count - 1].last);
    EXPECT_EQ(Boxes(reference).substr(0, so_far.size()), so_far) << "the lines at the last width";
    HTDocument_endAppend(h);
    HTDocument_setTarget(nullptr, nullptr, nullptr);
    ASSERT_EQ(0, Layout(w, 260));
    EXPECT_EQ(Boxes(reference), Boxes(d));
}

TEST_F(ArrivingTest, TheWorkOfAWholePageIsWhatOneLayoutCosts) {
    // A long page arriving in a thousand packets, each ending inside a paragraph.
    Packets page;
    for (int i = 0; i < 1000; ++i)
        page.push_back([i](HTDocHandle h) {
            Chars(h, "closing words of paragraph " + std::to_string(i) + ".");
            HTDocument_paragraph(h);
            Chars(h, "Paragraph " + std::to_string(i + 1) + " begins with words that fill more than one line of a window ");
            HTDocument_beginItalic(h);
            Chars(h, "and go on");
            HTDocument_endItalic(h);
            Chars(h, " until the packet ends in the middle of");
        });
    Window whole;
    ASSERT_NE(nullptr, InOneGo(whole, page, 300));
    const int64_t once = measured();
    ASSERT_GT(once, 100000);

    measured() = 0;
    Window w;
    HTDocHandle h = Begin(w, kPage);
    for (const Steps &packet : page) {
        packet(h);
        HTDocument_showArrived(w, 0);
    }
    // Laying the page out again at every packet would measure hundreds of times as much.
    EXPECT_LT(measured(), 2 * once);
    EXPECT_GT(measured(), once / 2) << "the page was laid out as it came";
    HTDocument_endAppend(h);
    HTDocument_setTarget(nullptr, nullptr, nullptr);
}

TEST_F(ArrivingTest, TheWindowKeepsItsPageUntilTheNewOneFillsItOrHasKeptThePersonWaiting) {
    auto paragraph = [](HTDocHandle h, int i) {
        Chars(h, "Line " + std::to_string(i));
        HTDocument_paragraph(h);
    };
    struct Case {
        const char *what;
        int paragraphs;  // what arrives before the pass
        uint32_t at;     // ms after the first pass
        bool shown;
    };
    // Each paragraph takes a line and a blank line: 34 pixels; the window is 300 high.
    const Case cases[] = {
        {"a few lines, at once", 3, 0, false},
        {"a few lines, a little later", 3, HTLAYOUT_SHOW_AFTER_MS - 1, false},
        {"a few lines after the wait", 3, HTLAYOUT_SHOW_AFTER_MS, true},
        {"a window full, at once", 12, 0, true},
    };
    for (const Case &c : cases) {
        calls().clear();
        Window w;
        HTDocHandle h = Begin(w, kPage);
        HTDocument *d = w.plan->document;
        paragraph(h, 0);
        paragraph(h, 1);
        EXPECT_EQ(0, HTDocument_showArrived(w, 5000)) << c.what << ": the first pass begins the wait";
        for (int i = 2; i < c.paragraphs; ++i) paragraph(h, i);
        EXPECT_EQ(c.shown ? 1 : 0, HTDocument_showArrived(w, 5000 + c.at)) << c.what;
        EXPECT_EQ(c.shown, HTLayout_showsArrived(d) != 0) << c.what;
        const bool invalidated = std::find(calls().begin(), calls().end(), "invalidate") != calls().end();
        EXPECT_EQ(c.shown, invalidated) << c.what;
        if (!c.shown) {
            EXPECT_TRUE(calls().empty()) << c.what << ": the old page's scroll bars stay";
        }
        HTDocument_endAppend(h);
        HTDocument_setTarget(nullptr, nullptr, nullptr);
    }

    // Once shown, lines below the window change the scroll range only.
    calls().clear();
    Window w;
    HTDocHandle h = Begin(w, kPage);
    for (int i = 0; i < 12; ++i) paragraph(h, i);
    ASSERT_EQ(1, HTDocument_showArrived(w, 0));
    calls().clear();
    for (int i = 12; i < 20; ++i) paragraph(h, i);
    EXPECT_EQ(1, HTDocument_showArrived(w, 250));
    EXPECT_EQ(std::find(calls().begin(), calls().end(), "invalidate"), calls().end());
    EXPECT_NE(std::find_if(calls().begin(), calls().end(), [](const std::string &s) { return s.rfind("vrange ", 0) == 0 && s != "vrange 0"; }),
              calls().end())
        << "the vertical range grows with the page";
    EXPECT_EQ(0, HTDocument_showArrived(w, 500)) << "nothing new";
    HTDocument_endAppend(h);
    HTDocument_setTarget(nullptr, nullptr, nullptr);
}
