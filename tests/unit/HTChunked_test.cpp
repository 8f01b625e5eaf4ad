// The body decoders: chunked framing fed in pieces of every size, and the decompressing sink
// (gzip, zlib-wrapped and bare deflate, damaged and cut data, and a body past the size limit).
#include "HTChunked.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "HTInflate.h"
#include "Inflate.h"
#include "StreamKit.h"

using namespace streamkit;

namespace {

// Feeds encoded bodies to two decoders and collects what comes out. The chunked decoder hands its
// data to Append, which adds it to the string passed as context, and Decode gathers that string
// with the result, the bytes taken and any reason. The decompressing sink instead wraps a
// recording sink, with Compress making its input through zlib. It reports trouble through the
// global HTInterrupted, which the tests reset where an earlier value would mislead them.
void Append(void *context, const char *data, size_t length) { static_cast<std::string *>(context)->append(data, length); }

struct Outcome {
    int result;
    std::string data;
    size_t used;  // bytes taken in all
    std::string reason;
};

// Feeds body in pieces of piece bytes (the whole at once for 0).
Outcome Decode(const std::string &body, size_t piece, uint64_t limit = 1 << 20) {
    HTChunked d;
    HTChunked_init(&d, limit);
    Outcome o{HT_CHUNKED_MORE, "", 0, ""};
    // One more than the body's size takes everything in a single piece and is never 0.
    size_t step = piece ? piece : body.size() + 1;
    // The loop stops at the first result other than HT_CHUNKED_MORE, so pieces after the end or an
    // error are not fed.
    for (size_t at = 0; at < body.size() && o.result == HT_CHUNKED_MORE; at += step) {
        size_t n = body.size() - at < step ? body.size() - at : step, used = 0;
        o.result = HTChunked_put(&d, body.data() + at, n, &used, Append, &o.data);
        // The position moves on by whole pieces while used adds up what the decoder took; the two
        // part only in the piece where decoding stops.
        o.used += used;
    }
    if (d.reason) o.reason = d.reason;
    return o;
}

// gzip, zlib-wrapped or bare deflate data of text (windowBits as zlib takes them).
std::string Compress(const std::string &text, int windowBits) {
    // Zeroed fields make zlib use its own allocation functions.
    z_stream z{};
    // In zlib's convention adding 16 to windowBits asks for a gzip wrapper, a plain 15 for the
    // zlib wrapper and a negative value for no wrapper at all.
    deflateInit2(&z, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // Room for the worst case lets a single deflate call with Z_FINISH complete the stream; the
    // string is cut to the real size afterwards.
    std::string out(deflateBound(&z, text.size()) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef *>(&out[0]);
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

}  // namespace

TEST(HTChunked, DecodesWhateverPiecesTheBodyArrivesIn) {
    struct Case { const char *body; const char *data; };
    const Case cases[] = {
        {"5\r\nHello\r\n6\r\n world\r\n0\r\n\r\n", "Hello world"},
        {"a;name=value;x\r\n0123456789\r\n0\r\n\r\n", "0123456789"},            // extensions skipped
        {"3\r\nabc\r\n0\r\nExpires: never\r\nX-Y: z\r\n\r\n", "abc"},          // trailer skipped
        {"3\nabc\n0\n\n", "abc"},                                              // bare line ends
        {"00003 \r\nabc\r\n000\r\n\r\n", "abc"},                               // zeros and a blank
        {"0\r\n\r\n", ""},
        {"1F\r\n" "0123456789012345678901234567890" "\r\n0\r\n\r\n", "0123456789012345678901234567890"},
    };
    // Pieces of one byte split every size line and line end, so the decoder has to keep its place
    // between calls.
    for (const Case &c : cases)
        for (size_t piece : {size_t(0), size_t(1), size_t(2), size_t(7)}) {
            Outcome o = Decode(c.body, piece);
            EXPECT_EQ(HT_CHUNKED_END, o.result) << c.body << " in pieces of " << piece << ": " << o.reason;
            EXPECT_EQ(c.data, o.data) << c.body << " in pieces of " << piece;
            // The count includes the framing, the trailer and the final empty line, not just the
            // data.
            EXPECT_EQ(strlen(c.body), o.used) << c.body;
        }
    // What follows the body's end is not taken.
    Outcome o = Decode("1\r\nx\r\n0\r\n\r\nHTTP/1.1 200 OK", 0);
    // The end is reported after 11 bytes, which leaves the start of the next response to the
    // caller.
    EXPECT_EQ(HT_CHUNKED_END, o.result);
    EXPECT_EQ(std::string("1\r\nx\r\n0\r\n\r\n").size(), o.used);
}

TEST(HTChunked, BrokenFramingFailsWithAReason) {
    struct Case { const char *body; const char *reason; uint64_t limit; };
    // Sizes are hexadecimal: 101 is 257, one over its limit of 256, and eighteen f digits need 72
    // bits, so they must be refused even when the limit is the largest 64-bit value.
    const Case cases[] = {
        {"g\r\n", "a chunk size that does not parse", 1 << 20},
        {"\r\nabc", "a chunk size that does not parse", 1 << 20},
        {"-1\r\n", "a chunk size that does not parse", 1 << 20},
        {"5 x\r\n", "a chunk size that does not parse", 1 << 20},
        {"3\r\nabcdef\r\n", "a chunk longer than its size says", 1 << 20},
        {"101\r\n", "a chunk larger than the document size limit", 256},
        {"ffffffffffffffffff\r\n", "a chunk larger than the document size limit", uint64_t(-1)},
        {"1000000000000000\r\n", "a chunk larger than the document size limit", 1 << 20},
    };
    for (const Case &c : cases)
        for (size_t piece : {size_t(0), size_t(1)}) {
            Outcome o = Decode(c.body, piece, c.limit);
            EXPECT_EQ(HT_CHUNKED_ERROR, o.result) << c.body;
            EXPECT_EQ(c.reason, o.reason) << c.body;
        }
    // A size line or trailer without end is no body either.
    EXPECT_EQ(HT_CHUNKED_ERROR, Decode("1;" + std::string(10000, 'x'), 0).result);
    // Pieces of 4096 bytes show that the bound on the trailer adds up over calls rather than
    // applying to one piece.
    EXPECT_EQ(HT_CHUNKED_ERROR, Decode("0\r\n" + std::string(300 * 1024, 'x'), 4096).result);
}

class HTInflateTest : public StreamTest {};

TEST_F(HTInflateTest, GzipAndBothDeflatesComeOutAsTheyWent) {
    std::string text;
    // The running number keeps the lines different, so lost or repeated output changes the text.
    for (int i = 0; text.size() < 200000; ++i) text += "<p>Line " + std::to_string(i) + " of the page.\n";
    struct Case { int format, windowBits; const char *name; };
    const Case cases[] = {
        {PL_INFLATE_GZIP, 16 + 15, "gzip"},
        {PL_INFLATE_DEFLATE, 15, "zlib-wrapped deflate"},
        {PL_INFLATE_DEFLATE, -15, "bare deflate"},
    };
    for (const Case &c : cases)
        for (size_t piece : {size_t(1), size_t(1000), size_t(1) << 20}) {
            std::string packed = Compress(text, c.windowBits);
            HTInterrupted = 0;
            Record record;
            HTSink *sink = HTInflate_new(NewRecordingSink(&record), c.format);
            for (size_t at = 0; at < packed.size(); at += piece) {
                size_t n = packed.size() - at < piece ? packed.size() - at : piece;
                sink->isa->put_block(sink, packed.data() + at, static_cast<int>(n));
            }
            // The sink is asked for its state before it is freed, since it may not be used
            // afterwards.
            EXPECT_EQ(0, HTInflate_endedShort(sink)) << c.name;
            EXPECT_EQ(int64_t(text.size()), HTInflate_decoded(sink));
            sink->isa->free(sink);
            // Comparing inside EXPECT_TRUE keeps a failure from printing 200,000 characters.
            EXPECT_TRUE(text == record.bytes) << c.name << " in pieces of " << piece;
            // Output is passed on in limited blocks even when the input came in one large piece.
            for (int size : record.blockSizes) EXPECT_LE(size, INPUT_BUFFER_SIZE);
            EXPECT_EQ(0, HTInterrupted);
        }
}

TEST_F(HTInflateTest, DamagedCutAndOversizedBodiesStop) {
    std::string packed = Compress(std::string(100000, 'a'), 16 + 15);
    {
        // Cut: the stream never ends.
        Record record;
        HTSink *sink = HTInflate_new(NewRecordingSink(&record), PL_INFLATE_GZIP);
        sink->isa->put_block(sink, packed.data(), static_cast<int>(packed.size() / 2));
        EXPECT_EQ(1, HTInflate_endedShort(sink));
        // In this test abort ends the sink in place of free, and the sink behind it must hear of
        // it once.
        sink->isa->abort(sink, 0);
        EXPECT_EQ(1, record.aborted);
    }
    {
        // Damaged: the load stops with a reason.
        std::string broken = packed;
        // A gzip header without optional fields is 10 bytes long, so these two bytes lie in the
        // compressed data and the header still reads well.
        broken[20] = char(broken[20] ^ 0x55);
        broken[21] = char(broken[21] ^ 0x55);
        Record record;
        HTSink *sink = HTInflate_new(NewRecordingSink(&record), PL_INFLATE_GZIP);
        sink->isa->put_block(sink, broken.data(), static_cast<int>(broken.size()));
        EXPECT_EQ(1, HTInterrupted);
        EXPECT_STREQ("the server's compressed content is damaged", HTLoad_reason());
        sink->isa->abort(sink, 0);
        // Cleared so that the 1 expected in the next block can come only from the size limit.
        HTInterrupted = 0;
    }
    {
        // A thousandfold inflation past the size limit (1 MB here) stops at the limit, having
        // decompressed at most a block more.
        gPrefs.documentSizeLimit = 1;
        // 64 MB of blanks pack into less than 100,000 bytes, so a check on the input size alone
        // would not catch this body.
        std::string bomb = Compress(std::string(64 << 20, ' '), 16 + 15);
        ASSERT_LT(bomb.size(), size_t(100000));
        Record record;
        HTSink *sink = HTInflate_new(NewRecordingSink(&record), PL_INFLATE_GZIP);
        sink->isa->put_block(sink, bomb.data(), static_cast<int>(bomb.size()));
        EXPECT_EQ(1, HTInterrupted);
        // What is passed on stays within the limit, while the decoded count below may include the
        // block that crossed it.
        EXPECT_LE(record.bytes.size(), size_t(1) << 20);
        EXPECT_LE(HTInflate_decoded(sink), (int64_t(1) << 20) + INPUT_BUFFER_SIZE);
        sink->isa->abort(sink, 0);
    }
}
