// Layout with the fixed-advance font: breaking and splitting runs, lists and glossaries,
// vertical space, the boxes of images and controls, vertical alignment, scroll ranges, the
// refusals and the cancel, and the faults mended (the blank-line count of an earlier pass, a
// split that cannot grow the array, positions past the coordinate range).
#include "HTLayout.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "../common/TestFrontEnd.h"
#include "ErrRecorder.h"
#include "FailingAlloc.h"
#include "HTForm.h"
#include "HTMLDTD.h"
#include "LayoutKit.h"

namespace {

const char kPage[] = "http://h/page.html";

// Adds nothing to the kit's fixture. It only gives these tests a suite name of their own.
class HTLayoutTest : public LayoutTest {};

// Bold text becomes a run of its own, 7 pixels a character. The cases use it to put something on a
// line before or after the run whose breaking they check.
void Bold(HTDocHandle h, const char *text) {
    HTDocument_beginBold(h);
    Chars(h, text);
    HTDocument_endBold(h);
}

}  // namespace

// Normal text: 6 pixels a character, 15 high, baseline 12 down, 2 of leading; bold is 7 wide.
// A layout rectangle w wide leaves w - 20 between the margins, starting at x = 10.
TEST_F(HTLayoutTest, RunsBreakAfterTheLastSpaceThatFits) {
    // In lines, a bar marks the start of a new line. The space a line breaks after stays at the
    // end of the earlier line, so the texts between the bars still add up to the whole input.
    struct Case {
        const char *what;
        Steps steps;
        int width;
        const char *lines;
    };
    // At width 70 there are 50 pixels, room for 8 normal characters (48), which is exactly "aaa
    // bbb " with its space. At width 40 there are 20 pixels: "abc" takes 18 and fits, and its
    // closing space may hang over the edge. At width 100 there are 80 pixels, so 13 characters
    // (78) fit: "one two three" fills the line and its space hangs over again.
    const Case cases[] = {
        {"two words of three fit: split after the second word's space",
         [](HTDocHandle h) { Chars(h, "aaa bbb ccc"); }, 70, "aaa bbb |ccc"},
        {"a run that fits goes on the line and the line goes on",
         [](HTDocHandle h) { Chars(h, "aa "); Bold(h, "bb"); }, 70, "aa bb"},
        {"a word wider than the line is placed whole on an empty line",
         [](HTDocHandle h) { Chars(h, "abcdefghijklmnop"); }, 70, "abcdefghijklmnop"},
        {"no space fits on a line with something: the run moves whole",
         [](HTDocHandle h) { Bold(h, "aa"); Chars(h, "bbbbbbbbbb"); }, 70, "aa|bbbbbbbbbb"},
        {"a run beginning with a space whose first word does not fit moves whole, then breaks after that word",
         [](HTDocHandle h) { Bold(h, "aa"); Chars(h, " bbbbbbbbbb cc"); }, 70, "aa| bbbbbbbbbb |cc"},
        {"no space fits on an empty line: split after the first word, which overflows",
         [](HTDocHandle h) { Chars(h, "abcdefghij klm"); }, 40, "abcdefghij |klm"},
        {"a fitting space that ends the run: placed whole, and the line ends",
         [](HTDocHandle h) { Chars(h, "abc "); Bold(h, "de"); }, 40, "abc |de"},
        {"a preformatted line never breaks",
         [](HTDocHandle h) { HTDocument_setStyle(h, STYLE_PRE); Chars(h, "aaaa bbbb cccc dddd"); }, 40,
         "aaaa bbbb cccc dddd"},
        {"many lines", [](HTDocHandle h) { Chars(h, "one two three four five six seven eight nine ten"); }, 100,
         "one two three |four five six |seven eight |nine ten"},
    };
    // Each case gets a new window and document, so no piece left by an earlier split can affect
    // the next one.
    for (const Case &c : cases) {
        Window w;
        HTDocument *d = Build(w, kPage, c.steps);
        ASSERT_NE(nullptr, d) << c.what;
        ASSERT_EQ(0, Layout(w, c.width)) << c.what;
        EXPECT_EQ(c.lines, Lines(d)) << c.what;
    }
}

// The bound is a count of measuring work, not a time, so the result doesn't depend on the
// machine's speed.
TEST_F(HTLayoutTest, ALongParagraphIsMeasuredLineByLineNotOverAndOver) {
    std::string text;
    for (int i = 0; text.size() < 100000; ++i) text += (i % 7 ? "word " : "longerword ");
    Window w;
    HTDocument *d = Build(w, kPage, [&](HTDocHandle h) { Chars(h, text); });
    // Width 300 leaves 280 pixels, or 46 characters a line, so 100000 characters need more than
    // 2000 lines. Each split adds one element, which is why the element count below stands for the
    // number of lines.
    ASSERT_EQ(0, Layout(w, 300));
    ASSERT_GT(d->count, 2000) << "thousands of lines";
    // Measuring the rest of the run at every line would be about 2000 times the text.
    EXPECT_LT(measured(), 3 * int64_t(text.size()));
}

