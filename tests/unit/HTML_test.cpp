// The HTML stream: the builder calls a page turns into, styles, links, forms, the title and
// the element stack at its limit.
#include "HTML.h"

#include <gtest/gtest.h>

#include <string>

#include "BuilderRecorder.h"
#include "ErrRecorder.h"
#include "FailingAlloc.h"
#include "HTAccess.h"
#include "HTAnchor.h"
#include "HTMLDTD.h"
#include "RecordingSinks.h"
#include "StandIns.h"

namespace {

const char kAddress[] = "http://h/dir/page.html";

class HTMLTest : public ::testing::Test {
  protected:
    void SetUp() override {
        HTAnchor_deleteAll();
        HTContentLength = 0;
        HTInterrupted = 0;
        BuilderClear();
        anchor_ = HTAnchor_parent(HTAnchor_findAddress(kAddress));
        request_.anchor = anchor_;
        request_.output_format = WWW_PRESENT();
        StandIn_streamStack = nullptr;
        StandIn_streamStackCalls = 0;
    }
    void TearDown() override { HTAnchor_deleteAll(); }

    // The builder calls for a page shown on screen, from creation to the end.
    std::string Show(const std::string &page) {
        BuilderClear();
        HTSink *parser = HTMLPresent(&request_, nullptr, HTAtom_for("text/html"), WWW_PRESENT(), nullptr);
        if (!parser) return "(no parser)";
        parser->isa->put_block(parser, page.data(), static_cast<int>(page.size()));
        parser->isa->free(parser);
        return BuilderTrace();
    }

    HTDocAnchor *anchor_ = nullptr;
    HTRequest request_{};
};

// A markup sink of the HTML stream itself, fed without the parser.
HTMarkupSink *Stream(HTRequest *request) {
    return HTML_new(request, nullptr, HTAtom_for("text/html"), WWW_PRESENT(), nullptr);
}

void Start(HTMarkupSink *s, int element) {
    const char present[SGML_MAX_ATTRIBUTES] = {};
    const char *const value[SGML_MAX_ATTRIBUTES] = {};
    HTMarkupSink_class(s)->start_element(s, element, present, value);
}

void End(HTMarkupSink *s, int element) { HTMarkupSink_class(s)->end_element(s, element); }

}  // namespace

