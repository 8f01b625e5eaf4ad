// The HTML stream: the documents pages turn into through the builder, with their styles, links,
// forms and title, and the element stack at its limit.
#include "HTML.h"

#include <gtest/gtest.h>

#include <string>

#include "DocumentBuild.h"
#include "ErrRecorder.h"
#include "FailingAlloc.h"
#include "HTAccess.h"
#include "HTAnchor.h"
#include "HTForm.h"
#include "HTMLDTD.h"
#include "RecordingSinks.h"

namespace {

const char kAddress[] = "http://h/dir/page.html";

// The elements of a document in list order: a text run as [text] followed by /style when not
// normal, +format bits, @HREF inside a link and #NAME; other elements as DocumentBuild spells
// them, form fields as F and their kind, with the field NAME.
std::string Spell(const HTDocument *d) {
    std::string out;
    if (!d || d->count == 0) return out;
    for (int32_t i = 0; i >= 0; i = d->elements[i].next) {
        const HTElement &e = d->elements[i];
        if (!out.empty()) out += ' ';
        switch (e.kind) {
        case ELEMENT_TEXT:
        case ELEMENT_IMAGE:
            out += e.kind == ELEMENT_TEXT ? "[" + TextOf(d, e) + "]" : "IMG(" + TextOf(d, e) + ")";
            if (e.style) out += "/" + std::to_string(e.style);
            if (e.format) out += "+" + std::to_string(e.format);
            if (e.in_anchor) out += "@" + HrefOf(d, e);
            if (e.has_name) out += "#" + NameOf(d, e);
            break;
        case ELEMENT_VSPACE: out += "VS"; break;
        case ELEMENT_RULE: out += "HR"; break;
        case ELEMENT_BREAK: out += "BR"; break;
        case ELEMENT_LIST_BEGIN: out += "LB"; break;
        case ELEMENT_LIST_END: out += "LE"; break;
        case ELEMENT_DEF_BEGIN: out += "DB"; break;
        case ELEMENT_DEF_END: out += "DE"; break;
        case ELEMENT_FORM_BEGIN: out += "FB(" + HrefOf(d, e) + "," + std::to_string(e.form_method) + ")"; break;
        case ELEMENT_FORM_END: out += "FE"; break;
        case ELEMENT_TAB: out += "TAB"; break;
        case ELEMENT_ITEM_BEGIN: out += "IB"; break;
        case ELEMENT_ITEM_END: out += "IE"; break;
        default: out += "F" + std::to_string(e.kind) + "(" + NameOf(d, e) + ")"; break;
        }
    }
    return out;
}

class HTMLTest : public DocumentTest {
  protected:
    void SetUp() override {
        DocumentTest::SetUp();
        HTContentLength = 0;
        HTInterrupted = 0;
        anchor_ = AnchorOf(kAddress);
        request_ = HTRequest_new();
        ASSERT_NE(nullptr, request_);
        request_->anchor = anchor_;
    }
    void TearDown() override {
        HTDocument_setTarget(nullptr, nullptr, nullptr);
        HTRequest_delete(request_);
        DocumentTest::TearDown();
    }

    // The page as a new document in the window, spelled out; "(none)" when none was completed.
    std::string Show(const std::string &page) {
        HTDocument_clearCompleted();
        HTDocument_setTarget(window_, kAddress, ByteBuffer_new());
        HTSink *parser = HTMLPresent(request_, nullptr, HTAtom_for("text/html"), WWW_PRESENT(), nullptr);
        if (!parser) return "(no parser)";
        parser->isa->put_block(parser, page.data(), static_cast<int>(page.size()));
        parser->isa->free(parser);
        HTDocument *d = HTDocument_completed();
        return d ? Spell(d) : "(none)";
    }

    // A markup sink of the HTML stream itself, to be fed without the parser.
    HTMarkupSink *Stream() {
        HTDocument_clearCompleted();
        HTDocument_setTarget(window_, kAddress, ByteBuffer_new());
        return HTML_new(request_, nullptr, HTAtom_for("text/html"), WWW_PRESENT(), nullptr);
    }

    Window window_;
    HTDocAnchor *anchor_ = nullptr;
    HTRequest *request_ = nullptr;
};

void Start(HTMarkupSink *s, int element) {
    const char present[SGML_MAX_ATTRIBUTES] = {};
    const char *const value[SGML_MAX_ATTRIBUTES] = {};
    HTMarkupSink_class(s)->start_element(s, element, present, value);
}

void End(HTMarkupSink *s, int element) { HTMarkupSink_class(s)->end_element(s, element); }

}  // namespace

