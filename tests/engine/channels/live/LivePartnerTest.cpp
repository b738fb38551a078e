// Live channels of the partner platform: the "from" parameter chooses the partner's GSLB client, whose
// HTTPS answer gives the playlist and the CDN nodes the channel plays from.

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/channels/base/BlockRequestSchedule.h"
#include "engine/channels/base/RequestScheduleGlobal.h"
#include "engine/channels/gslb/GslbKwal.h"
#include "engine/channels/live/LiveChannel.h"
#include "engine/front/json/Value.h"
#include "engine/front/storage/MemoryBucket.h"
#include "engine/protocols/base/Clock.h"
#include "engine/transport/Context.h"
#include "engine/transport/Enviroment.h"
#include "engine/transport/playlist/MetaData.h"
#include "tests/engine/channels/ChannelFixture.h"
#include "tests/engine/channels/LoopbackHttp.h"
#include "tests/engine/channels/QuietLoopback.h"
#include "tests/engine/channels/gslb/PartnerGslb.h"
#include "tests/engine/channels/live/LiveWindow.h"
#include "tests/support/IoLoop.h"

namespace {

class LivePartnerTest : public channel_testing::ChannelFixture<logic::live::Channel> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(channel_testing::partnerCertificates().made);
        savedGlobal = logic::base::BlockRequestSchedule::global();
        // The partner client trusts the system's roots; here the test's authority stands for them.
        const char* trusted = std::getenv("SSL_CERT_FILE");
        savedTrust = trusted == nullptr ? std::string() : trusted;
        hadTrust = trusted != nullptr;
        setenv("SSL_CERT_FILE", channel_testing::partnerCertificates().caFile.c_str(), 1);
        logic::gslb::GslbKwal::defaultCredential = "ZGVmYXVsdDpzZWNyZXQ=";
    }
    void TearDown() override {
        closeChannel();
        logic::base::BlockRequestSchedule::global() = savedGlobal;
        if (hadTrust)
            setenv("SSL_CERT_FILE", savedTrust.c_str(), 1);
        else
            unsetenv("SSL_CERT_FILE");
        logic::gslb::GslbKwal::defaultCredential.clear();
    }
    std::shared_ptr<logic::live::Channel> make(const std::string& address, const json::Value& params) {
        auto made = std::make_shared<logic::live::Channel>(
            address, services(&protocol::base::Clock::steady()), nullptr);
        made->applyOpenParams(params, json::Value(json::objectValue), {});
        return made;
    }

    logic::base::RequestScheduleGlobal savedGlobal{nullptr};
    std::string savedTrust;
    bool hadTrust = false;
};

TEST_F(LivePartnerTest, TheFromParameterChoosesTheGslbClient) {
    const struct {
        const char* from;
        int32_t type;
        bool ownPlatform;
    } cases[] = {
        {nullptr, 1, true}, {"orvu", 1, true}, {"kwal", 2, false}, {"6", 2, false}, {"nets", 1, false},
    };
    for (const auto& c : cases) {
        json::Value params(json::objectValue);
        if (c.from != nullptr)
            params["from"] = c.from;
        channel = make("http://127.0.0.1:9/live/index?stream_id=cam1", params);
        ASSERT_TRUE(channel->open());
        ASSERT_NE(channel->gslbClient(), nullptr);
        EXPECT_EQ(channel->gslbClient()->type, c.type) << (c.from ? c.from : "(none)");
        EXPECT_EQ(channel->gslbClient()->isPartner(), c.type == 2);
        EXPECT_EQ(channel->context().defaultSource, c.ownPlatform) << (c.from ? c.from : "(none)");
        closeChannel();
    }
}

TEST_F(LivePartnerTest, APartnerChannelPlaysFromTheNodesTheHttpsServiceNames) {
    channel_testing::LiveWindow window;
    ASSERT_TRUE(window.hls.running());
    // A second node serving the same window, as the partner's backup.
    channel_testing::ServedFolder mirror("/live", window.folder.path() / "live");
    const std::string backup = "http://127.0.0.1:" + std::to_string(mirror.port()) + "/live/index.m3u8";
    ASSERT_TRUE(runUntil([&] { return window.hls.listed() >= 2; }));

    channel_testing::PartnerGslb partner;
    partner.answer(200, R"({"ercode":0,"ID":0,"Description":"ok","urls":[)"
                        R"({"bitrate":350,"url":"http://127.0.0.1:9/350.m3u8"},)"
                        R"({"bitrate":1000,"url":")" +
                            window.url() + R"(","bkpurl":")" + backup + R"("}]})");
    json::Value params(json::objectValue);
    params["from"] = "kwal";
    params["bitrate"] = "1000";
    params["useBackupUrl"] = "1";
    params["authorization"] = "dXNlcjpwYXNzd29yZA==";
    channel = make(partner.url("stream_id=cam1&qltm=1"), params);
    ASSERT_TRUE(channel->open());
    EXPECT_TRUE(channel->directMetaMode);
    ASSERT_TRUE(runUntil([&] { return channel->answered; }));
    ASSERT_EQ(channel->answerCode, 200) << channel->answerReason;

    ASSERT_EQ(partner.count(), 1u);
    const auto request = partner.request(0);
    EXPECT_EQ(request.get_header_value("Authorization"), "basic dXNlcjpwYXNzd29yZA==");
    EXPECT_EQ(request.get_param_value("stream_id"), "cam1");
    EXPECT_FALSE(request.has_param("qltm"));
    EXPECT_EQ(channel->metaData().metaUrl, window.url());

    // The chosen URL and its backup became the channel's CDN nodes.
    const json::Value& nodes = channel->context().gslbResponse["nodelist"];
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[0u]["location"].asString(), window.url());
    EXPECT_EQ(nodes[1u]["location"].asString(), backup);
    EXPECT_EQ(nodes[2u]["location"].asString(), backup);
    EXPECT_EQ(channel->context().cdnTotalNodeCount, 3);

    // The window plays: the newest segment is fetched whole from the nodes.
    const auto& segments = channel->metaData().segments;
    ASSERT_TRUE(runUntil([&] { return segments.size() >= 2; }));
    const int64_t wanted = segments.back().id;
    ASSERT_TRUE(runUntil([&] {
        const auto got = read(wanted, wanted);
        return got.known && got.piece == -1 && !got.data.empty();
    }));
}

}  // namespace
