// Picture fixtures of the image decoder tests: reading the files of tests/peers/images and
// their PPM/PBM sources, and reading pixels back out of a decoded picture.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ImageData.h"

inline std::string ImageFixturePath(const std::string &name) {
#ifdef _WIN32
    // Under Wine the source tree is reached through the drive that maps the Unix root.
    return std::string("Z:") + VORLAN_SOURCE_DIR + "/tests/peers/images/" + name;
#else
    return std::string(VORLAN_SOURCE_DIR) + "/tests/peers/images/" + name;
#endif
}

inline std::string ReadWholeFile(const std::string &path) {
    std::string data;
    if (FILE *f = fopen(path.c_str(), "rb")) {
        char block[4096];
        size_t n;
        while ((n = fread(block, 1, sizeof block, f)) > 0) data.append(block, n);
        fclose(f);
    }
    return data;
}

inline std::string ReadImageFixture(const std::string &name) {
    std::string data = ReadWholeFile(ImageFixturePath(name));
    EXPECT_FALSE(data.empty()) << "missing fixture " << name;
    return data;
}

// A source picture: P6 gives three bytes a pixel, P4 one byte a pixel (1 = black).
struct SourcePicture {
    int width = 0, height = 0;
    std::vector<unsigned char> samples;
};

inline SourcePicture ReadSourcePicture(const std::string &name) {
    SourcePicture picture;
    std::string data = ReadImageFixture(name);
    char magic[3] = {};
    int consumed = 0;
    if (sscanf(data.c_str(), "%2s %d %d%n", magic, &picture.width, &picture.height, &consumed) != 3)
        return picture;
    std::string kind(magic);
    size_t at = (size_t)consumed;
    if (kind == "P6") {
        int maxval = 0, more = 0;
        sscanf(data.c_str() + at, "%d%n", &maxval, &more);
        at += (size_t)more + 1;
        picture.samples.assign(data.begin() + (long)at, data.end());
    } else if (kind == "P4") {
        at += 1;
        const size_t rowBytes = ((size_t)picture.width + 7) / 8;
        for (int y = 0; y < picture.height; y++)
            for (int x = 0; x < picture.width; x++)
                picture.samples.push_back(
                    ((unsigned char)data[at + y * rowBytes + x / 8] >> (7 - x % 8)) & 1);
    }
    return picture;
}

// The palette index (8-bit pictures) or bit (1-bit pictures) at column x of row y, counting
// rows from the top as the picture shows them.
inline unsigned ImagePixelAt(const DecodedImage &image, int x, int y) {
    const unsigned char *row = image.pixels.get() + (size_t)(image.height - 1 - y) * image.stride;
    if (image.monochrome) return (row[x / 8] >> (7 - x % 8)) & 1;
    return row[x];
}
