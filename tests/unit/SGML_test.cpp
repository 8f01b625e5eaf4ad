// The SGML parser against the HTML element table: what a markup sink receives for each input,
// whichever way the bytes arrive, and the page-source copy it keeps on the side.
#include "SGML.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ByteBuffer.h"
#include "ERR.h"
#include "ErrRecorder.h"
#include "FailingAlloc.h"
#include "HTAccess.h"
#include "HTMLDTD.h"
#include "ProgressDriver.h"
#include "RecordingSinks.h"

namespace {

enum Feed { BY_CHARACTER, AS_BLOCK, AS_STRING, IN_PAIRS };

// Parses input into a recorder and returns what it got, the end of data included.
std::string Parse(const std::string &input, Feed feed = AS_BLOCK) {
    MarkupRecorder recorder;
    HTSink *parser = SGML_new(&HTML_dtd, &recorder);
    if (!parser) return "(no parser)";
    const HTSinkClass *c = parser->isa;
    switch (feed) {
    case BY_CHARACTER:
        for (char ch : input) c->put_character(parser, ch);
        break;
    case AS_BLOCK:
        c->put_block(parser, input.data(), static_cast<int>(input.size()));
        break;
    case AS_STRING:
        c->put_string(parser, input.c_str());
        break;
    case IN_PAIRS:
        for (size_t i = 0; i < input.size(); i += 2)
            c->put_block(parser, input.data() + i, static_cast<int>(std::min<size_t>(2, input.size() - i)));
        break;
    }
    c->free(parser);
    return recorder.log;
}

class SGMLTest : public ::testing::Test {
  protected:
    void SetUp() override {
        HTContentLength = 0;
        HTInterrupted = 0;
        HTLoadContext_set(nullptr);
        WAIT_AfterMessage();
    }
    void TearDown() override {
        HTLoadContext_set(nullptr);
        HTContentLength = 0;
        HTInterrupted = 0;
        WAIT_AfterMessage();
    }
};

}  // namespace

