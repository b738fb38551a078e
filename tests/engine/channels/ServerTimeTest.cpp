/*
 * Runs a channel manager against a loopback time service and a loopback CDN to show that the time
 * learned from the first ends up in the signature sent to the second. The time service answers
 * with this machine's clock plus one hour, which makes a signature made from the local clock easy
 * to tell apart. The manager must be told of the service before it is initialized, and the channel
 * opens only once the loop has run and the answer has come in.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "engine/channels/base/Authorization.h"
#include "engine/channels/base/ChannelManager.h"
#include "engine/channels/vod/VodChannel.h"
#include "engine/front/storage/MemoryBucket.h"
#include "engine/transport/Enviroment.h"
#include "tests/engine/channels/LoopbackCdn.h"
#include "tests/engine/channels/LoopbackHttp.h"
#include "tests/engine/channels/QuietLoopback.h"
#include "tests/support/IoLoop.h"

namespace {

constexpr int64_t kHour = 3600;

class NoEvents : public logic::base::EventListener {
  public:
    void onChannelEvent(const std::shared_ptr<logic::base::Channel>&, int64_t, int32_t) override {}
};

// A time service an hour ahead of this machine, on loopback.
class AheadTimeSource {
  public:
    AheadTimeSource() {
        // The handler is registered before serving starts, so the first request already finds it.
        server_.Get("/time", [this](const httplib::Request&, httplib::Response& response) {
            hits += 1;
            response.set_content(
                "{\"stime\":" + std::to_string(static_cast<int64_t>(std::time(nullptr)) + kHour) + "}",
                "application/json");
        });
        serving_ = std::make_unique<channel_testing::Serving>(server_);
    }
    std::string host() const { return "127.0.0.1:" + std::to_string(serving_->port()); }
    // Atomic because the HTTP server's threads add to it while the test thread reads it.
    std::atomic<int> hits{0};

  private:
    httplib::Server server_;
    // Declared after the server it is given, so it is destroyed first.
    std::unique_ptr<channel_testing::Serving> serving_;
};

}  // namespace

// The engine signs a play's GSLB request with the server's time: a channel asked for before the time
// is known waits for it, then signs with the hour the time source is ahead.
TEST(ServerTimeTest, TheGslbRequestIsSignedWithTheTimeSourcesClock) {
    AheadTimeSource source;
    channel_testing::LoopbackCdn cdn(channel_testing::patternSegments(1, 188 * 40, 2.0), 188 * 40);
    boost::asio::io_context io;
    core::tarnel::Enviroment enviroment;
    channel_testing::QuietLoopback quiet{enviroment};
    NoEvents events;
    {
        // The inner block ends the manager's life before that of the loop, environment and
        // listener it was handed.
        logic::base::Manager manager(io, enviroment);
        logic::base::SourceChannel::Services services;
        services.ioService = &io;
        services.enviroment = &enviroment;
        services.memoryBucket = std::make_shared<core::storage::MemoryBucket>();
        services.memoryBucket->open();
        services.authorization = &manager.authorization();
        manager.setChannelMaker(logic::vod::Channel::maker(services));
        manager.authorization().useTimeService(source.host());
        ASSERT_TRUE(manager.initialize());

        auto channel = manager.openChannel(cdn.gslbUrl(), json::Value(json::objectValue), {}, &events, false);
        ASSERT_TRUE(channel);
        // The loop has not run since the channel was asked for, so no time answer can have been
        // handled yet.
        EXPECT_FALSE(channel->opened) << "opened before the server time was known";
        ASSERT_TRUE(testing_support::runIoUntil(io, [&] { return cdn.gslbHits() >= 1; }));
        EXPECT_EQ(source.hits.load(), 1);
        EXPECT_TRUE(channel->opened);

        const auto signs = cdn.gslbSignTimes();
        ASSERT_EQ(signs.size(), 1u);
        // The signature expires five minutes after the server's now.
        const int64_t signedNow = std::stoll(signs[0]) - 300;
        const int64_t expected = static_cast<int64_t>(std::time(nullptr)) + kHour;
        // A signature made from the local clock would be 3600 s off, far beyond the 60 s allowed
        // for a slow run.
        EXPECT_LE(std::abs(signedNow - expected), 60) << signedNow << " vs " << expected;

        json::Value report(json::objectValue);
        manager.currentState(json::Value(json::objectValue), report);
        EXPECT_TRUE(report["manager"]["authSyncedSuccess"].asBool());
        EXPECT_LE(std::abs(report["manager"]["authTimeDiff"].asInt64() - kHour), 60);
        manager.exit();
    }
    // A stopped io_context runs nothing until it is restarted. The poll then runs the handlers
    // still queued, while the objects declared outside the block are alive.
    io.restart();
    io.poll();
}
