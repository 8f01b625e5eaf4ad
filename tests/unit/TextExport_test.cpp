// The plain-text export: the exact bytes for each kind of element, the word wrapper at 72
// columns, and its progress frame.
#include "TextExport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../common/TestFrontEnd.h"
#include "DocumentBuild.h"
#include "ErrRecorder.h"
#include "FailingAlloc.h"
#include "HTMLDTD.h"
#include "WAIT.h"

namespace {

// Compares the plain-text export with the exact bytes expected. Each case is a function of
// building steps that Build runs on a new document in a window; Export then turns that document
// into a string, with CR LF as the line end. The tests go from single elements to the word
// wrapper, a document of many thousand words, the progress display and a failed allocation.
// Progress hooks and clock are shared state, so the fixture resets them after each test.
const char kPage[] = "http://h/text.html";

class TextExportTest : public DocumentTest {
  protected:
    void TearDown() override {
        // Hooks and clock are put back before the base class cleans up, so neither its work nor a
        // later test reports to the recorders of this one.
        TestFrontEnd_change([](FrontEnd &t) { t.progress = WAIT_Hooks{}; });
        WAIT_SetClock(nullptr);
        DocumentTest::TearDown();
    }
};

// The caller of HTML_ExportPlainText owns the buffer, so the text is copied out by its length
// before the buffer is freed. A missing buffer reads as (none), which cannot be confused with the
// empty text of an empty document.
std::string Export(const HTDocument *d) {
    ByteBuffer *b = HTML_ExportPlainText(d);
    EXPECT_NE(nullptr, b);
    if (!b) return "(none)";
    std::string text(ByteBuffer_data(b), size_t(ByteBuffer_length(b)));
    ByteBuffer_free(b);
    return text;
}

// A rule is as wide as the wrap limit.
const std::string kDashes(72, '-');

}  // namespace

TEST_F(TextExportTest, WritesEachKindOfElement) {
    struct Case {
        const char *what;
        Steps steps;
        std::string want;
    };
    const Case cases[] = {
        {"empty document", [](HTDocHandle) {}, ""},
        {"flowing text", [](HTDocHandle h) { Chars(h, "Hello,  world"); }, "Hello, world"},
        {"paragraph: one line end per blank line",
         [](HTDocHandle h) { Chars(h, "one"); HTDocument_paragraph(h); Chars(h, "two"); }, "one\r\ntwo"},
        {"heading spacing", [](HTDocHandle h) {
             // H2 has one line of space before and one after. That makes one line end ahead of the
             // title and two behind it, the first of which ends the title's own line.
             HTDocument_setStyle(h, STYLE_H2);
             Chars(h, "Title");
             HTDocument_setStyle(h, STYLE_NORMAL);
             Chars(h, "body");
         }, "\r\nTitle\r\n\r\nbody"},
        {"rule", [](HTDocHandle h) { Chars(h, "a"); HTDocument_appendRule(h); Chars(h, "b"); },
         "a\r\n" + kDashes + "\r\nb"},
        {"a break at column 0 of flowing text adds nothing",
         [](HTDocHandle h) {
             // Only the second of the three breaks writes anything: the first comes before any
             // text, and the third finds the column at 0 again.
             HTDocument_lineBreak(h);
             Chars(h, "a");
             HTDocument_lineBreak(h);
             HTDocument_lineBreak(h);
             Chars(h, "b");
         },
         "a\r\nb"},
        {"preformatted text as it is, every break a line end",
         [](HTDocHandle h) {
             // Both line feeds in the text become line ends, even on the empty line, and spaces
             // and tabs stay. Going back to Normal ends the line of c.
             HTDocument_setStyle(h, STYLE_PRE);
             Chars(h, "  a\tb  \n\nc");
             HTDocument_setStyle(h, STYLE_NORMAL);
             Chars(h, "d");
         },
         "  a\tb  \r\n\r\nc\r\nd"},
        {"lists: bullets, numbers and tabs",
         [](HTDocHandle h) {
             // A bullet is the single byte 0x95, its place in Windows-1252, and not UTF-8. Ending
             // a list ends its last line, so the next list starts at column 0.
             HTDocument_beginList(h, HTML_UL);
             HTDocument_listItem(h);
             Chars(h, "apple");
             HTDocument_listItem(h);
             Chars(h, "pear");
             HTDocument_endList(h);
             HTDocument_beginList(h, HTML_OL);
             HTDocument_listItem(h);
             Chars(h, "first");
             HTDocument_endList(h);
         },
         "\x95\tapple\r\n\x95\tpear\r\n1\tfirst\r\n"},
        {"glossary",
         [](HTDocHandle h) {
             HTDocument_beginGlossary(h);
             HTDocument_glossaryTerm(h);
             Chars(h, "term");
             HTDocument_glossaryDefinition(h);
             Chars(h, "meaning");
             HTDocument_endGlossary(h);
         },
         "term\r\nmeaning"},
        {"images and form fields write nothing",
         [](HTDocHandle h) {
             // Text added inside an option or a text area belongs to the field and is dropped with
             // it. What remains is the space after x, directly followed by y.
             Chars(h, "x ");
             HTDocument_appendImage(h, "a.gif", nullptr, 0, "ALT");
             HTDocument_beginForm(h, nullptr, nullptr);
             HTDocument_appendInput(h, 0, 0, 0, 0, "q", 0, "text", "value", 0, 0, 0);
             HTDocument_beginSelect(h, "s", 0, nullptr);
             HTDocument_appendOption(h, 1, nullptr);
             Chars(h, "option");
             HTDocument_endSelect(h);
             HTDocument_beginTextArea(h, nullptr, "t", nullptr);
             Chars(h, "area");
             HTDocument_endTextArea(h);
             HTDocument_endForm(h);
             Chars(h, "y");
         },
         "x y"},
        {"searchable index",
         [](HTDocHandle h) { HTDocument_appendIndexPrompt(h, nullptr); },
         "\r\n" + kDashes + "\r\nThis is a searchable index. Enter keyword(s): \r\n" + kDashes + "\r\n"},
    };
    for (const Case &c : cases) {
        Window w;
        HTDocument *d = Build(w, kPage, c.steps);
        ASSERT_NE(nullptr, d) << c.what;
        EXPECT_EQ(c.want, Export(d)) << c.what;
    }
    // No document gives no buffer, whereas an empty document gives an empty one.
    EXPECT_EQ(nullptr, HTML_ExportPlainText(nullptr));
}