// Follows one run through a split, a join and a second split. Array positions and list order
// differ after the first split, so document order has to be read through next and never from the
// index.
TEST_F(HTLayoutTest, ASplitRunKeepsItsFirstPartAndLinksTheRestAfterIt) {
    Window w;
    HTDocument *d = Build(w, kPage, [](HTDocHandle h) {
        Chars(h, "aaa bbb ccc");
        HTDocument_lineBreak(h);
    });
    ASSERT_EQ(2, d->count);
    // Width 70 holds "aaa bbb " and leaves "ccc". The array held the run at 0 and the break at 1,
    // so the new piece gets index 2 and the list reads 0, 2, 1.
    ASSERT_EQ(0, Layout(w, 70));
    ASSERT_EQ(3, d->count);
    EXPECT_EQ("[aaa bbb ] [ccc] BR", Describe(d));
    EXPECT_EQ(2, d->elements[0].next) << "the rest goes into the new slot at the end";
    EXPECT_EQ(1, d->elements[2].next);
    // The right edge is 10 + 7 x 6 = 52, counting the seven characters of "aaa bbb" without the
    // space. The top is the 20-pixel top margin and the bottom is 20 + 15.
    EXPECT_EQ("10,20,52,35", BoxOf(&d->elements[0])) << "the kept space takes no room";
    // 20 for the line's top and 12 down to the baseline. The baseline is a page position, not an
    // offset within the box.
    EXPECT_EQ(32, d->elements[0].baseline);
    // The first line ends at 35, so 2 pixels of leading put this one at 37. Three characters make
    // it 18 wide.
    EXPECT_EQ("10,37,28,52", BoxOf(&d->elements[2])) << "the next line starts below the leading";
    // The leading after the last line isn't counted: the height is that line's bottom, 52.
    EXPECT_EQ(52, d->height);
    EXPECT_EQ(52, d->width);

    // A later layout at a greater width joins the pieces again: the run is placed as one, as a
    // first layout at that width places it, and the emptied piece takes no room.
    ASSERT_EQ(0, Layout(w, 400));
    // Joining gives the text back to the first element, but the piece keeps its slot in the array
    // and its place in the list, so the count stays 3.
    EXPECT_EQ(3, d->count);
    EXPECT_EQ("aaa bbb ccc", Lines(d));
    EXPECT_EQ("10,20,76,35", BoxOf(&d->elements[0]));
    // The emptied piece stands at the right edge of the joined run, 10 + 11 x 6 = 76, with no
    // width and no height.
    EXPECT_EQ("76,20,76,20", BoxOf(&d->elements[2]));
    // Narrow again, the split reuses the piece instead of growing the array.
    ASSERT_EQ(0, Layout(w, 70));
    EXPECT_EQ(3, d->count);
    EXPECT_EQ("[aaa bbb ] [ccc] BR", Describe(d));
    EXPECT_EQ("10,20,52,35", BoxOf(&d->elements[0]));

    // The last element in list order moves with a split of the last run.
    Window w2;
    HTDocument *d2 = Build(w2, kPage, [](HTDocHandle h) { Chars(h, "aaa bbb ccc"); });
    ASSERT_EQ(0, Layout(w2, 70));
    // The new piece follows the old last element, so last has to move from 0 to 1. Otherwise it
    // would name an element that is no longer at the end of the list.
    EXPECT_EQ(1, d2->last);
}

// Running out of memory during a split doesn't fail the layout: it still returns 0 and the text
// stays complete, merely too wide. The next pass with memory available breaks it as usual.
TEST_F(HTLayoutTest, ASplitThatCannotGrowTheArrayPlacesTheRunWholeAndSaysSo) {
    Window w;
    HTDocument *d = Build(w, kPage, [](HTDocHandle h) {
        // 1023 breaks and one run make 1024 elements, which fills the array exactly. The assertion
        // below guards this setup: with a free slot left, the split would need no allocation and
        // the test would prove nothing.
        for (int i = 0; i < 1023; ++i) HTDocument_lineBreak(h);
        Chars(h, "aaa bbb ccc ddd eee");
    });
    ASSERT_EQ(d->capacity, d->count) << "the next split must grow the array";
    ErrRecorder errors;
    {
        // The failure lasts only for this block, so the second layout below can allocate again.
        FailingAllocations fail(0);
        ASSERT_EQ(0, Layout(w, 70));
    }
    ASSERT_EQ(1u, errors.texts().size()) << "reported once for the pass";
    EXPECT_EQ("Out of memory: HTLayout HTDocument_splitElement", errors.texts()[0]);
    EXPECT_EQ(1024, d->count);
    EXPECT_EQ("aaa bbb ccc ddd eee", Lines(d));

    ASSERT_EQ(0, Layout(w, 70));
    EXPECT_EQ("aaa bbb |ccc ddd |eee", Lines(d));
    // The three lines need two splits, each with a slot of its own: 1024 + 2.
    EXPECT_EQ(1026, d->count);
}

