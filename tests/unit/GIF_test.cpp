// The GIF decoder: pictures written by ImageMagick decode to their sources pixel for pixel;
// hand-built code streams pin the LZW rules; cut, corrupt and oversized files fail safely.
#include "GIF.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ImageFixtures.h"

namespace {

// Packs LZW codes least significant bit first, at the width the decoder will expect for each,
// into data sub-blocks.
class CodeWriter {
  public:
    explicit CodeWriter(unsigned minSize) : minSize_(minSize) { reset(); }

    unsigned clear() const { return 1u << minSize_; }
    unsigned end() const { return clear() + 1; }

    // Codes are appended above the bits still waiting, and whole bytes are drained from the
    // bottom, so fewer than 8 bits remain after a call. The code must fit the current width:
    // nothing masks it, and extra bits would run into the next code.
    void put(unsigned code) {
        bits_ |= (unsigned long long)code << count_;
        count_ += size_;
        while (count_ >= 8) {
            bytes_.push_back((unsigned char)bits_);
            bits_ >>= 8;
            count_ -= 8;
        }
        // A clear code is written at the old width and takes effect for the code after it, which
        // is why the reset comes after the packing above.
        if (code == clear()) {
            reset();
        } else if (code != end()) {
            // The first code after a clear defines no table entry, since there is no previous
            // string to extend; each later one defines one until the table holds 4096. With a
            // minimum size of 2, next_ starts at 6 and the codes 1, 6, 2 bring it to 8, which no
            // longer fits 3 bits, so the fourth code goes out at 4 bits. The end code changes
            // neither the count nor the width.
            if (!first_ && next_ < 4096 && ++next_ >= (1u << size_) && size_ < 12) size_++;
            first_ = false;
        }
    }

    // The data sub-blocks with their terminator.
    std::string blocks() const {
        // Works on a copy, so asking for the blocks leaves the writer as it was. Leftover bits
        // become one last byte whose unused high bits are 0.
        std::vector<unsigned char> all = bytes_;
        if (count_ > 0) all.push_back((unsigned char)bits_);
        std::string out;
        // A sub-block's length is a single byte, so longer data is split: 300 bytes become blocks
        // of 255 and 45.
        for (size_t i = 0; i < all.size(); i += 255) {
            size_t n = std::min<size_t>(255, all.size() - i);
            out += (char)n;
            out.append((const char *)all.data() + i, n);
        }
        // Adding a char appends one real zero byte, the empty block that ends the data; adding the
        // literal "" or "\0" would append nothing.
        return out + '\0';
    }

  private:
    void reset() {
        // The clear and end codes sit just above the literals, so one more bit than the minimum
        // size is needed from the start. For a minimum size of 2 the literals are 0 to 3, clear is
        // 4, end is 5, and the first free entry is 6 at a width of 3 bits.
        size_ = minSize_ + 1;
        next_ = clear() + 2;
        first_ = true;
    }

