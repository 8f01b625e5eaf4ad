// pximg.cpp — shows exactly what the browser's image decoders make of a file.
//
// pximg FILE decodes a GIF or an X bitmap with the same decoder the browser uses and writes
// the first image as a binary PPM (P6) on standard output. A file that starts with "GIF" goes
// to the GIF decoder, anything else to the XBM decoder. Data that cannot be decoded gives a
// message on standard error and exit status 1; an image whose data ends early is written as
// the browser would show it (undecoded pixels in colour 0, or white), with a warning.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "GIF.h"
#include "XBM.h"

namespace {

// Reads the whole file; the buffer is not cleared first, its bytes come straight from the
// file.
bool readFile(const char *path, std::unique_ptr<unsigned char[]> &data, size_t &length) {
    FILE *f = fopen(path, "rb");
    if (!f) return false;
    size_t capacity = 1 << 16;
    if (fseek(f, 0, SEEK_END) == 0) {
        long size = ftell(f);
        if (size > 0) capacity = (size_t)size + 1;  // one more, to see the end in one read
    }
    rewind(f);
    data.reset(new unsigned char[capacity]);
    length = 0;
    size_t n;
    while ((n = fread(data.get() + length, 1, capacity - length, f)) > 0) {
        length += n;
        if (length == capacity) {  // a file that grew, or a pipe
            std::unique_ptr<unsigned char[]> bigger(new unsigned char[capacity * 2]);
            memcpy(bigger.get(), data.get(), length);
            data = std::move(bigger);
            capacity *= 2;
        }
    }
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}

// Writes the picture top row first, one RGB triple per pixel. Each pixel is stored as 4 bytes
// of a packed colour and the next pixel overwrites the fourth: one store per pixel.
bool writePPM(const DecodedImage &image, FILE *out) {
    const size_t width = (size_t)image.width, height = (size_t)image.height;
    if (fprintf(out, "P6\n%d %d\n255\n", image.width, image.height) < 0) return false;
    unsigned char packed[256][4];
    for (int i = 0; i < 256; i++) {
        packed[i][0] = image.palette[i].red;
        packed[i][1] = image.palette[i].green;
        packed[i][2] = image.palette[i].blue;
        packed[i][3] = 0;
    }
    std::vector<unsigned char> row(width * 3 + 1);
    for (size_t y = 0; y < height; y++) {
        const unsigned char *src = image.pixels.get() + (height - 1 - y) * image.stride;
        unsigned char *dst = row.data();
        if (image.monochrome) {
            for (size_t x = 0; x < width; x++, dst += 3)
                memcpy(dst, packed[(src[x >> 3] >> (7 - (x & 7))) & 1], 4);
        } else {
            for (size_t x = 0; x < width; x++, dst += 3) memcpy(dst, packed[src[x]], 4);
        }
        if (fwrite(row.data(), 1, width * 3, out) != width * 3) return false;
    }
    return fflush(out) == 0;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2 || argv[1][0] == '\0') {
        fprintf(stderr, "usage: pximg FILE > picture.ppm\n"
                        "Decodes the first image of a GIF or XBM file as the browser does and\n"
                        "writes it as a binary PPM on standard output.\n");
        return 2;
    }
    const char *path = argv[1];
    std::unique_ptr<unsigned char[]> data;
    size_t length = 0;
    if (!readFile(path, data, length)) {
        fprintf(stderr, "pximg: %s: %s\n", path, strerror(errno));
        return 1;
    }
    const bool gif = length >= 3 && memcmp(data.get(), "GIF", 3) == 0;
    DecodedImage image = gif ? GIF_decode(data.get(), length)
                             : XBM_decode((const char *)data.get(), length);
    switch (image.state) {
    case IMAGE_DECODE_LOADED:
        break;
    case IMAGE_DECODE_PARTIAL:
        fprintf(stderr, "pximg: %s: warning: %s; the pixels after that are written as 0\n",
                path, image.error);
        break;
    case IMAGE_DECODE_FAILED:
    case IMAGE_DECODE_NO_MEMORY:
        if (gif)
            fprintf(stderr, "pximg: %s: cannot decode: %s\n", path, image.error);
        else
            fprintf(stderr, "pximg: %s: cannot decode as an X bitmap (nor is it a GIF): %s\n", path, image.error);
        return 1;
    }
    static char buffer[1 << 20];
    setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    if (!writePPM(image, stdout)) {
        fprintf(stderr, "pximg: writing the picture: %s\n", strerror(errno));
        return 1;
    }
    return 0;
}