TEST_F(HTMLTest, TurnsElementsIntoBuilderCalls) {
    struct Case {
        const char *page, *want;
    };
    const Case cases[] = {
        // Nothing at all, or only a title: still one empty document.
        {"", "new | beginAppend | setStyle 0 | endAppend"},
        {"<TITLE>Hi</TITLE>", "new | beginAppend | setStyle 0 | endAppend"},
        // Blank space after a heading tag makes no text; the first letter switches the style.
        {"<H1>\n  Head</H1>\n text\nmore",
         "new | beginAppend | setStyle 1 | T:Head | setStyle 0 | T:text more | endAppend"},
        {"<H2>a</H2><H3>b</H3>", "new | beginAppend | setStyle 2 | T:a | setStyle 3 | T:b | setStyle 0 | endAppend"},
        {"<ADDRESS>a</ADDRESS><BLOCKQUOTE>b</BLOCKQUOTE>",
         "new | beginAppend | setStyle 12 | T:a | setStyle 13 | T:b | setStyle 0 | endAppend"},
        // Preformatted text keeps line ends and blanks; flowing text turns LF into a space.
        {"<PRE>a\n  b</PRE>c\nd", "new | beginAppend | setStyle 11 | T:a\n  b | setStyle 0 | T:c d | endAppend"},
        {"<XMP>&lt;\n</XMP><LISTING>x</LISTING><PLAINTEXT>y",
         "new | beginAppend | setStyle 9 | T:&lt;\n | setStyle 8 | T:x | setStyle 10 | T:y | endAppend"},
        // Links: a fragment stays as written, anything else is made absolute.
        {"<A HREF=\"x.html\">l</A>",
         "new | beginAppend | setStyle 0 | beginAnchor(http://h/dir/x.html,-) | T:l | endAnchor | endAppend"},
        {"<A HREF=\"#s\" NAME=n>l</A>",
         "new | beginAppend | setStyle 0 | beginAnchor(#s,n) | T:l | endAnchor | endAppend"},
        {"<A NAME=top></A>", "new | beginAppend | setStyle 0 | beginAnchor(-,top) | endAnchor | endAppend"},
        // Character formats and breaks.
        {"<B>b</B><STRONG>s</STRONG><I>i</I><EM>e</EM><CITE>c</CITE><U>u</U><TT>t</TT><CODE>k</CODE>",
         "new | beginAppend | setStyle 0 | beginBold | T:b | endBold | beginBold | T:s | endBold | beginItalic | "
         "T:i | endItalic | beginItalic | T:e | endItalic | beginItalic | T:c | endItalic | beginUnderline | T:u | "
         "endUnderline | beginFixed | T:t | endFixed | beginFixed | T:k | endFixed | endAppend"},
        {"a<BR>b<P>c<HR>", "new | beginAppend | setStyle 0 | T:a | lineBreak | T:b | paragraph | T:c | appendRule | endAppend"},
        // Lists and glossaries.
        {"<UL><LI>a</UL><OL><LI>b</OL><DIR></DIR><MENU></MENU>",
         "new | beginAppend | setStyle 0 | beginList 82 | listItem | T:a | endList | beginList 56 | listItem | "
         "T:b | endList | beginList 22 | endList | beginList 53 | endList | endAppend"},
        {"<DL><DT>t<DD>d</DL>",
         "new | beginAppend | setStyle 0 | beginGlossary | glossaryTerm | T:t | glossaryDefinition | T:d | "
         "endGlossary | endAppend"},
        // Images: the source is passed as written; without one the builder shows its placeholder.
        {"<IMG SRC=\"p.gif\" ALIGN=top ISMAP ALT=\"pic\"><IMG>",
         "new | beginAppend | setStyle 0 | appendImage(p.gif,top,1,pic) | appendImage(-,-,0,-) | endAppend"},
        // Forms: the action is stripped and made absolute; none passes none.
        {"<FORM ACTION=\" q.cgi \" METHOD=post><INPUT TYPE=checkbox NAME=n VALUE=v CHECKED></FORM>",
         "new | beginAppend | setStyle 0 | beginForm(http://h/dir/q.cgi,post) | "
         "appendInput(1,0,-,-,n,-,checkbox,v,-,-,-) | endForm | endAppend"},
        {"<FORM><SELECT NAME=s MULTIPLE SIZE=3><OPTION SELECTED VALUE=1>one<OPTION>two</SELECT>"
         "<TEXTAREA COLS=4 NAME=t ROWS=2>a\nb</TEXTAREA></FORM>",
         "new | beginAppend | setStyle 0 | beginForm(-,-) | beginSelect(s,1,3) | appendOption(1,1) | T:one | "
         "appendOption(0,-) | T:two | endSelect | beginTextArea(4,t,2) | T:a\nb | endTextArea | endForm | endAppend"},
        {"<INPUT MAX=9 MIN=1 SIZE=2 MAXLENGTH=3 ALIGN=top SRC=i.gif DISABLED>",
         "new | beginAppend | setStyle 0 | appendInput(0,1,9,1,-,2,-,-,3,top,i.gif) | endAppend"},
        // A searchable index, with an action made absolute, or none.
        {"<ISINDEX ACTION=\"s\"><ISINDEX ACTION=\"\"><ISINDEX>",
         "new | beginAppend | setStyle 0 | appendIndexPrompt(http://h/dir/s) | appendIndexPrompt(-) | "
         "appendIndexPrompt(-) | endAppend"},
        // Comments drop their text; entities give their characters, nbsp a space.
        {"<COMMENT>gone</COMMENT>x&lt;&nbsp;&amp;&eacute;", "new | beginAppend | setStyle 0 | T:x< &\xE9 | endAppend"},
        // EM is not stacked, so text inside PRE stays preformatted; CITE is, and flows.
        {"<PRE><EM>a\nb</EM><CITE>c\nd</CITE></PRE>",
         "new | beginAppend | setStyle 11 | beginItalic | T:a\nb | endItalic | beginItalic | T:c d | endItalic | "
         "setStyle 0 | endAppend"},
    };
    for (const Case &c : cases) EXPECT_EQ(c.want, Show(c.page)) << "page: " << c.page;
}

TEST_F(HTMLTest, CollectsTheTitleIntoTheAnchor) {
    Show("<HEAD><TITLE>A &amp; B\nline</TITLE></HEAD><BODY>x</BODY>");
    ASSERT_NE(nullptr, HTAnchor_title(anchor_));
    EXPECT_STREQ("A & B\nline", HTAnchor_title(anchor_));
    Show("<TITLE></TITLE>");
    EXPECT_STREQ("", HTAnchor_title(anchor_));
}

TEST_F(HTMLTest, MarksTheDocumentAsAnIndex) {
    EXPECT_FALSE(HTAnchor_isIndex(anchor_));
    Show("<ISINDEX>");
    EXPECT_TRUE(HTAnchor_isIndex(anchor_));
}

TEST_F(HTMLTest, RefusesTheSixtyFourthNestedElementAndKeepsStartsAndEndsPaired) {
    HTMarkupSink *s = Stream(&request_);
    ASSERT_NE(nullptr, s);
    const HTSinkClass *c = s->isa;
    for (int i = 0; i < 62; ++i) Start(s, HTML_BLOCKQUOTE);
    Start(s, HTML_PRE);  // the 63rd above the base entry fills the stack
    testing::internal::CaptureStderr();
    Start(s, HTML_BLOCKQUOTE);
    Start(s, HTML_BLOCKQUOTE);
    EXPECT_EQ("HTML: ****** Maximum nesting of 64 exceded!\nHTML: ****** Maximum nesting of 64 exceded!\n",
              testing::internal::GetCapturedStderr());
    // The refused elements' ends leave PRE on top: its text keeps its line end.
    End(s, HTML_BLOCKQUOTE);
    End(s, HTML_BLOCKQUOTE);
    c->put_string(s, "a\nb");
    End(s, HTML_PRE);
    for (int i = 0; i < 62; ++i) End(s, HTML_BLOCKQUOTE);
    // Stray ends never pop the base entry: text after them flows in the normal style.
    End(s, HTML_BLOCKQUOTE);
    End(s, HTML_UL);
    c->put_string(s, "c\nd");
    c->free(s);
    const std::vector<std::string> &calls = BuilderCalls();
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ("T:a\nb", calls[3]) << BuilderTrace();
    EXPECT_EQ("T:c d", calls[calls.size() - 2]) << BuilderTrace();
    EXPECT_EQ("setStyle 0", calls[calls.size() - 3]) << BuilderTrace();
}