TEST_F(SGMLTest, ProducesTheMarkupCallsOfEachInput) {
    struct Case {
        const char *input, *want;
    };
    const Case cases[] = {
        // Text, and a less-than sign that opens no tag.
        {"plain text\n", "plain text\n"},
        {"a< b>c", "ac"},
        {"a<>b", "ab"},
        // Entities: exact names only; a ';' ends one, any other byte after it is read again as
        // text or markup; unknown ones stay as they were written.
        {"&amp;", "{&34}"},
        {"x&amp y", "x{&34} y"},
        {"&foo;", "&foo;"},
        {"&AMP;", "&AMP;"},
        {"&lt;&nbsp;&yuml;&AElig;", "{&49}{&50}{&66}{&0}"},
        {"&foo<B>", "&foo{B}"},
        {"AT&T<BR>x", "AT&T{BR}x"},
        {"&amp&lt;", "{&34}{&49}"},
        {"a & b", "a & b"},
        // Later names follow the original ones.
        {"&copy;&apos;", "{&75}{&128}"},
        // Character references: decimal, or hexadecimal after x, from the start of the name;
        // one without digits stays as written.
        {"&#65;", "{#65}"},
        {"&#65xy;", "{#65}"},
        {"&#x41;&#X3c;&#x3C.", "{#65}{#60}{#60}."},
        {"&#8212;&#x1F600;", "{#8212}{#128512}"},
        {"&#0;b", "{#0}b"},
        {"&#1114112;&#99999999999999999999;", "{#4294967295}{#4294967295}"},
        {"&#65 b&#66<B>", "{#65} b{#66}{B}"},
        {"&#;&#x;&#xyz;&#", "&#;&#x;&#xyz;"},
        // Literal elements take everything up to their own end tag, in any letter case.
        {"<XMP><B>x</XMP>", "{XMP}<B>x{/XMP}"},
        {"<xmp>a</XMPA>b</xmp>c", "{XMP}a</XMPA>b{/XMP}c"},
        {"<XMP>&amp;</XM>x</XMP>", "{XMP}&amp;</XM>x{/XMP}"},
        {"<XMP>a</XMP b>c", "{XMP}a</XMP b>c"},
        // The byte that breaks a would-be end tag is text too, even a less-than sign.
        {"<LISTING>a<</LISTING>", "{LISTING}a<</LISTING>"},
        {"<PLAINTEXT><HTML></PLAINTEXT>z", "{PLAINTEXT}<HTML>{/PLAINTEXT}z"},
        {"<script>if (a<b) document.write('</p>');</script>x", "{SCRIPT}if (a<b) document.write('</p>');{/SCRIPT}x"},
        {"<STYLE>p > a { color: red }</style>", "{STYLE}p > a { color: red }{/STYLE}"},
        // Attributes: bare, unquoted, quoted with blanks, line ends and > inside.
        {"<A HREF=x NAME='y z'>", "{A HREF=\"x\" NAME=\"y z\"}"},
        {"<INPUT CHECKED>", "{INPUT CHECKED}"},
        {"<input type=checkbox checked value=\"a>b\">", "{INPUT CHECKED TYPE=\"checkbox\" VALUE=\"a>b\"}"},
        {"<A\nhref = \"u\nv\"\n>", "{A HREF=\"u\nv\"}"},
        {"<A HREF=>", "{A HREF}"},
        {"<A HREF=\"\">", "{A HREF=\"\"}"},
        {"<A NAME=a NAME=b>", "{A NAME=\"b\"}"},
        {"<IMG SRC=a.gif ISMAP>", "{IMG ISMAP SRC=\"a.gif\"}"},
        // Attributes outside the element's list are dropped with their values.
        {"<P FOO=1 ALIGN=left BAR>", "{P ALIGN=\"left\"}"},
        // A value from an earlier tag never shows up in a later one.
        {"<A HREF=x><A NAME=y>", "{A HREF=\"x\"}{A NAME=\"y\"}"},
        // Element names in any case; unknown elements and their ends are skipped.
        {"<h1>T</H1>", "{H1}T{/H1}"},
        {"<FOO bar=1>x</FOO>y", "xy"},
        {"<FOO>x</FOO>y<ABCDEFGHIJKLMNOPQRSTUVWXYZ>z</ABCDEFGHIJKLMNOPQRSTUVWXYZ>", "xyz"},
        {"<B>a<B/>b</B/>c<B >d</B >e", "{B}a{/B}b{/B}c{B}d{/B}e"},
        {"<RENDER TAG=t></RENDER><REMOVED></REMOVED>", "{RENDER TAG=\"t\"}{/RENDER}{REMOVED}{/REMOVED}"},
        // Ends close only the element on top; the empty end closes whatever is on top.
        {"<UL><LI>t</OL>u</UL>", "{UL}{LI}tu{/UL}"},
        {"<UL>a</>b</>c", "{UL}a{/UL}bc"},
        {"</>x", "x"},
        {"<A>x</A junk>y", "{A}x{/A}y"},
        // Table parts end where the next part or the table's end implies it.
        {"<TABLE><TR><TD>a<TD>b<TR><TH>c</TABLE>x",
         "{TABLE}{TR}{TD}a{/TD}{TD}b{/TD}{/TR}{TR}{TH}c{/TH}{/TR}{/TABLE}x"},
        {"<TABLE><TR><TD><A HREF=u>l<UL>m</TD><TD>n</TD></TR></TABLE>",
         "{TABLE}{TR}{TD}{A HREF=\"u\"}l{UL}m{/UL}{/A}{/TD}{TD}n{/TD}{/TR}{/TABLE}"},
        {"<TABLE><TR><TD><TABLE><TR><TD>i</TABLE><TD>o</TABLE>",
         "{TABLE}{TR}{TD}{TABLE}{TR}{TD}i{/TD}{/TR}{/TABLE}{/TD}{TD}o{/TD}{/TR}{/TABLE}"},
        {"<TD>a<TD>b<TR>c", "{TD}a{/TD}{TD}b{/TD}{TR}c"},
        {"</TABLE>x</TD>y", "xy"},
        // EMPTY elements have no end; CHARACTER elements pass start and end at once.
        {"<BR></BR>x", "{BR}x"},
        {"<UL><EM>a</UL></EM>", "{UL}{EM}a{/UL}{/EM}"},
        {"</B>", "{/B}"},
        // A comment runs from <!-- to the next -->, markup and all; other declarations end at
        // their first >.
        {"<!-- a > b -->c", "c"},
        {"<!-- <A HREF=x>link</A> -- > - -->y", "y"},
        {"<!---->z<!--a--->b", "zb"},
        {"<!-->x-->y", "y"},
        {"<!-- not closed <B>x", ""},
        {"<!DOCTYPE html>x<!-x>y<!>z", "xyz"},
        {"<!--[if IE]><P>old<![endif]-->new", "new"},
        // Elements still open at the end get no end.
        {"<UL><LI>x", "{UL}{LI}x"},
        // Data ending inside a tag or entity leaves that part unprocessed.
        {"a<B", "a"},
        {"a&am", "a"},
    };
    for (const Case &c : cases) {
        std::string want = std::string(c.want) + "{free}";
        for (Feed feed : {BY_CHARACTER, AS_BLOCK, AS_STRING, IN_PAIRS})
            EXPECT_EQ(want, Parse(c.input, feed)) << "input: " << c.input << " feed " << feed;
    }
}