    // size_ is the width in bits of the next code to write; next_ is the table entry the decoder
    // will define next. Both must move in step with the decoder, or the codes after a mismatch are
    // read at the wrong width.
    unsigned minSize_, size_ = 0, next_ = 0;
    bool first_ = true;
    std::vector<unsigned char> bytes_;
    // The low count_ bits are packed but not yet written out; the bits above them are 0.
    unsigned long long bits_ = 0;
    int count_ = 0;
};

// Low byte first, as GIF stores its 16-bit numbers: 300 gives 0x2C, 0x01. The braces build the
// string from two chars, so a zero byte is kept as data.
std::string le16(unsigned v) { return std::string{(char)(v & 0xFF), (char)(v >> 8)}; }

// A GIF89a file with a global table of 2^bits grey levels and one image whose LZW data is
// `data` (a minimum code size byte, then sub-blocks), then the trailer.
std::string gifFile(unsigned width, unsigned height, bool interlaced, unsigned bits,
                    const std::string &data, const std::string &beforeImage = "") {
    std::string f = "GIF89a" + le16(width) + le16(height);
    // The high bit announces a global table and the low three bits hold its size exponent less
    // one, so bits must be 1 to 8. For 2 bits the byte is 0x81 and the table has 4 entries.
    f += (char)(0x80 | (bits - 1));
    // The background index and the aspect ratio, both 0. The explicit length is needed because a
    // plain literal would end at its first zero byte.
    f += std::string("\0\0", 2);
    for (unsigned i = 0; i < (1u << bits); i++) f += std::string(3, (char)(i * 16));
    f += beforeImage;
    // The image sits at 0,0 and fills the screen. The flag byte carries the interlace bit alone,
    // so there is no local table and the data follows at once.
    f += ',' + le16(0) + le16(0) + le16(width) + le16(height) + (char)(interlaced ? 0x40 : 0);
    return f + data + ';';
}

// The caller lists the clear and end codes itself, so a test can leave them out or misplace them.
// The minimum size is written as given, including sizes such as 0 or 12 that a decoder must
// refuse.
std::string lzwData(unsigned minSize, const std::vector<unsigned> &codes) {
    CodeWriter w(minSize);
    for (unsigned c : codes) w.put(c);
    return std::string(1, (char)minSize) + w.blocks();
}

// The offset of the first image descriptor of a well-formed file.
size_t descriptorOffset(const std::string &file) {
    const unsigned char packed = (unsigned char)file[10];
    // The signature and screen descriptor take 13 bytes, then comes the global table if its flag
    // is set, at 3 bytes a colour. A flag byte of 0x81 means 4 colours, so 3 << 2 = 12 bytes and a
    // block starting at 25.
    size_t at = 13 + ((packed & 0x80) ? 3u << ((packed & 7) + 1) : 0);
    while (file[at] == '!') {
        // Steps over the '!' and the label. The loop then hops from one sub-block length to the
        // next until it meets the zero terminator, which the increment after it skips.
        at += 2;
        while (file[at] != 0) at += (unsigned char)file[at] + 1;
        at++;
    }
    EXPECT_EQ(',', file[at]);
    return at;
}

// The size is passed along because the files contain zero bytes, and cut files must end exactly
// where the string does.
DecodedImage decode(const std::string &file) {
    return GIF_decode((const unsigned char *)file.data(), file.size());
}

// Pixel indices in the order the image data delivers them (interlaced rows by pass).
std::vector<unsigned> deliveryOrder(const DecodedImage &image, bool interlaced) {
    std::vector<int> rows;
    if (!interlaced) {
        for (int y = 0; y < image.height; y++) rows.push_back(y);
    } else {
        // The four passes of an interlaced GIF: every 8th row from 0, every 8th from 4, every 4th
        // from 2, every 2nd from 1. A height of 9 gives 0, 8, 4, 2, 6, 1, 3, 5, 7; passes that
        // start beyond the last row add nothing.
        const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        for (int p = 0; p < 4; p++)
            for (int y = start[p]; y < image.height; y += step[p]) rows.push_back(y);
    }
    std::vector<unsigned> out;
    for (int y : rows)
        for (int x = 0; x < image.width; x++) out.push_back(ImagePixelAt(image, x, y));
    return out;
}

// Rows are padded up to the stride, so a 5-pixel row with a stride of 8 has pad bytes at 5, 6 and
// 7. A failed assertion leaves this helper but not the test that called it.
void expectPadBytesZero(const DecodedImage &image) {
    for (int y = 0; y < image.height; y++)
        for (size_t x = (size_t)image.width; x < image.stride; x++)
            ASSERT_EQ(0, image.pixels[(size_t)y * image.stride + x]) << "pad byte of row " << y;
}

// Leaves a freed block of the given size full of a marker, which the next allocation of
// that size usually gets back: a decoder that does not clear what it did not decode shows it.
void dirtyTheHeap(size_t size) {
    std::unique_ptr<unsigned char[]> block(new unsigned char[size]);
    memset(block.get(), 0xCD, size);
}

}  // namespace

