// The byte buffer: growth that keeps a zero after the data, form encoding, reset, and the
// refusal to grow past 32 bits.
#include "ByteBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "ErrRecorder.h"
#include "FailingAlloc.h"

namespace {
// Checks the byte buffer through its functions and also by reading and setting its capacity,
// length and data fields, so a change to that layout affects these tests. Each test owns its
// buffers through Buffer, which frees them even when an ASSERT leaves the test early. Allocation
// failures are confined to inner blocks, so the setup and the checks around them run with memory
// available.
struct Free {
    void operator()(ByteBuffer *b) const { ByteBuffer_free(b); }
};
using Buffer = std::unique_ptr<ByteBuffer, Free>;

// Copies by length and not up to the first zero, so the zero after the data needs its own check
// with strlen.
std::string Contents(ByteBuffer *b) { return std::string(ByteBuffer_data(b), ByteBuffer_length(b)); }
}  // namespace

TEST(ByteBuffer, GrowsByDoublingAndAlwaysKeepsAZeroAfterTheData) {
    struct Case {
        int bytes, capacity;
    };
    // The last byte of the storage is never used, so a full-looking buffer is still a text.
    const Case cases[] = {{0, 16384}, {16383, 16384}, {16384, 32768}, {16385, 32768}, {32768, 65536}};
    // 16383 bytes and their zero fill 16384 exactly. One byte more needs 32768, and 32768 bytes
    // with their zero need the next doubling, 65536.
    for (const Case &c : cases) {
        Buffer b(ByteBuffer_new());
        ASSERT_TRUE(b);
        std::string data(static_cast<size_t>(c.bytes), '\0');
        // Letters only, so strlen can stop nowhere before the end of the data, and the repeating
        // alphabet exposes lost or shifted bytes.
        for (int i = 0; i < c.bytes; ++i) data[static_cast<size_t>(i)] = static_cast<char>('a' + i % 26);
        // Half through putc, half through write, so both paths cross the boundary.
        int half = c.bytes / 2;
        // With 32768 bytes, the 16384 single puts cause the first growth and the write of the
        // other 16384 causes the second. With 16384, only the write grows the buffer.
        for (int i = 0; i < half; ++i) ASSERT_EQ(0, ByteBuffer_putc(b.get(), data[static_cast<size_t>(i)]));
        ASSERT_EQ(0, ByteBuffer_write(b.get(), data.data() + half, c.bytes - half));
        EXPECT_EQ(c.capacity, b->capacity) << c.bytes;
        EXPECT_EQ(data, Contents(b.get()));
        EXPECT_EQ(static_cast<size_t>(c.bytes), strlen(ByteBuffer_data(b.get()))) << c.bytes;
    }
}

TEST(ByteBuffer, FormEncodesEveryByte) {
    struct Case {
        std::string in, want;
    };
    // A space becomes "+", so a real plus sign has to become %2b. Hex digits are lower case. The
    // entry with a zero byte passes its length, 4, because the string would otherwise end before
    // its first byte.
    const Case cases[] = {
        {"a b&c", "a+b%26c"},
        {"\xfc", "%fc"},
        {"=", "%3d"},
        {"*-.@_AZaz09", "*-.@_AZaz09"},
        {std::string("\0\x1f\x7f\xff", 4), "%00%1f%7f%ff"},
        {"+~/?%", "%2b%7e%2f%3f%25"},
        {"", ""},
    };
    for (const Case &c : cases) {
        Buffer b(ByteBuffer_new());
        EXPECT_EQ(0, ByteBuffer_putFormEncoded(b.get(), c.in.data(), static_cast<int32_t>(c.in.size())));
        EXPECT_EQ(c.want, Contents(b.get())) << c.in;
    }
    // Long input crosses both the staging runs and a growth.
    Buffer b(ByteBuffer_new());
    // Each byte turns into three, so 20000 become 60000, which passes 32768 and ends at a capacity
    // of 65536.
    std::string big(20000, '\xab');
    ASSERT_EQ(0, ByteBuffer_putFormEncoded(b.get(), big.data(), static_cast<int32_t>(big.size())));
    std::string want;
    for (size_t i = 0; i < big.size(); ++i) want += "%ab";
    EXPECT_EQ(want, Contents(b.get()));
    EXPECT_EQ(65536, b->capacity);
}

TEST(ByteBuffer, ResetEmptiesTheDataAndKeepsTheCapacity) {
    Buffer b(ByteBuffer_new());
    // Large enough to force one growth, so the check for 32768 below shows that reset does not
    // shrink the storage to its starting size.
    std::string data(20000, 'x');
    ASSERT_EQ(0, ByteBuffer_write(b.get(), data.data(), static_cast<int32_t>(data.size())));
    ByteBuffer_reset(b.get());
    EXPECT_EQ(0, ByteBuffer_length(b.get()));
    EXPECT_EQ(32768, b->capacity);
    EXPECT_STREQ("", ByteBuffer_data(b.get()));
    // Reset clears the whole storage, not just the first byte, so the short write that follows
    // still ends in a zero.
    for (int i = 0; i < b->capacity; ++i) ASSERT_EQ(0, b->data[i]) << i;
    ASSERT_EQ(0, ByteBuffer_write(b.get(), "ab", 2));
    EXPECT_STREQ("ab", ByteBuffer_data(b.get()));
}

