// The HTML generator: markup written back as HTML text in lines of at most 80 bytes, plain
// text wrapped as HTML, and the heading and entries of directory listings.
#include "HTMLGen.h"

#include <gtest/gtest.h>

#include <string>

#include "ErrRecorder.h"
#include "FailingAlloc.h"
#include "HTAnchor.h"
#include "HTMLDTD.h"
#include "RecordingSinks.h"

namespace {

// The sink takes two arrays indexed by attribute number: present says whether an attribute is
// given, value holds its text. Both start zeroed, so whatever is not listed counts as absent. A
// listed attribute with a null value is present without a text, like CHECKED below. Attribute
// numbers must be below SGML_MAX_ATTRIBUTES.
void Start(HTMarkupSink *s, int element, std::initializer_list<std::pair<int, const char *>> attributes = {}) {
    char present[SGML_MAX_ATTRIBUTES] = {};
    const char *value[SGML_MAX_ATTRIBUTES] = {};
    for (const auto &a : attributes) {
        present[a.first] = 1;
        value[a.first] = a.second;
    }
    HTMarkupSink_class(s)->start_element(s, element, present, value);
}

void End(HTMarkupSink *s, int element) { HTMarkupSink_class(s)->end_element(s, element); }
// The text goes out as a C string, so it ends at the first zero byte.
void Text(HTSink *s, const std::string &text) { s->isa->put_string(s, text.c_str()); }

}  // namespace

// The full stop ends the first line after 29 characters. The next two lines have 78 each, because
// "break" or "text" with its blank would take them past 80.
TEST(HTMLGen, BreaksAParagraphAfterTheBestPlaceThatFits) {
    ByteRecorder out;
    HTMarkupSink *g = HTMLGenerator(&out);
    ASSERT_NE(nullptr, g);
    Text(g,
         "A short sentence comes first. Then a long one runs on past the end of the first line so "
         "that the line has to break somewhere near here and the rest of the words flow onto further "
         "lines of text");
    g->isa->free(g);
    // The first line ends at the full stop although more words would fit; the others at the
    // last space that fits. What is left at the end is written before the final line end.
    EXPECT_EQ(
        "A short sentence comes first.\n"
        "Then a long one runs on past the end of the first line so that the line has to\n"
        "break somewhere near here and the rest of the words flow onto further lines of\n"
        "text\n",
        out.bytes);
    // Freeing the generator also frees its target, once.
    EXPECT_EQ(1, out.frees);
}

TEST(HTMLGen, WritesTagsOnTheirOwnLinesWithTheirAttributes) {
    ByteRecorder out;
    HTMarkupSink *g = HTMLGenerator(&out);
    ASSERT_NE(nullptr, g);
    EXPECT_STREQ("text/html", g->isa->name);
    // A start tag is followed by a line end, so "link" begins a new line, while the end tag stays
    // right behind the text.
    Start(g, HTML_A, {{HTML_A_HREF, "a b.html"}, {HTML_A_NAME, "n"}});
    Text(g, "link");
    End(g, HTML_A);
    Start(g, HTML_INPUT, {{HTML_INPUT_CHECKED, nullptr}, {HTML_INPUT_TYPE, "radio"}});
    HTMarkupSink_class(g)->put_entity(g, HTML_ENTITY_AMP);
    // A number that names no entity writes nothing: in the output "&amp;" is followed directly by
    // the reference.
    HTMarkupSink_class(g)->put_entity(g, 999);
    // References are written in decimal: 0x2014 is 8212.
    HTMarkupSink_class(g)->put_reference(g, 0x2014);
    // Abort still writes out what is waiting, adds the final line end and then frees the target.
    g->isa->abort(g, -1);
    EXPECT_EQ("<A HREF=\"a b.html\" NAME=\"n\">\nlink</A>\n<INPUT CHECKED TYPE=\"radio\">\n&amp;&#8212;\n", out.bytes);
    // The generator never aborts its target: what it wrote is complete HTML.
    EXPECT_EQ(1, out.frees);
    EXPECT_EQ(0, out.aborts);
}

