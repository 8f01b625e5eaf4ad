// The MIME header parser, fed byte by byte and in blocks: which headers it takes, how values
// are read, where the header block ends and where the body goes.
#include "HTMIME.h"

#include <gtest/gtest.h>

#include <string>

#include "StreamKit.h"

using namespace streamkit;
using namespace std::string_literals;

namespace {

// Each test makes a parser with Parser(), feeds it a reply through the sink's method table and
// then frees or aborts it. A body whose type is registered in SetUp ends up in body_, which keeps
// the bytes, the kind of each write and how the target was ended. The parser's other results are
// read from the request and from globals such as HTContentLength.
class HTMIMETest : public StreamTest {
  protected:
    // GoogleTest runs this before each test, and the tests call it again between cases. It
    // therefore has to replace everything a case leaves behind: an old body_ would still hold the
    // bytes of the case before.
    void SetUp() override {
        StreamTest::SetUp();
        body_ = Record();
        request_.reset(HTRequest_new());
        for (const char *type : {"text/html", "text/plain", "image/gif"}) {
            HTSetConversion(request_->conversions, type, "www/present", RecordingConverter, 1.0f, 0, 0);
            // New entries go in at the head, so next->object is the presentation registered on the
            // line above, and each pass sets the command of its own type.
            static_cast<HTPresentation *>(request_->conversions->next->object)->command = strdup(type);
        }
        // The converter records through this pointer. body_ is a member that SetUp assigns in
        // place, so its address stays the same when SetUp runs again.
        ConverterRecord() = &body_;
    }
    // A parser with fallback as its output stream.
    HTSink *Parser(HTSink *fallback = nullptr) {
        // The parser gets the same sink twice, on the request and as an argument, so the two must
        // be kept in step.
        request_->output_stream = fallback;
        HTSink *mime = HTMIMEConvert(request_.get(), nullptr, WWW_MIME(), WWW_PRESENT(), fallback);
        EXPECT_STREQ("MIMEParser", mime->isa->name);
        return mime;
    }
    // The type the body went to ("" when no stack was built).
    std::string BodyType() const {
        // The type is what follows the first ':' of the recorded name. In a name without a colon
        // find gives npos, and npos + 1 wraps to 0, so the whole name is returned.
        return body_.name.empty() ? "" : body_.name.substr(body_.name.find(':') + 1);
    }
    Request request_;
    Record body_;
};

}  // namespace

