// Find in a document: what matches (within a run, across runs that follow each other, never
// across anything else), case folding, the selection a match becomes, Find Again's overlapping
// steps, and the lines pxdump -find prints for the same matches.
#include "Find.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "DocumentBuild.h"
#include "HTBounded.h"
#include "LayoutKit.h"
#include "TextExport.h"

namespace {

const char kPage[] = "http://h/find.html";

class FindTest : public LayoutTest {
  protected:
    void TearDown() override {
        Find_SetSearch("", 0);
        LayoutTest::TearDown();
    }
};

// A small document: a paragraph with a bold word inside a line, a line break, a list, a
// picture between two words, and preformatted text at the end.
void Page(HTDocHandle h) {
    Chars(h, "The quick brown ");
    HTDocument_beginBold(h);
    Chars(h, "fox");
    HTDocument_endBold(h);
    Chars(h, "es jump over");
    HTDocument_lineBreak(h);
    Chars(h, "the lazy dog");
    HTDocument_paragraph(h);
    Chars(h, "left");
    HTDocument_appendImage(h, "p.gif", nullptr, 0, nullptr);
    Chars(h, "right Fox FOX");
}

// The text of every match, found in turn from the top as Find and Find Again find them, with
// the run each starts in: "text@element:offset".
std::vector<std::string> AllMatches(HTDocument *d, const char *text, int matchCase) {
    d->sel_start_element = d->sel_start_offset = d->sel_end_element = d->sel_end_offset = -1;
    std::vector<std::string> found;
    while (Find_SelectNext(d, text, matchCase) && found.size() < 50)
        found.push_back(std::to_string(d->sel_start_element) + ":" + std::to_string(d->sel_start_offset));
    return found;
}

std::string Selection(const HTDocument *d) {
    return std::to_string(d->sel_start_element) + ":" + std::to_string(d->sel_start_offset) + "-" +
           std::to_string(d->sel_end_element) + ":" + std::to_string(d->sel_end_offset);
}

}  // namespace

