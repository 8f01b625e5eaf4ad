// The buffering sinks of inline images: chosen by the stream stack for image requests, the
// picture they deliver to the record being loaded, progress and cancel, what they allocate
// from an announced length, growth, and every way they end without a picture.
#include "ImageSink.h"

#include <gtest/gtest.h>

#include <string>

#include "ErrRecorder.h"
#include "FailingAlloc.h"
#include "GIF.h"
#include "HTInit.h"
#include "ImageCache.h"
#include "ImageFixtures.h"
#include "ProgressDriver.h"
#include "StreamKit.h"
#include "XBM.h"

using namespace streamkit;

namespace {

// Drives the inline-image sinks through their method tables and compares what they leave in an
// InlineImage record with a direct decode of the same bytes. A test creates a sink with Sink(),
// pushes data with Feed() and finishes either with free, which decodes and delivers, or with
// abort, which delivers a delayed state without a picture. The fixture installs its own record as
// the one being loaded, so deliveries land there. Capacity and length are read through
// ImageSink_state() before the sink is ended.
template <size_t N>
std::string Bytes(const char (&literal)[N]) {
    // The explicit length keeps NUL bytes inside the literal, and N - 1 drops the terminating one;
    // building from a plain char pointer would stop at the first zero.
    return std::string(literal, N - 1);
}

class ImageSinkTest : public StreamTest {
  protected:
    void SetUp() override {
        StreamTest::SetUp();
        // record_ belongs to the fixture, so the earlier pointer is kept and put back in TearDown
        // before record_ is destroyed.
        previous_ = InlineImage_setLoading(&record_);
    }
    void TearDown() override {
        InlineImage_setLoading(previous_);
        StreamTest::TearDown();
    }

    // A sink of the given converter for a transfer announced as length bytes (0: unknown).
    static HTSink *Sink(HTConverter converter, int64_t length) {
        // The converter takes the announced length from this global, so it has to be set before
        // the call; it decides the first buffer size and the gauge's total.
        HTContentLength = length;
        return converter(nullptr, nullptr, nullptr, nullptr, nullptr);  // every argument is ignored
    }

    // Feeds bytes in blocks of piece bytes (0: one character at a time) and ends the stream.
    static void Feed(HTSink *sink, const std::string &bytes, size_t piece) {
        // With piece 7, a 20-byte string arrives as 7, 7 and 6 bytes. Empty input makes no call,
        // and the sink is left open, so the caller must still finish it with free or abort.
        for (size_t at = 0; at < bytes.size();) {
            if (piece == 0) {
                sink->isa->put_character(sink, bytes[at++]);
                continue;
            }
            size_t n = std::min(piece, bytes.size() - at);
            sink->isa->put_block(sink, bytes.data() + at, int(n));
            at += n;
        }
    }