TEST_F(SGMLTest, ASinkWithoutReferencesGetsTheirBytes) {
    HTMarkupSinkClass without = MarkupRecorder::Class();
    without.put_reference = nullptr;
    MarkupRecorder recorder;
    recorder.isa = &without;
    HTSink *parser = SGML_new(&HTML_dtd, &recorder);
    ASSERT_NE(nullptr, parser);
    parser->isa->put_string(parser, "&#65;&#xE9;&#8212;");
    parser->isa->free(parser);
    EXPECT_EQ("A\xe9?{free}", recorder.log);
}

TEST_F(SGMLTest, RecognisesEveryElementOfTheTableByName) {
    for (int n = 0; n < HTML_ELEMENTS; ++n) {
        std::string name = HTML_dtd.tags[n].name;
        std::string lower;
        for (char c : name) lower += static_cast<char>(tolower(static_cast<unsigned char>(c)));
        bool literal = HTML_dtd.tags[n].contents == SGML_LITERAL;
        std::string want = "{" + name + "}" + (literal ? "x" : "") + "{free}";
        EXPECT_EQ(want, Parse("<" + lower + ">" + (literal ? "x" : ""))) << name;
    }
}

TEST_F(SGMLTest, KeepsAttributeValuesAndNamesOfAnyLength) {
    std::string value(1 << 20, 'v');
    value[12345] = ' ';
    EXPECT_EQ("{A HREF=\"" + value + "\"}{free}", Parse("<A HREF='" + value + "'>"));

    std::string name(300000, 'x');
    EXPECT_EQ("{A}{free}", Parse("<A " + name + "=1>"));
    EXPECT_EQ("&" + name + ";{free}", Parse("&" + name + ";"));

    // Deep nesting grows the open-element stack; every end still finds its start.
    std::string deep, want;
    for (int i = 0; i < 1000; ++i) deep += "<UL>", want += "{UL}";
    for (int i = 0; i < 1000; ++i) deep += "</UL>", want += "{/UL}";
    EXPECT_EQ(want + "{free}", Parse(deep));
}