// Levels are 20 pixels apart from the margin at 10, so level 1 starts at 30, level 2 at 50 and
// level 3 at 70. An item's mark stands at its list's level and its text one level further in,
// which is also where an inner list begins.
TEST_F(HTLayoutTest, ListItemsHangUnderTheirTextAfterTheTab) {
    Window w;
    HTDocument *d = Build(w, kPage, [](HTDocHandle h) {
        HTDocument_beginList(h, HTML_UL);
        HTDocument_listItem(h);
        Chars(h, "one two three four five six");
        HTDocument_beginList(h, HTML_OL);
        HTDocument_listItem(h);
        Chars(h, "inner");
        HTDocument_appendRule(h);
        HTDocument_endList(h);
        HTDocument_endList(h);
        Chars(h, "after");
    });
    // The line ends at 140. From the item text's start at 50 that leaves 90 pixels, or 15
    // characters, so "one two three" (78 pixels) fits and "four" goes to the next line.
    ASSERT_EQ(0, Layout(w, 150));
    const HTElement *bullet = RunOf(d, "\x95");
    ASSERT_NE(nullptr, bullet);
    EXPECT_EQ(30, bullet->box.left) << "level 1";
    EXPECT_EQ("50,20,128,35", BoxOf(RunOf(d, "one two three "))) << "after the tab to the next 20-pixel stop";
    EXPECT_EQ("50,37,128,52", BoxOf(RunOf(d, "four five six"))) << "the wrapped line starts at level 2";
    const HTElement *number = RunOf(d, "1");
    ASSERT_NE(nullptr, number);
    EXPECT_EQ(70, number->box.left) << "the inner list begins below the outer item's text, at level 3";
    // The number stands at 70, and the tab after it leads to the next stop, at 90.
    EXPECT_EQ(90, RunOf(d, "inner")->box.left);
    const HTElement *rule = First(d, ELEMENT_RULE);
    ASSERT_NE(nullptr, rule);
    EXPECT_EQ(10, rule->box.left) << "a rule starts at the margin whatever the indent";
    // 150 less the right margin of 10: the rule spans the full width between the margins, although
    // it was added inside the inner list.
    EXPECT_EQ(140, rule->box.right);
    EXPECT_EQ(30, rule->box.bottom - rule->box.top);
    EXPECT_EQ(10, RunOf(d, "after")->box.left) << "every level is undone at the list's end";
}

// Tab stops every 20 pixels from the line's start (x = 10); in flowing text the stop is at
// least 5 pixels past the text before it.
TEST_F(HTLayoutTest, ATabGoesToTheNextStopAndInFlowingTextNeverTouchesTheTextBefore) {
    struct Case {
        const char *before;
        int style;
        int32_t left;  // of the text after the tab
    };
    // "ab" ends at 22, and 5 more is 27, so the stop at 30 will do. "abc" ends at 28, and 5 more
    // is 33, so flowing text goes on to 50, while preformatted text takes the stop at 30. "abcdef"
    // ends at 46, and 51 is past the stop at 50, which gives 70. With nothing before it, a tab
    // still moves from 10 to 30.
    const Case cases[] = {
        {"", STYLE_NORMAL, 30},   {"ab", STYLE_NORMAL, 30}, {"abc", STYLE_NORMAL, 50},
        {"abc", STYLE_PRE, 30},   {"abcdef", STYLE_NORMAL, 70},
    };
    for (const Case &c : cases) {
        Window w;
        HTDocument *d = Build(w, kPage, [&](HTDocHandle h) {
            if (c.style != STYLE_NORMAL) HTDocument_setStyle(h, c.style);
            Chars(h, c.before);
            HTDocument_appendTab(h);
            Chars(h, "z");
        });
        ASSERT_EQ(0, Layout(w, 400));
        const HTElement *after = RunOf(d, "z");
        ASSERT_NE(nullptr, after) << c.before;
        EXPECT_EQ(c.left, after->box.left) << c.before << " in style " << c.style;
    }
}

// Terms stand one level in and definitions two. The second term must undo the indent of the
// definition before it, and the end of the glossary must undo both.
TEST_F(HTLayoutTest, GlossaryDefinitionsAreIndentedBelowTheirTerms) {
    Window w;
    HTDocument *d = Build(w, kPage, [](HTDocHandle h) {
        HTDocument_beginGlossary(h);
        HTDocument_glossaryTerm(h);
        Chars(h, "term");
        HTDocument_glossaryDefinition(h);
        Chars(h, "definition");
        HTDocument_glossaryTerm(h);
        Chars(h, "next");
        HTDocument_endGlossary(h);
        Chars(h, "after");
    });
    ASSERT_EQ(0, Layout(w, 400));
    EXPECT_EQ(30, RunOf(d, "term")->box.left);
    EXPECT_EQ(50, RunOf(d, "definition")->box.left);
    EXPECT_EQ(30, RunOf(d, "next")->box.left);
    EXPECT_EQ(10, RunOf(d, "after")->box.left);
    // Checks that the definition goes on a line below its term, not beside it.
    EXPECT_LT(RunOf(d, "term")->box.top, RunOf(d, "definition")->box.top);
}

