// The plain-text stream: text/plain into one preformatted document.
#include "HTPlain.h"

#include <gtest/gtest.h>

#include "DocumentBuild.h"
#include "ErrRecorder.h"
#include "FailingAlloc.h"
#include "HTAccess.h"
#include "ProgressDriver.h"
#include "RecordingSinks.h"

namespace {

const char kAddress[] = "http://h/notes.txt";

class HTPlainTest : public DocumentTest {
  protected:
    void SetUp() override {
        DocumentTest::SetUp();
        HTContentLength = 0;
        HTInterrupted = 0;
        request_.anchor = AnchorOf(kAddress);
        source_ = ByteBuffer_new();
        HTDocument_setTarget(window_, kAddress, source_);
    }
    void TearDown() override {
        HTDocument_setTarget(nullptr, nullptr, nullptr);
        // The source is the document's once one was made with it; else it is still ours.
        bool taken = false;
        for (int i = 0; i < StringTable_count(&window_.plan->document_cache); ++i) {
            intptr_t tag = 0;
            StringTable_get(&window_.plan->document_cache, i, nullptr, nullptr, &tag);
            taken = taken || reinterpret_cast<HTDocument *>(tag)->source == source_;
        }
        if (!taken) ByteBuffer_free(source_);
        HTContentLength = 0;
        HTInterrupted = 0;
        DocumentTest::TearDown();
    }
    Window window_;
    HTRequest request_{};
    ByteBuffer *source_ = nullptr;
};

}  // namespace

TEST_F(HTPlainTest, PutsEveryByteIntoAPreformattedDocument) {
    ByteRecorder target;
    HTSink *s = HTPlain_new(&request_, nullptr, nullptr, nullptr, &target);
    ASSERT_NE(nullptr, s);
    EXPECT_STREQ("PlainText", s->isa->name);
    s->isa->put_block(s, "a <b>\n\tc", 8);
    s->isa->put_character(s, '&');
    s->isa->put_string(s, "d  e");
    s->isa->free(s);
    HTDocument *d = HTDocument_completed();
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(request_.anchor, d->anchor);
    EXPECT_EQ("BR [a <b>] BR TAB [c&] [d  e]", Describe(d));
    for (int32_t i = 0; i < d->count; ++i) {
        if (d->elements[i].kind == ELEMENT_TEXT) {
            EXPECT_EQ(STYLE_PRE, d->elements[i].style);
        }
    }
    EXPECT_EQ(1, target.frees);

    HTDocument_clearCompleted();
    HTDocument_setTarget(window_, kAddress, ByteBuffer_new());
    s = HTPlain_new(&request_, nullptr, nullptr, nullptr, &target);
    ASSERT_NE(nullptr, s);
    s->isa->put_string(s, "x");
    s->isa->abort(s, -2);
    EXPECT_EQ(nullptr, HTDocument_completed());
    EXPECT_EQ(1, target.aborts);
}

TEST_F(HTPlainTest, DecodesTextTheReplyCallsUtf8) {
    for (const char *charset : {"utf-8", "iso-8859-1"}) {
        HTDocument_clearCompleted();
        HTDocument_setTarget(window_, kAddress, ByteBuffer_new());
        request_.content_charset = HTAtom_for(charset);
        HTSink *s = HTPlain_new(&request_, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, s);
        // A sequence split between calls, one broken by a line end, one left open at the end.
        s->isa->put_block(s, "caf\xc3", 4);
        s->isa->put_character(s, '\xa9');
        s->isa->put_string(s, " \xe2\x80\x94\xe2\x80\n\xe2");
        s->isa->free(s);
        bool utf8 = charset[0] == 'u';
        EXPECT_EQ(utf8 ? "BR [caf\xe9] [ \x97?] BR [?]" : "BR [caf\xc3\xa9] [ \xe2\x80\x94\xe2\x80] BR [\xe2]",
                  Describe(HTDocument_completed()))
            << charset;
    }
}

TEST_F(HTPlainTest, ReportsProgressUntilInterrupted) {
    ProgressDriver progress(11);
    HTContentLength = 100;
    HTSink *s = HTPlain_new(&request_, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(100, WAIT_Top()->total);
    s->isa->put_block(s, "0123456789", 10);
    s->isa->put_character(s, 'a');
    s->isa->put_string(s, "bc");
    EXPECT_EQ(13, WAIT_Top()->current);
    int pumps = ProgressDriver::pumps();
    // Once interrupted, the stream no longer asks.
    HTInterrupted = 1;
    s->isa->put_string(s, "de");
    EXPECT_EQ(pumps, ProgressDriver::pumps());
    EXPECT_EQ(13, WAIT_Top()->current);
    HTInterrupted = 0;
    ProgressDriver::cancel() = 1;
    s->isa->put_character(s, 'f');
    EXPECT_EQ(1, HTInterrupted);
    s->isa->free(s);
}

TEST_F(HTPlainTest, ReportsAStreamItCannotMake) {
    ErrRecorder errors;
    FailingAllocations fail(0);
    EXPECT_EQ(nullptr, HTPlain_new(&request_, nullptr, nullptr, nullptr, nullptr));
    ASSERT_EQ(1u, errors.texts().size());
    EXPECT_EQ("Out of memory: HTPlain HTPlain_new", errors.texts()[0]);
    EXPECT_EQ(nullptr, window_.plan->document);
}