TEST(ByteBuffer, RefusesToGrowPastThirtyTwoBitsAndStaysUnchanged) {
    Buffer b(ByteBuffer_new());
    ASSERT_EQ(0, ByteBuffer_write(b.get(), "abc", 3));
    char *data = b->data;
    // Pretend the buffer is as large as a 32-bit size allows and holds all but its last byte.
    int32_t length = b->length, capacity = b->capacity;
    // Only the fields change; the real storage is still the small one. The calls below must
    // therefore refuse before they touch data, as a store at this length would land far outside
    // it.
    b->capacity = INT32_MAX;
    b->length = INT32_MAX - 1;
    EXPECT_EQ(-1, ByteBuffer_putc(b.get(), 'x'));
    EXPECT_EQ(-1, ByteBuffer_write(b.get(), "x", 1));
    // A space encodes to the single byte "+", so this too asks for just one byte more.
    EXPECT_EQ(-1, ByteBuffer_putFormEncoded(b.get(), " ", 1));
    EXPECT_EQ(INT32_MAX - 1, b->length);
    EXPECT_EQ(INT32_MAX, b->capacity);
    EXPECT_EQ(data, b->data);
    // The true values have to be back before Contents, which reads as many bytes as length says.
    b->capacity = capacity;
    b->length = length;
    EXPECT_EQ("abc", Contents(b.get()));
}

TEST(ByteBuffer, NullsAndEmptyWritesAreHarmless) {
    EXPECT_EQ(-1, ByteBuffer_putc(nullptr, 'a'));
    EXPECT_EQ(-1, ByteBuffer_write(nullptr, "a", 1));
    EXPECT_EQ(nullptr, ByteBuffer_data(nullptr));
    EXPECT_EQ(0, ByteBuffer_length(nullptr));
    ByteBuffer_reset(nullptr);
    ByteBuffer_free(nullptr);
    Buffer b(ByteBuffer_new());
    // A null source is accepted only with a count of zero; a count of 1 is an error and leaves the
    // length alone.
    EXPECT_EQ(0, ByteBuffer_write(b.get(), nullptr, 0));
    EXPECT_EQ(-1, ByteBuffer_write(b.get(), nullptr, 1));
    EXPECT_EQ(0, ByteBuffer_length(b.get()));
}

TEST(ByteBuffer, AFailedGrowthChangesNothing) {
    // Declared before the first failure so that it collects every report, in order, for the checks
    // on texts() below.
    ErrRecorder errors;
    {
        FailingAllocations fail;
        EXPECT_EQ(nullptr, ByteBuffer_new());
    }
    Buffer b(ByteBuffer_new());
    // Fills all but the byte kept for the zero, so the very next byte needs a growth.
    std::string full(BYTEBUFFER_START - 1, 'f');
    ASSERT_EQ(0, ByteBuffer_write(b.get(), full.data(), static_cast<int32_t>(full.size())));
    char *data = b->data;
    {
        FailingAllocations fail;
        EXPECT_EQ(-1, ByteBuffer_putc(b.get(), 'x'));
        EXPECT_EQ(-1, ByteBuffer_write(b.get(), "xyz", 3));
        // The first output byte, "a", already finds no room, so nothing of the encoded text is
        // stored.
        EXPECT_EQ(-1, ByteBuffer_putFormEncoded(b.get(), "a b", 3));
    }
    EXPECT_EQ(data, b->data);
    EXPECT_EQ(BYTEBUFFER_START, b->capacity);
    EXPECT_EQ(full, Contents(b.get()));
    EXPECT_EQ(full.size(), strlen(ByteBuffer_data(b.get())));
    // An ASSERT, because the two lines after it index the list. Only the first two reports are
    // pinned; later ones may vary in number.
    ASSERT_GE(errors.texts().size(), 2u);
    EXPECT_EQ("Out of memory: ByteBuffer ByteBuffer_new", errors.texts()[0]);
    EXPECT_EQ("Out of memory: ByteBuffer ByteBuffer_putc", errors.texts()[1]);

    // A write that runs out of room part-way keeps the bytes that fitted.
    ByteBuffer_reset(b.get());
    // Of these bytes, all but the last 11 fit beside the zero. The call still returns -1, so a
    // caller cannot take that result to mean the buffer is unchanged.
    std::string more(BYTEBUFFER_START + 10, 'm');
    {
        FailingAllocations fail;
        EXPECT_EQ(-1, ByteBuffer_write(b.get(), more.data(), static_cast<int32_t>(more.size())));
    }
    EXPECT_EQ(std::string(BYTEBUFFER_START - 1, 'm'), Contents(b.get()));
    // The buffer stays usable after the failure: with memory available again, one more byte
    // doubles the storage.
    EXPECT_EQ(0, ByteBuffer_putc(b.get(), 'z'));
    EXPECT_EQ(2 * BYTEBUFFER_START, b->capacity);
}