// Vertical space asked for twice in the same place counts once, and a line break counts only when
// there is a line to end, except in preformatted text, where each further line end gives an empty
// line.
TEST_F(HTLayoutTest, BlankLinesDoNotAddUp) {
    struct Case {
        const char *what;
        Steps steps;
        const char *run;
        int top;
    };
    // The cases below hold this lambda by reference, so it has to be declared before the table and
    // outlive it.
    auto heading = [](HTDocHandle h) {
        HTDocument_setStyle(h, STYLE_H2);
        Chars(h, "Head");
        HTDocument_setStyle(h, STYLE_NORMAL);
    };
    // "a" takes 20 to 35, and the next line would start at 37. A blank line adds 12, so "b" is at
    // 49, and two empty lines in Pre give 61. "Head" after "a" is also at 49, with "b" 34 further
    // down at 83. Putting "x" and a paragraph first moves everything down by 17 + 12 = 29, hence
    // 78 and 112.
    const Case cases[] = {
        {"one paragraph mark: one blank line",
         [](HTDocHandle h) { Chars(h, "a"); HTDocument_paragraph(h); Chars(h, "b"); }, "b", 49},
        {"two paragraph marks: still one blank line",
         [](HTDocHandle h) { Chars(h, "a"); HTDocument_paragraph(h); HTDocument_paragraph(h); Chars(h, "b"); }, "b", 49},
        {"the space after a heading", [&](HTDocHandle h) { Chars(h, "a"); heading(h); Chars(h, "b"); }, "b", 83},
        {"the space after a heading and a paragraph mark: one blank line",
         [&](HTDocHandle h) { Chars(h, "a"); heading(h); HTDocument_paragraph(h); Chars(h, "b"); }, "b", 83},
        {"a heading after a paragraph still gets its space before",
         [&](HTDocHandle h) { Chars(h, "x"); HTDocument_paragraph(h); Chars(h, "a"); heading(h); Chars(h, "b"); },
         "Head", 78},
        {"... and its space after",
         [&](HTDocHandle h) { Chars(h, "x"); HTDocument_paragraph(h); Chars(h, "a"); heading(h); Chars(h, "b"); },
         "b", 112},
        {"three line breaks in flowing text end one line",
         [](HTDocHandle h) { Chars(h, "a"); for (int i = 0; i < 3; ++i) HTDocument_lineBreak(h); Chars(h, "b"); }, "b",
         37},
        {"three line ends in Pre give two empty lines of 12 pixels",
         [](HTDocHandle h) { HTDocument_setStyle(h, STYLE_PRE); Chars(h, "a\n\n\nb"); }, "b", 61},
    };
    for (const Case &c : cases) {
        Window w;
        HTDocument *d = Build(w, kPage, c.steps);
        ASSERT_EQ(0, Layout(w, 400)) << c.what;
        const HTElement *e = RunOf(d, c.run);
        ASSERT_NE(nullptr, e) << c.what;
        EXPECT_EQ(c.top, e->box.top) << c.what;
    }
}

// One page ends with a blank line and the other begins with one. If the count of blank lines
// outlived a pass, the second page would take its first blank line as already given and start at
// 20 instead of 32.
TEST_F(HTLayoutTest, APageLaysOutTheSameWhateverWasLaidOutBefore) {
    Window first, second;
    HTDocument *ending = Build(first, "http://h/a", [](HTDocHandle h) {
        Chars(h, "a");
        HTDocument_paragraph(h);
    });
    HTDocument *starting = Build(second, "http://h/b", [](HTDocHandle h) {
        HTDocument_paragraph(h);
        Chars(h, "b");
    });
    ASSERT_NE(nullptr, ending);
    // Lays the page out before the other one to get the position to compare with: the top margin
    // of 20 and one blank line of 12.
    ASSERT_EQ(0, Layout(second, 400));
    EXPECT_EQ(32, RunOf(starting, "b")->box.top) << "a blank line first";
    ASSERT_EQ(0, Layout(first, 400));
    // The order matters: the page that ends with a blank line has to be the last one laid out
    // before this.
    ASSERT_EQ(0, Layout(second, 400));
    EXPECT_EQ(32, RunOf(starting, "b")->box.top) << "the blank line of the other page does not count here";
}