TEST(GIF, DecodesImageMagickPicturesToTheirSources) {
    struct Case { const char *gif, *source; };
    const Case cases[] = {
        {"colours-2.gif", "colours-2.ppm"},     {"colours-4.gif", "colours-4.ppm"},
        {"colours-8.gif", "colours-8.ppm"},     {"colours-16.gif", "colours-16.ppm"},
        {"colours-32.gif", "colours-32.ppm"},   {"colours-64.gif", "colours-64.ppm"},
        {"colours-128.gif", "colours-128.ppm"}, {"colours-256.gif", "colours-256.ppm"},
        {"plain.gif", "plain.ppm"},             {"wide.gif", "wide.ppm"},
        {"interlaced.gif", "plain.ppm"},        {"interlaced-wide.gif", "wide.ppm"},
        {"local-table.gif", "colours-16.ppm"},
        // Two frames on a 40×30 screen: only the first, at its own 20×10 size, counts.
        {"frames.gif", "frame-first.ppm"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.gif);
        SourcePicture source = ReadSourcePicture(c.source);
        DecodedImage image = decode(ReadImageFixture(c.gif));
        ASSERT_EQ(IMAGE_DECODE_LOADED, image.state) << (image.error ? image.error : "");
        EXPECT_EQ(nullptr, image.error);
        // Sizes are asserted, not merely expected, because the loops below index the source
        // samples by the decoded image's coordinates.
        ASSERT_EQ(source.width, image.width);
        ASSERT_EQ(source.height, image.height);
        EXPECT_EQ(0, image.monochrome);
        // Rounds the width up to a multiple of 4, so 61 becomes 64.
        EXPECT_EQ(((size_t)source.width + 3) & ~(size_t)3, image.stride);
        for (int y = 0; y < image.height; y++)
            for (int x = 0; x < image.width; x++) {
                // Compared as colours through the palette, not as indices, because an encoder may
                // put its colours in a different order from the source.
                const ImageColour &got = image.palette[ImagePixelAt(image, x, y)];
                const unsigned char *want = &source.samples[3 * ((size_t)y * source.width + x)];
                ASSERT_TRUE(got.red == want[0] && got.green == want[1] && got.blue == want[2])
                    << "pixel " << x << "," << y;
            }
        expectPadBytesZero(image);
    }
}

TEST(GIF, PaletteIsTheImagesOwnTableThenBlack) {
    DecodedImage global = decode(ReadImageFixture("colours-16.gif"));
    DecodedImage local = decode(ReadImageFixture("local-table.gif"));
    ASSERT_EQ(IMAGE_DECODE_LOADED, local.state);
    EXPECT_EQ(16, global.paletteUsed);
    EXPECT_EQ(16, local.paletteUsed);
    for (int i = 0; i < 256; i++) {
        // The local table is the global table of colours-16.gif; its own global table, all
        // (1,2,3), must not show.
        EXPECT_EQ(global.palette[i].red, local.palette[i].red) << i;
        EXPECT_EQ(global.palette[i].green, local.palette[i].green) << i;
        EXPECT_EQ(global.palette[i].blue, local.palette[i].blue) << i;
        // A table of 16 colours leaves entries 16 to 255 unused; they must read as black, so that
        // a stray index still yields a defined colour.
        if (i >= 16) {
            EXPECT_TRUE(local.palette[i].red == 0 && local.palette[i].green == 0 &&
                        local.palette[i].blue == 0)
                << "entry " << i << " is not black";
        }
    }
}

TEST(GIF, KeepsTheTransparentIndexAndThePixelsUnderIt) {
    SourcePicture source = ReadSourcePicture("transparent.ppm");
    DecodedImage image = decode(ReadImageFixture("transparent.gif"));
    ASSERT_EQ(IMAGE_DECODE_LOADED, image.state);
    // Asserted before the loop, where the index is cast to unsigned: a -1 for "none" would turn
    // into a huge number there.
    ASSERT_GE(image.transparent, 0);
    int transparentPixels = 0;
    for (int y = 0; y < image.height; y++)
        for (int x = 0; x < image.width; x++) {
            const unsigned char *want = &source.samples[3 * ((size_t)y * source.width + x)];
            unsigned index = ImagePixelAt(image, x, y);
            if (want[0] == 185 && want[1] == 216 && want[2] == 109) {  // made transparent
                EXPECT_EQ((unsigned)image.transparent, index) << x << "," << y;
                transparentPixels++;
            } else {
                const ImageColour &got = image.palette[index];
                EXPECT_TRUE(got.red == want[0] && got.green == want[1] && got.blue == want[2]);
            }
        }
    // Without this the test could pass on a picture in which the transparent colour does not
    // occur.
    EXPECT_GT(transparentPixels, 0);
    EXPECT_EQ(-1, decode(ReadImageFixture("plain.gif")).transparent);
}

