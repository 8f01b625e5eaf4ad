// GIF.cpp — decodes the first image of a GIF87a/GIF89a file into 8-bit palette indices.
//
// The LZW decoder keeps no prefix chains: every table code stands for a string that has
// already been written to the output, so the table holds where it was written and how long it
// is, and a code is decoded by copying those bytes forward, eight at a time. The code reader is
// a bit cursor over a window of whole sub-blocks, refilled as it empties. The pixels go
// straight into the picture in delivery order, and the rows are then moved to their bottom-up
// (and, when interlaced, de-interlaced) places; only widths that need row padding go through a
// second buffer.

#include "GIF.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "ERR.h"

namespace {

// The LZW string copies move 8 bytes at a time and may write up to 7 bytes past the end of
// the picture; buffers that receive them are this much longer.
const size_t kSlack = 16;
const unsigned kMaxCodes = 4096;  // codes are at most 12 bits wide

struct Input {
    const unsigned char *data;
    size_t length;
    size_t pos;

    size_t remaining() const { return length - pos; }
    int byte() { return pos < length ? data[pos++] : -1; }
    bool take(unsigned char *dst, size_t n) {
        if (n > remaining()) return false;
        memcpy(dst, data + pos, n);
        pos += n;
        return true;
    }
};

unsigned le16(const unsigned char *p) { return p[0] | (unsigned)p[1] << 8; }

bool readColourTable(Input &in, ImageColour *table, unsigned entries) {
    unsigned char rgb[3 * 256];
    if (!in.take(rgb, 3 * entries)) return false;
    for (unsigned i = 0; i < entries; i++) table[i] = {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]};
    return true;
}

// Skips data sub-blocks up to and including the zero-length one; false when the data ends
// first.
bool skipSubBlocks(Input &in) {
    for (;;) {
        int n = in.byte();
        if (n < 0) return false;
        if (n == 0) return true;
        if ((size_t)n > in.remaining()) {
            in.pos = in.length;
            return false;
        }
        in.pos += n;
    }
}

inline uint32_t load32le(const unsigned char *p) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
#else
    return p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
#endif
}

// Copies n bytes of an earlier string forward. The source string ends at or before dst, so
// the bytes it needs are never ones this copy writes; each 8-byte step goes through a
// register, and the up to 7 bytes written past dst + n are overwritten by what follows.
inline void copyString(unsigned char *dst, const unsigned char *src, size_t n) {
    for (size_t i = 0; i < n; i += 8) {
        uint64_t v;
        memcpy(&v, src + i, 8);
        memcpy(dst + i, &v, 8);
    }
}

enum LzwOutcome { LZW_COMPLETE, LZW_ENDED, LZW_CORRUPT };

// The LZW decoder of one image: its code table and a window onto the image data.
class LzwDecoder {
  public:
    LzwDecoder(Input &in, unsigned minSize) : in_(in), minSize_(minSize) {}

    // Decodes the image data into out[0 .. total), which must have kSlack bytes to spare.
    // Returns the number of pixels written; the bytes after them are not defined.
    size_t decode(unsigned char *out, size_t total, LzwOutcome *outcome);

  private:
    enum { kWindow = 16384 };
    struct Code {
        const unsigned char *string;  // where its string was written (or a literal)
        uint32_t length;              // 0 for the clear and end codes
    };

    bool refill(size_t &bit);

    Input &in_;
    const unsigned minSize_;
    Code table_[kMaxCodes];
    unsigned char literals_[2048 + 8];  // the one-byte strings of the literal codes
    // Whole data sub-blocks gathered from the input (what a code needs may straddle two of
    // them), followed by 4 zero bytes so a code is always read as one 32-bit load.
    unsigned char window_[kWindow + 4];
    size_t windowBits_ = 0;
    bool finished_ = false;  // the zero-length sub-block or the end of the data was met
};

// Keeps the unread bytes of the window from bit on, appends the sub-blocks that fit behind
// them (what there is of one cut short by the end of the data), and moves bit along. False
// when no new byte came.
bool LzwDecoder::refill(size_t &bit) {
    if (finished_) return false;
    const size_t keep = windowBits_ / 8 - bit / 8;
    memmove(window_, window_ + bit / 8, keep);
    bit &= 7;
    size_t have = keep;
    while (have + 255 <= kWindow) {
        int n = in_.byte();
        if (n <= 0) {
            finished_ = true;
            break;
        }
        size_t take = std::min((size_t)n, in_.remaining());
        memcpy(window_ + have, in_.data + in_.pos, take);
        in_.pos += take;
        have += take;
        if (take < (size_t)n) {
            finished_ = true;
            break;
        }
    }
    memset(window_ + have, 0, 4);
    windowBits_ = have * 8;
    return have > keep;
}

