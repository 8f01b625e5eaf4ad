// Image-capture mode: raw copies with running numbers, and images.txt naming the newest.
#include "ImageGrab.h"
#include "Prefs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ImageFixtures.h"

namespace {

class ImageGrabTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/grab-test-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        dir_ = std::string(pattern) + "/";
        ImageGrab_setDirectory(dir_.c_str());
    }
    void TearDown() override {
        gApp.grab = 0;
        ImageGrab_setDirectory("c:\\temp\\");
        std::system(("rm -rf '" + dir_ + "'").c_str());
    }
    // The number in images.txt's "img<N>.<suffix>\n".
    int newest(const char *suffix) {
        // The scan starts at the first byte, so it matches only if saving replaced what images.txt
        // held before, be it a noted address or an older copy's name.
        std::string line = ReadWholeFile(dir_ + "images.txt");
        int n = -1;
        char got[8] = {};
        EXPECT_EQ(2, sscanf(line.c_str(), "img%d.%3s", &n, got)) << line;
        EXPECT_STREQ(suffix, got);
        EXPECT_EQ('\n', line.empty() ? 0 : line.back());
        return n;
    }
    std::string dir_;
};

}  // namespace

TEST_F(ImageGrabTest, SavesNothingUnlessEnabled) {
    gApp.grab = 0;
    const unsigned char data[] = {'G', 'I', 'F'};
    // Saving while disabled still returns 0. A missing images.txt also reads as empty, so the last
    // check covers both no file and an empty one.
    EXPECT_EQ(0, ImageGrab_save(IMAGE_GRAB_GIF, data, 3));
    ImageGrab_noteAddress("http://host/a.gif");
    EXPECT_EQ("", ReadWholeFile(dir_ + "images.txt"));
}

TEST_F(ImageGrabTest, NumbersEachFormatsCopiesAndNamesTheNewest) {
    gApp.grab = 1;
    ImageGrab_noteAddress("http://host/a.gif");
    EXPECT_EQ("http://host/a.gif\t", ReadWholeFile(dir_ + "images.txt"));

    const std::string first = "GIF89a first", second = "GIF89a second", bitmap = "#define";
    ASSERT_EQ(0, ImageGrab_save(IMAGE_GRAB_GIF, (const unsigned char *)first.data(), first.size()));
    // The starting number is taken as found; the next GIF must get n + 1 and leave the first file
    // intact.
    int n = newest("gif");
    EXPECT_EQ(first, ReadWholeFile(dir_ + "img" + std::to_string(n) + ".gif"));
    ASSERT_EQ(0, ImageGrab_save(IMAGE_GRAB_GIF, (const unsigned char *)second.data(), second.size()));
    EXPECT_EQ(n + 1, newest("gif"));
    EXPECT_EQ(second, ReadWholeFile(dir_ + "img" + std::to_string(n + 1) + ".gif"));
    EXPECT_EQ(first, ReadWholeFile(dir_ + "img" + std::to_string(n) + ".gif"));

    ASSERT_EQ(0, ImageGrab_save(IMAGE_GRAB_XBM, (const unsigned char *)bitmap.data(), bitmap.size()));
    int x = newest("xbm");
    EXPECT_EQ(bitmap, ReadWholeFile(dir_ + "img" + std::to_string(x) + ".xbm"));

    // Nothing creates this subdirectory, so the copy cannot be written and the save must report
    // -1.
    ImageGrab_setDirectory((dir_ + "missing/").c_str());
    EXPECT_EQ(-1, ImageGrab_save(IMAGE_GRAB_GIF, (const unsigned char *)first.data(), first.size()));
}