TEST(GIF, ExtensionsBeforeTheImageChangeNothing) {
    const std::string original = ReadImageFixture("plain.gif");
    size_t control = original.find("\x21\xF9\x04");
    ASSERT_NE(std::string::npos, control);
    std::string without = original;
    // The whole control extension is 8 bytes: introducer, label, length, 4 data bytes and the
    // terminator.
    without.erase(control, 8);
    std::string extra = original;
    // The lengths are given because the blocks contain zero bytes. "abc" is a separate literal
    // since a, b and c are hex digits and would be swallowed by the \x03 escape before them. The
    // short control block sets its low flag bit but has no room for a transparent index, so the
    // picture must still report -1.
    extra.insert(control, std::string("\x21\xFE\x05hello\x03" "abc\x00", 13) +  // comment
                              std::string("\x21\x01\x02xy\x00", 6) +         // plain text
                              std::string("\x21\xF9\x02\x01\x00\x00", 6));   // short control
    DecodedImage reference = decode(original);
    ASSERT_EQ(IMAGE_DECODE_LOADED, reference.state);
    for (const std::string &variant : {without, extra}) {
        DecodedImage image = decode(variant);
        ASSERT_EQ(IMAGE_DECODE_LOADED, image.state);
        ASSERT_EQ(reference.width, image.width);
        EXPECT_EQ(0, memcmp(reference.pixels.get(), image.pixels.get(),
                            reference.stride * (size_t)reference.height));
        EXPECT_EQ(0, memcmp(reference.palette, image.palette, sizeof image.palette));
        EXPECT_EQ(-1, image.transparent);
    }
}

TEST(GIF, InterlacedRowsLandInTheirPasses) {
    // Row n of the data holds the value n; the passes put it at row 0, 8, 4, 2, 6, 1, 3, ...
    for (unsigned height : {1u, 2u, 3u, 9u, 12u}) {
        // With a minimum size of 4, 16 is the clear code and 17 the end code. The largest row
        // value used is 11, so each pixel can be sent as a literal.
        std::vector<unsigned> codes = {16};
        for (unsigned n = 0; n < height; n++)
            for (int x = 0; x < 3; x++) codes.push_back(n);
        codes.push_back(17);
        DecodedImage image = decode(gifFile(3, height, true, 4, lzwData(4, codes)));
        ASSERT_EQ(IMAGE_DECODE_LOADED, image.state) << height;
        std::vector<unsigned> delivered = deliveryOrder(image, true);
        for (unsigned i = 0; i < delivered.size(); i++)
            ASSERT_EQ(i / 3, delivered[i]) << "height " << height << ", pixel " << i;
        expectPadBytesZero(image);
    }
    // A height of 3 leaves the second pass empty, since it starts at row 4. The passes therefore
    // visit rows 0, 2, 1, and the data 1, 2, 3 ends up as 1, 3, 2 from top to bottom.
    DecodedImage three = decode(gifFile(1, 3, true, 2, lzwData(2, {4, 1, 2, 3, 5})));
    EXPECT_EQ(1u, ImagePixelAt(three, 0, 0));
    EXPECT_EQ(3u, ImagePixelAt(three, 0, 1));
    EXPECT_EQ(2u, ImagePixelAt(three, 0, 2));
}

