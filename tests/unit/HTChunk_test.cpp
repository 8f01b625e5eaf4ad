// Chunks grow by their step, terminate on request and refuse to grow past 32-bit sizes.
#include "HTChunk.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ErrRecorder.h"
#include "FailingAlloc.h"

TEST(HTChunk, GrowsByItsStep) {
    HTChunk *ch = HTChunkCreate(128);
    ASSERT_NE(nullptr, ch);
    EXPECT_EQ(0, ch->size);
    EXPECT_EQ(0, ch->allocated);
    EXPECT_EQ(nullptr, ch->data);
    HTChunkPutc(ch, 'a');
    EXPECT_EQ(128, ch->allocated);
    for (int i = 1; i < 128; ++i) HTChunkPutc(ch, 'a');
    EXPECT_EQ(128, ch->allocated);
    HTChunkPutc(ch, 'b');  // the 129th byte
    EXPECT_EQ(256, ch->allocated);
    EXPECT_EQ(129, ch->size);
    EXPECT_EQ('b', ch->data[128]);
    HTChunkFree(ch);
}

TEST(HTChunk, PutsTerminatesAndReuses) {
    HTChunk *ch = HTChunkCreate(4);
    HTChunkPuts(ch, "hello");
    HTChunkPuts(ch, nullptr);
    EXPECT_EQ(5, ch->size) << "no NUL until terminated";
    HTChunkTerminate(ch);
    EXPECT_EQ(6, ch->size);
    EXPECT_STREQ("hello", ch->data);

    // Reuse for the next token: reset only the size, keep the block.
    char *block = ch->data;
    ch->size = 0;
    HTChunkPuts(ch, "hi");
    HTChunkTerminate(ch);
    EXPECT_EQ(block, ch->data);
    EXPECT_STREQ("hi", ch->data);

    HTChunkClear(ch);
    EXPECT_EQ(nullptr, ch->data);
    EXPECT_EQ(0, ch->size);
    EXPECT_EQ(0, ch->allocated);
    HTChunkPuts(ch, "again");
    HTChunkTerminate(ch);
    EXPECT_STREQ("again", ch->data);
    HTChunkFree(ch);
    HTChunkFree(nullptr);
}

TEST(HTChunk, AStepBelowOneStillMakesRoom) {
    HTChunk *ch = HTChunkCreate(0);
    HTChunkPuts(ch, "abc");
    HTChunkTerminate(ch);
    EXPECT_STREQ("abc", ch->data);
    HTChunkFree(ch);
}

TEST(HTChunk, OutOfMemoryDropsTheByteAndKeepsTheData) {
    ErrRecorder errors;
    HTChunk *ch = HTChunkCreate(2);
    HTChunkPuts(ch, "ab");
    {
        FailingAllocations fail;
        HTChunkPutc(ch, 'c');
        EXPECT_EQ(nullptr, HTChunkCreate(8));
    }
    EXPECT_EQ(2, ch->size);
    EXPECT_EQ(2, ch->allocated);
    EXPECT_EQ(std::string("ab"), std::string(ch->data, 2));
    ASSERT_EQ(2u, ErrRecorder::texts().size());
    EXPECT_EQ("Out of memory: HTChunk HTChunkPutc", ErrRecorder::texts()[0]);
    EXPECT_EQ("Out of memory: HTChunk cretion of chunk", ErrRecorder::texts()[1]);
    HTChunkFree(ch);
}

TEST(HTChunk, NeverGrowsPastThe32BitSize) {
    // A full chunk at the largest size: growing would wrap the size, so the byte is refused
    // before anything is allocated or written.
    ErrRecorder errors;
    char byte = 'x';
    HTChunk full = {INT32_MAX, 1 << 20, INT32_MAX, &byte};
    HTChunkPutc(&full, 'y');
    EXPECT_EQ(INT32_MAX, full.size);
    EXPECT_EQ(INT32_MAX, full.allocated);
    EXPECT_EQ('x', byte);
    ASSERT_EQ(1u, ErrRecorder::texts().size());
    EXPECT_EQ("Out of memory: HTChunk HTChunkPutc", ErrRecorder::texts()[0]);
}
