// Terminal and mail links: the user is told what to run, and the window keeps its document.
#include "HTTelnet.h"

#include <gtest/gtest.h>

#include <string>

#include "ErrRecorder.h"
#include "StreamKit.h"

using namespace streamkit;

namespace {
class HTTelnetTest : public StreamTest {};
}  // namespace

TEST_F(HTTelnetTest, TerminalLinksNameTheHostAndTheUser) {
    // The sentence is the same for telnet, rlogin and tn3270 links; just the ending changes with
    // the address.
    const std::string prefix = "This link requires a telnet program.  To follow this link, run your telnet program, ";
    struct Case {
        const char *address, *text;
    };
    // With a user name the ending is "connect to ... and log in as ...", without one it is "and
    // connect to ...". A port stays with the host, as in 'library.example.org:2323', while a
    // trailing slash is dropped.
    const Case cases[] = {
        {"telnet://guest@library.example.org", "connect to 'library.example.org' and log in as 'guest'."},
        {"telnet://library.example.org/", "and connect to 'library.example.org'."},
        {"telnet://library.example.org:2323/", "and connect to 'library.example.org:2323'."},
        {"rlogin://op@host", "connect to 'host' and log in as 'op'."},
        {"tn3270://mainframe", "and connect to 'mainframe'."},
    };
    for (const Case &c : cases) {
        // A new recorder for each case keeps the count below at one message.
        ErrRecorder errors;
        Request request(HTRequest_new());
        EXPECT_EQ(1, HTLoadAbsolute(c.address, request.get())) << c.address;
        ASSERT_EQ(1u, ErrRecorder::texts().size()) << c.address;
        EXPECT_EQ(prefix + c.text, ErrRecorder::texts()[0]);
    }
}

TEST_F(HTTelnetTest, ALiveSessionCannotBeWrittenToAStream) {
    ErrRecorder errors;
    Record out;
    Request request(HTRequest_new());
    // The output stream is what makes this load fail: a request without one gets the message about
    // the telnet program.
    request->output_stream = NewRecordingSink(&out);
    request->anchor = HTAnchor_parent(HTAnchor_findAddress("telnet://h"));
    // The method is called directly and not through HTLoadAbsolute, so the test fills in the
    // physical address itself.
    HTAnchor_setPhysical(request->anchor, "telnet://h");
    EXPECT_EQ(HT_NO_ACCESS, HTTelnet.load(request.get()));
    ASSERT_EQ(1u, ErrRecorder::texts().size());
    EXPECT_EQ("Can't output a live session -- it has to be interactive", ErrRecorder::texts()[0]);
    // The refused load did not end the sink, so that is left to the test.
    request->output_stream->isa->free(request->output_stream);
}

TEST_F(HTTelnetTest, MailLinksNameTheRecipient) {
    struct Case {
        const char *address;
        int result;
        const char *recipient;  // null: no message
    };
    // The scheme is recognised in either case, but the recipient keeps its spelling. An empty
    // recipient still gives a message, with nothing between the quotes. "mailto:" counts only at
    // the start of the address, so the http link is refused.
    const Case cases[] = {
        {"mailto:someone@example.org", HT_LOAD_DONE, "someone@example.org"},
        {"MAILTO:Someone@Example.org", HT_LOAD_DONE, "Someone@Example.org"},
        {"mailto:", HT_LOAD_DONE, ""},
        {"http://h/mailto:x", -1, nullptr},
        {"mail", -1, nullptr},
    };
    for (const Case &c : cases) {
        ErrRecorder errors;
        Request request(HTRequest_new());
        request->anchor = HTAnchor_parent(HTAnchor_findAddress(c.address));
        EXPECT_EQ(c.result, HTMailto.load(request.get())) << c.address;
        if (c.recipient) {
            ASSERT_EQ(1u, ErrRecorder::texts().size());
            EXPECT_EQ(std::string("This link requires a mail program.  To follow this link, run your mail "
                                  "program and send mail to '") + c.recipient + "'.",
                      ErrRecorder::texts()[0]);
        } else {
            // A refused address returns -1 and shows nothing, so the caller has only the result to
            // go by.
            EXPECT_TRUE(ErrRecorder::texts().empty());
        }
    }
    ErrRecorder errors;
    Request request(HTRequest_new());
    // The same link through the dispatcher shows that the mailto scheme is registered and that its
    // message counts as a successful load.
    EXPECT_EQ(1, HTLoadAbsolute("mailto:a@b", request.get()));
    EXPECT_EQ(1u, ErrRecorder::texts().size());
}