TEST_F(HTMLTest, EndsTheDocumentAndTheTargetOnFreeAndAbort) {
    ByteRecorder target;
    HTMarkupSink *s = HTML_new(&request_, nullptr, HTAtom_for("text/html"), WWW_PRESENT(), &target);
    ASSERT_NE(nullptr, s);
    EXPECT_STREQ("text/html", s->isa->name);
    s->isa->put_string(s, "x");
    s->isa->abort(s, -3);
    EXPECT_EQ("new | beginAppend | setStyle 0 | T:x | abort -3", BuilderTrace());
    EXPECT_EQ(1, target.aborts);

    BuilderClear();
    s = HTML_new(&request_, nullptr, HTAtom_for("text/html"), WWW_PRESENT(), &target);
    ASSERT_NE(nullptr, s);
    s->isa->free(s);
    EXPECT_EQ("new | beginAppend | setStyle 0 | endAppend", BuilderTrace());
    EXPECT_EQ(1, target.frees);
}

TEST_F(HTMLTest, CVariantWrapsTheTextInComments) {
    ByteRecorder target;
    HTSink *parser = HTMLToC(&request_, nullptr, HTAtom_for("text/html"), HTAtom_for("text/x-c"), &target);
    ASSERT_NE(nullptr, parser);
    parser->isa->put_string(parser, "<PRE>a</PRE>b");
    parser->isa->free(parser);
    EXPECT_EQ("/* ", target.bytes);
    EXPECT_EQ(1, target.frees);
    EXPECT_EQ("new | beginAppend | setStyle 11 | T:a | appendText(/* ) | setStyle 0 | T:b */  | endAppend",
              BuilderTrace());
}

TEST_F(HTMLTest, OtherOutputFormatsGoThroughAGeneratorOrAreReported) {
    // A stream stack to the requested format: the markup is written out as HTML into it.
    ByteRecorder stack;
    StandIn_streamStack = &stack;
    request_.output_format = HTAtom_for("text/x-test");
    HTMarkupSink *s = HTML_new(&request_, nullptr, HTAtom_for("text/html"), request_.output_format, nullptr);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(1, StandIn_streamStackCalls);
    Start(s, HTML_H1);
    s->isa->put_string(s, "x");
    End(s, HTML_H1);
    s->isa->free(s);
    EXPECT_EQ("<H1>\nx</H1>\n\n", stack.bytes);
    EXPECT_EQ(1, stack.frees);
    EXPECT_EQ("", BuilderTrace());

    // None: reported, and the page is shown all the same.
    StandIn_streamStack = nullptr;
    ErrRecorder errors;
    HTSink *parser = HTMLPresent(&request_, nullptr, HTAtom_for("text/html"), request_.output_format, nullptr);
    ASSERT_NE(nullptr, parser);
    ASSERT_EQ(1u, errors.texts().size());
    EXPECT_EQ("Can't parse HTML totext/x-test", errors.texts()[0]);
    parser->isa->put_string(parser, "y");
    parser->isa->free(parser);
    EXPECT_EQ("new | beginAppend | setStyle 0 | T:y | endAppend", BuilderTrace());
}

TEST_F(HTMLTest, ReportsAStreamItCannotMake) {
    ErrRecorder errors;
    HTSink *parser;
    HTFormat html = HTAtom_for("text/html");
    {
        FailingAllocations fail(0);
        parser = HTMLPresent(&request_, nullptr, html, WWW_PRESENT(), nullptr);
    }
    EXPECT_EQ(nullptr, parser);
    ASSERT_EQ(1u, errors.texts().size());
    EXPECT_EQ("Out of memory: HTML HTML_new", errors.texts()[0]);
    EXPECT_EQ("", BuilderTrace());

    // The stream can be had but not its parser: the stream goes without a document.
    errors.texts().clear();
    {
        FailingAllocations fail(1);
        parser = HTMLPresent(&request_, nullptr, html, WWW_PRESENT(), nullptr);
    }
    EXPECT_EQ(nullptr, parser);
    ASSERT_EQ(1u, errors.texts().size());
    EXPECT_EQ("The program was unable to parse the document because the system is running low on memory.",
              errors.texts()[0]);
    EXPECT_EQ("", BuilderTrace());
}
