// Failure messages: the texts, captions and icons the boxes show, and their limits.
#include "ERR.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../common/TestFrontEnd.h"

namespace {

struct Shown {
    std::string caption, text;
    unsigned icon;
};
std::vector<Shown> g_shown;
void Record(const ERR_Box *box) { g_shown.push_back({box->caption, box->text, box->icon}); }

class ERRTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_shown.clear();
        TestFrontEnd_change([](FrontEnd &t) { t.errors.showBox = Record; });
    }
    void TearDown() override { TestFrontEnd_reset(); }
};

}  // namespace

TEST_F(ERRTest, UserReportsFillTheirFormat) {
    ERR_Report(13, "http://h/x", nullptr);
    ERR_OutOfMemory("HTChunk", "HTChunkPutc");
    ERR_Report(19, "host", "guest");
    ERR_Report(24, nullptr, nullptr);
    ASSERT_EQ(4u, g_shown.size());
    EXPECT_EQ("The attempt to load 'http://h/x' failed.", g_shown[0].text);
    EXPECT_EQ("Vorlan", g_shown[0].caption);
    EXPECT_EQ(unsigned(ERR_ICON_EXCLAMATION), g_shown[0].icon);
    EXPECT_EQ("Out of memory: HTChunk HTChunkPutc", g_shown[1].text);
    EXPECT_EQ("This link requires a telnet program.  To follow this link, run your telnet program, "
              "connect to 'host' and log in as 'guest'.",
              g_shown[2].text);
    EXPECT_EQ("", g_shown[3].text);
}

TEST_F(ERRTest, LongArgumentsAndTextsAreCut) {
    std::string address(600, 'a');
    ERR_Report(13, address.c_str(), nullptr);
    ERR_Report(24, address.c_str(), address.c_str());
    ASSERT_EQ(2u, g_shown.size());
    EXPECT_EQ("The attempt to load '" + std::string(255, 'a') + "' failed.", g_shown[0].text);
    EXPECT_EQ(std::string(510, 'a'), g_shown[1].text);
    ERR_Report(23, address.c_str(), address.c_str());
    EXPECT_EQ(515u, g_shown[2].text.size());
}

TEST_F(ERRTest, CodesOutsideTheTableShowNothing) {
    ERR_Report(-1, "x", "y");
    ERR_Report(25, "x", "y");
    EXPECT_TRUE(g_shown.empty());
}

TEST_F(ERRTest, InternalErrorsHaveAHeaderAndATableText) {
    ERR_Internal(0, 65299);
    ERR_Internal(5, 65285, "mdiclient");
    ERR_Internal(0, 65280, "HTML_OnCommand", 0x1234);
    ERR_Internal(0, 4242);
    ERR_Internal(0, ERR_ID_OWN_FORMAT, "CC_Forward: unable to forward message 0x%x.\n", 0x9c41);
    ASSERT_EQ(5u, g_shown.size());
    EXPECT_EQ("ERROR. (0x00000000 - 0xff13)\nCannot copy current window.", g_shown[0].text);
    EXPECT_EQ("Error!", g_shown[0].caption);
    EXPECT_EQ(unsigned(ERR_ICON_HAND), g_shown[0].icon);
    EXPECT_EQ("ERROR. (0x00000005 - 0xff05)\nCannot create window of class mdiclient.", g_shown[1].text);
    EXPECT_EQ("ERROR. (0x00000000 - 0xff00)\nFeature not implemented [HTML_OnCommand][0x1234].", g_shown[2].text);
    EXPECT_EQ("ERROR. (0x00000000 - 0x1092)\n--No Error Message Text Available--", g_shown[3].text);
    EXPECT_EQ("ERROR. (0x00000000 - 0xffff)\nCC_Forward: unable to forward message 0x9c41.\n", g_shown[4].text);
}

TEST_F(ERRTest, InternalTextsStopAt1023Characters) {
    std::string big(3000, 'z');
    ERR_Internal(0, ERR_ID_OWN_FORMAT, "%s", big.c_str());
    ASSERT_EQ(1u, g_shown.size());
    EXPECT_EQ(1023u, g_shown[0].text.size());
}

TEST_F(ERRTest, WarningsHaveTheirCaption) {
    ERR_Warning("Careful.", nullptr);
    ASSERT_EQ(1u, g_shown.size());
    EXPECT_EQ("Warning!", g_shown[0].caption);
    EXPECT_EQ("Careful.", g_shown[0].text);
    EXPECT_EQ(unsigned(ERR_ICON_HAND), g_shown[0].icon);
}
