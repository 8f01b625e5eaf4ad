// The document code page and UTF-8: what decodes to what, how broken sequences end, and the
// way back out for pxdump.
#include "HTCharset.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Decode(const std::string &in, size_t slice = std::string::npos) {
    HTUtf8Decoder d{};
    std::string out;
    for (size_t at = 0; at < in.size();) {
        size_t n = std::min(slice, in.size() - at);
        std::string piece(n + 1, '\0');
        piece.resize(HTUtf8_decode(&d, in.data() + at, n, &piece[0]));
        out += piece;
        at += n;
    }
    char mark;
    if (HTUtf8_flush(&d, &mark)) out += mark;
    return out;
}

}  // namespace

TEST(HTCharset, Utf8DecodesIntoTheCodePageWithQuestionMarksForTheRest) {
    struct Case {
        const char *in, *want;
    };
    const Case cases[] = {
        {"plain ASCII\n\t", "plain ASCII\n\t"},
        {"caf\xc3\xa9 \xc3\xbc\xc3\x9f \xc2\xa0", "caf\xe9 \xfc\xdf \xa0"},
        // The typographic characters live in 0x80 to 0x9F.
        {"\xe2\x80\x94\xe2\x80\x9c\xe2\x80\x9d\xe2\x82\xac\xe2\x80\xa6\xe2\x80\xa2\xe2\x84\xa2\xc5\x93",
         "\x97\x93\x94\x80\x85\x95\x99\x9c"},
        // Characters the code page lacks: Greek, an arrow, a CJK letter, an emoji, C1 controls.
        {"\xce\xb1\xe2\x86\x92\xe4\xb8\xad\xf0\x9f\x98\x80\xc2\x81", "?????"},
        // Broken sequences: one '?' each, and the byte that broke it is read again.
        {"a\x80z", "a?z"},
        {"\xe2\x80<b>", "?<b>"},
        {"\xc3\xc3\xa9", "?\xe9"},
        {"\xc0\xaf", "??"},          // overlong
        {"\xe0\x80\x80", "???"},     // overlong: the lead cannot take 0x80
        {"\xed\xa0\x80", "???"},     // a surrogate
        {"\xf4\x90\x80\x80", "????"},  // past U+10FFFF
        {"\xf5\xff", "??"},
        {"\xf0\x9f\x98", "?"},       // unfinished at the end
        {"x\xe2", "x?"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.want, Decode(c.in)) << c.in;
        EXPECT_EQ(c.want, Decode(c.in, 1)) << c.in << " a byte at a time";
    }
}

TEST(HTCharset, EveryCharacterOfTheCodePageGoesToUtf8AndBack) {
    for (int b = 1; b < 256; ++b) {
        char in = static_cast<char>(b), utf8[3];
        size_t n = HTCharset_toUtf8(&in, 1, utf8);
        std::string back = Decode(std::string(utf8, n));
        uint32_t code = HTCharset_toUnicode(static_cast<unsigned char>(b));
        bool undefined = code >= 0x80 && code < 0xA0;  // the code page's five gaps
        EXPECT_EQ(undefined ? std::string("?") : std::string(1, in), back) << b;
        EXPECT_EQ(undefined ? '?' : b, HTCharset_fromUnicode(code)) << b;
    }
    char out[9];
    EXPECT_EQ(6u, HTCharset_toUtf8("\x80\xe9\x41", 3, out));
    EXPECT_EQ("\xe2\x82\xac\xc3\xa9\x41", std::string(out, 6));

    EXPECT_TRUE(HTCharset_isUtf8("UTF-8"));
    EXPECT_TRUE(HTCharset_isUtf8("utf8"));
    EXPECT_FALSE(HTCharset_isUtf8("iso-8859-1"));
    EXPECT_FALSE(HTCharset_isUtf8(nullptr));
}
