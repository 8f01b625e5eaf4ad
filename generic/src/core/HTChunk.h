// HTChunk.h — growable byte buffers.
//
// Chunks collect names, values and titles a byte at a time, so HTChunkPutc is inline while
// there is room and grows out of line by the chunk's fixed step. data is not kept
// NUL-terminated: HTChunkTerminate adds the NUL, which then counts in size. Callers that reuse
// a chunk for successive tokens reset size to 0 and keep the allocation.
#pragma once

#include <cstdint>

struct HTChunk {
    int32_t size;       // bytes in use
    int32_t growby;     // growth step
    int32_t allocated;  // bytes allocated
    char *data;         // null until the first byte
};

// A new empty chunk growing by growby bytes; null (reported) when out of memory.
HTChunk *HTChunkCreate(int growby);

// Frees the data and the chunk. A null chunk is ignored.
void HTChunkFree(HTChunk *ch);

// Frees the data and empties the chunk, which stays usable.
void HTChunkClear(HTChunk *ch);

// Grows the chunk by its step and stores c: the slow half of HTChunkPutc. Out of memory, or a
// size beyond 2^31 - 1 bytes, is reported and drops the byte.
void HTChunkPutcGrow(HTChunk *ch, char c);

// Appends one byte.
inline void HTChunkPutc(HTChunk *ch, char c) {
    if (ch && ch->size < ch->allocated)
        ch->data[ch->size++] = c;
    else
        HTChunkPutcGrow(ch, c);
}

// Appends the bytes of s without its NUL. A null s adds nothing.
void HTChunkPuts(HTChunk *ch, const char *s);

// Appends a NUL byte, so data can be read as a C string.
void HTChunkTerminate(HTChunk *ch);
