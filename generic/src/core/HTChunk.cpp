// HTChunk.cpp — growable byte buffers.
//
// The sizes are 32-bit by design; growth is computed in 64 bits and refused beyond INT32_MAX,
// so a runaway input can never wrap the size and write outside the block.
#include "HTChunk.h"

#include <cstdlib>

#include "ERR.h"

HTChunk *HTChunkCreate(int growby) {
    HTChunk *ch = static_cast<HTChunk *>(malloc(sizeof(HTChunk)));
    if (!ch) {
        ERR_OutOfMemory("HTChunk", "cretion of chunk");
        return nullptr;
    }
    ch->size = 0;
    ch->growby = growby;
    ch->allocated = 0;
    ch->data = nullptr;
    return ch;
}

void HTChunkFree(HTChunk *ch) {
    if (!ch) return;
    free(ch->data);
    free(ch);
}

void HTChunkClear(HTChunk *ch) {
    if (!ch) return;
    free(ch->data);
    ch->data = nullptr;
    ch->size = 0;
    ch->allocated = 0;
}

void HTChunkPutcGrow(HTChunk *ch, char c) {
    if (!ch) return;
    if (ch->size >= ch->allocated) {
        // A step below 1 would never make room.
        int64_t step = ch->growby > 0 ? ch->growby : 1;
        int64_t want = static_cast<int64_t>(ch->allocated) + step;
        if (want > INT32_MAX) want = INT32_MAX;
        char *grown = want > ch->allocated
                          ? static_cast<char *>(realloc(ch->data, static_cast<size_t>(want)))
                          : nullptr;
        if (!grown) {
            ERR_OutOfMemory("HTChunk", "HTChunkPutc");
            return;
        }
        ch->data = grown;
        ch->allocated = static_cast<int32_t>(want);
    }
    ch->data[ch->size++] = c;
}

void HTChunkPuts(HTChunk *ch, const char *s) {
    if (!s) return;
    for (; *s; ++s) HTChunkPutc(ch, *s);
}

void HTChunkTerminate(HTChunk *ch) { HTChunkPutc(ch, '\0'); }
