// pximg: the real program on real files, its picture on standard output and its messages and
// exit status for data it cannot decode.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "ImageFixtures.h"

#ifdef VORLAN_PXIMG

namespace {

// Each test runs the program named by VORLAN_PXIMG through the shell and compares its exit status,
// standard output and standard error with exact expected bytes. SetUp makes a fresh temporary
// directory; write() puts made-up input there, and run() sends both streams to files in it and
// reads them back, so dir_ must be set before either is called. TearDown removes the directory
// with all it holds.
class PximgTest : public ::testing::Test {
  protected:
    struct Run {
        int status = -1;
        std::string out, err;
    };

    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/pximg-test-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        dir_ = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

    std::string write(const std::string &name, const std::string &data) {
        std::string path = dir_ + "/" + name;
        FILE *f = fopen(path.c_str(), "wb");
        fwrite(data.data(), 1, data.size(), f);
        fclose(f);
        return path;
    }

    Run run(const std::string &file) {
        // The single quotes keep spaces in a path from splitting it, so no path given here may
        // contain a single quote itself.
        std::string command = std::string("'") + VORLAN_PXIMG + "' '" + file + "' >'" + dir_ +
                              "/out' 2>'" + dir_ + "/err'";
        Run r;
        int status = std::system(command.c_str());
        // Real exit codes lie between 0 and 255, so -1 cannot be mistaken for one.
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = ReadWholeFile(dir_ + "/out");
        r.err = ReadWholeFile(dir_ + "/err");
        return r;
    }

    std::string dir_;
};

}  // namespace

TEST_F(PximgTest, WritesTheFirstImageAsBinaryPPM) {
    struct Case { const char *image, *ppm; };
    const Case cases[] = {
        {"plain.gif", "plain.ppm"},
        {"interlaced-wide.gif", "wide.ppm"},
        {"frames.gif", "frame-first.ppm"},
    };
    for (const Case &c : cases) {
        Run r = run(ImageFixturePath(c.image));
        EXPECT_EQ(0, r.status) << c.image;
        EXPECT_EQ("", r.err) << c.image;
        EXPECT_TRUE(r.out == ReadImageFixture(c.ppm)) << c.image << " differs from " << c.ppm;
    }
    SourcePicture bitmap = ReadSourcePicture("bitmap-37x11.pbm");
    std::string want = "P6\n37 11\n255\n";
    for (unsigned char black : bitmap.samples) want += std::string(3, black ? '\0' : '\xff');
    Run r = run(ImageFixturePath("bitmap-37x11.xbm"));
    EXPECT_EQ(0, r.status);
    EXPECT_TRUE(r.out == want);
}

TEST_F(PximgTest, SaysWhatItCannotDecodeAndExitsWithOne) {
    struct Case { std::string name, data, message; };
    // The explicit length in the last case keeps the zero bytes, at which a plain literal would
    // end.
    const Case cases[] = {
        {"notes.txt", "just some words\n",
         ": cannot decode as an X bitmap (nor is it a GIF): no bitmap declaration in the text\n"},
        {"bad.gif", "GIF87a" + std::string(7, '\0') + ";", ": cannot decode: no image in the file\n"},
        {"huge.gif",
         "GIF87a" + std::string("\xff\xff\xff\xff\0\0\0,\0\0\0\0\xff\xff\xff\xff\0\x02\x02\x4c\x01\0;", 23),
         ": cannot decode: the image is too large\n"},
    };
    for (const Case &c : cases) {
        std::string path = write(c.name, c.data);
        Run r = run(path);
        EXPECT_EQ(1, r.status) << c.name;
        EXPECT_EQ("", r.out) << c.name;
        EXPECT_EQ("pximg: " + path + c.message, r.err) << c.name;
    }
    Run missing = run(dir_ + "/none.gif");
    EXPECT_EQ(1, missing.status);
    EXPECT_EQ("pximg: " + dir_ + "/none.gif: No such file or directory\n", missing.err);
}

TEST_F(PximgTest, WritesACutImageWithAWarning) {
    const std::string plain = ReadImageFixture("plain.gif");
    std::string path = write("cut.gif", plain.substr(0, plain.size() / 2));
    Run r = run(path);
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("pximg: " + path +
                  ": warning: the image data ends early; the pixels after that are written as 0\n",
              r.err);
    // The header "P6\n61 37\n255\n" is 13 bytes and the pixels 6771, so the cut file must still
    // give the full 6784.
    EXPECT_EQ(13u + 61 * 37 * 3, r.out.size());
}

#endif