// Covers a loaded picture, a failed one with ALT text, one still to be fetched and one without a
// record. The pointers taken below stay good through the later layouts, because there is no text
// run whose split could grow the array.
TEST_F(HTLayoutTest, ImagesTakeTheSizeOfTheirPictureAltTextOrPlaceholder) {
    Image("loaded.gif", IMAGE_LOADED, 100, 50);
    Image("failed.gif", IMAGE_FAILED, 0, 0);
    Image("delayed.gif", IMAGE_DELAYED, 0, 0);
    Window w;
    HTDocument *d = Build(w, kPage, [](HTDocHandle h) {
        HTDocument_beginAnchor(h, "http://h/x", nullptr);
        HTDocument_appendImage(h, "loaded.gif", "top", 0, nullptr);
        HTDocument_endAnchor(h);
        HTDocument_appendImage(h, "failed.gif", "top", 0, "alt");
        HTDocument_appendImage(h, "delayed.gif", "top", 0, nullptr);
        HTDocument_appendImage(h, "unknown.gif", "top", 0, "no record");
        HTDocument_appendImage(h, "loaded.gif", "top", 0, nullptr);
    });
    ASSERT_EQ(0, Layout(w, 1000));
    const HTElement *linked = First(d, ELEMENT_IMAGE, 0), *alt = First(d, ELEMENT_IMAGE, 1),
                    *placeholder = First(d, ELEMENT_IMAGE, 2), *none = First(d, ELEMENT_IMAGE, 3),
                    *plain = First(d, ELEMENT_IMAGE, 4);
    // The anchor adds a 2-pixel border on each side. The next image starts 4 pixels after the
    // right edge, at 118.
    EXPECT_EQ("10,20,114,74", BoxOf(linked)) << "100 x 50 in an anchor: 104 x 54";
    // Three characters (18) and four borders of 2 make 26 wide. The height is 15 + 8 = 23.
    EXPECT_EQ("118,20,144,43", BoxOf(alt)) << "the ALT text in Normal with four borders' room, after the gap";
    EXPECT_EQ("148,20,192,82", BoxOf(placeholder)) << "the 44 x 62 placeholder";
    EXPECT_EQ("0,0,0,0", BoxOf(none)) << "an image without a record takes no room";
    // 192 + 4: the image without a record adds neither width nor a gap. Outside an anchor the
    // picture has no border, so it keeps its 100 x 50.
    EXPECT_EQ("196,20,296,70", BoxOf(plain));
    EXPECT_EQ(0, HTDocument_needsReformat(d));

    // A picture that changed its size asks for a new layout.
    records()["loaded.gif"]->view.width = 120;
    EXPECT_EQ(1, HTDocument_needsReformat(d));
    ASSERT_EQ(0, Layout(w, 1000));
    EXPECT_EQ(0, HTDocument_needsReformat(d));
    EXPECT_EQ("10,20,134,74", BoxOf(linked));

    // An image that does not fit a line with something on it starts the next one; on an empty
    // line it is placed however wide it is.
    ASSERT_EQ(0, Layout(w, 150));
    EXPECT_EQ("10,20,134,74", BoxOf(linked));
    EXPECT_EQ(10, alt->box.left);
    EXPECT_GT(alt->box.top, linked->box.bottom);
}

// Each figure is the screen's times 300/72, rounded down: margins of 10 and 20 become 41 and 83, a
// picture of 100 x 50 becomes 416 x 208, and a 2-pixel border becomes 8. The box therefore ends at
// 41 + 416 + 16 = 473 and 83 + 208 + 16 = 307.
TEST_F(HTLayoutTest, APrinterSheetScalesPicturesAndFrames) {
    Image("loaded.gif", IMAGE_LOADED, 100, 50);
    Window w;
    HTDocument *d = Build(w, kPage, [](HTDocHandle h) {
        HTDocument_beginAnchor(h, "http://h/x", nullptr);
        HTDocument_appendImage(h, "loaded.gif", "top", 0, nullptr);
        HTDocument_endAnchor(h);
    });
    // The sheet has to be in place before the layout, which takes its margins, borders and scale
    // from it.
    d->style_sheet = StyleSheet_forPrinter(STYLESHEET_DEFAULT_NAME, 300);
    ASSERT_NE(nullptr, d->style_sheet);
    ASSERT_EQ(0, Layout(w, 3000));
    EXPECT_EQ("41,83,473,307", BoxOf(First(d, ELEMENT_IMAGE))) << "416 x 208 and two 8-pixel borders";
    // The check has to scale the picture as the layout did. Comparing the laid-out 416 with the
    // picture's own 100 would ask for a new layout after every pass.
    EXPECT_EQ(0, HTDocument_needsReformat(d));
}

TEST_F(HTLayoutTest, PicturesAreAlignedAgainstTheTextOfTheirLine) {
    Image("tall.gif", IMAGE_LOADED, 40, 60);
    struct Case {
        const char *align;
        const char *text, *image;
        int next;
    };
    // The picture is 40 x 60, and the text is 15 high. For "middle" the picture starts 4 below the
    // line's top, at 24, and the text (60 - 15) / 2 = 22 further down, at 46. For "bottom" both
    // end at 84. The next line starts after the 4 pixels below the picture and 2 of leading: 84 +
    // 4 + 2 = 90, or 80 + 4 + 2 = 86 for "top".
    const Case cases[] = {
        {"middle", "10,46,22,61", "22,24,62,84", 90},  // centred on the text, 4 pixels above and below
        {"top", "10,20,22,35", "22,20,62,80", 86},     // 4 pixels below only
        {"bottom", "10,69,22,84", "22,24,62,84", 90},
    };
    for (const Case &c : cases) {
        Window w;
        HTDocument *d = Build(w, kPage, [&](HTDocHandle h) {
            Chars(h, "ab");
            HTDocument_appendImage(h, "tall.gif", c.align, 0, nullptr);
            HTDocument_lineBreak(h);
            Chars(h, "c");
        });
        ASSERT_EQ(0, Layout(w, 400)) << c.align;
        EXPECT_EQ(c.text, BoxOf(RunOf(d, "ab"))) << c.align;
        // Aligning shifts a run after it was placed, so its baseline has to shift by the same
        // amount, or the glyphs would be drawn away from their box.
        EXPECT_EQ(RunOf(d, "ab")->box.top + 12, RunOf(d, "ab")->baseline) << c.align << ": the baseline moves along";
        EXPECT_EQ(c.image, BoxOf(First(d, ELEMENT_IMAGE))) << c.align;
        EXPECT_EQ(c.next, RunOf(d, "c")->box.top) << c.align;
    }
}