TEST_F(HTMIMETest, HeadersAreReadByteByByteAndTheBodyGoesToTheStackOfItsType) {
    struct Case {
        std::string bytes;
        const char *type;     // where the body went
        std::string body;
        int64_t length;
        const char *location;
    };
    // 127 characters are the longest value that is kept; one more and the whole header is ignored,
    // not cut. The table holds longValue.c_str(), so these strings must live as long as it does.
    const std::string longValue(127, 'x'), tooLong(128, 'x');
    // Header names match in any case, but only whole and directly followed by the colon. Blanks
    // inside a value are dropped, so "12 34" reads as 1234. A number stops at the first other
    // character, and one too large to hold gives 0. Without a usable type the body goes to
    // text/plain. A blank-led line supplies a value still missing or is read as a header of its
    // own, but does not add to a complete value.
    const Case cases[] = {
        {"Content-Type: text/html\r\n\r\n<h1>Hi</h1>\r\n", "text/html", "<h1>Hi</h1>\r\n", 0, ""},
        {"CONTENT-TYPE: TEXT/HTML\n\nx", "text/html", "x", 0, ""},
        {"content-type:text/html\n\nx", "text/html", "x", 0, ""},
        {"Content-Type:  image/gif  \r\n\r\nGIF", "image/gif", "GIF", 0, ""},
        {"\nbody", "text/plain", "body", 0, ""},
        {"\r\nbody\n", "text/plain", "body\n", 0, ""},
        {"Server: x\r\nContent-Length: 1234\r\n\r\n", "text/plain", "", 1234, ""},
        {"Content-Length:     1234\n\n", "text/plain", "", 1234, ""},
        {"Content-Length: 12 34\n\n", "text/plain", "", 1234, ""},
        {"Content-Length: 12abc\n\n", "text/plain", "", 12, ""},
        {"Content-Length: none\n\n", "text/plain", "", 0, ""},
        {"Content-Length: 99999999999999999999999\n\n", "text/plain", "", 0, ""},
        {"Location: http://h/new\r\n\r\n", "text/plain", "", 0, "http://h/new"},
        {"location:http://h/a b\n\n", "text/plain", "", 0, "http://h/ab"},
        {"Location: " + longValue + "\n\n", "text/plain", "", 0, longValue.c_str()},
        {"Location: " + tooLong + "\n\n", "text/plain", "", 0, ""},
        {"Location: http://h/good " + tooLong + "\n\n", "text/plain", "", 0, ""},
        {"Content-Type: " + tooLong + "\nContent-Type: text/html\n\nx", "text/html", "x", 0, ""},
        {"Content-Typo: text/html\n\nx", "text/plain", "x", 0, ""},
        {"Contents: text/html\n\nx", "text/plain", "x", 0, ""},
        {"Content-Type : text/html\n\nx", "text/plain", "x", 0, ""},
        {"Content-Transfer-Encoding: binary\nContent-Type: image/gif\n\n\r\n", "image/gif", "\r\n", 0, ""},
        // A value on the line after its name; a blank-led line after a complete value.
        {"Content-Type:\n text/html\n\nx", "text/html", "x", 0, ""},
        {"Content-Type: text/plain\n text/html\n\nx", "text/plain", "x", 0, ""},
        {"Content-Type: text/html\n Content-Length: 5\n\nx", "text/html", "x", 5, ""},
        {"X: 1\r\n\tcontinued\r\n\r\nx", "text/plain", "x", 0, ""},
        {"Content-Type: text/html\n", "", "", 0, ""},  // the block never ends
        {"Content-Type: text/html\n\n\0\xff"s, "text/html", "\0\xff"s, 0, ""},
    };
    for (const Case &c : cases) {
        SetUp();
        // Any value but 0 will do here: it shows that making the parser clears the length left by
        // an earlier reply.
        HTContentLength = 77;
        HTSink *mime = Parser();
        EXPECT_EQ(0, HTContentLength);
        // Going over the std::string by its length also feeds the zero byte of the last case,
        // where put_string would stop.
        for (char ch : c.bytes) mime->isa->put_character(mime, ch);
        mime->isa->free(mime);
        EXPECT_EQ(c.type, BodyType()) << c.bytes;
        EXPECT_EQ(c.body, body_.bytes) << c.bytes;
        // A stack that was built is freed exactly once, along with the parser. The case with an
        // empty type never reaches the end of its headers, so there is nothing to free.
        EXPECT_EQ(c.type[0] ? 1 : 0, body_.freed) << c.bytes;
        EXPECT_EQ(c.length, HTContentLength) << c.bytes;
        EXPECT_STREQ(c.location, HTRedirectionBuffer) << c.bytes;
        EXPECT_EQ(0, HTInterrupted) << c.bytes;
    }
}

TEST_F(HTMIMETest, ATypeWithoutConversionInterruptsAndFallsBackToTheOutputStream) {
    // This type is not among the three that SetUp registers, so no stack can be found for it.
    const std::string reply = "Content-Type: application/x-none; charset=x\r\n\r\nbody";
    Record fallback;
    HTSink *mime = Parser(NewRecordingSink(&fallback));
    mime->isa->put_block(mime, reply.data(), static_cast<int>(reply.size()));
    mime->isa->free(mime);
    EXPECT_EQ(1, HTInterrupted);
    EXPECT_EQ("", BodyType());
    // Only the body reaches the fallback; the header lines are used up by the parser.
    EXPECT_EQ("body", fallback.bytes);
    EXPECT_EQ(1, fallback.freed);

    // Without a fallback everything after the header block is dropped.
    SetUp();
    mime = Parser();
    mime->isa->put_block(mime, reply.data(), static_cast<int>(reply.size()));
    // The header block is already over, so these two writes go straight to the body, and each has
    // to manage without a target.
    mime->isa->put_string(mime, "more");
    mime->isa->put_block(mime, "more", 4);
    mime->isa->free(mime);
    EXPECT_EQ(1, HTInterrupted);
}

