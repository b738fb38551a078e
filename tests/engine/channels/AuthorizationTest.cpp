#include <gtest/gtest.h>
#include <httplib.h>

#include <boost/asio/io_context.hpp>
#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/channels/base/Authorization.h"
#include "engine/channels/base/LinkProtection.h"
#include "engine/front/common/Singleton.h"
#include "engine/protocols/base/Clock.h"
#include "engine/transport/Enviroment.h"
#include "tests/engine/channels/LoopbackHttp.h"

namespace {

using logic::base::BasicAuthorization;

// Loopback time sources: "/time" answers JSON, "/" answers HEAD with a Date header.
class LoopbackTime {
  public:
    LoopbackTime() {
        server.Get("/time", [this](const httplib::Request&, httplib::Response& response) {
            std::lock_guard<std::mutex> lock(mutex);
            paths.push_back("/time");
            response.status = status;
            response.set_content(body, "application/json");
        });
        server.Get("/", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard<std::mutex> lock(mutex);
            paths.push_back(request.method + " /");
            response.status = status;
            response.set_header("Date", date);
        });
        serving_ = std::make_unique<channel_testing::Serving>(server);
        port = serving_->port();
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }
    size_t requestCount() {
        std::lock_guard<std::mutex> lock(mutex);
        return paths.size();
    }

    httplib::Server server;
    int port = 0;
    std::mutex mutex;
    std::vector<std::string> paths;
    int status = 200;
    std::string body;
    std::string date;
    std::unique_ptr<channel_testing::Serving> serving_;
};

class AuthorizationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        core::common::Singleton<core::tarnel::Enviroment>::createInstance();
        BasicAuthorization::Owner owner;
        owner.openSyncedChannels = [this] { ++syncedCalls; };
        owner.channelCount = [this] { return channels; };
        auth = std::make_shared<BasicAuthorization>(io, clock, enviroment, owner);
        // The engine clock has run a while when the first update comes.
        clock.advance(60'000'000);
        ASSERT_TRUE(auth->initialize());
        ASSERT_EQ(auth->timeUrls.size(), 3u);
    }
    void TearDown() override {
        auth->close();
        auth.reset();
        core::common::Singleton<core::tarnel::Enviroment>::destroyInstance();
    }
    bool runUntil(const std::function<bool()>& done) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            io.restart();
            io.run_for(std::chrono::milliseconds(5));
        }
        return done();
    }

    LoopbackTime source;
    boost::asio::io_context io;
    protocol::base::ManualClock clock;
    core::tarnel::Enviroment enviroment;
    std::shared_ptr<BasicAuthorization> auth;
    int syncedCalls = 0;
    size_t channels = 1;
};

TEST_F(AuthorizationTest, AJsonTimeSourceSetsTheServerTime) {
    const int64_t device = static_cast<int64_t>(std::time(nullptr));
    source.body = "{\"stime\":" + std::to_string(device + 3600) + "}";
    auth->timeUrls[0] = source.url("/time");
    auth->updateTime();
    ASSERT_TRUE(runUntil([&] { return auth->synced; }));
    EXPECT_EQ(auth->remoteServerTime, device + 3600);
    EXPECT_NEAR(static_cast<double>(auth->timeDiff()), 3600.0, 5.0);
    EXPECT_NEAR(static_cast<double>(auth->serverTimeNow()), static_cast<double>(device + 3600), 5.0);
    EXPECT_EQ(enviroment.syncServerTime, device + 3600);
    EXPECT_EQ(syncedCalls, 1);
    // A second update within five seconds asks nobody.
    auth->updateTime();
    EXPECT_TRUE(auth->synced);
}

