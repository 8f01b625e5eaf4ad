// The plain-text stream: text/plain into one preformatted document.
#include "HTPlain.h"

#include <gtest/gtest.h>

#include "BuilderRecorder.h"
#include "ErrRecorder.h"
#include "FailingAlloc.h"
#include "HTAccess.h"
#include "ProgressDriver.h"
#include "RecordingSinks.h"

TEST(HTPlain, PutsEveryByteIntoAPreformattedDocument) {
    HTContentLength = 0;
    BuilderClear();
    HTRequest request{};
    ByteRecorder target;
    for (bool abort : {false, true}) {
        BuilderClear();
        HTSink *s = HTPlain_new(&request, nullptr, nullptr, nullptr, &target);
        ASSERT_NE(nullptr, s);
        EXPECT_STREQ("PlainText", s->isa->name);
        s->isa->put_block(s, "a <b>\n\tc", 8);
        s->isa->put_character(s, '&');
        s->isa->put_string(s, "d e");
        if (abort)
            s->isa->abort(s, -2);
        else
            s->isa->free(s);
        EXPECT_EQ(std::string("new | beginAppend | setStyle 11 | T:a <b>\n\tc& | appendText(d e) | ") +
                      (abort ? "abort -2" : "endAppend"),
                  BuilderTrace());
    }
    EXPECT_EQ(1, target.frees);
    EXPECT_EQ(1, target.aborts);
}

TEST(HTPlain, ReportsAStreamItCannotMake) {
    ErrRecorder errors;
    BuilderClear();
    HTRequest request{};
    FailingAllocations fail(0);
    EXPECT_EQ(nullptr, HTPlain_new(&request, nullptr, nullptr, nullptr, nullptr));
    ASSERT_EQ(1u, errors.texts().size());
    EXPECT_EQ("Out of memory: HTPlain HTPlain_new", errors.texts()[0]);
    EXPECT_EQ("", BuilderTrace());
}

TEST(HTPlain, ReportsProgressUntilInterrupted) {
    ProgressDriver progress(11);
    HTInterrupted = 0;
    HTContentLength = 100;
    HTRequest request{};
    HTSink *s = HTPlain_new(&request, nullptr, nullptr, nullptr, nullptr);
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
    HTInterrupted = 0;
    HTContentLength = 0;
}