TEST(GIF, CodesGrowToTwelveBitsAndStayThereUntilAClear) {
    // 5000 literal codes fill the table (4096 entries) and go on at 12 bits; after the clear
    // the codes are 3 bits wide again.
    std::vector<unsigned> codes = {4}, want;
    // The first literal adds no entry and the next 4090 fill entries 6 to 4095, so the last 909 of
    // the 5000 arrive with the table full. A decoder that kept adding entries or widened to 13
    // bits would lose its place here.
    for (unsigned i = 0; i < 5000; i++) codes.push_back(i % 4), want.push_back(i % 4);
    codes.push_back(4);
    // The sequence runs backwards after the clear, so these pixels differ from a mere continuation
    // of the earlier pattern. Together the two runs make 5100 pixels, exactly 100 × 51.
    for (unsigned i = 0; i < 100; i++) codes.push_back(3 - i % 4), want.push_back(3 - i % 4);
    codes.push_back(5);
    DecodedImage image = decode(gifFile(100, 51, false, 2, lzwData(2, codes)));
    ASSERT_EQ(IMAGE_DECODE_LOADED, image.state);
    EXPECT_EQ(want, deliveryOrder(image, false));
}

TEST(GIF, TableCodesRepeatEarlierStrings) {
    // 6 and 8 are used as they are being defined (the previous string and its own first
    // byte: "1 1", "2 2"); 7 was defined as "1 1" and the 2 after it. 8 is the first 4-bit code.
    DecodedImage image = decode(gifFile(3, 3, false, 2, lzwData(2, {4, 1, 6, 2, 8, 7, 5})));
    ASSERT_EQ(IMAGE_DECODE_LOADED, image.state);
    // Code by code: 1 gives "1", 6 gives "1 1", 2 gives "2", 8 gives "2 2" and 7 gives "1 1 2",
    // which makes the nine pixels of the 3 × 3 image.
    EXPECT_EQ((std::vector<unsigned>{1, 1, 1, 2, 2, 2, 1, 1, 2}), deliveryOrder(image, false));
}

