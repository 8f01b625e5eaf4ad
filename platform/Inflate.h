// Inflate.h — decompression of compressed bodies (gzip, and deflate with or without its zlib
// wrapper), through zlib on every platform (the Windows build links Debian's mingw-w64 zlib).
//
// The caller pushes the compressed bytes in as they come and takes the decompressed ones out
// in blocks of its own size, so it can stop after any block (a size limit, a cancel) without
// decompressing the rest.
#pragma once

#include <cstddef>

enum PL_InflateFormat {
    PL_INFLATE_GZIP = 1,
    PL_INFLATE_DEFLATE = 2,  // zlib-wrapped as the standard says, or bare as some servers send it
};

enum PL_InflateResult {
    PL_INFLATE_MORE = 0,    // every input byte is taken and the output block was not filled
    PL_INFLATE_FULL = 1,    // the output block is full: call again with the rest of the input
    PL_INFLATE_END = 2,     // the compressed stream has ended (bytes after it are not taken)
    PL_INFLATE_ERROR = -1,  // the data is no compressed stream of its format
};

struct PL_Inflater;

// A new decompressor, or null when out of memory.
PL_Inflater *PL_InflateNew(int format);
// Takes bytes from in (inSize of them) and writes decompressed bytes to out (outSize room).
// *used tells how many input bytes were taken, *made how many output bytes were written.
int PL_InflateRun(PL_Inflater *inflater, const char *in, size_t inSize, size_t *used, char *out,
                  size_t outSize, size_t *made);
void PL_InflateFree(PL_Inflater *inflater);