TEST_F(HTLayoutTest, ControlsAreLaidOutLikePicturesAndMovedWithTheScrollPosition) {
    Window w;
    HTDocument *d = Build(w, kPage, [](HTDocHandle h) {
        HTDocument_beginForm(h, "http://h/f", "GET");
        HTDocument_appendInput(h, 0, 0, nullptr, nullptr, "q", nullptr, "text", nullptr, nullptr, nullptr, nullptr);
        HTDocument_appendInput(h, 1, 0, nullptr, nullptr, "c", nullptr, "checkbox", nullptr, nullptr, nullptr, nullptr);
        HTDocument_appendInput(h, 0, 0, nullptr, nullptr, nullptr, nullptr, "submit", "Go", nullptr, nullptr, nullptr);
        HTDocument_appendInput(h, 0, 0, nullptr, nullptr, "x", nullptr, "hidden", "1", nullptr, nullptr, nullptr);
        HTDocument_endForm(h);
    });
    // The handles point into the element array, so they are set only once the document is built.
    // Nothing in this document is split later, so the array doesn't move. The hidden input gets no
    // window.
    for (int32_t i = 0; i < d->count; ++i)
        if (d->elements[i].control && d->elements[i].kind != ELEMENT_HIDDEN)
            d->elements[i].control->window = &d->elements[i];  // any handle will do
    w.plan->scroll_x = 3;
    w.plan->scroll_y = 5;
    ASSERT_EQ(0, Layout(w, 400));
    const HTElement *field = First(d, ELEMENT_TEXT_FIELD), *check = First(d, ELEMENT_CHECKBOX),
                    *submit = First(d, ELEMENT_SUBMIT);
    EXPECT_EQ("10,24,130,49", BoxOf(field)) << "120 x 25, bottom-aligned";
    EXPECT_EQ(ALIGN_BOTTOM, field->align);
    // 130 + 4 for the gap and 4 more for the check box's own room give 138. Both middle-aligned
    // controls are centred on the same height: 42 to 56 and 38 to 60 each have their middle at 49.
    EXPECT_EQ("138,42,158,56", BoxOf(check)) << "20 x 14, 4 pixels in, middle-aligned";
    EXPECT_EQ(ALIGN_MIDDLE, check->align);
    // "Go" is 12 wide and 15 high, so with the extra (10, 7) the button is 22 x 22.
    EXPECT_EQ("162,38,184,60", BoxOf(submit)) << "the caption and (10, 7), after the check box's 8 pixels";
    EXPECT_EQ(ALIGN_MIDDLE, submit->align);
    // The lowest box ends at 60, and the 4 pixels below it count towards the height.
    EXPECT_EQ(64, d->height);
    EXPECT_EQ("0,0,0,0", BoxOf(First(d, ELEMENT_HIDDEN)));
    // Boxes are in page coordinates and windows in client coordinates, so the scroll position (3,
    // 5) is taken off: the field at 10,24 goes to 7,19.
    const std::vector<std::string> moved = {"move 9 7,19", "move 11 135,37", "move 13 159,33"};
    EXPECT_EQ(moved, calls());

    calls().clear();
    printing() = true;
    HTDocument_updateScrollBars(w);
    // rfind with position 0 looks only at the start of the string, so it gives 0 exactly when the
    // call begins with "move".
    for (const std::string &call : calls()) EXPECT_NE(0u, call.rfind("move", 0)) << "no control moves while printing";
}

TEST_F(HTLayoutTest, ScrollRangesFollowTheLaidOutSize) {
    Window w;
    HTDocument *d = Build(w, kPage, [](HTDocHandle h) {
        Chars(h, std::string(100, 'w'));
        for (int i = 0; i < 30; ++i) {
            HTDocument_lineBreak(h);
            Chars(h, "line");
        }
    });
    ASSERT_EQ(0, Layout(w, 400));
    EXPECT_EQ(610, d->width) << "a word wider than the window overflows";
    // 31 lines of 17 pixels below the top margin, without the leading after the last one: 545.
    EXPECT_EQ(20 + 31 * 17 - 2, d->height);
    client() = HTRect{0, 0, 380, 300};
    // Both positions are put out of range on purpose, one below zero and one far past the end, to
    // see each brought back to its nearest limit.
    w.plan->scroll_x = -5;
    w.plan->scroll_y = 100000;
    calls().clear();
    d->needs_reformat = 1;
    HTDocument_updateScrollBars(w);
    // The margins count as part of the page: 545 + 20 - 300 = 265 and 610 + 10 - 380 = 240.
    const int32_t vertical = d->height + 20 - 300, horizontal = 610 + 10 - 380;
    EXPECT_EQ(vertical, d->vscroll_range);
    EXPECT_EQ(horizontal, d->hscroll_range);
    EXPECT_EQ(vertical, w.plan->scroll_y);
    EXPECT_EQ(0, w.plan->scroll_x);
    EXPECT_EQ(0, d->needs_reformat);
    // The order is fixed: each bar gets its range before its position, the vertical bar first.
    const std::vector<std::string> set = {"vrange " + std::to_string(vertical), "vpos " + std::to_string(vertical),
                                          "hrange " + std::to_string(horizontal), "hpos 0"};
    EXPECT_EQ(set, calls());

    // Scrolling to an element puts its top at the window's top, within the range.
    calls().clear();
    const HTElement *line5 = &Nth(d, 10);
    // The function takes an array index, so the pointer is turned back into one by subtracting the
    // start of the array.
    HTDocument_scrollToElement(w, int32_t(line5 - d->elements));
    EXPECT_EQ(line5->box.top, w.plan->scroll_y);
    // The last line is at 530, past the range, so the page stops at 265.
    HTDocument_scrollToElement(w, d->last);
    EXPECT_EQ(vertical, w.plan->scroll_y);
    // The first element's top is at 20, but the page goes right back to 0, so the top margin shows
    // again.
    HTDocument_scrollToElement(w, 0);
    EXPECT_EQ(0, w.plan->scroll_y);
    // Three scrolls with three calls each. The second and third call of a scroll are the repaint
    // and the notice that it scrolled.
    EXPECT_EQ(9u, calls().size());
    EXPECT_EQ("invalidate", calls()[1]);
    EXPECT_EQ("scrolled", calls()[2]);

    // A page shorter than the window has no vertical range: nothing scrolls, all repaints.
    client() = HTRect{0, 0, 2000, 2000};
    HTDocument_updateScrollBars(w);
    EXPECT_EQ(0, d->vscroll_range);
    EXPECT_EQ(0, d->hscroll_range);
    calls().clear();
    HTDocument_scrollToElement(w, 10);
    EXPECT_EQ(0, w.plan->scroll_y);
    EXPECT_EQ((std::vector<std::string>{"invalidate", "scrolled"}), calls());
}

