// XBM.cpp — decodes X bitmaps (X11 byte arrays and X10 word arrays) into 1-bit pictures.
//
// The header is read a line at a time, as the format's writers lay it out; the values are
// then read as a free stream of hexadecimal numbers separated by commas. Every read is
// bounded by the received length, so a text cut anywhere ends the scan cleanly.

#include "XBM.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "ERR.h"

namespace {

const size_t kMaxLine = 512;

struct Text {
    const char *p;
    size_t end;
    size_t pos;
};

// Each byte with its bit order reversed: X bitmaps keep the leftmost pixel in the least
// significant bit, device-independent bitmaps in the most significant.
struct Reversed {
    unsigned char bits[256];
    constexpr Reversed() : bits() {
        for (unsigned v = 0; v < 256; v++) {
            unsigned r = 0;
            for (int b = 0; b < 8; b++)
                if (v & (1u << b)) r |= 0x80u >> b;
            bits[v] = (unsigned char)r;
        }
    }
};
constexpr Reversed kReversed;

// Reads the next line, or the next 512 characters of a longer one. A line end is CR or LF,
// and a second CR or LF right after it belongs to the same line end. False when the text
// ends before a line end.
bool readLine(Text &t, std::string_view &line) {
    size_t start = t.pos;
    for (;;) {
        if (t.pos >= t.end) return false;
        char c = t.p[t.pos];
        if (c == '\r' || c == '\n') {
            line = std::string_view(t.p + start, t.pos - start);
            t.pos++;
            if (t.pos < t.end && (t.p[t.pos] == '\r' || t.p[t.pos] == '\n')) t.pos++;
            return true;
        }
        if (t.pos - start == kMaxLine) {
            line = std::string_view(t.p + start, kMaxLine);
            return true;
        }
        t.pos++;
    }
}

std::vector<std::string_view> splitTokens(std::string_view line) {
    std::vector<std::string_view> tokens;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) i++;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') i++;
        if (i > start) tokens.push_back(line.substr(start, i - start));
    }
    return tokens;
}

// A decimal dimension: its leading digits, -1 for a negative number, and large values held at
// a size that the size check refuses.
long long parseDimension(std::string_view s) {
    if (!s.empty() && s[0] == '-') return -1;
    size_t i = (!s.empty() && s[0] == '+') ? 1 : 0;
    long long v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; i++) {
        v = v * 10 + (s[i] - '0');
        if (v > 1000000000) return v;
    }
    return v;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Reads the next value: white space, an optional "0x", hexadecimal digits (none reads as 0),
// then up to and past the next "," or "}". False when the text ends before the value or the
// array has already closed.
bool readValue(Text &t, bool &closed, unsigned *value) {
    if (closed) return false;
    while (t.pos < t.end && isSpace(t.p[t.pos])) t.pos++;
    if (t.pos >= t.end) return false;
    if (t.p[t.pos] == '0' && t.pos + 1 < t.end && (t.p[t.pos + 1] == 'x' || t.p[t.pos + 1] == 'X'))
        t.pos += 2;
    unsigned v = 0;
    for (int d; t.pos < t.end && (d = hexDigit(t.p[t.pos])) >= 0; t.pos++) v = ((v << 4) | d) & 0xFFFF;
    while (t.pos < t.end && t.p[t.pos] != ',' && t.p[t.pos] != '}') t.pos++;
    if (t.pos < t.end) closed = t.p[t.pos++] == '}';
    *value = v;
    return true;
}

DecodedImage failed(const char *error) {
    DecodedImage image;
    image.state = IMAGE_DECODE_FAILED;
    image.error = error;
    return image;
}

}  // namespace

DecodedImage XBM_decode(const char *text, size_t length) {
    if (!text) length = 0;
    if (const void *nul = length ? memchr(text, 0, length) : nullptr)
        length = (size_t)((const char *)nul - text);
    Text t{text, length, 0};

    long long width = 0, height = 0;
    bool words = false;
    for (;;) {
        size_t lineStart = t.pos;
        std::string_view line;
        if (!readLine(t, line)) return failed("no bitmap declaration in the text");
        std::vector<std::string_view> tokens = splitTokens(line);
        if (tokens.empty()) return failed("an empty line before the bitmap declaration");
        if (tokens[0] == "#define") {
            if (tokens.size() < 3) continue;
            std::string_view name = tokens[1];
            size_t underscore = name.rfind('_');
            if (underscore != std::string_view::npos) name.remove_prefix(underscore + 1);
            if (name == "width") width = parseDimension(tokens[2]);
            else if (name == "height") height = parseDimension(tokens[2]);
            continue;
        }
        if (tokens[0] != "static") continue;
        size_t i = (tokens.size() > 1 && tokens[1] == "unsigned") ? 2 : 1;
        if (i >= tokens.size()) continue;
        if (tokens[i] == "char") words = false;
        else if (tokens[i] == "short") words = true;
        else continue;
        if (i + 1 < tokens.size() && tokens[i + 1][0] == '*')
            return failed("the text declares an array of pointers, not a bitmap");
        // The values begin after the array's opening brace; when the declaration line has
        // none, after the line (and after a brace that opens the next one).
        size_t brace = line.find('{');
        if (brace != std::string_view::npos) {
            t.pos = lineStart + brace + 1;
        } else {
            while (t.pos < t.end && isSpace(t.p[t.pos])) t.pos++;
            if (t.pos < t.end && t.p[t.pos] == '{') t.pos++;
        }
        break;
    }

    DecodedImage image;
    size_t stride = 0;
    const char *error = nullptr;
    if (!ImageData_checkSize(width, height, 1, &stride, &error)) return failed(error);
    image.pixels = ImageData_allocPixels(stride * (size_t)height);
    if (!image.pixels) {
        ERR_OutOfMemory("XBM", "XBM_decode");
        return failed("not enough memory for the image");
    }
    image.width = (int)width;
    image.height = (int)height;
    image.stride = stride;
    image.monochrome = 1;
    image.palette[0] = {255, 255, 255};
    image.palette[1] = {0, 0, 0};
    image.paletteUsed = 2;
    image.state = IMAGE_DECODE_LOADED;

    // The first row of the picture is the last row in memory.
    const size_t bytesPerRow = ((size_t)width + 7) / 8;
    const size_t valuesPerRow = words ? ((size_t)width + 15) / 16 : bytesPerRow;
    bool closed = false;
    for (size_t row = 0; row < (size_t)height; row++) {
        unsigned char *dst = image.pixels.get() + ((size_t)height - 1 - row) * stride;
        for (size_t k = 0; k < valuesPerRow; k++) {
            unsigned v;
            if (!readValue(t, closed, &v)) {
                image.state = IMAGE_DECODE_PARTIAL;
                image.error = "the bitmap's values end early";
                return image;
            }
            if (!words) {
                dst[k] = kReversed.bits[v & 0xFF];
            } else {
                // X10 words hold 16 pixels, leftmost in bit 0; a last word of 8 or fewer
                // pixels gives only its low byte.
                dst[2 * k] = kReversed.bits[v & 0xFF];
                if (2 * k + 1 < bytesPerRow) dst[2 * k + 1] = kReversed.bits[(v >> 8) & 0xFF];
            }
        }
    }
    return image;
}
