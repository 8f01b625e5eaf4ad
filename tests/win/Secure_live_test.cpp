// Secure pages and HTTP/1.1 against the run's nginx under Wine, through Schannel:
// the cases of tests/common/SecureLive.h.
#include <gtest/gtest.h>

#include "../common/SecureLive.h"

namespace {

// The fixture holds no data of its own: each test gets a new object, and SetUp and TearDown
// bracket its one call into securelive.
class SecureLive : public ::testing::Test {
  protected:
    void SetUp() override { securelive::Start(); }
    // Runs even after a fatal failure in SetUp or the test body, so Stop must cope with a Start
    // that ended early.
    void TearDown() override { securelive::Stop(); }
};

}  // namespace

// CTest takes the test names from the source text, so each case is written out here.
TEST_F(SecureLive, LivePagesAndPicturesReuseTheirConnection) { securelive::PagesAndPicturesReuseTheirConnection(); }
TEST_F(SecureLive, LiveRedirectionsAndDownloadsCrossToHttps) { securelive::RedirectionsAndDownloadsCrossToHttps(); }
TEST_F(SecureLive, LiveLoginsOverHttpsStaySecure) { securelive::LoginsOverHttpsStaySecure(); }
TEST_F(SecureLive, LiveFailedChecksAskBeforeAnythingIsSent) { securelive::FailedChecksAskBeforeAnythingIsSent(); }
TEST_F(SecureLive, LiveBrokenHandshakesEndWithTheirReason) { securelive::BrokenHandshakesEndWithTheirReason(); }
TEST_F(SecureLive, LiveCompressedRepliesReadExactly) { securelive::CompressedRepliesReadExactly(); }
TEST_F(SecureLive, LiveTunnelsThroughTheProxy) { securelive::TunnelsThroughTheProxy(); }
