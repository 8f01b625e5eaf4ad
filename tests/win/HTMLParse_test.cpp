// The SGML parser, the HTML stream and the HTML generator give the same documents, titles,
// page sources and HTML text in the 64-bit Windows build as natively.
#include <gtest/gtest.h>

#include <string>

#include "ByteBuffer.h"
#include "HTAccess.h"
#include "HTAnchor.h"
#include "HTDocument.h"
#include "HTML.h"
#include "HTMLDTD.h"
#include "HTMLGen.h"
#include "Plan.h"
#include "Prefs.h"
#include "SGML.h"

namespace {

// Feeds one small page through the SGML parser by two routes. HTMLPresent turns it into a document
// in a plan while the load context collects the page source; SGML_new with HTMLGenerator turns it
// back into HTML text, which the Bytes sink gathers. In both, the parser is driven through its
// class table, and calling free ends the page and completes the output.
const char kPage[] =
    "<TITLE>Win &amp; page</TITLE>\n<H1>Head</H1>\n<P>Some <A HREF=\"../x.html\">link</A> text.\n"
    "<PRE>a\n b</PRE>";

struct Bytes : HTSink {
    std::string text;
    // Counts free and abort alike, so a value of 1 shows that the sink was ended exactly once.
    int ends = 0;
};

const HTSinkClass kBytesClass = {
    "bytes",
    [](HTSink *s) { ++static_cast<Bytes *>(s)->ends; },
    [](HTSink *s, int) { ++static_cast<Bytes *>(s)->ends; },
    [](HTSink *s, char c) { static_cast<Bytes *>(s)->text += c; },
    [](HTSink *s, const char *str) { static_cast<Bytes *>(s)->text += str; },
    [](HTSink *s, const char *b, int n) { static_cast<Bytes *>(s)->text.append(b, size_t(n)); },
};

}  // namespace

TEST(WinHTMLParse, ShowsAPageAsNatively) {
    Prefs_SetDefaults();
    HTContentLength = 0;
    HTInterrupted = 0;
    const char *address = "http://h/dir/page.html";
    Plan *plan = Plan_new(PLAN_KIND_HTML);
    ASSERT_NE(nullptr, plan);
    ByteBuffer *source = ByteBuffer_new();
    HTLoadContext context{source, nullptr, 0};
    HTLoadContext_set(&context);
    HTDocument_clearCompleted();
    HTDocument_setTarget(plan, address, ByteBuffer_new());
    HTRequest *request = HTRequest_new();
    ASSERT_NE(nullptr, request);
    request->anchor = HTAnchor_parent(HTAnchor_findAddress(address));

    HTSink *parser = HTMLPresent(request, nullptr, HTAtom_for("text/html"), WWW_PRESENT(), nullptr);
    ASSERT_NE(nullptr, parser);
    // The array size includes the closing NUL, which must not reach the parser as page text.
    parser->isa->put_block(parser, kPage, int(sizeof kPage - 1));
    parser->isa->free(parser);

    HTDocument *d = HTDocument_completed();
    ASSERT_NE(nullptr, d);
    std::string runs, link;
    // Elements are chained by index, not stored in reading order; a negative next ends the walk.
    for (int32_t i = 0; i >= 0; i = d->elements[i].next) {
        const HTElement &e = d->elements[i];
        if (e.kind != ELEMENT_TEXT) continue;
        runs += "[" + std::string(HTElement_text(d, &e), e.text_length) + "]";
        if (e.in_anchor) link = std::string(HTElement_href(d, &e), e.href_length);
    }
    // The line break inside PRE splits its text into two runs and appears in neither.
    EXPECT_EQ("[Head][Some ][link][ text. ][a][ b]", runs);
    // The page lies in /dir/, so ../x.html climbs to the root of the host.
    EXPECT_EQ("http://h/x.html", link);
    EXPECT_STREQ("Win & page", HTAnchor_title(request->anchor));
    std::string want_source;
    // The collected source has CR LF wherever the page has a lone LF.
    for (const char *p = kPage; *p; ++p) want_source += *p == '\n' ? "\r\n" : std::string(1, *p);
    EXPECT_EQ(want_source, std::string(ByteBuffer_data(source), size_t(ByteBuffer_length(source))));

    // The context is a local variable that points at source, so it is detached before the buffer
    // is freed.
    HTLoadContext_set(nullptr);
    HTDocument_setTarget(nullptr, nullptr, nullptr);
    ByteBuffer_free(source);
    HTRequest_delete(request);
    Plan_free(plan);
    HTAnchor_deleteAll();
}

TEST(WinHTMLParse, WritesAPageBackAsHTMLAsNatively) {
    HTContentLength = 0;
    HTLoadContext_set(nullptr);
    Bytes out;
    out.isa = &kBytesClass;
    HTMarkupSink *generator = HTMLGenerator(&out);
    ASSERT_NE(nullptr, generator);
    HTSink *parser = SGML_new(&HTML_dtd, generator);
    ASSERT_NE(nullptr, parser);
    parser->isa->put_string(parser, kPage);
    parser->isa->free(parser);
    // The ampersand is escaped again, the link stays relative as written, and the line break
    // inside PRE survives.
    EXPECT_EQ("<TITLE>\nWin &amp; page</TITLE>\n\n<H1>\nHead</H1>\n\n<P>\nSome <A HREF=\"../x.html\">\nlink</A>\n"
              " text.\n<PRE>\na\n b</PRE>\n\n",
              out.text);
    EXPECT_EQ(1, out.ends);
}