TEST_F(SGMLTest, LongValueCutOnceWhenMemoryRunsOut) {
    ErrRecorder errors;
    MarkupRecorder recorder;
    HTSink *parser = SGML_new(&HTML_dtd, &recorder);
    ASSERT_NE(nullptr, parser);
    std::string input = "<A HREF='" + std::string(100000, 'v');
    {
        FailingAllocations fail(0);
        parser->isa->put_block(parser, input.data(), static_cast<int>(input.size()));
    }
    parser->isa->put_string(parser, "'>x");
    parser->isa->free(parser);
    ASSERT_EQ(1u, errors.texts().size());
    EXPECT_EQ("Out of memory: HTChunk HTChunkPutc", errors.texts()[0]);
    // The value keeps what fitted; the parser goes on with the rest of the document.
    EXPECT_EQ("{A HREF=\"" + std::string(127, 'v') + "\"}x{free}", recorder.log);
}

TEST_F(SGMLTest, ReportsAParserItCannotMake) {
    ErrRecorder errors;
    MarkupRecorder recorder;
    HTSink *parser;
    {
        FailingAllocations fail(0);
        parser = SGML_new(&HTML_dtd, &recorder);
    }
    EXPECT_EQ(nullptr, parser);
    ASSERT_EQ(1u, errors.texts().size());
    EXPECT_EQ("The program was unable to parse the document because the system is running low on memory.",
              errors.texts()[0]);
}

TEST_F(SGMLTest, CopiesEveryByteToThePageSourceWithCRBeforeLF) {
    ByteBuffer *source = ByteBuffer_new();
    ASSERT_NE(nullptr, source);
    HTLoadContext context{source, nullptr, 0};
    HTLoadContext_set(&context);
    ByteBuffer_write(source, "old", 3);

    const std::string input = "<P>a\nb&amp;\n<XMP>\n</XMP>";
    const std::string want = "<P>a\r\nb&amp;\r\n<XMP>\r\n</XMP>";
    for (Feed feed : {BY_CHARACTER, AS_BLOCK, IN_PAIRS}) {
        Parse(input, feed);
        EXPECT_EQ(want, std::string(ByteBuffer_data(source), ByteBuffer_length(source))) << feed;
    }
    HTLoadContext_set(nullptr);
    ByteBuffer_free(source);
}

TEST_F(SGMLTest, AbortEndsTheTargetWithTheError) {
    MarkupRecorder recorder;
    HTSink *parser = SGML_new(&HTML_dtd, &recorder);
    ASSERT_NE(nullptr, parser);
    EXPECT_STREQ("SGMLParser", parser->isa->name);
    parser->isa->put_string(parser, "<UL>x");
    parser->isa->abort(parser, -7);
    EXPECT_EQ("{UL}x{abort -7}", recorder.log);
}