    InlineImage record_;
    InlineImage *previous_ = nullptr;
};

TEST_F(ImageSinkTest, ImageRequestsGetTheDecodersAsConverters) {
    Request request(HTRequest_new());
    request->output_format = WWW_INLINE_IMAGE();
    HTFormat_initRequest(request->conversions);
    // Registered first, so they are the last two of the list.
    int n = HTList_count(request->conversions);
    auto *xbm = static_cast<HTPresentation *>(HTList_objectAt(request->conversions, n - 2));
    auto *gif = static_cast<HTPresentation *>(HTList_objectAt(request->conversions, n - 1));
    EXPECT_EQ(HTAtom_for("image/gif"), gif->rep);
    EXPECT_EQ(HTAtom_for("image/x-xbitmap"), xbm->rep);
    for (HTPresentation *p : {gif, xbm}) {
        EXPECT_EQ(WWW_INLINE_IMAGE(), p->rep_out);
        EXPECT_FLOAT_EQ(0.5f, p->quality);
    }

    struct Case { const char *type, *sink; };
    // A null sink name marks a type that has no path to an inline image, for which the stack must
    // return null.
    const Case cases[] = {{"image/gif", "GIF"}, {"image/x-xbitmap", "XBM"}, {"text/html", nullptr}, {"image/jpeg", nullptr}};
    for (const Case &c : cases) {
        HTSink *sink = HTStreamStack(HTAtom_for(c.type), request.get());
        if (!c.sink) {
            EXPECT_EQ(nullptr, sink) << c.type;
            continue;
        }
        ASSERT_NE(nullptr, sink) << c.type;
        EXPECT_STREQ(c.sink, sink->isa->name);
        sink->isa->abort(sink, 0);
    }
}

TEST_F(ImageSinkTest, TheRecordGetsExactlyWhatTheDecoderMakesOfTheBytes) {
    struct Case { const char *file; HTConverter converter; size_t piece; int64_t announced; };
    // An announced value of -1 is replaced below by the real file size; 0 leaves the length
    // unknown, and 10 forces the buffer to grow while the file arrives.
    const Case cases[] = {
        {"plain.gif", GIFToInlineImage, 7, 0},          // unknown length, small blocks
        {"interlaced-wide.gif", GIFToInlineImage, 4096, -1},  // announced exactly
        {"colours-16.gif", GIFToInlineImage, 0, 10},    // byte by byte, announced too short
        {"bitmap-37x11.xbm", XBMToInlineImage, 5, -1},
    };
    for (const Case &c : cases) {
        const std::string bytes = ReadImageFixture(c.file);
        const bool gif = c.converter == GIFToInlineImage;
        DecodedImage want = gif ? GIF_decode(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size())
                                : XBM_decode(bytes.data(), bytes.size());
        ASSERT_EQ(IMAGE_DECODE_LOADED, want.state) << c.file;

        HTSink *sink = Sink(c.converter, c.announced < 0 ? int64_t(bytes.size()) : c.announced);
        ASSERT_NE(nullptr, sink);
        Feed(sink, bytes, c.piece);
        sink->isa->free(sink);

        EXPECT_EQ(IMAGE_LOADED, record_.state) << c.file;
        EXPECT_EQ(want.width, record_.width) << c.file;
        EXPECT_EQ(want.height, record_.height) << c.file;
        EXPECT_EQ(gif ? 0 : 1, record_.monochrome) << c.file;
        // The byte comparison below reads stride times height bytes from both buffers, so a
        // different stride must stop the test first.
        ASSERT_EQ(want.stride, record_.stride) << c.file;
        ASSERT_NE(nullptr, record_.bits.get());
        EXPECT_EQ(0, memcmp(want.pixels.get(), record_.bits.get(), want.stride * size_t(want.height))) << c.file;
        EXPECT_EQ(0, memcmp(want.palette, record_.colours, sizeof record_.colours)) << c.file;
        EXPECT_EQ(IMAGE_DECODE_LOADED, record_.decoded);
    }
}

TEST_F(ImageSinkTest, EndingsWithoutAPictureCarryTheirState) {
    const std::string gif = ReadImageFixture("plain.gif");
    struct Case {
        const char *what;
        HTConverter converter;
        std::string bytes;
        bool abort;
        int state;
    };
    // Ending with free on undecodable bytes gives failed, while abort gives delayed even for the
    // complete, decodable GIF in the first row: the way the stream ends outranks what arrived.
    const Case cases[] = {
        {"cancelled or broken GIF", GIFToInlineImage, gif, true, IMAGE_DELAYED},
        {"cancelled or broken bitmap", XBMToInlineImage, "#define a_width 8\n", true, IMAGE_DELAYED},
        {"not a GIF", GIFToInlineImage, "GIF12a and then some", false, IMAGE_FAILED},
        {"nothing at all", GIFToInlineImage, "", false, IMAGE_FAILED},
        {"a GIF of width 0", GIFToInlineImage, Bytes("GIF89a\0\0\x01\0\0\0\0,\0\0\0\0\0\0\x01\0\0\x02\x02\x44\x01\0;"),
         false, IMAGE_FAILED},
        {"a bitmap of width 0", XBMToInlineImage, "#define a_width 0\n#define a_height 2\nstatic char a[] = {\n0x1,0x2};\n",
         false, IMAGE_FAILED},
        {"an array of strings", XBMToInlineImage, "#define a_width 8\n#define a_height 1\nstatic char *a[] = {\n\"x\"};\n",
         false, IMAGE_FAILED},
    };
    for (const Case &c : cases) {
        record_.state = IMAGE_LOADED;  // whatever was there before must not survive
        record_.width = record_.height = 9;
        HTSink *sink = Sink(c.converter, 0);
        ASSERT_NE(nullptr, sink);
        Feed(sink, c.bytes, 100);
        if (c.abort)
            sink->isa->abort(sink, -1);
        else
            sink->isa->free(sink);
        EXPECT_EQ(c.state, record_.state) << c.what;
        EXPECT_EQ(0, record_.width) << c.what;
        EXPECT_EQ(0, record_.height) << c.what;
        EXPECT_EQ(nullptr, record_.bits.get()) << c.what;
    }

    // A cut GIF shows the rows that arrived: loaded, and marked as partial.
    HTSink *sink = Sink(GIFToInlineImage, 0);
    Feed(sink, gif.substr(0, gif.size() / 2), 64);
    sink->isa->free(sink);
    EXPECT_EQ(IMAGE_LOADED, record_.state);
    EXPECT_EQ(IMAGE_DECODE_PARTIAL, record_.decoded);
    EXPECT_NE(nullptr, record_.decode_error);

    // With no record being loaded a delivery goes nowhere.
    InlineImage_setLoading(nullptr);
    // A complete GIF would turn decoded into IMAGE_DECODE_LOADED if it reached record_, so finding
    // the partial result of the previous step still there shows that nothing was delivered to it.
    sink = Sink(GIFToInlineImage, 0);
    Feed(sink, gif, 512);
    sink->isa->free(sink);
    EXPECT_EQ(IMAGE_LOADED, record_.state);
    EXPECT_EQ(IMAGE_DECODE_PARTIAL, record_.decoded);
}

TEST_F(ImageSinkTest, AnnouncedLengthsSizeTheFirstAllocationOnlyUpToACap) {
    struct Case { int64_t announced; size_t capacity; };
    // The first buffer is one byte larger than the announced length, so 100 gives 101 and the cap
    // minus one lands exactly on the cap. INT64_MAX covers the addition of that byte, which would
    // overflow if done before the cap is applied.
    const Case cases[] = {
        {0, IMAGE_SINK_FIRST_UNKNOWN},
        {100, 101},
        {int64_t(IMAGE_SINK_FIRST_MAX) - 1, IMAGE_SINK_FIRST_MAX},
        {int64_t(1) << 40, IMAGE_SINK_FIRST_MAX},  // a length no one should believe
        {INT64_MAX, IMAGE_SINK_FIRST_MAX},
    };
    for (const Case &c : cases) {
        HTSink *sink = Sink(XBMToInlineImage, c.announced);
        ASSERT_NE(nullptr, sink);
        EXPECT_EQ(c.capacity, ImageSink_state(sink).capacity) << c.announced;
        sink->isa->abort(sink, 0);
    }
}

TEST_F(ImageSinkTest, TheBufferGrowsGeometricallyAndKeepsEveryByte) {
    // Byte by byte and in odd blocks past an announced length that was too small.
    std::string bytes(300000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 31 + i / 1000);
    HTSink *sink = Sink(GIFToInlineImage, 0);
    // Starting at 32 KB, the 300000 bytes need 64, 128, 256 and then 512 KB, because 256 KB is
    // 262144 bytes and still too few.
    size_t last = ImageSink_state(sink).capacity;
    int growths = 0;
    for (char c : bytes) {
        sink->isa->put_character(sink, c);
        size_t now = ImageSink_state(sink).capacity;
        if (now != last) {
            EXPECT_EQ(2 * last, now) << "a character doubles the buffer";
            ++growths;
            last = now;
        }
    }
    EXPECT_EQ(4, growths) << "32 KB to 512 KB";
    EXPECT_EQ(int64_t(bytes.size()), ImageSink_state(sink).length);
    sink->isa->abort(sink, 0);

    sink = Sink(GIFToInlineImage, 1000);
    sink->isa->put_block(sink, bytes.data(), 999);
    EXPECT_EQ(1001u, ImageSink_state(sink).capacity);
    // Growth takes the larger of twice the capacity and the bytes needed: 999 + 5000 = 5999 beats
    // 2002. The ten bytes after that need 6009, where doubling 5999 to 11998 wins.
    sink->isa->put_block(sink, bytes.data() + 999, 5000);
    EXPECT_EQ(5999u, ImageSink_state(sink).capacity) << "a block larger than the buffer is taken whole";
    sink->isa->put_block(sink, bytes.data() + 5999, 10);
    EXPECT_EQ(11998u, ImageSink_state(sink).capacity);
    sink->isa->abort(sink, 0);

    // What arrived is what is decoded: a GIF split across growths decodes like the file.
    const std::string gif = ReadImageFixture("colours-256.gif");
    // The first buffer holds 17 bytes, so three-byte blocks force repeated growth, and a lost or
    // shifted byte would show up in the decoded picture.
    sink = Sink(GIFToInlineImage, 16);
    Feed(sink, gif, 3);
    sink->isa->free(sink);
    DecodedImage want = GIF_decode(reinterpret_cast<const unsigned char *>(gif.data()), gif.size());
    ASSERT_EQ(IMAGE_LOADED, record_.state);
    EXPECT_EQ(0, memcmp(want.pixels.get(), record_.bits.get(), want.stride * size_t(want.height)));
}

TEST_F(ImageSinkTest, AFileLargerThanTheLimitIsLetGoAndFails) {
    const std::string block(1 << 20, 'x');
    HTSink *sink = Sink(GIFToInlineImage, 0);
    // The condition includes the limit itself, so one block beyond it is sent. The buffer is then
    // released, but the sink must go on accepting blocks until the sender ends the stream.
    for (uint32_t sent = 0; sent <= IMAGE_SINK_MAX_BYTES; sent += block.size())
        sink->isa->put_block(sink, block.data(), int(block.size()));
    EXPECT_EQ(0u, ImageSink_state(sink).capacity);
    EXPECT_EQ(int64_t(IMAGE_SINK_MAX_BYTES) + int64_t(block.size()), ImageSink_state(sink).length) << "counting goes on";
    sink->isa->free(sink);
    EXPECT_EQ(IMAGE_FAILED, record_.state) << "fetching it again would not help";
}

TEST_F(ImageSinkTest, WithoutMemoryTheImageStaysDelayedAndItIsReported) {
    ErrRecorder errors;
    {
        // The argument is the number of allocations that still succeed, so 0 makes creating the
        // sink itself fail. The braces end the failures before the checks run.
        FailingAllocations fail(0);
        EXPECT_EQ(nullptr, Sink(GIFToInlineImage, 0));
    }
    ASSERT_EQ(1u, ErrRecorder::texts().size());
    EXPECT_EQ("Out of memory: ImageSink GIFToInlineImage", ErrRecorder::texts()[0]);

    const std::string gif = ReadImageFixture("plain.gif");
    HTSink *sink;
    {
        FailingAllocations fail(1);  // the sink, not its buffer
        sink = Sink(XBMToInlineImage, 0);
    }
    ASSERT_NE(nullptr, sink);
    // A sink without a buffer still accepts and counts bytes. They are not decoded, so it does not
    // matter that a GIF goes to the bitmap converter, and the end is delayed rather than failed.
    Feed(sink, gif, 1000);
    EXPECT_EQ(int64_t(gif.size()), ImageSink_state(sink).length);
    sink->isa->free(sink);
    EXPECT_EQ(IMAGE_DELAYED, record_.state);
    EXPECT_EQ(2u, ErrRecorder::texts().size());

    // The buffer cannot grow: the bytes are let go, reported once, and the end is "delayed".
    sink = Sink(GIFToInlineImage, 10);
    {
        FailingAllocations fail(0);
        // The buffer holds 11 bytes, so the first block of 20 needs a growth that fails. Messages
        // add up over the test, so a total of three shows that later blocks did not report again.
        Feed(sink, gif, 20);
    }
    EXPECT_EQ(0u, ImageSink_state(sink).capacity);
    sink->isa->free(sink);
    EXPECT_EQ(IMAGE_DELAYED, record_.state);
    EXPECT_EQ(3u, ErrRecorder::texts().size());
}

TEST_F(ImageSinkTest, ProgressFollowsTheAnnouncedLengthAndACancelStopsTheTransfer) {
    ProgressDriver progress(20);  // every reading of the clock is 20 ms later: every call pumps
    WaitFrameGuard frame(1, "Fetching image: x");
    const std::string bytes(600, 'a');

    // Without a length the gauge stays where it is and the interface is still kept alive.
    WAIT_SetRange(0, 100, 10);
    // Read before the sink exists; 600 bytes in blocks of 50 make 12 calls, each expected to pump,
    // and the check is a lower bound because other calls may pump too.
    int pumps = ProgressDriver::pumps();
    HTSink *sink = Sink(XBMToInlineImage, 0);
    Feed(sink, bytes, 50);
    EXPECT_EQ(0, WAIT_Top()->current);
    EXPECT_GE(ProgressDriver::pumps(), pumps + 12);
    sink->isa->abort(sink, 0);

    sink = Sink(GIFToInlineImage, 1000);
    EXPECT_EQ(1000, WAIT_Top()->total);
    Feed(sink, bytes, 100);
    EXPECT_EQ(600, WAIT_Top()->current);
    EXPECT_EQ(60, WAIT_GaugeValue(WAIT_Top()));
    EXPECT_EQ(0, HTInterrupted);
    // The cancel is noticed in the next put call, which sets HTInterrupted. The sink does not end
    // itself, so the abort is still needed, and it leaves the image delayed.
    ProgressDriver::cancel() = 1;
    sink->isa->put_character(sink, 'b');
    EXPECT_EQ(1, HTInterrupted) << "the copy loops stop at the next read";
    sink->isa->abort(sink, 0);
    EXPECT_EQ(IMAGE_DELAYED, record_.state);
}

}  // namespace