// Servers send parameters after the type: the type is the part before the first ';', and the
// charset parameter is kept on the request for the text streams.
TEST_F(HTMIMETest, ATypeWithParametersIsItsFirstPartAndItsCharsetIsKept) {
    struct Case {
        const char *value;
        const char *type;
        const char *charset;  // null for none
    };
    // The charset may be any of the parameters, its name in any case. The value is put in lower
    // case and loses its double quotes, and an empty one counts as none.
    const Case cases[] = {
        {"text/html; charset=utf-8", "text/html", "utf-8"},
        {"TEXT/HTML;Charset=\"UTF-8\"", "text/html", "utf-8"},
        {"text/plain ; format=flowed; charset=ISO-8859-1", "text/plain", "iso-8859-1"},
        {"text/html;", "text/html", nullptr},
        {"text/html; level=1", "text/html", nullptr},
        {"text/html; charset=", "text/html", nullptr},
        {"image/gif;charset=utf-8", "image/gif", "utf-8"},
    };
    for (const Case &c : cases) {
        SetUp();
        // Left over as if from an earlier reply: Parser() must clear it before the first byte
        // arrives, or a reply without a charset would take on the old one.
        request_->content_charset = HTAtom_for("stale");
        HTSink *mime = Parser();
        EXPECT_EQ(nullptr, request_->content_charset) << "a new reply has no charset yet";
        std::string reply = std::string("Content-Type: ") + c.value + "\r\n\r\nx";
        mime->isa->put_block(mime, reply.data(), static_cast<int>(reply.size()));
        mime->isa->free(mime);
        EXPECT_EQ(c.type, BodyType()) << c.value;
        EXPECT_EQ("x", body_.bytes) << c.value;
        EXPECT_EQ(0, HTInterrupted) << c.value;
        // EXPECT_STREQ takes two null pointers as equal and a null and a text as different, so
        // null stands for "no charset" on both sides.
        EXPECT_STREQ(c.charset, request_->content_charset ? HTAtom_name(request_->content_charset) : nullptr)
            << c.value;
    }

    // The same rule splits the value of a page's own META content type.
    char type[16], charset[8];
    // The first charset parameter wins over the later one. Blanks around the '=' are skipped, and
    // single quotes, unlike double ones, stay part of the value.
    HTMIME_splitContentType(" Text/HTML ; CHARSET = 'x' ; charset=windows-1252", type, sizeof type, charset,
                            sizeof charset);
    EXPECT_STREQ("text/html", type);
    EXPECT_STREQ("'x'", charset);
    HTMIME_splitContentType("text/html; charset=windows-1252", type, sizeof type, charset, sizeof charset);
    // The eight bytes of charset hold seven characters and the closing zero, so "windows-1252" is
    // cut after "windows".
    EXPECT_STREQ("windows", charset) << "cut to its room";
}

TEST_F(HTMIMETest, ABlockIsSplitWhereTheHeaderBlockEnds) {
    HTSink *mime = Parser();
    const std::string first = "Content-Type: text/html\r\n\r\n<p>";
    mime->isa->put_block(mime, first.data(), static_cast<int>(first.size()));
    mime->isa->put_block(mime, "block", 5);
    mime->isa->put_string(mime, "string");
    mime->isa->put_character(mime, '!');
    mime->isa->free(mime);
    EXPECT_EQ("<p>blockstring!", body_.bytes);
    // The rest of the block in which the headers end is passed on one character at a time: three
    // 'c' for "<p>". After that each call goes through as it came, as a block, a string and a
    // character.
    EXPECT_EQ((std::vector<char>{'c', 'c', 'c', 'b', 's', 'c'}), body_.kinds);
    EXPECT_EQ(1, body_.freed);
}

TEST_F(HTMIMETest, HeaderTextsArriveAsStringsToo) {
    HTSink *mime = Parser();
    mime->isa->put_string(mime, "Content-type: text/html\n");
    // The parser keeps its state between calls, so one string can finish the headers and begin the
    // body.
    mime->isa->put_string(mime, "Content-length: 42\n\nbody");
    mime->isa->free(mime);
    EXPECT_EQ("text/html", BodyType());
    EXPECT_EQ("body", body_.bytes);
    EXPECT_EQ(42, HTContentLength);
}

TEST_F(HTMIMETest, AbortEndsTheTargetWithTheError) {
    HTSink *mime = Parser();
    // An empty first line ends the header block at once, so a text/plain target exists and has
    // received x before the abort.
    mime->isa->put_string(mime, "\nx");
    mime->isa->abort(mime, -3);
    EXPECT_EQ(1, body_.aborted);
    EXPECT_EQ(-3, body_.abortError);
    // Abort takes the place of free for the target and for the parser too, so mime is not freed
    // afterwards.
    EXPECT_EQ(0, body_.freed);

    // Before the end of the header block there is no target to end.
    SetUp();
    mime = Parser();
    // This newline ends only the header line. The empty line that would build the stack never
    // comes.
    mime->isa->put_string(mime, "Content-Type: text/html\n");
    mime->isa->abort(mime, -3);
    EXPECT_EQ(0, body_.aborted);
}