size_t LzwDecoder::decode(unsigned char *out, size_t total, LzwOutcome *outcome) {
    // Minimum code sizes of 12 or more leave no room for table codes; 0 has none at all.
    if (minSize_ < 1 || minSize_ > 11) {
        *outcome = LZW_CORRUPT;
        return 0;
    }
    const unsigned clear = 1u << minSize_, endCode = clear + 1;
    for (unsigned c = 0; c < clear; c++) {
        literals_[c] = (unsigned char)c;
        table_[c] = {&literals_[c], 1};
    }
    table_[clear] = table_[endCode] = {nullptr, 0};

    unsigned size = minSize_ + 1, limit = 1u << size, mask = limit - 1, next = clear + 2;
    const unsigned char *oldString = nullptr;
    uint32_t oldLength = 0;  // 0: no code since the last clear
    size_t bit = 0, cur = 0;
    *outcome = LZW_ENDED;
    while (cur < total) {
        while (bit + size > windowBits_)
            if (!refill(bit)) return cur;
        unsigned code = (load32le(window_ + (bit >> 3)) >> (bit & 7)) & mask;
        bit += size;
        const size_t room = total - cur;
        uint32_t length;
        if (code < next) {
            const Code entry = table_[code];
            length = entry.length;
            if (length == 0) {
                if (code == endCode) return cur;
                size = minSize_ + 1;
                limit = 1u << size;
                mask = limit - 1;
                next = clear + 2;
                oldLength = 0;
                continue;
            }
            copyString(out + cur, entry.string, std::min<size_t>(length, room));
        } else if (code == next && oldLength != 0) {
            // The code being defined: the previous string and its own first byte.
            length = oldLength + 1;
            copyString(out + cur, oldString, std::min<size_t>(oldLength, room));
            if (length <= room) out[cur + oldLength] = oldString[0];
        } else {
            // Beyond the next free code, or a table code straight after a clear.
            *outcome = LZW_CORRUPT;
            return cur;
        }
        if (oldLength != 0 && next < kMaxCodes) {
            table_[next] = {oldString, oldLength + 1};
            if (++next >= limit && size < 12) {
                size++;
                limit <<= 1;
                mask = limit - 1;
            }
        }
        oldString = out + cur;
        oldLength = length;
        cur += std::min<size_t>(length, room);
    }
    *outcome = LZW_COMPLETE;
    return cur;
}

// Where each row of the data goes: memory row (bottom-up) of the n-th row delivered.
void rowTargets(size_t height, bool interlaced, std::vector<size_t> &target) {
    target.clear();
    target.reserve(height);
    static const size_t start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < (interlaced ? 4 : 1); pass++)
        for (size_t y = interlaced ? start[pass] : 0; y < height; y += interlaced ? step[pass] : 1)
            target.push_back(height - 1 - y);
}

// Moves the rows of a picture decoded in delivery order to their memory rows, in place: each
// cycle of the permutation is followed with one spare row.
void placeRowsInPlace(unsigned char *p, size_t width, const std::vector<size_t> &target) {
    const size_t height = target.size();
    std::vector<size_t> source(height);  // the delivered row each memory row receives
    for (size_t r = 0; r < height; r++) source[target[r]] = r;
    std::vector<char> done(height, 0);
    std::unique_ptr<unsigned char[]> spare(new unsigned char[width]);
    for (size_t m = 0; m < height; m++) {
        if (done[m] || source[m] == m) continue;
        memcpy(spare.get(), p + m * width, width);
        size_t j = m;
        for (;;) {
            done[j] = 1;
            size_t k = source[j];
            if (k == m) {
                memcpy(p + j * width, spare.get(), width);
                break;
            }
            memcpy(p + j * width, p + k * width, width);
            j = k;
        }
    }
}

DecodedImage failed(const char *error) {
    DecodedImage image;
    image.state = IMAGE_DECODE_FAILED;
    image.error = error;
    return image;
}

