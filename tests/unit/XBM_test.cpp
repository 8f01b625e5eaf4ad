// The XBM decoder: ImageMagick's bitmaps decode to their sources; the header forms people
// write are read; texts that are not bitmaps, or not whole ones, fail or stop safely.
#include "XBM.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ImageFixtures.h"

namespace {

// The length is passed explicitly, so a NUL inside the string is handed to the decoder instead of
// ending the text here.
DecodedImage decode(const std::string &text) { return XBM_decode(text.data(), text.size()); }

// The picture's rows, top first, as strings of '#' (black) and '.' (white).
std::vector<std::string> rowsOf(const DecodedImage &image) {
    // An image of height 0 gives an empty list, so a comparison with expected rows also fails when
    // nothing was decoded.
    std::vector<std::string> rows;
    for (int y = 0; y < image.height; y++) {
        std::string row;
        for (int x = 0; x < image.width; x++) row += ImagePixelAt(image, x, y) ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

// Checks the whole bytes between the pixel data and the end of each row. At width 10 the pixels
// take (10 + 7) / 8 = 2 bytes and the stride is 4, so bytes 2 and 3 must be 0. Unused bits inside
// the last pixel byte are not looked at.
void expectPadBytesZero(const DecodedImage &image) {
    const size_t used = ((size_t)image.width + 7) / 8;
    for (int y = 0; y < image.height; y++)
        for (size_t x = used; x < image.stride; x++)
            ASSERT_EQ(0, image.pixels[(size_t)y * image.stride + x]) << "pad byte of row " << y;
}

}  // namespace

TEST(XBM, DecodesImageMagickBitmapsToTheirSources) {
    for (const char *name : {"bitmap-37x11", "bitmap-10x4"}) {
        SCOPED_TRACE(name);
        SourcePicture source = ReadSourcePicture(std::string(name) + ".pbm");
        DecodedImage image = decode(ReadImageFixture(std::string(name) + ".xbm"));
        ASSERT_EQ(IMAGE_DECODE_LOADED, image.state) << (image.error ? image.error : "");
        ASSERT_EQ(source.width, image.width);
        ASSERT_EQ(source.height, image.height);
        EXPECT_EQ(1, image.monochrome);
        // Whole bytes for the pixels, then rounded up to a multiple of 4. Width 37 needs 5 bytes,
        // and (5 + 3) & ~3 makes a stride of 8.
        EXPECT_EQ(((((size_t)source.width + 7) / 8) + 3) & ~(size_t)3, image.stride);
        for (int y = 0; y < image.height; y++)
            for (int x = 0; x < image.width; x++)
                ASSERT_EQ(source.samples[(size_t)y * source.width + x], ImagePixelAt(image, x, y))
                    << "pixel " << x << "," << y;
        expectPadBytesZero(image);
        // Index 0 is white and index 1 is black, which is the meaning rowsOf relies on when it
        // prints '#' for a set pixel.
        EXPECT_EQ(2, image.paletteUsed);
        EXPECT_TRUE(image.palette[0].red == 255 && image.palette[0].green == 255 &&
                    image.palette[0].blue == 255);
        EXPECT_TRUE(image.palette[1].red == 0 && image.palette[1].green == 0 &&
                    image.palette[1].blue == 0);
    }
    // Width 10: two bytes of data a row, rows of 4 bytes.
    EXPECT_EQ(4u, decode(ReadImageFixture("bitmap-10x4.xbm")).stride);
}

TEST(XBM, ReadsTheHeaderFormsInUse) {
    struct Case {
        const char *what, *text;
        std::vector<std::string> rows;
    };
    // The lowest bit of a value is the leftmost pixel, so 0x0e at width 4 reads ".###". Each row
    // starts with a new value: width 9 takes two bytes, the second giving only its bit 0. In the
    // X10 case a value holds 16 pixels, so width 20 takes two words: 0x8001 sets pixels 0 and 15,
    // and 0x0009 sets pixels 16 and 19.
    const Case cases[] = {
        {"static unsigned char",
         "#define a_width 4\n#define a_height 2\nstatic unsigned char a_bits[] = {\n"
         "   0x01, 0x0e };\n",
         {"#...", ".###"}},
        {"static char, CR LF lines, hot spot and comment lines",
         "/* made by hand */\r\n#define b_width 9\r\n#define b_height 1\r\n#define b_x_hot 3\r\n"
         "static char b_bits[] = {\r\n0x03, 0x01};\r\n",
         {"##......#"}},
        {"values without 0x are still hexadecimal",
         "#define c_width 8\n#define c_height 2\nstatic char c_bits[] = {\n ff, 10 };\n",
         {"########", "....#..."}},
        {"a single blank line between LF lines",
         "#define d_width 3\n\n#define d_height 1\nstatic char d_bits[] = {\n0x05};\n",
         {"#.#"}},
        {"names without underscores",
         "#define width 2\n#define height 1\nstatic char bits[] = {\n0x02};\n",
         {".#"}},
        {"values on the declaration line",
         "#define e_width 3\n#define e_height 2\nstatic char e_bits[] = { 0x01, 0x06 };\n",
         {"#..", ".##"}},
        {"the brace on the line after the declaration",
         "#define f_width 3\n#define f_height 1\nstatic char f_bits[] =\n{0x04};\n",
         {"..#"}},
        {"X10 words, leftmost pixel in bit 0",
         "#define g_width 20\n#define g_height 2\nstatic short g_bits[] = {\n"
         "   0x8001, 0x0009, 0x0100, 0x0000};\n",
         {"#..............##..#", "........#..........."}},
    };
    for (const Case &c : cases) {
        DecodedImage image = decode(c.text);
        // The error is a null pointer when there is nothing to report, so it is replaced by an
        // empty string before it is streamed.
        ASSERT_EQ(IMAGE_DECODE_LOADED, image.state) << c.what << ": " << (image.error ? image.error : "");
        EXPECT_EQ(c.rows, rowsOf(image)) << c.what;
        expectPadBytesZero(image);
    }
}

TEST(XBM, RefusesTextsThatAreNotBitmaps) {
    struct Case { const char *what, *text, *error; };
    // Each case pins the exact message, so it must be refused for its own reason and not by an
    // earlier check. The blank line is refused with CR LF ends, although the same line with LF
    // ends is read in the test above. At 100000 × 100000 a row takes 12,500 bytes and the picture
    // 1.25 billion. The width with 23 digits must be reported as too large, not wrapped to a small
    // number.
    const Case cases[] = {
        {"empty text", "", "no bitmap declaration in the text"},
        {"CR LF lines with a blank line between the defines",
         "#define a_width 3\r\n\r\n#define a_height 1\r\nstatic char a_bits[] = {\r\n0x05};\r\n",
         "an empty line before the bitmap declaration"},
        {"an array of strings", "#define a_width 3\n#define a_height 1\nstatic char *a_bits[] = {\n",
         "the text declares an array of pointers, not a bitmap"},
        {"no declaration", "#define a_width 3\n#define a_height 1\nint a_bits[] = {1};\n",
         "no bitmap declaration in the text"},
        {"a header line without its line end", "#define a_width 3\n#define a_height 1",
         "no bitmap declaration in the text"},
        {"width missing", "#define a_height 1\nstatic char a_bits[] = {\n0x05};\n",
         "the image has no pixels (a width or height of 0)"},
        {"height 0", "#define a_width 3\n#define a_height 0\nstatic char a_bits[] = {\n0x05};\n",
         "the image has no pixels (a width or height of 0)"},
        {"negative width", "#define a_width -3\n#define a_height 1\nstatic char a_bits[] = {\n0};\n",
         "the image has no pixels (a width or height of 0)"},
        {"100000 × 100000", "#define a_width 100000\n#define a_height 100000\nstatic char a[] = {\n0};\n",
         "the image is too large"},
        {"a width past every integer",
         "#define a_width 99999999999999999999999\n#define a_height 1\nstatic char a[] = {\n0};\n",
         "the image is too large"},
    };
    for (const Case &c : cases) {
        DecodedImage image = decode(c.text);
        EXPECT_EQ(IMAGE_DECODE_FAILED, image.state) << c.what;
        EXPECT_STREQ(c.error, image.error) << c.what;
        // A refused text leaves no half-made picture behind: the width is 0 and no pixel memory is
        // held, even where the header gave valid sizes.
        EXPECT_EQ(0, image.width) << c.what;
        EXPECT_EQ(nullptr, image.pixels.get()) << c.what;
    }
    // A null pointer must be refused even when the length claims 100 bytes.
    EXPECT_EQ(IMAGE_DECODE_FAILED, XBM_decode(nullptr, 100).state);
}

TEST(XBM, StopsAtTheEndOfTheTextOrTheArray) {
    // Eight by three pixels needs one byte a row, so a complete array has three values and each
    // case below supplies fewer.
    const std::string header = "#define a_width 8\n#define a_height 3\nstatic char a_bits[] = {\n";
    struct Case {
        const char *what;
        std::string text;
        size_t length;  // of the text handed over; the rest must not be read
        std::vector<std::string> rows;
    };
    // Rows without a value stay white, and the rows already read are kept. In the third case
    // header.size() + 6 ends the text just after "0x01, ", so the 0xff values lie in the buffer
    // but beyond the length. The NUL is built as a one-character string because a literal would
    // end at it.
    const Case cases[] = {
        {"values run out", header + "0x01, 0x03", std::string::npos,
         {"#.......", "##......", "........"}},
        {"the array closes early", header + "0x01 }; int x[] = { 0xff, 0xff };",
         std::string::npos, {"#.......", "........", "........"}},
        {"the received length ends the text", header + "0x01, 0xff, 0xff };",
         header.size() + 6, {"#.......", "........", "........"}},
        {"a NUL byte ends the text", header + "0x01," + std::string(1, '\0') + "0xff, 0xff };",
         std::string::npos, {"#.......", "........", "........"}},
    };
    for (const Case &c : cases) {
        // npos stands for the whole text, so only the case about the received length needs a
        // number of its own.
        size_t length = c.length == std::string::npos ? c.text.size() : c.length;
        DecodedImage image = XBM_decode(c.text.data(), length);
        // Values that run out give a partial picture with an error text, unlike a bad header,
        // which fails with no picture at all.
        ASSERT_EQ(IMAGE_DECODE_PARTIAL, image.state) << c.what;
        EXPECT_STREQ("the bitmap's values end early", image.error) << c.what;
        EXPECT_EQ(c.rows, rowsOf(image)) << c.what;
        expectPadBytesZero(image);
    }
    // The header cut inside a line by the received length: nothing is read beyond it.
    const std::string whole = header + "0x01, 0x02, 0x03 };\n";
    // The first line takes 18 characters with its line end, so 20 leaves only "#d" of the second.
    // The height and the declaration lie past the limit, although they are there in memory.
    DecodedImage cut = XBM_decode(whole.data(), 20);
    EXPECT_EQ(IMAGE_DECODE_FAILED, cut.state);
}

TEST(XBM, LongLinesAreReadInPieces) {
    // A comment line of 1500 characters is three pieces, none of them a declaration.
    std::string text = "#define a_width 2\n#define a_height 1\n/*" + std::string(1496, 'x') +
                       "*/\nstatic char a_bits[] = {\n0x01};\n";
    // The comment is 2 + 1496 + 2 = 1500 characters long. Reading it in pieces must neither stop
    // the search for the declaration nor lose the width and height read before it; 0x01 at width 2
    // then gives "#.".
    DecodedImage image = decode(text);
    ASSERT_EQ(IMAGE_DECODE_LOADED, image.state);
    EXPECT_EQ(std::vector<std::string>{"#."}, rowsOf(image));
}