TEST_F(TextExportTest, WrapsFlowingTextAt72Columns) {
    const std::string w70(70, 'w'), w80(80, 'L');
    struct Case {
        const char *what;
        std::string text;
        std::string want;
    };
    // Spaces count as columns: 36 + 1 + 35 is exactly 72. In the second case 10 columns are taken
    // and 70 more would make 80, so the long word moves down. In the last one the space after
    // thirteen falls in column 72.
    const Case cases[] = {
        {"exactly 72 fit", std::string(36, 'a') + " " + std::string(35, 'b'),
         std::string(36, 'a') + " " + std::string(35, 'b')},
        {"broken after the last space that fits, the space kept",
         "aaaa bbbb " + w70, "aaaa bbbb \r\n" + w70},
        {"a word of 80 at the start of a line is cut after 72", w80, std::string(72, 'L') + "\r\n" + std::string(8, 'L')},
        {"a long word after other text starts a new line first", "ab " + w80,
         "ab \r\n" + std::string(72, 'L') + "\r\n" + std::string(8, 'L')},
        {"many lines", "one two three four five six seven eight nine ten eleven twelve thirteen fourteen "
                       "fifteen sixteen seventeen eighteen",
         "one two three four five six seven eight nine ten eleven twelve thirteen \r\n"
         "fourteen fifteen sixteen seventeen eighteen"},
    };
    for (const Case &c : cases) {
        Window win;
        HTDocument *d = Build(win, kPage, [&](HTDocHandle h) { Chars(h, c.text); });
        EXPECT_EQ(c.want, Export(d)) << c.what;
    }

    // The column carries over from run to run: the bold word does not fit after 70 columns.
    Window win;
    // Bold starts a run of its own. The first run with its space fills 71 columns, and 4 more
    // would make 75.
    HTDocument *d = Build(win, kPage, [&](HTDocHandle h) {
        Chars(h, w70 + " ");
        HTDocument_beginBold(h);
        Chars(h, "bold");
        HTDocument_endBold(h);
        Chars(h, " x");
    });
    EXPECT_EQ(w70 + " \r\nbold x", Export(d));

    // A run that begins with a space is not broken at that space: it moves to a new line whole.
    Window win2;
    d = Build(win2, kPage, [&](HTDocHandle h) {
        Chars(h, "x");
        HTDocument_beginBold(h);
        Chars(h, " " + w80);
    });
    // The case depends on the space being at the start of the second run, so the structure is
    // confirmed before the export is judged.
    ASSERT_EQ("[x] [ " + w80 + "]", Describe(d));
    // The run has 81 characters: a space and 71 letters fill the first 72 columns, and 9 letters
    // are left.
    EXPECT_EQ("x\r\n " + std::string(71, 'L') + "\r\n" + std::string(9, 'L'), Export(d));
}