TEST(HTMLGen, KeepsLinesWithoutAGoodBreakWhole) {
    struct Case {
        const char *name;
        // The lambdas capture nothing, so they convert to this plain function pointer.
        void (*feed)(HTMarkupSink *);
        // Without the line end that freeing the generator adds; the comparison below appends it.
        std::string want;
    };
    const Case cases[] = {
        // A word longer than a line after a tag: written in 80-byte pieces, no line end added.
        {"long word",
         [](HTMarkupSink *g) {
             Start(g, HTML_H1);
             Text(g, std::string(100, 'x'));
             End(g, HTML_H1);
         },
         "<H1>\n" + std::string(100, 'x') + "</H1>\n"},
        // Preformatted text is never broken at its blanks.
        {"preformatted",
         [](HTMarkupSink *g) {
             Start(g, HTML_PRE);
             // 50 + 1 + 49 makes 100 characters, well past 80, and still the blank stays.
             Text(g, std::string(50, 'a') + " " + std::string(49, 'b') + "\n");
             End(g, HTML_PRE);
             // The same lengths after the end tag: breaking at blanks is on again, so this blank
             // becomes a line end.
             Text(g, std::string(50, 'c') + " " + std::string(49, 'd'));
         },
         "<PRE>\n" + std::string(50, 'a') + " " + std::string(49, 'b') + "\n</PRE>\n" + std::string(50, 'c') +
             "\n" + std::string(49, 'd')},
        // An end tag that does not fit moves to the next line whole.
        {"end tag",
         [](HTMarkupSink *g) {
             Start(g, HTML_B);
             // 78 characters and the four of "</B>" make 82, so the line ends before the tag.
             Text(g, std::string(78, 'x'));
             End(g, HTML_B);
         },
         "<B>\n" + std::string(78, 'x') + "\n</B>\n"},
        // Blanks inside an attribute value are never turned into line ends; the one before the
        // attribute is.
        {"value",
         [](HTMarkupSink *g) {
             // From HREF to the closing '>' the tag takes 6 + 1 + 70 + 1 + 2 = 80 bytes, just one
             // full line. With "<A " in front it would be 83, so the break falls on the blank
             // after "<A".
             std::string href = "u" + std::string(70, ' ') + "v";
             Start(g, HTML_A, {{HTML_A_HREF, href.c_str()}});
         },
         "<A\nHREF=\"u" + std::string(70, ' ') + "v\">\n"},
    };
    for (const Case &c : cases) {
        ByteRecorder out;
        HTMarkupSink *g = HTMLGenerator(&out);
        ASSERT_NE(nullptr, g);
        c.feed(g);
        g->isa->free(g);
        EXPECT_EQ(c.want + "\n", out.bytes) << c.name;
    }
}

TEST(HTMLGen, WrapsPlainTextWithoutEscapingIt) {
    // Both ways of ending must give the same page: the closing tags are written on abort too, and
    // the target is freed, not aborted.
    for (bool abort : {false, true}) {
        ByteRecorder out;
        HTSink *s = PlainToHTML(nullptr, nullptr, nullptr, nullptr, &out);
        ASSERT_NE(nullptr, s);
        EXPECT_STREQ("plaintexttoHTML", s->isa->name);
        Text(s, "a<b & c\n   indented line that is long enough to pass the end of an eighty byte line\n");
        if (abort)
            s->isa->abort(s, -1);
        else
            s->isa->free(s);
        // The empty line at the end comes from two line ends: one after the last tag, one added
        // when the generator finishes.
        EXPECT_EQ("<HTML>\n<BODY>\n<PRE>\na<b & c\n   indented line that is long enough to pass the end of an "
                  "eighty byte line\n</PRE>\n</BODY>\n</HTML>\n\n",
                  out.bytes);
        EXPECT_EQ(1, out.frees);
        EXPECT_EQ(0, out.aborts);
    }
}

TEST(HTMLGen, ReportsAGeneratorItCannotMake) {
    ErrRecorder errors;
    ByteRecorder out;
    // Declared last and so destroyed first: allocation works again before out and errors are torn
    // down.
    FailingAllocations fail(0);
    EXPECT_EQ(nullptr, HTMLGenerator(&out));
    EXPECT_EQ(nullptr, PlainToHTML(nullptr, nullptr, nullptr, nullptr, &out));
    // One message for each call: PlainToHTML reports the failure under its own name only.
    ASSERT_EQ(2u, errors.texts().size());
    EXPECT_EQ("Out of memory: HTMLGen HTMLGenerator", errors.texts()[0]);
    EXPECT_EQ("Out of memory: HTMLGen PlainToHTML", errors.texts()[1]);
    EXPECT_EQ("", out.bytes);
}