TEST_F(HTMLTest, TurnsPagesIntoDocuments) {
    struct Case {
        const char *page, *want;
    };
    const Case cases[] = {
        // Nothing at all, or only a title: still one empty document.
        {"", "BR"},
        {"<TITLE>Hi</TITLE>", "BR"},
        // Blank space after a heading tag makes no text; the first letter switches the style.
        {"<H1>\n  Head</H1>\n text\nmore", "BR [Head]/1 BR VS [text more]"},
        {"<ADDRESS>a</ADDRESS><BLOCKQUOTE>b</BLOCKQUOTE>", "BR [a]/12 BR [b]/13 BR"},
        // Preformatted text keeps line ends and blanks; flowing text turns LF into a space.
        {"<PRE>a\n  b</PRE>c\nd", "BR [a]/11 BR [  b]/11 BR [c d]"},
        {"<XMP>&lt;</XMP><LISTING>x</LISTING><PLAINTEXT>y", "BR [&lt;]/9 BR [x]/8 BR [y]/10"},
        // Links: a fragment stays as written, anything else is made absolute.
        {"<A HREF=\"x.html\">l</A> <A HREF=\"#s\" NAME=n>m</A>",
         "BR [l]@http://h/dir/x.html [ ] [m]@#s#n"},
        {"<A NAME=top>t</A>u", "BR [tu]#top"},
        // Character formats and breaks.
        {"<B>b</B><I>i</I><EM>e</EM><U>u</U><TT>t</TT><CODE>c</CODE>",
         "BR [b]+1 [i]+2 [e]+2 [u]+4 [t]+8 [c]+8"},
        {"a<BR>b<P>c<HR>", "BR [a] BR [b] VS [c] HR"},
        // Lists and glossaries.
        {"<UL><LI>a</UL><OL><LI>b</OL>",
         "BR BR LB BR [\x95] TAB IB [a] IE BR LE BR LB BR [1] TAB IB [b] IE BR LE"},
        {"<DL><DT>t<DD>d</DL>", "BR LB BR [t] BR DB [d] DE LE"},
        // Images: the source is passed as written; without one the builder writes its placeholder.
        {"<IMG SRC=\"p.gif\" ALT=\"pic\"><IMG>", "BR IMG(pic) [<IMAGE>]"},
        // Forms: the action is stripped and made absolute; without one the builder uses the
        // document's own address.
        {"<FORM ACTION=\" q.cgi \" METHOD=post><INPUT TYPE=checkbox NAME=n></FORM>",
         "BR FB(http://h/dir/q.cgi,3) F11(n) FE"},
        {"<FORM><SELECT NAME=s><OPTION>one</SELECT><TEXTAREA NAME=t>a\nb</TEXTAREA></FORM>",
         "BR FB(http://h/dir/page.html,1) F15(s) F17(t) FE"},
        // Tables: a paragraph of their own, a line per row and per caption, cells apart by a
        // tab, with no white space at either side of the tab.
        {"a<TABLE><CAPTION>Cap</CAPTION><TR><TD>1<TD> two </TD><TH>3<TR><TD>4</TABLE>b",
         "BR [a] VS BR [Cap] BR BR [1] TAB [two] TAB [3] BR [4] VS [b]"},
        // Style sheets, scripts and comments show nothing.
        {"<HEAD><STYLE>body { margin: 0 }</STYLE><SCRIPT>var a = 1;</SCRIPT></HEAD>"
         "<BODY>x<!-- <A HREF=y>hidden</A> -->z<SCRIPT>b()</SCRIPT></BODY>",
         "BR [xz]"},
        // Comments drop their text; entities give their characters, nbsp a space.
        {"<COMMENT>gone</COMMENT>x&lt;&nbsp;&amp;&eacute;", "BR [x< &\xE9]"},
        // Text inside PRE stays preformatted inside any markup, stacked (CITE, CODE, A) or not.
        {"<PRE><EM>a\nb</EM><CITE>c\nd</CITE></PRE>", "BR [a]/11+2 BR [b]/11+2 [c]/11+2 BR [d]/11+2 BR"},
        {"<PRE><CODE>one\n  two</CODE>\n<A HREF=\"#x\">l\n  m</A></PRE>x\ny",
         "BR [one]/11+8 BR [  two]/11+8 BR [l]/11@#x BR [  m]/11@#x BR [x y]"},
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

// The text of a UTF-8 page is decoded into the code page; the reply's charset decides, else
// the page's first META that names one, else the page is taken byte for byte.
TEST_F(HTMLTest, DecodesPagesInUtf8IntoTheCodePage) {
    struct Case {
        const char *charset;  // of the reply, or null
        const char *page, *want;
    };
    const Case cases[] = {
        {"utf-8", "caf\xc3\xa9 \xe2\x80\x94 \xe2\x86\x92", "BR [caf\xe9 \x97 ?]"},
        {"iso-8859-1", "caf\xc3\xa9", "BR [caf\xc3\xa9]"},
        {nullptr, "caf\xe9", "BR [caf\xe9]"},
        {nullptr, "<META CHARSET=\"UTF-8\">caf\xc3\xa9", "BR [caf\xe9]"},
        {nullptr, "<meta http-equiv=content-type content=\"text/html; charset=utf-8\">caf\xc3\xa9",
         "BR [caf\xe9]"},
        // The reply's word stands; so does the first META's.
        {"iso-8859-1", "<META CHARSET=utf-8>caf\xc3\xa9", "BR [caf\xc3\xa9]"},
        {nullptr, "<META CHARSET=windows-1252><META CHARSET=utf-8>caf\xc3\xa9", "BR [caf\xc3\xa9]"},
        {nullptr, "<META NAME=description CONTENT=\"charset=utf-8\">caf\xc3\xa9", "BR [caf\xc3\xa9]"},
        // A sequence broken by markup is one '?', and the markup still counts.
        {"utf-8", "a\xe2\x80<B>b</B>\xc3", "BR [a?] [b]+1 [?]"},
        // Entities and preformatted text are in the code page as well.
        {"utf-8", "&eacute;<PRE>\xc3\xa9\n\xe2\x82\xac</PRE>", "BR [\xe9] BR [\xe9]/11 BR [\x80]/11 BR"},
        {"utf-8", "<IMG SRC=p.gif ALT=\"\xe2\x80\x9cq\xe2\x80\x9d\">", "BR IMG(\x93q\x94)"},
    };
    for (const Case &c : cases) {
        request_->content_charset = c.charset ? HTAtom_for(c.charset) : nullptr;
        EXPECT_EQ(c.want, Show(c.page)) << "page: " << c.page;
    }
}

// References give their characters in the code page whatever the page's charset; what the
// code page lacks is '?', a name that is not known stays as written.
TEST_F(HTMLTest, ReferencesGiveTheirCharactersInTheCodePage) {
    const std::string page =
        "<TITLE>&#8220;Q&#x201D; &amp;</TITLE>"
        "&#x3C;b&#x3E; &#8212;&#8364;&#233;&#150; &#x2192;&#0;&#xD800;&#x110000; &copy;&mdash;&hellip; &rarr;";
    for (const char *charset : {"utf-8", "iso-8859-1"}) {
        request_->content_charset = HTAtom_for(charset);
        EXPECT_EQ("BR [<b> \x97\x80\xe9\x96 ???? \xa9\x97\x85 &rarr;]", Show(page)) << charset;
        EXPECT_STREQ("\x93Q\x94 &", HTAnchor_title(anchor_)) << charset;
    }
}

TEST_F(HTMLTest, ATitleBeforeTheMetaOfItsCharsetReadsInThatCharset) {
    request_->content_charset = nullptr;
    Show("<TITLE>Caf\xc3\xa9 &amp; cr\xc3\xa8me &eacute;</TITLE><META CHARSET=utf-8>");
    EXPECT_STREQ("Caf\xe9 & cr\xe8me \xe9", HTAnchor_title(anchor_));
    Show("<TITLE>Caf\xc3\xa9</TITLE>");
    EXPECT_STREQ("Caf\xc3\xa9", HTAnchor_title(anchor_));
    request_->content_charset = HTAtom_for("utf-8");
    Show("<TITLE>Caf\xc3\xa9 &eacute;</TITLE>");
    EXPECT_STREQ("Caf\xe9 \xe9", HTAnchor_title(anchor_));
}

TEST_F(HTMLTest, MarksTheDocumentAsAnIndex) {
    EXPECT_FALSE(HTAnchor_isIndex(anchor_));
    EXPECT_EQ("BR HR", Show("<ISINDEX ACTION=\"s\">").substr(0, 5));
    EXPECT_TRUE(HTAnchor_isIndex(anchor_));
}

TEST_F(HTMLTest, RefusesTheSixtyFourthNestedElementAndKeepsStartsAndEndsPaired) {
    HTMarkupSink *s = Stream();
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
    std::string spelled = Spell(HTDocument_completed());
    EXPECT_NE(std::string::npos, spelled.find("[a]/11 BR [b]/11")) << spelled;
    EXPECT_EQ("[c d]", spelled.substr(spelled.size() - 5)) << spelled;
}

TEST_F(HTMLTest, EndsTheDocumentAndTheTargetOnFreeAndAbort) {
    ByteRecorder target;
    HTDocument_setTarget(window_, kAddress, ByteBuffer_new());
    HTMarkupSink *s = HTML_new(request_, nullptr, HTAtom_for("text/html"), WWW_PRESENT(), &target);
    ASSERT_NE(nullptr, s);
    EXPECT_STREQ("text/html", s->isa->name);
    s->isa->put_string(s, "x");
    s->isa->abort(s, -3);
    EXPECT_EQ(nullptr, HTDocument_completed());
    EXPECT_EQ(1, target.aborts);

    HTDocument_setTarget(window_, kAddress, ByteBuffer_new());
    s = HTML_new(request_, nullptr, HTAtom_for("text/html"), WWW_PRESENT(), &target);
    ASSERT_NE(nullptr, s);
    s->isa->put_string(s, "y");
    s->isa->free(s);
    EXPECT_EQ("BR [y]", Spell(HTDocument_completed()));
    EXPECT_EQ(1, target.frees);
}

TEST_F(HTMLTest, CVariantWrapsTheTextInComments) {
    ByteRecorder target;
    HTDocument_setTarget(window_, kAddress, ByteBuffer_new());
    HTSink *parser = HTMLToC(request_, nullptr, HTAtom_for("text/html"), HTAtom_for("text/x-c"), &target);
    ASSERT_NE(nullptr, parser);
    parser->isa->put_string(parser, "<PRE>a</PRE>b");
    parser->isa->free(parser);
    EXPECT_EQ("/* ", target.bytes);
    EXPECT_EQ(1, target.frees);
    EXPECT_EQ("BR [a]/11 [/* ]/11 BR [b */ ]", Spell(HTDocument_completed()));
}

namespace {

// The sink a converter to the test format writes into.
ByteRecorder g_converted;
HTSink *ToConverted(HTRequest *, const char *, HTFormat, HTFormat, HTSink *) { return &g_converted; }

}  // namespace

TEST_F(HTMLTest, OtherOutputFormatsGoThroughAGeneratorOrAreReported) {
    // A stream stack to the requested format: the markup is written out as HTML into it.
    g_converted = ByteRecorder();
    request_->output_format = HTAtom_for("text/x-test");
    HTSetConversion(request_->conversions, "text/html", "text/x-test", ToConverted, 1.0f, 0.0f, 0.0f);
    HTMarkupSink *s = HTML_new(request_, nullptr, HTAtom_for("text/html"), request_->output_format, nullptr);
    ASSERT_NE(nullptr, s);
    Start(s, HTML_H1);
    s->isa->put_string(s, "x");
    End(s, HTML_H1);
    s->isa->free(s);
    EXPECT_EQ("<H1>\nx</H1>\n\n", g_converted.bytes);
    EXPECT_EQ(1, g_converted.frees);

    // None: reported, and the page is shown all the same.
    request_->output_format = HTAtom_for("text/x-none");
    ErrRecorder errors;
    HTDocument_setTarget(window_, kAddress, ByteBuffer_new());
    HTSink *parser = HTMLPresent(request_, nullptr, HTAtom_for("text/html"), request_->output_format, nullptr);
    ASSERT_NE(nullptr, parser);
    ASSERT_EQ(1u, errors.texts().size());
    EXPECT_EQ("Can't parse HTML totext/x-none", errors.texts()[0]);
    parser->isa->put_string(parser, "y");
    parser->isa->free(parser);
    EXPECT_EQ("BR [y]", Spell(HTDocument_completed()));
}

TEST_F(HTMLTest, ReportsAStreamItCannotMake) {
    ErrRecorder errors;
    HTSink *parser;
    HTFormat html = HTAtom_for("text/html");
    ByteBuffer *source = ByteBuffer_new();  // no document takes it over
    HTDocument_setTarget(window_, kAddress, source);
    {
        FailingAllocations fail(0);
        parser = HTMLPresent(request_, nullptr, html, WWW_PRESENT(), nullptr);
    }
    EXPECT_EQ(nullptr, parser);
    ASSERT_EQ(1u, errors.texts().size());
    EXPECT_EQ("Out of memory: HTML HTML_new", errors.texts()[0]);

    // The stream can be had but not its parser: the stream goes without making a document.
    errors.texts().clear();
    {
        FailingAllocations fail(1);
        parser = HTMLPresent(request_, nullptr, html, WWW_PRESENT(), nullptr);
    }
    EXPECT_EQ(nullptr, parser);
    ASSERT_EQ(1u, errors.texts().size());
    EXPECT_EQ("The program was unable to parse the document because the system is running low on memory.",
              errors.texts()[0]);
    EXPECT_EQ(nullptr, window_.plan->document);
    HTDocument_setTarget(nullptr, nullptr, nullptr);
    ByteBuffer_free(source);
}