TEST_F(TextExportTest, ALargeDocumentComesOutWhole) {
    // Long preformatted runs pass the staging block; the flowing part wraps line by line.
    std::string pre;
    // Roughly 150,000 characters in all.
    for (int i = 0; i < 5000; ++i) pre += "line " + std::to_string(i) + " of preformatted text\n";
    std::string words;
    for (int i = 0; i < 20000; ++i) words += "word" + std::to_string(i % 10) + " ";
    Window w;
    HTDocument *d = Build(w, kPage, [&](HTDocHandle h) {
        HTDocument_setStyle(h, STYLE_PRE);
        Chars(h, pre);
        HTDocument_setStyle(h, STYLE_NORMAL);
        Chars(h, words);
    });
    std::string text = Export(d);
    // The style change after the last line adds a line end of its own: breaks in Pre always do.
    std::string want;
    for (int i = 0; i < 5000; ++i) want += "line " + std::to_string(i) + " of preformatted text\r\n";
    want += "\r\n";
    // 12 words of 6 characters make 72 columns: each line holds them all, spaces included.
    const std::string line = "word0 word1 word2 word3 word4 word5 word6 word7 word8 word9 ";
    std::string flowing;
    // 2000 times ten words is the same text as the 20000 words built above.
    for (int i = 0; i < 2000; ++i) flowing += line;
    std::string wrapped;
    int column = 0;
    // A small model of the wrapper, which works because all words are 6 wide and 72 is a multiple
    // of 6. It gives 1666 full lines and a last one of 8 words, without a line end after it.
    for (size_t p = 0; p < flowing.size(); p += 6) {
        if (column + 6 > 72) {
            wrapped += "\r\n";
            column = 0;
        }
        wrapped += flowing.substr(p, 6);
        column += 6;
    }
    want += wrapped;
    // The sizes are compared first because they make a readable failure; the comparison below
    // deliberately prints neither of the two long texts.
    EXPECT_EQ(want.size(), text.size());
    EXPECT_TRUE(want == text);
}

TEST_F(TextExportTest, ProgressRunsInAFrameTheUserCannotCancel) {
    // Static because the hooks are lambdas without a capture, which can reach only static
    // variables. They keep their values if the test runs again in the same process, hence the
    // clearing.
    static std::vector<std::string> texts;
    static std::vector<int> gauges;
    static std::vector<int> cancellable;
    static uint32_t now;
    texts.clear();
    gauges.clear();
    cancellable.clear();
    now = 0;
    WAIT_SetClock([] { return now += 11; });  // every update pumps
    WAIT_Hooks hooks{};
    hooks.showText = [](const char *t) { texts.push_back(t); };
    hooks.showGauge = [](int g) { gauges.push_back(g); };
    hooks.pump = [] {
        // Notes on each pump whether the top frame could be cancelled, then reports a cancel from
        // the third pump onwards.
        cancellable.push_back(WAIT_Top()->cancellable);
        return int(cancellable.size() >= 3);  // then the user presses Esc: the export goes on
    };
    TestFrontEnd_change([&hooks](FrontEnd &t) { t.progress = hooks; });

    Window w;
    HTDocument *d = Build(w, kPage, [](HTDocHandle h) {
        for (int i = 0; i < 4; ++i) {
            Chars(h, "p" + std::to_string(i));
            HTDocument_lineBreak(h);
        }
    });
    // Four runs and four breaks make the 8 elements that the gauge values below are worked out
    // from.
    ASSERT_EQ(8, d->count);
    EXPECT_EQ("p0\r\np1\r\np2\r\np3\r\n", Export(d));
    // An ASSERT, because front and back of an empty vector are undefined.
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ("Formatting plain text", texts.front());
    EXPECT_EQ("", texts.back()) << "the frame is gone afterwards";
    EXPECT_FALSE(WAIT_IsBusy());
    for (int c : cancellable) EXPECT_EQ(0, c);
    // The gauge is a percentage cut to a whole number: 1 of 8 is 12.5 and shows as 12, 2 of 8 is
    // 25. The complete text above proves that the remaining elements were still written.
    EXPECT_EQ((std::vector<int>{0, 12, 25, -1}), gauges) << "1 and 2 of 8 elements, then the cancel stops the pump";
}

TEST_F(TextExportTest, NoBufferNoText) {
    Window w;
    // Built before allocations start to fail, so that the failure hits the export and not the
    // document.
    HTDocument *d = Build(w, kPage, [](HTDocHandle h) { Chars(h, "x"); });
    ErrRecorder errors;
    FailingAllocations fail;
    EXPECT_EQ(nullptr, HTML_ExportPlainText(d));
    // One failure is reported once.
    EXPECT_EQ(1u, errors.texts().size());
}
