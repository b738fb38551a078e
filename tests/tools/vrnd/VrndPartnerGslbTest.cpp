// The engine daemon asks the partner's scheduling service with the defaults its start values name for
// what a play address leaves out, and never writes the session key or the credential to its log.

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "tests/engine/channels/LoopbackCdn.h"
#include "tests/engine/channels/gslb/PartnerGslb.h"
#include "tests/support/TestSupport.h"
#include "tests/support/VrndProcess.h"

#ifdef PALVUE_HAS_VRND

namespace {

// The engine trusts the system's roots; here the test's authority stands for them, in the daemon's
// environment only while it starts.
class TrustedAuthority {
  public:
    explicit TrustedAuthority(const std::string& file) {
        const char* before = std::getenv("SSL_CERT_FILE");
        had_ = before != nullptr;
        saved_ = had_ ? before : "";
        setenv("SSL_CERT_FILE", file.c_str(), 1);
    }
    ~TrustedAuthority() {
        if (had_)
            setenv("SSL_CERT_FILE", saved_.c_str(), 1);
        else
            unsetenv("SSL_CERT_FILE");
    }

  private:
    bool had_ = false;
    std::string saved_;
};

TEST(VrndPartnerGslbTest, TheStartValuesFillWhatThePlayAddressLeavesOutAndStayOutOfTheLog) {
    ASSERT_TRUE(channel_testing::partnerCertificates().made);
    channel_testing::LoopbackCdn cdn(channel_testing::patternSegments(2, 188 * 4, 2.0), 188);
    channel_testing::PartnerGslb partner;
    partner.answer(200, R"({"ercode":0,"ID":0,"Description":"ok","urls":[{"bitrate":0,"url":")" +
                            cdn.playlistUrl() + R"("}]})");
    testing_support::TempHome home(false);
    const std::string sessionKey = "0123456789abcdef0123456789abcdef";
    const std::string credential = "cGFydG5lcjpzM2NyZXQ=";
    std::unique_ptr<testing_support::VrndEngine> engine;
    {
        TrustedAuthority trust(channel_testing::partnerCertificates().caFile);
        engine = std::make_unique<testing_support::VrndEngine>(
            std::string(PALVUE_BIN_DIR) + "/vrnd", "127.0.0.1", home.path() / "data",
            "&kwal_session_key=" + sessionKey +
                "&kwal_tenant_id=31&kwal_channel_id=7&kwal_credential=" + credential);
    }
    ASSERT_GT(engine->port, 0);

    const auto play =
        engine->get("/play?enc=raw&from=kwal&url=" + testing_support::percentEncoded(partner.url("vid=1")));
    ASSERT_EQ(play.status, 200) << play.body;
    ASSERT_GE(partner.count(), 1u);
    const auto request = partner.request(0);
    EXPECT_EQ(request.get_header_value("Authorization"), "basic " + credential);
    EXPECT_EQ(request.body, R"({"sessionKey": ")" + sessionKey +
                                R"(","tenantId": "31","channelId": "7","userId": "","boxNo": ""})");
    // The playlist the partner named plays.
    std::istringstream lines(play.body);
    std::string slice;
    for (std::string line; std::getline(lines, line) && slice.empty();) {
        if (line.rfind("/play/slices/", 0) == 0)
            slice = line;
    }
    ASSERT_FALSE(slice.empty()) << play.body;
    const auto first = engine->get(slice);
    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(first.body, cdn.segments()[0].data);

    engine->stop();
    const std::string log = testing_support::readFile(home.path() / "data" / "vrn.log");
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.find(sessionKey), std::string::npos);
    EXPECT_EQ(log.find(credential), std::string::npos);
}

}  // namespace

#endif