// A refusal returns -1, leaves the boxes and the height as they were and keeps needs_reformat set,
// so the layout remains due.
TEST_F(HTLayoutTest, LayoutIsRefusedWithoutADocumentToLayOut) {
    Window w;
    HTRect rect{0, 0, 400, 300};
    EXPECT_EQ(-1, HTDocument_reformat(w, &rect)) << "no document";
    HTDocument *empty = Build(w, kPage, [](HTDocHandle) {});
    ASSERT_NE(nullptr, empty);
    empty->height = 77;
    EXPECT_EQ(-1, HTDocument_reformat(w, &rect)) << "no elements";
    EXPECT_EQ(77, empty->height);
    EXPECT_EQ(1, empty->needs_reformat);

    HTDocument *d = Build(w, kPage, [](HTDocHandle h) { Chars(h, "text"); });
    w.plan->loading = 1;
    EXPECT_EQ(-1, HTDocument_reformat(w, &rect)) << "while loading";
    EXPECT_EQ("0,0,0,0", BoxOf(&d->elements[0]));
    w.plan->loading = 0;
    TestFrontEnd_change([](FrontEnd &t) { t.fonts.openMeasurer = nullptr; });
    EXPECT_EQ(-1, HTDocument_reformat(w, &rect)) << "nothing to measure with";
    EXPECT_EQ(1, d->needs_reformat);
    // A refused pass must not leave the document marked as being laid out.
    EXPECT_EQ(0, d->reformatting);
}

// A cancelled pass returns 0 like a finished one and clears needs_reformat. What tells them apart
// afterwards is the missing line index.
TEST_F(HTLayoutTest, ACancelStopsAfterTheCurrentLine) {
    Window w;
    HTDocument *d = Build(w, kPage, [](HTDocHandle h) {
        for (int i = 0; i < 5; ++i) {
            Chars(h, "line " + std::to_string(i));
            HTDocument_lineBreak(h);
        }
    });
    ASSERT_EQ(0, Layout(w, 400));
    const HTElement *last = RunOf(d, "line 4");
    const HTRect before = last->box;
    Sheet()->top_margin = 100;  // a whole new layout would move every line down by 80

    // The clock's lambda captures nothing, so the counter has to be static. Every reading moves
    // time on by 20, so time passes during the layout without any real waiting.
    static uint32_t now = 0;
    WAIT_SetClock([] { return now += 20; });
    // The pump's nonzero answer is the cancel.
    TestFrontEnd_change([](FrontEnd &t) { t.progress.pump = [] { return 1; }; });
    HTRect wide{0, 0, 800, 300};
    d->needs_reformat = 1;
    EXPECT_EQ(0, HTDocument_reformat(w, &wide));
    // The hooks and the clock are put back before the checks, because the full layout further down
    // must not be cancelled too.
    TestFrontEnd_change([](FrontEnd &t) { t.progress = WAIT_Hooks{}; });
    WAIT_SetClock(nullptr);

    EXPECT_EQ(100, RunOf(d, "line 0")->box.top) << "the line under way is finished";
    EXPECT_EQ(before.top, last->box.top) << "the lines after the cancel keep their boxes";
    EXPECT_EQ(RunOf(d, "line 0")->box.bottom, d->height) << "the height covers what was laid out";
    EXPECT_EQ(0, d->needs_reformat);
    EXPECT_EQ(0, d->reformatting);
    int32_t lines = 0;
    EXPECT_EQ(nullptr, HTLayout_lines(d, &lines, nullptr)) << "painting walks everything then";
    ASSERT_EQ(0, Layout(w, 400));
    EXPECT_NE(nullptr, HTLayout_lines(d, &lines, nullptr));
    EXPECT_EQ(5, lines);
}