TEST(GIF, CorruptOrShortCodeStreamsKeepWhatCameBefore) {
    struct Case {
        const char *what;
        unsigned minSize;
        std::vector<unsigned> codes;
        std::vector<unsigned> want;  // the first pixels; the rest must be 0
        const char *error;
    };
    // After a clear and one literal the next free entry is 6, so 7 refers to nothing. In the
    // second case 6 had been defined, but the second clear emptied the table. A minimum size of 12
    // would start at 13 bits, above the 12-bit limit.
    const Case cases[] = {
        {"code beyond the next free one", 2, {4, 1, 7}, {1}, "the image data is corrupt"},
        {"table code right after a clear", 2, {4, 1, 2, 4, 6}, {1, 2}, "the image data is corrupt"},
        {"end code before the last pixel", 2, {4, 3, 3, 5}, {3, 3}, "the image data ends early"},
        {"data without an end code", 2, {4, 2, 2, 2}, {2, 2, 2}, "the image data ends early"},
        {"minimum code size 12", 12, {4096, 1, 1}, {}, "the image data is corrupt"},
        {"minimum code size 0", 0, {1, 0, 0}, {}, "the image data is corrupt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The image has 20 pixels, more than the streams in the cases deliver, so there is always
        // an undecoded remainder to check.
        std::string file = gifFile(5, 4, false, 2, lzwData(c.minSize, c.codes));
        dirtyTheHeap(20 + 16);
        DecodedImage image = decode(file);
        ASSERT_EQ(IMAGE_DECODE_PARTIAL, image.state);
        EXPECT_STREQ(c.error, image.error);
        ASSERT_EQ(5, image.width);
        std::vector<unsigned> got = deliveryOrder(image, false), want = c.want;
        // The expected pixels are extended with zeros to the full 20, so the one comparison covers
        // both the decoded part and the untouched rest.
        want.resize(got.size(), 0);
        EXPECT_EQ(want, got);
        expectPadBytesZero(image);
    }
}

TEST(GIF, CutFilesShowTheRowsDecodedSoFarOnZeros) {
    // Every cut inside the image data gives a partial picture: the pixels in the order they
    // were delivered agree with the whole file's up to some point and are 0 after it, and a
    // longer cut never gives fewer. Longest cuts first, so a decoder that reused a stale
    // buffer would show the previous cut's pixels.
    for (const char *name : {"plain.gif", "wide.gif", "interlaced.gif", "interlaced-wide.gif"}) {
        SCOPED_TRACE(name);
        const bool interlaced = strncmp(name, "interlaced", 10) == 0;
        const std::string file = ReadImageFixture(name);
        DecodedImage whole = decode(file);
        ASSERT_EQ(IMAGE_DECODE_LOADED, whole.state);
        const std::vector<unsigned> reference = deliveryOrder(whole, interlaced);
        const size_t bytes = whole.stride * (size_t)whole.height;
        // The descriptor takes 10 bytes and the minimum code size one more. Cuts before this point
        // fail outright and are covered by the refusal test.
        const size_t dataStart = descriptorOffset(file) + 10 + 1;  // minimum code size
        size_t previousGood = reference.size();
        for (size_t cut = file.size() - 3; cut >= dataStart; cut--) {
            dirtyTheHeap(bytes);
            dirtyTheHeap(reference.size() + 16);
            DecodedImage image = decode(file.substr(0, cut));
            std::vector<unsigned> got = deliveryOrder(image, interlaced);
            // Once the pixels are complete the picture counts as loaded even without its end code.
            // Such cuts leave previousGood at the full count.
            if (image.state == IMAGE_DECODE_LOADED) {  // only the end code was cut off
                ASSERT_EQ(reference, got) << "cut at " << cut;
                continue;
            }
            ASSERT_EQ(IMAGE_DECODE_PARTIAL, image.state) << "cut at " << cut;
            // Finds the first disagreement with the whole picture. A pixel whose true index is 0
            // agrees even if it was not decoded, so the count may run past the last decoded pixel,
            // but it still cannot grow as the cut gets shorter.
            size_t good = 0;
            while (good < got.size() && got[good] == reference[good]) good++;
            for (size_t i = good; i < got.size(); i++)
                ASSERT_EQ(0u, got[i]) << "cut at " << cut << ", pixel " << i;
            ASSERT_LE(good, previousGood) << "cut at " << cut;
            expectPadBytesZero(image);
            previousGood = good;
        }
        EXPECT_LT(previousGood, 50u);  // the shortest cut decoded next to nothing
    }
}

TEST(GIF, RefusesWhatIsNotAnImageItCanHold) {
    const std::string plain = ReadImageFixture("plain.gif");
    const std::string image1 = lzwData(2, {4, 1, 5});
    const size_t descriptor = descriptorOffset(plain);
    struct Case {
        const char *what;
        std::string file;
        const char *error;
    };
    // The cuts fall at the edges of the format's parts: 11 is inside the 13-byte header,
    // descriptor + 5 is inside the 10-byte descriptor, and descriptor + 10 stops just before the
    // minimum code size. 8192 × 4097 is one row more than the largest size the ImageData test
    // accepts.
    const Case cases[] = {
        {"empty", "", "not a GIF file"},
        {"not a GIF", "\x89PNG\r\n\x1a\n0000000000000", "not a GIF file"},
        {"unknown version", "GIF88a" + plain.substr(6), "not a GIF87a or GIF89a file"},
        {"version in the wrong case", "GIF89A" + plain.substr(6), "not a GIF87a or GIF89a file"},
        {"header cut", plain.substr(0, 11), "the file ends in its header"},
        {"colour table cut", plain.substr(0, 100), "the file ends in its colour table"},
        {"trailer before any image", plain.substr(0, descriptor) + ";", "no image in the file"},
        {"end of data before any image", plain.substr(0, descriptor), "no image in the file"},
        {"unknown block", plain.substr(0, descriptor) + "X", "no image in the file"},
        {"descriptor cut", plain.substr(0, descriptor + 5), "the file ends in an image descriptor"},
        {"no image data", plain.substr(0, descriptor + 10), "the file ends before the image data"},
        {"zero width", gifFile(0, 5, false, 2, image1), "the image has no pixels (a width or height of 0)"},
        {"zero height", gifFile(5, 0, false, 2, image1), "the image has no pixels (a width or height of 0)"},
        {"65535 × 65535", gifFile(65535, 65535, false, 2, image1), "the image is too large"},
        {"8192 × 4097", gifFile(8192, 4097, false, 2, image1), "the image is too large"},
    };
    for (const Case &c : cases) {
        DecodedImage image = decode(c.file);
        EXPECT_EQ(IMAGE_DECODE_FAILED, image.state) << c.what;
        EXPECT_STREQ(c.error, image.error) << c.what;
        EXPECT_EQ(0, image.width) << c.what;
        EXPECT_EQ(0, image.height) << c.what;
        EXPECT_EQ(nullptr, image.pixels.get()) << c.what;
    }
    const std::string local = ReadImageFixture("local-table.gif");
    // The 16-colour local table takes 48 bytes after the descriptor, so keeping 20 of them ends
    // the file inside it.
    DecodedImage cut = decode(local.substr(0, descriptorOffset(local) + 10 + 20));
    EXPECT_EQ(IMAGE_DECODE_FAILED, cut.state);
    EXPECT_STREQ("the file ends in a colour table", cut.error);
    EXPECT_EQ(IMAGE_DECODE_FAILED, GIF_decode(nullptr, 10).state);
}

TEST(GIF, SurvivesDamagedFiles) {
    // Deterministic damage to real files: whatever comes out must be a consistent result.
    unsigned seed = 12345;
    // A fixed seed makes a failure repeatable. The upper 16 bits are returned because the low bits
    // of this kind of generator repeat after short periods.
    auto random = [&seed]() { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (const char *name : {"plain.gif", "interlaced.gif", "colours-2.gif", "frames.gif"}) {
        const std::string original = ReadImageFixture(name);
        for (int round = 0; round < 400; round++) {
            std::string file = original;
            for (int k = random() % 4 + 1; k > 0; k--)
                file[random() % file.size()] = (char)random();
            DecodedImage image = decode(file);
            if (image.state == IMAGE_DECODE_LOADED || image.state == IMAGE_DECODE_PARTIAL) {
                ASSERT_GT(image.width, 0);
                ASSERT_GT(image.height, 0);
                // Widened before multiplying, so that a wrongly accepted size cannot overflow int
                // and slip under the limit.
                ASSERT_LE((long long)image.width * image.height, (long long)IMAGE_MAX_PIXELS);
                ASSERT_NE(nullptr, image.pixels.get());
                // An error text must accompany a partial picture and be absent from a loaded one.
                ASSERT_EQ(image.state == IMAGE_DECODE_LOADED, image.error == nullptr);
            } else {
                ASSERT_EQ(IMAGE_DECODE_FAILED, image.state);
                ASSERT_EQ(0, image.width);
                ASSERT_EQ(nullptr, image.pixels.get());
            }
        }
    }
}

TEST(ImageData, ChecksSizesBeforeAnythingIsAllocated) {
    struct Case { long long width, height; int bits; bool ok; size_t stride; };
    // Strides are whole bytes rounded up to 4: 33 pixels at 1 bit need 5 bytes, so 8. The last
    // size has a product of 1.6e19, beyond a signed 64-bit number, so a check that multiplied
    // before bounding the sides could be fooled.
    const Case cases[] = {
        {1, 1, 8, true, 4},          {5, 3, 8, true, 8},           {64, 2, 8, true, 64},
        {61, 37, 8, true, 64},       {10, 4, 1, true, 4},          {33, 1, 1, true, 8},
        {8192, 4096, 8, true, 8192}, {8192, 4097, 8, false, 0},    {0, 5, 8, false, 0},
        {5, 0, 1, false, 0},         {-3, 5, 8, false, 0},         {65535, 65535, 8, false, 0},
        {1LL << 40, 1, 1, false, 0}, {4000000000LL, 4000000000LL, 8, false, 0},
    };
    for (const Case &c : cases) {
        size_t stride = 0;
        const char *error = nullptr;
        bool ok = ImageData_checkSize(c.width, c.height, c.bits, &stride, &error);
        EXPECT_EQ(c.ok, ok) << c.width << " x " << c.height;
        // The stride is compared for accepted sizes alone; a refused one must set an error text
        // instead.
        if (ok) EXPECT_EQ(c.stride, stride) << c.width << " x " << c.height;
        else EXPECT_NE(nullptr, error);
    }
}