TEST_F(FindTest, MatchesWithinAndAcrossFollowingRunsOnly) {
    Window w;
    HTDocument *d = Build(w, kPage, Page);
    ASSERT_EQ("[The quick brown ] [fox] [es jump over] BR [the lazy dog] VS1 [left] IMG [right Fox FOX]",
              Describe(d));
    struct Case { const char *text; int matchCase; std::vector<std::string> want; };
    const Case cases[] = {
        {"quick", 0, {"0:4"}},
        {"brown foxes", 0, {"0:10"}},            // plain, bold, plain: one line
        {"n foxes j", 0, {"0:14"}},              // and on into the third run
        {"over", 0, {"2:8"}},                    // the last word of a run, a break after it
        {"overthe", 0, {}},                      // never across a line break
        {"dogleft", 0, {}},                      // nor a paragraph
        {"leftright", 0, {}},                    // nor a picture
        {"dog", 0, {"4:9"}},                     // the end of a run before a paragraph
        {"FOX", 0, {"1:0", "8:6", "8:10"}},      // any case of the letters
        {"fOx", 1, {}},
        {"Fox", 1, {"8:6"}},
        {"FOX", 1, {"8:10"}},                    // the very end of the document
        {"the", 0, {"0:0", "4:0"}},
        {"x", 0, {"1:2", "8:8", "8:12"}},
        {"zebra", 0, {}},
        {"", 0, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.want, AllMatches(d, c.text, c.matchCase)) << "'" << c.text << "' case " << c.matchCase;
}

TEST_F(FindTest, FindAgainStepsOneCharacterOnAndStopsAtTheEnd) {
    Window w;
    HTDocument *d = Build(w, kPage, [](HTDocHandle h) { Chars(h, "aaaaa"); });
    const std::vector<std::string> want = {"0:0", "0:1", "0:2", "0:3"};
    EXPECT_EQ(want, AllMatches(d, "aa", 0)) << "overlapping matches in turn, then none";
    EXPECT_EQ("0:3-0:5", Selection(d)) << "the last match stays selected, its end the run's length";

    // A one-character match at the very end: Find Again finds nothing, it does not begin again.
    EXPECT_EQ(std::vector<std::string>({"0:0", "0:1", "0:2", "0:3", "0:4"}), AllMatches(d, "a", 0));
    EXPECT_EQ("0:4-0:5", Selection(d));
    EXPECT_EQ(0, Find_SelectNext(d, "a", 0));
    EXPECT_EQ("0:4-0:5", Selection(d)) << "nothing found: the selection stays";
}

TEST_F(FindTest, ASelectionEndsInTheRunWhereTheMatchEnds) {
    Window w;
    HTDocument *d = Build(w, kPage, Page);
    struct Case { const char *text; const char *want; };
    const Case cases[] = {
        {"brown", "0:10-0:15"},
        {"brown ", "0:10-0:16"},          // the end of its run, not the next run's start
        {"brown f", "0:10-1:1"},
        {"brown foxes", "0:10-2:2"},      // through the whole bold run
        {"fox", "1:0-1:3"},
    };
    for (const Case &c : cases) {
        d->sel_start_element = d->sel_start_offset = d->sel_end_element = d->sel_end_offset = -1;
        ASSERT_EQ(1, Find_SelectNext(d, c.text, 0)) << c.text;
        EXPECT_EQ(c.want, Selection(d)) << c.text;
    }
}

TEST_F(FindTest, AdvanceSaysWhetherTheMoveStayedInTheText) {
    Window w;
    HTDocument *d = Build(w, kPage, Page);
    struct Case { FindPosition from; int stays; FindPosition to; };
    const Case cases[] = {
        {{0, 3}, 1, {0, 4}},
        {{0, 15}, 1, {1, 0}},   // on into the bold run that follows
        {{2, 11}, 0, {4, 0}},   // past the line break
        {{4, 11}, 0, {6, 0}},   // past the paragraph's space
        {{6, 3}, 0, {8, 0}},    // past the picture
        {{8, 12}, 0, {-1, 0}},  // the end of the document
    };
    for (const Case &c : cases) {
        FindPosition p = c.from;
        EXPECT_EQ(c.stays, Find_Advance(d, &p)) << c.from.element << ":" << c.from.offset;
        EXPECT_EQ(c.to.element, p.element) << c.from.element << ":" << c.from.offset;
        EXPECT_EQ(c.to.offset, p.offset) << c.from.element << ":" << c.from.offset;
    }
    // A search that starts in the middle goes on from there.
    FindPosition m = Find_Search(d, "the", 0, FindPosition{0, 1});
    EXPECT_EQ(4, m.element);
    EXPECT_EQ(0, m.offset);
}

TEST_F(FindTest, ADocumentWithoutTextFindsNothing) {
    Window w;
    HTDocument *empty = Build(w, kPage, [](HTDocHandle) {});
    EXPECT_EQ(0, Find_SelectNext(empty, "a", 0));
    Window w2;
    HTDocument *picture = Build(w2, kPage, [](HTDocHandle h) {
        HTDocument_appendImage(h, "p.gif", nullptr, 0, nullptr);
        HTDocument_appendRule(h);
    });
    EXPECT_EQ(-1, Find_Search(picture, "a", 0, FindPosition{-1, 0}).element);
    EXPECT_EQ(0, Find_SelectNext(picture, "a", 0));
    EXPECT_EQ(-1, picture->sel_start_element);
}

TEST_F(FindTest, AMatchGoesOnAcrossARunThatLayoutWrapped) {
    Window w;
    HTDocument *d = Build(w, kPage, [](HTDocHandle h) {
        Chars(h, "aaa bbb ccc");
        HTDocument_lineBreak(h);
        Chars(h, "x");
    });
    ASSERT_EQ(0, Layout(w, 70));
    ASSERT_EQ("aaa bbb |ccc|x", Lines(d));
    ASSERT_EQ(1, Find_SelectNext(d, "bbb ccc", 0));
    EXPECT_EQ("0:4-3:3", Selection(d)) << "from the first line's run into the new run of the next line";
    // The selection survives another layout at a width where nothing wraps.
    ASSERT_EQ(0, Layout(w, 400));
    EXPECT_EQ(0, d->sel_start_element);
    EXPECT_EQ(4, d->sel_start_offset);
}

TEST_F(FindTest, TheSearchTextIsKeptBoundedForEveryWindow) {
    EXPECT_STREQ("", Find_SearchText());
    EXPECT_EQ(0, Find_MatchCase());
    Find_SetSearch("Fox", 7);
    EXPECT_STREQ("Fox", Find_SearchText());
    EXPECT_EQ(1, Find_MatchCase());
    const std::string longText(600, 'q');
    Find_SetSearch(longText.c_str(), 0);
    EXPECT_EQ(std::string(FIND_TEXT_SIZE - 1, 'q'), Find_SearchText());
    Find_SetSearch(nullptr, 0);
    EXPECT_STREQ("", Find_SearchText());
}

TEST_F(FindTest, MarksFollowTheExportsLinesAndColumns) {
    Window w;
    const std::string word(30, 'w');
    HTDocument *d = Build(w, kPage, [&](HTDocHandle h) {
        Chars(h, word + " " + word + " " + word);  // wraps after the second word
        HTDocument_paragraph(h);
        Chars(h, "end");
    });
    std::vector<TextExportMark> marks = {{0, 0, 9, 9}, {0, 31, 9, 9}, {0, 62, 9, 9}, {0, 93, 9, 9}, {2, 1, 9, 9}};
    ASSERT_EQ("[" + word + " " + word + " " + word + "] VS1 [end]", Describe(d));
    std::string text;
    ASSERT_EQ(0, TextExport_WriteMarked(
                     d, "\n",
                     [](void *c, const char *b, size_t n) {
                         static_cast<std::string *>(c)->append(b, n);
                         return 0;
                     },
                     &text, marks.data(), marks.size()));
    EXPECT_EQ(word + " " + word + " \n" + word + "\nend", text);
    struct Want { int line, column; };
    const Want want[] = {{0, 0}, {0, 31}, {1, 0}, {-1, -1}, {2, 1}};  // offset 93 is past the run
    for (size_t i = 0; i < marks.size(); ++i) {
        EXPECT_EQ(want[i].line, marks[i].line) << i;
        EXPECT_EQ(want[i].column, marks[i].column) << i;
    }
}