TEST_F(AuthorizationTest, AServerTimePastAnyClockIsUnusable) {
    source.body = "{\"stime\":9223372036854775807}";
    auth->timeUrls[0] = source.url("/time");
    auth->latestDelay = -1;
    auth->updateTime();
    // Read before its time-out ends the try, or the answer would never be judged.
    ASSERT_TRUE(runUntil([&] { return auth->latestDelay >= 0; }));
    clock.advance(5'000'000);
    ASSERT_TRUE(runUntil([&] { return auth->tryTimes == 1; }));
    EXPECT_FALSE(auth->synced);
    EXPECT_LT(auth->remoteServerTime, int64_t{253402300800});
    EXPECT_NEAR(static_cast<double>(auth->serverTimeNow()), static_cast<double>(std::time(nullptr)), 5.0);
}

TEST_F(AuthorizationTest, ADateHeaderSourceIsAskedWithHead) {
    source.date = "Sun, 06 Nov 1994 08:49:37 GMT";
    auth->timeUrls[0] = source.url("/");
    auth->updateTime();
    ASSERT_TRUE(runUntil([&] { return auth->synced; }));
    EXPECT_EQ(auth->remoteServerTime, 784111777);
    EXPECT_EQ(source.paths.front(), "HEAD /");
}

TEST_F(AuthorizationTest, UnusableAnswersFallBackToTheDeviceClockAndRotateSources) {
    source.body = "not json";
    auth->timeUrls = {source.url("/time"), source.url("/time"), source.url("/time")};
    EXPECT_EQ(auth->timeDiff(), -1);
    auth->latestDelay = -1;
    auth->updateTime();
    ASSERT_TRUE(runUntil([&] { return auth->latestDelay >= 0; }));
    EXPECT_EQ(source.requestCount(), 1u);
    // The answer gave no time: the try ends with its time-out on the clock.
    clock.advance(5'000'000);
    ASSERT_TRUE(runUntil([&] { return auth->tryTimes == 1 && source.requestCount() == 2; }));
    EXPECT_FALSE(auth->synced);
    EXPECT_EQ(syncedCalls, 1);
    EXPECT_GT(auth->remoteServerTime, 0);
    EXPECT_EQ(auth->urlIndex, 1u);

    // Index 3 reuses the last source, then the rotation starts over; with no channel the tries stop
    // after the fifth.
    channels = 0;
    for (size_t expected : {2u, 3u, 0u}) {
        clock.advance(5'000'000);
        ASSERT_TRUE(runUntil([&] { return auth->urlIndex == expected; })) << expected;
    }
    clock.advance(5'000'000);
    ASSERT_TRUE(runUntil([&] { return auth->tryTimes == 0; }));
    const size_t asked = source.requestCount();
    clock.advance(50'000'000);
    io.restart();
    io.poll();
    EXPECT_EQ(source.requestCount(), asked);
}

}  // namespace

namespace {

TEST_F(AuthorizationTest, EncryptStampsOnlyWithTheGrantAndOnlySyncedStampsAgain) {
    const std::string plain = "http://127.0.0.1:1/gslb?vid=1";
    logic::base::LinkProtection::grantAll = false;
    EXPECT_EQ(auth->Encrypt(plain), plain);
    logic::base::LinkProtection::grantAll = true;
    const std::string stamped = auth->Encrypt(plain);
    EXPECT_NE(stamped.find("qldg="), std::string::npos);
    // Already stamped and not yet synchronised: left as it is.
    EXPECT_EQ(auth->Encrypt(stamped), stamped);
    const int64_t device = static_cast<int64_t>(std::time(nullptr));
    source.body = "{\"stime\":" + std::to_string(device + 3600) + "}";
    auth->timeUrls[0] = source.url("/time");
    auth->updateTime();
    ASSERT_TRUE(runUntil([&] { return auth->synced; }));
    const std::string again = auth->Encrypt(stamped);
    logic::base::LinkProtection::grantAll = false;
    // Stamped anew for the server time, an hour ahead of the device.
    EXPECT_NE(again, stamped);
    EXPECT_EQ(logic::base::LinkProtection::stripKeys(again), plain);
    const size_t at = again.find("qltm=");
    ASSERT_NE(at, std::string::npos);
    EXPECT_NEAR(std::stod(again.substr(at + 5)), static_cast<double>(device + 3600), 5.0);
}

}  // namespace