TEST(HTMLDTD, TablesAgreeWithTheElementAndEntityNumbers) {
    ASSERT_EQ(88, HTML_dtd.number_of_tags);
    ASSERT_EQ(129, HTML_dtd.number_of_entities);
    struct Named {
        int number;
        const char *name;
    };
    const Named elements[] = {
        {HTML_A, "A"},           {HTML_B, "B"},         {HTML_BR, "BR"},       {HTML_COMMENT, "COMMENT"},
        {HTML_DIR, "DIR"},       {HTML_FORM, "FORM"},   {HTML_H1, "H1"},       {HTML_H7, "H7"},
        {HTML_IMG, "IMG"},       {HTML_INPUT, "INPUT"}, {HTML_LISTING, "LISTING"}, {HTML_MENU, "MENU"},
        {HTML_OL, "OL"},         {HTML_PRE, "PRE"},     {HTML_RENDER, "RENDER"}, {HTML_REMOVED, "REMOVED"},
        {HTML_SELECT, "SELECT"}, {HTML_TITLE, "TITLE"}, {HTML_UL, "UL"},       {HTML_XMP, "XMP"},
        {HTML_META, "META"},     {HTML_SCRIPT, "SCRIPT"}, {HTML_STYLE, "STYLE"},
    };
    for (const Named &e : elements) EXPECT_STREQ(e.name, HTML_dtd.tags[e.number].name);

    // The attribute positions the HTML stream and the generator use.
    struct Attribute {
        int element, index;
        const char *name;
    };
    const Attribute attributes[] = {
        {HTML_A, HTML_A_HREF, "HREF"},
        {HTML_A, HTML_A_NAME, "NAME"},
        {HTML_FORM, HTML_FORM_ACTION, "ACTION"},
        {HTML_FORM, HTML_FORM_METHOD, "METHOD"},
        {HTML_IMG, HTML_IMG_ALIGN, "ALIGN"},
        {HTML_IMG, HTML_IMG_ALT, "ALT"},
        {HTML_IMG, HTML_IMG_ISMAP, "ISMAP"},
        {HTML_IMG, HTML_IMG_SRC, "SRC"},
        {HTML_INPUT, HTML_INPUT_ALIGN, "ALIGN"},
        {HTML_INPUT, HTML_INPUT_CHECKED, "CHECKED"},
        {HTML_INPUT, HTML_INPUT_DISABLED, "DISABLED"},
        {HTML_INPUT, HTML_INPUT_MAX, "MAX"},
        {HTML_INPUT, HTML_INPUT_MAXLENGTH, "MAXLENGTH"},
        {HTML_INPUT, HTML_INPUT_MIN, "MIN"},
        {HTML_INPUT, HTML_INPUT_NAME, "NAME"},
        {HTML_INPUT, HTML_INPUT_SIZE, "SIZE"},
        {HTML_INPUT, HTML_INPUT_SRC, "SRC"},
        {HTML_INPUT, HTML_INPUT_TYPE, "TYPE"},
        {HTML_INPUT, HTML_INPUT_VALUE, "VALUE"},
        {HTML_ISINDEX, HTML_ISINDEX_ACTION, "ACTION"},
        {HTML_META, HTML_META_CHARSET, "CHARSET"},
        {HTML_META, HTML_META_CONTENT, "CONTENT"},
        {HTML_META, HTML_META_HTTP_EQUIV, "HTTP-EQUIV"},
        {HTML_OPTION, HTML_OPTION_SELECTED, "SELECTED"},
        {HTML_OPTION, HTML_OPTION_VALUE, "VALUE"},
        {HTML_SELECT, HTML_SELECT_MULTIPLE, "MULTIPLE"},
        {HTML_SELECT, HTML_SELECT_NAME, "NAME"},
        {HTML_SELECT, HTML_SELECT_SIZE, "SIZE"},
        {HTML_TEXTAREA, HTML_TEXTAREA_COLS, "COLS"},
        {HTML_TEXTAREA, HTML_TEXTAREA_NAME, "NAME"},
        {HTML_TEXTAREA, HTML_TEXTAREA_ROWS, "ROWS"},
    };
    for (const Attribute &a : attributes) {
        const HTTag &tag = HTML_dtd.tags[a.element];
        ASSERT_LT(a.index, tag.number_of_attributes) << tag.name;
        EXPECT_STREQ(a.name, tag.attributes[a.index]) << tag.name;
    }

    // Attribute look-up is a binary search, so every list must be in order.
    for (int n = 0; n < HTML_ELEMENTS; ++n) {
        const HTTag &tag = HTML_dtd.tags[n];
        EXPECT_LE(tag.number_of_attributes, SGML_MAX_ATTRIBUTES);
        for (int i = 1; i < tag.number_of_attributes; ++i)
            EXPECT_LT(strcmp(tag.attributes[i - 1], tag.attributes[i]), 0) << tag.name << " " << tag.attributes[i];
    }
}

