// pximg.cpp — shows exactly what the browser's image decoders make of a file.
//
// pximg FILE sends a GIF or an X bitmap through the same sink the browser fetches inline
// images with (a stream stack to "www/inline_image" on a request with the browser's
// conversions) and writes the picture that reaches the image record as a binary PPM (P6) on
// standard output. A file that starts with "GIF" goes in as "image/gif", anything else as
// "image/x-xbitmap". Data that cannot be decoded gives a message on standard error and exit
// status 1; an image whose data ends early is written as the browser would show it
// (undecoded pixels in colour 0, or white), with a warning.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#if defined(__unix__)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "FrontEnd.h"
#include "HTAccess.h"
#include "HTFormat.h"
#include "HTInit.h"
#include "ImageCache.h"

namespace {

// The bytes of the file, mapped when it is a regular file (no copy, and the pages come from
// the page cache), else read into memory.
class FileBytes {
  public:
    ~FileBytes() {
#if defined(__unix__)
        if (mapped_) munmap(mapped_, length_);
#endif
    }

    // False, with errno set, when the file cannot be opened or read.
    bool load(const char *path) {
#if defined(__unix__)
        int fd = open(path, O_RDONLY);
        if (fd < 0) return false;
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
            // Populated at once: one call maps every page, where touching them would fault on
            // each in turn.
            int flags = MAP_PRIVATE;
#if defined(MAP_POPULATE)
            flags |= MAP_POPULATE;
#endif
            void *p = mmap(nullptr, (size_t)st.st_size, PROT_READ, flags, fd, 0);
            if (p != MAP_FAILED) {
                mapped_ = p;
                length_ = (size_t)st.st_size;
                close(fd);
                return true;
            }
        }
        close(fd);
#endif
        FILE *f = fopen(path, "rb");
        if (!f) return false;
        unsigned char block[65536];
        size_t n;
        while ((n = fread(block, 1, sizeof block, f)) > 0) read_.insert(read_.end(), block, block + n);
        bool ok = !ferror(f);
        fclose(f);
        length_ = read_.size();
        return ok;
    }

    const unsigned char *data() const {
        return mapped_ ? (const unsigned char *)mapped_ : read_.data();
    }
    size_t length() const { return length_; }

  private:
    void *mapped_ = nullptr;
    std::vector<unsigned char> read_;
    size_t length_ = 0;
};

// Writes the picture top row first, one RGB triple per pixel, in chunks of many rows that go
// to the file without passing through the stream's buffer. Each pixel is stored as the 4
// bytes of a packed colour and the next pixel overwrites the fourth: one store per pixel.
bool writePPM(const InlineImage &image, FILE *out) {
    const size_t width = (size_t)image.width, height = (size_t)image.height;
    if (fprintf(out, "P6\n%d %d\n255\n", image.width, image.height) < 0) return false;
    unsigned char packed[256][4];
    for (int i = 0; i < 256; i++) {
        packed[i][0] = image.colours[i].red;
        packed[i][1] = image.colours[i].green;
        packed[i][2] = image.colours[i].blue;
        packed[i][3] = 0;
    }
    const size_t rowBytes = width * 3;
    const size_t rowsPerChunk = std::max<size_t>(1, (size_t)(256 * 1024) / rowBytes);
    std::vector<unsigned char> chunk(rowsPerChunk * rowBytes + 1);
    size_t filled = 0;
    for (size_t y = 0; y < height; y++) {
        const unsigned char *src = image.bits.get() + (height - 1 - y) * image.stride;
        unsigned char *dst = chunk.data() + filled;
        if (image.monochrome) {
            for (size_t x = 0; x < width; x++, dst += 3)
                memcpy(dst, packed[(src[x >> 3] >> (7 - (x & 7))) & 1], 4);
        } else {
            for (size_t x = 0; x < width; x++, dst += 3) memcpy(dst, packed[src[x]], 4);
        }
        filled += rowBytes;
        if (filled + rowBytes > rowsPerChunk * rowBytes || y + 1 == height) {
            if (fwrite(chunk.data(), 1, filled, out) != filled) return false;
            filled = 0;
        }
    }
    return fflush(out) == 0;
}

// Builds the browser's stream stack for the file's type on a request whose output format is
// "www/inline_image" and feeds it the file in large blocks; the sink delivers the picture to
// the record being loaded when its stream ends. False when no sink could be made.
bool decodeThroughSink(const FileBytes &file, bool gif) {
    HTRequest *request = HTRequest_new();
    if (!request) return false;
    request->output_format = WWW_INLINE_IMAGE();
    HTFormat_initRequest(request->conversions);
    HTContentLength = (int64_t)file.length();
    HTSink *sink = HTStreamStack(HTAtom_for(gif ? "image/gif" : "image/x-xbitmap"), request);
    if (sink) {
        const size_t kBlock = (size_t)1 << 20;
        for (size_t at = 0; at < file.length(); at += kBlock) {
            size_t n = std::min(kBlock, file.length() - at);
            sink->isa->put_block(sink, (const char *)file.data() + at, (int)n);
        }
        sink->isa->free(sink);
    }
    HTContentLength = 0;
    HTRequest_delete(request);
    return sink != nullptr;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2 || argv[1][0] == '\0') {
        fprintf(stderr, "usage: pximg FILE > picture.ppm\n"
                        "Decodes the first image of a GIF or XBM file as the browser does and\n"
                        "writes it as a binary PPM on standard output.\n");
        return 2;
    }
    // pximg asks nothing and writes its failures on standard error.
    FrontEnd table = FrontEnd_unattended();
    if (FrontEnd_register(&table) != 0) return 1;
    const char *path = argv[1];
    FileBytes file;
    if (!file.load(path)) {
        fprintf(stderr, "pximg: %s: %s\n", path, strerror(errno));
        return 1;
    }
    const size_t length = file.length();
    const bool gif = length >= 3 && memcmp(file.data(), "GIF", 3) == 0;

    // The picture arrives in a record of our own, as a fetched one arrives in the cache's.
    InlineImage image;
    InlineImage_setLoading(&image);
    if (!decodeThroughSink(file, gif)) {
        fprintf(stderr, "pximg: out of memory\n");
        return 1;
    }
    InlineImage_setLoading(nullptr);
    if (image.state == IMAGE_LOADED && !image.bits) {
        fprintf(stderr, "pximg: %s: cannot decode: not enough memory for the picture\n", path);
        return 1;
    }
    if (image.state == IMAGE_DELAYED) {
        fprintf(stderr, "pximg: %s: cannot decode: the file could not be kept in memory\n", path);
        return 1;
    }
    if (image.state != IMAGE_LOADED) {
        const char *why = image.decode_error ? image.decode_error : "not a picture";
        if (gif)
            fprintf(stderr, "pximg: %s: cannot decode: %s\n", path, why);
        else
            fprintf(stderr, "pximg: %s: cannot decode as an X bitmap (nor is it a GIF): %s\n", path, why);
        return 1;
    }
    if (image.decoded == IMAGE_DECODE_PARTIAL)
        fprintf(stderr, "pximg: %s: warning: %s; the pixels after that are written as 0\n", path,
                image.decode_error);
    if (!writePPM(image, stdout)) {
        fprintf(stderr, "pximg: writing the picture: %s\n", strerror(errno));
        return 1;
    }
    return 0;
}