// Null leaves an attribute out, but an empty string is written, as NAME="". HREF comes before NAME
// in the output although the name is the earlier argument.
TEST(HTMLGen, StartAnchorPassesOnlyWhatIsGiven) {
    MarkupRecorder r;
    HTStartAnchor(&r, nullptr, "http://h/");
    HTStartAnchor(&r, "n", nullptr);
    HTStartAnchor(&r, "", "x");
    EXPECT_EQ("{A HREF=\"http://h/\"}{A NAME=\"n\"}{A HREF=\"x\" NAME=\"\"}", r.log);
}

TEST(HTMLGen, WritesDirectoryHeadingsAndEntries) {
    struct Case {
        const char *address, *want;
    };
    // The link up is relative to the page's own address. From /pub/docs a relative name starts in
    // /pub/, so the link has to be "docs/.."; from /pub/docs/ it starts one level lower and ".."
    // is enough. Escapes such as %20 are decoded in the texts but kept in the link. At the root
    // there is no link up.
    const Case cases[] = {
        {"ftp://h/pub/docs", "{TITLE}docs directory{/TITLE}{H1}docs{/H1}{A HREF=\"docs/..\" NAME=\"\"}Up to pub{/A}"},
        {"ftp://h/docs", "{TITLE}docs directory{/TITLE}{H1}docs{/H1}{A HREF=\"docs/..\" NAME=\"\"}Up to /{/A}"},
        {"ftp://h/", "{TITLE}Welcome  directory{/TITLE}{H1}Welcome{/H1}"},
        {"ftp://h/my%20dir/a%20b",
         "{TITLE}a b directory{/TITLE}{H1}a b{/H1}{A HREF=\"a%20b/..\" NAME=\"\"}Up to my dir{/A}"},
        // A '/' at the end names the directory before it.
        {"ftp://h/pub/docs/", "{TITLE}docs directory{/TITLE}{H1}docs{/H1}{A HREF=\"..\" NAME=\"\"}Up to pub{/A}"},
        {"ftp://h/docs/", "{TITLE}docs directory{/TITLE}{H1}docs{/H1}{A HREF=\"..\" NAME=\"\"}Up to /{/A}"},
        {"ftp://h", "{TITLE}Welcome  directory{/TITLE}{H1}Welcome{/H1}"},
    };
    for (const Case &c : cases) {
        // Each address starts without anchors from the cases before. The call ends the life of
        // earlier anchors, so no pointer to one may be used after it.
        HTAnchor_deleteAll();
        HTDocAnchor *anchor = HTAnchor_parent(HTAnchor_findAddress(c.address));
        ASSERT_NE(nullptr, anchor);
        MarkupRecorder r;
        HTDirTitles(&r, anchor);
        EXPECT_EQ(c.want, r.log) << c.address;
    }
    HTAnchor_deleteAll();

    MarkupRecorder r;
    // The link is the directory, a '/' and the escaped name: the blank becomes %20 and the '+'
    // stays, while the visible text is the name as given. An empty directory adds no '/', so the
    // link is the bare name.
    HTDirEntry(&r, "/pub", "a b+c");
    HTDirEntry(&r, "ftp://h/pub", "x.txt");
    HTDirEntry(&r, "", "y z");
    EXPECT_EQ("{A HREF=\"/pub/a%20b+c\"}a b+c{/A}{A HREF=\"ftp://h/pub/x.txt\"}x.txt{/A}"
              "{A HREF=\"y%20z\"}y z{/A}",
              r.log);
}

TEST(HTMLGen, SavedListingIsHTMLText) {
    HTAnchor_deleteAll();
    HTDocAnchor *anchor = HTAnchor_parent(HTAnchor_findAddress("ftp://h/pub/docs"));
    ByteRecorder out;
    HTMarkupSink *g = HTMLGenerator(&out);
    ASSERT_NE(nullptr, g);
    // The same calls as with the recorder above, now written as text: each start tag is followed
    // by a line end, and so is each end tag.
    HTDirTitles(g, anchor);
    HTDirEntry(g, "/pub/docs", "readme");
    // Only freeing the generator writes its last line end, so out.bytes is complete from here on.
    g->isa->free(g);
    HTAnchor_deleteAll();
    EXPECT_EQ("<TITLE>\ndocs directory</TITLE>\n<H1>\ndocs</H1>\n<A HREF=\"docs/..\" NAME=\"\">\nUp to pub</A>\n"
              "<A HREF=\"/pub/docs/readme\">\nreadme</A>\n\n",
              out.bytes);
}