TEST(HTMLDTD, EntitiesGiveTheirCodePageCharactersAndNbspASpace) {
    struct Entity {
        int number;
        const char *name;
        unsigned char character;
    };
    const Entity entities[] = {
        {0, "AElig", 0xC6}, {HTML_ENTITY_AMP, "amp", '&'}, {44, "gt", '>'}, {49, "lt", '<'},
        {HTML_ENTITY_NBSP, "nbsp", ' '}, {58, "quot", '"'}, {59, "szlig", 0xDF}, {66, "yuml", 0xFF},
        // The names of later HTML, from 67 on.
        {67, "iexcl", 0xA1}, {75, "copy", 0xA9}, {80, "reg", 0xAE}, {99, "divide", 0xF7},
        {100, "OElig", 0x8C}, {110, "thinsp", ' '}, {112, "mdash", 0x97}, {115, "sbquo", 0x82},
        {121, "bull", 0x95}, {122, "hellip", 0x85}, {126, "euro", 0x80}, {127, "trade", 0x99},
        {128, "apos", '\''},
    };
    for (const Entity &e : entities) {
        EXPECT_STREQ(e.name, HTML_entityName(e.number));
        EXPECT_EQ(e.character, HTML_entityCharacter(e.number)) << e.name;
    }
    EXPECT_EQ(nullptr, HTML_entityName(-1));
    EXPECT_EQ(nullptr, HTML_entityName(HTML_ENTITIES));
    EXPECT_EQ(0, HTML_entityCharacter(HTML_ENTITIES));
}

TEST_F(SGMLTest, ReportsProgressAgainstTheAnnouncedLength) {
    ProgressDriver progress(11);  // every reading is past the throttle
    HTContentLength = 1000;
    MarkupRecorder recorder;
    HTSink *parser = SGML_new(&HTML_dtd, &recorder);
    ASSERT_NE(nullptr, parser);
    EXPECT_EQ(1000, WAIT_Top()->total);
    for (int i = 1; i <= 250; ++i) {
        parser->isa->put_character(parser, 'x');
        ASSERT_EQ(i, WAIT_Top()->current);
    }
    std::string block(250, '<');
    parser->isa->put_block(parser, block.data(), 250);
    EXPECT_EQ(500, WAIT_Top()->current);
    EXPECT_EQ(0, HTInterrupted);

    // More than announced: the gauge ends full and the rest only keeps the interface alive.
    block.assign(600, 'y');
    parser->isa->put_block(parser, block.data(), 600);
    EXPECT_EQ(1000, WAIT_Top()->current);
    parser->isa->put_character(parser, 'z');
    EXPECT_EQ(1000, WAIT_Top()->current);
    parser->isa->free(parser);
}

TEST_F(SGMLTest, PastAShortAnnouncedLengthTheThrottleStillHolds) {
    ProgressDriver progress(0);  // the clock stands still: only a full gauge may pump
    HTContentLength = 10;
    MarkupRecorder recorder;
    HTSink *parser = SGML_new(&HTML_dtd, &recorder);
    ASSERT_NE(nullptr, parser);
    for (int i = 0; i < 1000; ++i) parser->isa->put_character(parser, 'x');
    EXPECT_EQ(1, ProgressDriver::pumps());
    parser->isa->free(parser);
    EXPECT_EQ(std::string(1000, 'x') + "{free}", recorder.log);
}

TEST_F(SGMLTest, ACancelRaisesTheInterruptFlagAndParsingGoesOn) {
    ProgressDriver progress(11);
    HTContentLength = 0;
    MarkupRecorder recorder;
    HTSink *parser = SGML_new(&HTML_dtd, &recorder);
    ASSERT_NE(nullptr, parser);
    parser->isa->put_string(parser, "<B>a");
    EXPECT_EQ(0, HTInterrupted);
    ProgressDriver::cancel() = 1;
    parser->isa->put_character(parser, 'b');
    EXPECT_EQ(1, HTInterrupted);
    parser->isa->put_string(parser, "</B>");
    parser->isa->free(parser);
    EXPECT_EQ("{B}ab{/B}{free}", recorder.log);
}