// Decodes one image's data into image->pixels (bottom-up, padded rows). The buffers are not
// cleared first: the decoder writes every pixel it can and clears the rest.
void decodePixels(Input &in, unsigned minSize, bool interlaced, DecodedImage *image) {
    std::unique_ptr<LzwDecoder> lzw(new LzwDecoder(in, minSize));
    const size_t width = (size_t)image->width, height = (size_t)image->height;
    const size_t stride = image->stride, total = width * height;
    std::vector<size_t> target;
    rowTargets(height, interlaced, target);
    LzwOutcome outcome;
    if (stride == width) {
        // Rows need no padding: decode in place, then move the rows where they belong.
        image->pixels = ImageData_allocPixels(total + kSlack);
        if (!image->pixels) throw std::bad_alloc();
        size_t decoded = lzw->decode(image->pixels.get(), total, &outcome);
        memset(image->pixels.get() + decoded, 0, total - decoded);
        placeRowsInPlace(image->pixels.get(), width, target);
    } else {
        ImagePixels linear = ImageData_allocPixels(total + kSlack);
        if (!linear) throw std::bad_alloc();
        size_t decoded = lzw->decode(linear.get(), total, &outcome);
        memset(linear.get() + decoded, 0, total - decoded);
        image->pixels = ImageData_allocPixels(stride * height);
        if (!image->pixels) throw std::bad_alloc();
        for (size_t r = 0; r < height; r++) {
            unsigned char *row = image->pixels.get() + target[r] * stride;
            memcpy(row, linear.get() + r * width, width);
            memset(row + width, 0, stride - width);
        }
    }
    if (outcome == LZW_COMPLETE) {
        image->state = IMAGE_DECODE_LOADED;
    } else {
        image->state = IMAGE_DECODE_PARTIAL;
        image->error = outcome == LZW_ENDED ? "the image data ends early"
                                            : "the image data is corrupt";
    }
}

}  // namespace

DecodedImage GIF_decode(const unsigned char *buffer, size_t length) {
    Input in{buffer, buffer ? length : 0, 0};
    unsigned char header[6], screen[7];
    if (!in.take(header, 6) || memcmp(header, "GIF", 3) != 0) return failed("not a GIF file");
    if (memcmp(header + 3, "87a", 3) != 0 && memcmp(header + 3, "89a", 3) != 0)
        return failed("not a GIF87a or GIF89a file");
    if (!in.take(screen, 7)) return failed("the file ends in its header");
    ImageColour global[256] = {};
    const unsigned globalEntries = 2u << (screen[4] & 7);
    const bool hasGlobal = (screen[4] & 0x80) != 0;
    if (hasGlobal && !readColourTable(in, global, globalEntries))
        return failed("the file ends in its colour table");

    int transparent = -1;  // from a graphic control extension, for the image after it
    for (;;) {
        int introducer = in.byte();
        if (introducer == '!') {
            int label = in.byte();
            if (label < 0) break;
            if (label == 0xF9) {
                int n = in.byte();
                if (n < 0) break;
                unsigned char control[255];
                if (!in.take(control, (size_t)n)) break;
                if (n >= 4) transparent = (control[0] & 1) ? control[3] : -1;
                if (n == 0) continue;  // that was already the terminator
            }
            if (!skipSubBlocks(in)) break;
            continue;
        }
        if (introducer != ',') break;  // the trailer, the end of the data or garbage

        unsigned char descriptor[9];
        if (!in.take(descriptor, 9)) return failed("the file ends in an image descriptor");
        DecodedImage image;
        const char *error = nullptr;
        if (!ImageData_checkSize(le16(descriptor + 4), le16(descriptor + 6), 8, &image.stride,
                                 &error))
            return failed(error);
        image.width = (int)le16(descriptor + 4);
        image.height = (int)le16(descriptor + 6);
        image.transparent = transparent;
        const unsigned packed = descriptor[8];
        if (packed & 0x80) {
            unsigned entries = 1u << ((packed & 7) + 1);
            if (!readColourTable(in, image.palette, entries))
                return failed("the file ends in a colour table");
            image.paletteUsed = (int)entries;
        } else {
            std::copy(global, global + globalEntries, image.palette);
            image.paletteUsed = hasGlobal ? (int)globalEntries : 0;
        }
        int minSize = in.byte();
        if (minSize < 0) return failed("the file ends before the image data");
        try {
            decodePixels(in, (unsigned)minSize, (packed & 0x40) != 0, &image);
        } catch (const std::bad_alloc &) {
            ERR_OutOfMemory("GIF", "GIF_decode");
            image.pixels.reset();
            image.state = IMAGE_DECODE_NO_MEMORY;
            image.error = "not enough memory for the image";
        }
        return image;
    }
    return failed("no image in the file");
}