// A selection end is an element and an offset into it. When a split moves the selected character
// into a new piece, the end has to move with it, or it would lie past the end of its shortened
// run.
TEST_F(HTLayoutTest, SelectionPositionsFollowTheSplits) {
    Window w;
    HTDocument *d = Build(w, kPage, [](HTDocHandle h) {
        Chars(h, "aaa bbb ccc");
        HTDocument_lineBreak(h);
        Chars(h, "x");
    });
    d->sel_start_element = 0;
    d->sel_start_offset = 9;
    d->sel_end_element = 2;
    d->sel_end_offset = 1;
    ASSERT_EQ(0, Layout(w, 70));
    ASSERT_EQ(4, d->count);
    // The first part keeps 8 characters, so offset 9 becomes offset 1 in the new element 3.
    EXPECT_EQ(3, d->sel_start_element) << "into the new run holding ccc";
    EXPECT_EQ(1, d->sel_start_offset);
    EXPECT_EQ(2, d->sel_end_element);
    EXPECT_EQ(1, d->sel_end_offset) << "no run follows x: it stays at its end";

    d->sel_start_element = 0;
    // At the border between two pieces, the start of the later piece is preferred to the end of
    // the earlier one.
    d->sel_start_offset = 8;  // exactly the end of the first part
    d->sel_end_element = 3;
    d->sel_end_offset = 7;    // past the end, and the next element is a break
    ASSERT_EQ(0, Layout(w, 70));
    EXPECT_EQ(3, d->sel_start_element);
    EXPECT_EQ(0, d->sel_start_offset);
    EXPECT_EQ(3, d->sel_end_element);
    // "ccc" has 3 characters and no text run follows directly, so the offset is cut from 7 to 3
    // instead of being carried over the break.
    EXPECT_EQ(3, d->sel_end_offset);
}

// Positions that would pass INT32_MAX stop there instead of overflowing to negative values.
TEST_F(HTLayoutTest, VerticalPositionsStopAtTheEndOfTheCoordinateRange) {
    Window w;
    HTDocument *d = Build(w, kPage, [](HTDocHandle h) {
        for (int i = 0; i < 4; ++i) {
            Chars(h, "text " + std::to_string(i));
            HTDocument_paragraph(h);
        }
    });
    for (int32_t i = 0; i < d->count; ++i)
        if (d->elements[i].kind == ELEMENT_VSPACE) d->elements[i].space_count = 255;
    // 255 x 10000000 is more than INT32_MAX (2147483647), so the space after the first paragraph
    // alone already reaches the limit.
    Sheet()->blank_line = 10000000;  // 2.55 billion pixels a paragraph
    ASSERT_EQ(0, Layout(w, 400));
    EXPECT_EQ(INT32_MAX, d->height);
    // Starts at the lowest value so that the first comparison holds for any top.
    int32_t previous = INT32_MIN;
    for (int i = 0; i < 4; ++i) {
        const HTElement *e = RunOf(d, "text " + std::to_string(i));
        EXPECT_GE(e->box.top, previous) << i << ": nothing wraps back to the top";
        // At the limit, top and bottom may be equal, but a box must never be upside down.
        EXPECT_LE(e->box.top, e->box.bottom) << i;
        previous = e->box.top;
    }
    EXPECT_EQ(INT32_MAX, RunOf(d, "text 3")->box.top);
    client() = HTRect{0, 0, 400, 300};
    HTDocument_updateScrollBars(w);
    // The height plus the 20-pixel margin less the 300 of the window. The height is already
    // INT32_MAX, so adding the margin in 32 bits would overflow before the window's height is
    // taken off.
    EXPECT_EQ(INT32_MAX - 280, d->vscroll_range);
}

// The layout asks the history about the links at its end. HTDocument_refreshVisited asks again
// without a layout, and it can only set the mark.
TEST_F(HTLayoutTest, LinksAreMarkedVisitedAfterEachPass) {
    Window w;
    HTDocument *d = Build(w, kPage, [](HTDocHandle h) {
        HTDocument_beginAnchor(h, "http://h/seen", nullptr);
        Chars(h, "seen");
        HTDocument_endAnchor(h);
        Chars(h, " plain ");
        HTDocument_beginAnchor(h, "http://h/new", nullptr);
        Chars(h, "new");
        HTDocument_endAnchor(h);
    });
    // Static, so that the hook's lambda can read it without a capture and the test can change the
    // answer later.
    static bool seen = true;
    TestFrontEnd_change([](FrontEnd &t) {
        t.history.isVisited = [](HTDocument *doc, int32_t i) {
            return int(seen && HrefOf(doc, doc->elements[i]) == "http://h/seen");
        };
    });
    ASSERT_EQ(0, Layout(w, 400));
    EXPECT_EQ(ELEMENT_FLAG_VISITED, RunOf(d, "seen")->flags & ELEMENT_FLAG_VISITED);
    EXPECT_EQ(0u, RunOf(d, " plain ")->flags & ELEMENT_FLAG_VISITED);
    EXPECT_EQ(0u, RunOf(d, "new")->flags & ELEMENT_FLAG_VISITED);
    // From here the history denies every link, so a refresh that rewrote the bit instead of only
    // setting it would clear it.
    seen = false;
    HTDocument_refreshVisited(d);
    EXPECT_EQ(ELEMENT_FLAG_VISITED, RunOf(d, "seen")->flags & ELEMENT_FLAG_VISITED) << "bits are never cleared";
}
