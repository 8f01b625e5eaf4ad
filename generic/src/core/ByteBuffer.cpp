// ByteBuffer.cpp — growable, zero-filled byte buffer and form encoding.
//
// Growth doubles the storage and happens before the data would take the last byte, which
// stays zero; a growth that fails changes nothing. Large storage comes as fresh zero pages that
// cost nothing until they are written, so room that is never used is free.

#include "ByteBuffer.h"

#include <cstdlib>
#include <cstring>

#include "ERR.h"
#include "Memory.h"

namespace {

const char kModule[] = "ByteBuffer";

// Storage of PL_LARGE_BLOCK_MIN bytes and more is a large block (Memory.h); its size tells.
void FreeStorage(char *data, int32_t capacity) {
    if (capacity >= PL_LARGE_BLOCK_MIN)
        PL_LargeFree(data, static_cast<size_t>(capacity));
    else
        free(data);
}

// Moves the data into zero-filled storage of capacity bytes; false when it cannot be had.
bool Resize(ByteBuffer *buffer, int32_t capacity) {
    size_t size = static_cast<size_t>(capacity);
    char *data = static_cast<char *>(capacity >= PL_LARGE_BLOCK_MIN ? PL_LargeAlloc(size) : calloc(size, 1));
    if (!data) return false;
    // Only the data moves: everything after it is zero in the old storage and the new.
    memcpy(data, buffer->data, static_cast<size_t>(buffer->length));
    FreeStorage(buffer->data, buffer->capacity);
    buffer->data = data;
    buffer->capacity = capacity;
    return true;
}

// Doubles the storage (or takes the rest of the 32-bit range). Returns false, with the buffer
// unchanged, when it cannot.
bool Grow(ByteBuffer *buffer, const char *operation) {
    int32_t capacity = buffer->capacity <= INT32_MAX / 2 ? buffer->capacity * 2 : INT32_MAX;
    if (capacity <= buffer->capacity) return false;
    if (!Resize(buffer, capacity)) {
        ERR_OutOfMemory(kModule, operation);
        return false;
    }
    return true;
}

bool IsFormSafe(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' ||
           c == '-' || c == '.' || c == '@' || c == '_';
}

}  // namespace

ByteBuffer *ByteBuffer_new(void) {
    auto *buffer = static_cast<ByteBuffer *>(calloc(1, sizeof(ByteBuffer)));
    char *data = static_cast<char *>(calloc(BYTEBUFFER_START, 1));
    if (!buffer || !data) {
        free(buffer);
        free(data);
        ERR_OutOfMemory(kModule, "ByteBuffer_new");
        return nullptr;
    }
    buffer->data = data;
    buffer->capacity = BYTEBUFFER_START;
    return buffer;
}

void ByteBuffer_free(ByteBuffer *buffer) {
    if (!buffer) return;
    FreeStorage(buffer->data, buffer->capacity);
    free(buffer);
}

int ByteBuffer_reserve(ByteBuffer *buffer, int32_t capacity) {
    if (!buffer) return -1;
    if (capacity > BYTEBUFFER_RESERVE_MAX) capacity = BYTEBUFFER_RESERVE_MAX;
    if (capacity <= buffer->capacity) return 0;
    size_t rounded = PL_LargeBlockSize(size_t(capacity));
    if (rounded <= size_t(INT32_MAX)) capacity = int32_t(rounded);
    return Resize(buffer, capacity) ? 0 : -1;
}

int ByteBuffer_putc(ByteBuffer *buffer, int byte) {
    if (!buffer) return -1;
    if (buffer->length + 1 >= buffer->capacity && !Grow(buffer, "ByteBuffer_putc")) return -1;
    buffer->data[buffer->length++] = static_cast<char>(byte);
    return 0;
}

int ByteBuffer_write(ByteBuffer *buffer, const void *bytes, int32_t count) {
    if (!buffer || (!bytes && count > 0)) return -1;
    const char *p = static_cast<const char *>(bytes);
    while (count > 0) {
        int32_t room = buffer->capacity - 1 - buffer->length;
        if (room <= 0) {
            if (!Grow(buffer, "ByteBuffer_write")) return -1;
            continue;
        }
        int32_t n = count < room ? count : room;
        memcpy(buffer->data + buffer->length, p, static_cast<size_t>(n));
        buffer->length += n;
        p += n;
        count -= n;
    }
    return 0;
}

int ByteBuffer_putFormEncoded(ByteBuffer *buffer, const void *bytes, int32_t count) {
    if (!buffer || (!bytes && count > 0)) return -1;
    static const char hex[] = "0123456789abcdef";
    const unsigned char *p = static_cast<const unsigned char *>(bytes);
    // Encoded bytes are staged locally and written in runs, so no byte waits on a growth check.
    char staged[512];
    int32_t used = 0;
    for (int32_t i = 0; i < count; ++i) {
        unsigned char c = p[i];
        if (c == ' ') {
            staged[used++] = '+';
        } else if (IsFormSafe(c)) {
            staged[used++] = static_cast<char>(c);
        } else {
            staged[used++] = '%';
            staged[used++] = hex[c >> 4];
            staged[used++] = hex[c & 15];
        }
        if (used > static_cast<int32_t>(sizeof staged) - 3) {
            if (ByteBuffer_write(buffer, staged, used) != 0) return -1;
            used = 0;
        }
    }
    return used > 0 ? ByteBuffer_write(buffer, staged, used) : 0;
}

void ByteBuffer_reset(ByteBuffer *buffer) {
    if (!buffer) return;
    buffer->length = 0;
    memset(buffer->data, 0, static_cast<size_t>(buffer->capacity));
}

char *ByteBuffer_data(ByteBuffer *buffer) { return buffer ? buffer->data : nullptr; }

int32_t ByteBuffer_length(const ByteBuffer *buffer) { return buffer ? buffer->length : 0; }
