// ByteBuffer.h — growable byte buffer for page sources, text accumulators and form data.
//
// The storage is zero-filled and always keeps at least one zero byte after the data (it grows
// before the last byte would be used), so the data of a buffer into which no zero byte was
// written can always be read as a NUL-terminated text.
#pragma once

#include <cstdint>

enum { BYTEBUFFER_START = 16384 };

struct ByteBuffer {
    char *data;        // the storage, capacity bytes
    int32_t length;    // bytes in use
    int32_t capacity;  // size of the storage
};

// A new empty buffer of BYTEBUFFER_START zero bytes, or null when memory cannot be had.
ByteBuffer *ByteBuffer_new(void);

// Frees the storage and the buffer (null is fine).
void ByteBuffer_free(ByteBuffer *buffer);

// Makes room for at least capacity bytes in all (one of them the zero after the data), but
// for no more than BYTEBUFFER_RESERVE_MAX, without writing anything, so that data of a known
// size goes in with few growths on the way. A size announced from outside may be a lie: room
// beyond the cap is only taken as data arrives. Returns 0, or -1 when the room cannot be had;
// the buffer is then unchanged and nothing is reported, since writing still grows it as
// needed.
enum { BYTEBUFFER_RESERVE_MAX = 2 << 20 };
int ByteBuffer_reserve(ByteBuffer *buffer, int32_t capacity);

// Appends one byte. Returns 0, or -1 when the storage cannot grow (the buffer is unchanged).
int ByteBuffer_putc(ByteBuffer *buffer, int byte);

// Appends count bytes. Returns 0, or -1 when the storage cannot grow; the bytes that fitted
// before that stay written.
int ByteBuffer_write(ByteBuffer *buffer, const void *bytes, int32_t count);

// Appends count bytes in application/x-www-form-urlencoded form: space as "+", letters, digits
// and "*-.@_" as they are, every other byte as "%" and two lower-case hexadecimal digits.
// Returns 0 or the first error, as ByteBuffer_write.
int ByteBuffer_putFormEncoded(ByteBuffer *buffer, const void *bytes, int32_t count);

// Empties the buffer and zero-fills the whole storage; the capacity stays.
void ByteBuffer_reset(ByteBuffer *buffer);

// The storage (owned by the buffer, moved by growth) and the number of bytes in use.
char *ByteBuffer_data(ByteBuffer *buffer);
int32_t ByteBuffer_length(const ByteBuffer *buffer);
