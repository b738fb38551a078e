#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/channels/gslb/GslbClient.h"
#include "engine/front/common/Singleton.h"
#include "engine/protocols/base/Clock.h"
#include "engine/transport/Context.h"
#include "engine/transport/Enviroment.h"
#include "engine/transport/http/HttpDownloader.h"
#include "engine/transport/playlist/MetaData.h"
#include "tests/engine/channels/GslbTestListener.h"
#include "tests/engine/channels/LoopbackHttp.h"
#include "tests/support/IoLoop.h"
#include "tests/support/TestSupport.h"

namespace {

// A loopback GSLB service answering every query with the body and status it is given.
class LoopbackGslb {
  public:
    LoopbackGslb() {
        server.Get("/gslb", [this](const httplib::Request&, httplib::Response& response) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                ++hits;
            }
            canned.give(response);
        });
        serving = std::make_unique<channel_testing::Serving>(server);
    }
    void answer(int code, const std::string& text) { canned.answer(code, text); }
    int hitCount() {
        std::lock_guard<std::mutex> lock(mutex);
        return hits;
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(serving->port()) + "/gslb?id=1"; }

    httplib::Server server;
    std::mutex mutex;
    int hits = 0;
    channel_testing::CannedAnswer canned;
    std::unique_ptr<channel_testing::Serving> serving;
};

class GslbClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        core::common::Singleton<core::tarnel::Enviroment>::createInstance();
        context.channelId = "0123abcd";
        client = std::make_shared<logic::gslb::GslbOrvu>(io, clock, context, meta, enviroment, &listener);
    }
    void TearDown() override {
        client->close();
        client.reset();
        core::common::Singleton<core::tarnel::Enviroment>::destroyInstance();
    }
    bool runUntil(const std::function<bool()>& done) {
        return testing_support::runIoUntil(io, done, std::chrono::seconds(60));
    }
    bool settled() const { return listener.settled(); }

    // Outlives the service, whose handlers may still be polling it while it stops.
    std::atomic<bool> releaseSilent{false};
    LoopbackGslb gslb;
    boost::asio::io_context io;
    protocol::base::ManualClock clock;
    core::tarnel::Context context;
    core::tarnel::MetaData meta;
    core::tarnel::Enviroment enviroment;
    channel_testing::GslbTestListener listener;
    std::shared_ptr<logic::gslb::GslbOrvu> client;
};

TEST_F(GslbClientTest, ALocationLetsTheChannelAskForItsPlaylist) {
    const struct {
        const char* force;
        int64_t interval;
    } cases[] = {{"", 120000000},
                 {",\"forcegslb\":60", 120000000},
                 {",\"forcegslb\":120", 120000000},
                 {",\"forcegslb\":121", 121000000},
                 {",\"forcegslb\":9223372036854775807", INT64_MAX / 1000000 * 1000000}};
    for (const auto& c : cases) {
        listener = channel_testing::GslbTestListener();
        gslb.answer(
            200,
            std::string("{\"ercode\":0,\"location\":\"http://127.0.0.1:1/a.m3u8\",\"geo\":\"CN.1.2.3\"") +
                c.force + "}");
        client->start(gslb.url());
        ASSERT_TRUE(runUntil([&] { return settled(); })) << c.force;
        EXPECT_EQ(listener.metaRequests, 1) << c.force;
        EXPECT_EQ(meta.metaUrl, "http://127.0.0.1:1/a.m3u8");
        EXPECT_EQ(context.gslbReloadInterval, c.interval) << c.force;
        EXPECT_EQ(context.gslbServerResponseCode, 200);
        EXPECT_EQ(context.gslbServerErrorCode, 0);
    }
}

TEST_F(GslbClientTest, TheFirstNodeStandsInForAMissingLocation) {
    gslb.answer(
        200,
        "{\"nodelist\":[{\"name\":\"n1\",\"location\":\"http://127.0.0.1:2/b.m3u8\"},{\"name\":\"n2\","
        "\"location\":\"http://127.0.0.1:3/b.m3u8\"}]}");
    client->start(gslb.url());
    ASSERT_TRUE(runUntil([&] { return settled(); }));
    EXPECT_EQ(listener.metaRequests, 1);
    EXPECT_EQ(meta.metaUrl, "http://127.0.0.1:2/b.m3u8");
}

TEST_F(GslbClientTest, NoLocationAnswersThePlayerWithTheCode) {
    const struct {
        const char* body;
        const char* details;
    } cases[] = {{"{\"nodelist\":[]}", "GSLB Response Failed 52002"},
                 {"{\"ercode\":403,\"errinfo\":\"forbidden\"}", "GSLB Response Failed 403"}};
    for (const auto& c : cases) {
        listener = channel_testing::GslbTestListener();
        context.gslbServerErrorCode = -1;
        gslb.answer(200, c.body);
        client->start(gslb.url());
        ASSERT_TRUE(runUntil([&] { return settled(); })) << c.body;
        EXPECT_EQ(listener.respondCode, 500) << c.body;
        EXPECT_EQ(listener.details, c.details);
        EXPECT_EQ(listener.metaRequests, 0);
    }
}

TEST_F(GslbClientTest, TheQueryKeepsTheLinkProtectionOfThePlayAddressOrElseOfItsOwn) {
    struct Case {
        const char* name;
        std::string channelUrl;
        std::string expected;
    };
    const Case cases[] = {
        {"unprotected play address", "http://cdn.example/v.m3u8", "query"},
        {"protected play address", "http://cdn.example/v.m3u8?qlbv=play&qldg=d&qlst=s&qlsv=v&qltm=7", "play"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        context = core::tarnel::Context();
        meta.sourceUrl = c.channelUrl;
        listener = channel_testing::GslbTestListener();
        client = std::make_shared<logic::gslb::GslbOrvu>(io, clock, context, meta, enviroment, &listener);
        gslb.answer(503, "busy");
        client->start(gslb.url() + "&qlbv=query&qldg=d&qlst=s&qlsv=v&qltm=7");
        // Taken as the query goes out, before any answer.
        EXPECT_EQ(context.qlbv, c.expected);
        EXPECT_EQ(context.qldg, "d");
        EXPECT_EQ(context.qltm, "7");
        client->close();
    }
}

TEST_F(GslbClientTest, FastFailuresBackOffAndStopAfterTheLastTry) {
    gslb.answer(503, "busy");
    enviroment.gslbBackupList = "127.0.0.1,127.0.0.1,127.0.0.1";
    client->start(gslb.url());
    ASSERT_TRUE(runUntil([&] { return client->quickFailures == 1; }));
    // The next try waits on the clock instead of following at once.
    clock.advance(99'000);
    io.restart();
    io.poll();
    EXPECT_EQ(client->lastEventTime, 0);
    clock.advance(1'000);
    io.restart();
    io.poll();
    EXPECT_EQ(client->lastEventTime, 100'000);

    std::vector<bool> forced{!client->forcedAddress.empty()};
    int failures = 1;
    while (!settled()) {
        ASSERT_TRUE(runUntil([&] { return client->tryTimes > failures || settled(); }));
        failures = client->tryTimes;
        forced.push_back(!client->forcedAddress.empty());
        clock.advance(5'000'000);
    }
    EXPECT_EQ(gslb.hitCount(), 101);
    EXPECT_EQ(listener.respondCode, 500);
    EXPECT_EQ(listener.details, "GSLB Request Failed");
    EXPECT_EQ(context.gslbServerErrorCode, logic::gslb::GslbOrvu::kRequestFailed);
    // The URL's host, then each fallback address in turn, then the host again.
    ASSERT_GE(forced.size(), 4u);
    EXPECT_EQ(std::vector<bool>(forced.begin(), forced.begin() + 4),
              (std::vector<bool>{true, true, true, false}));
}

// An answer that is no JSON (a page, a playlist, media) is tried again a few times, and on each
// fallback address, then fails the query with its code instead of taking all the tries.
TEST_F(GslbClientTest, AnswersThatAreNoJsonFailTheQueryAfterAFewTries) {
    const std::string ts = std::string("\x47\x40\x00\x10", 4) + std::string(184, '\xff');
    const struct {
        const char* name;
        std::string body;
        size_t backups;
        int hits;
    } cases[] = {{"text", "not json", 0, 3},
                 {"media", ts + ts, 0, 3},
                 {"a playlist", "#EXTM3U\n", 1, 3},
                 {"five fallback addresses", "<html></html>", 5, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        listener = channel_testing::GslbTestListener();
        client = std::make_shared<logic::gslb::GslbOrvu>(io, clock, context, meta, enviroment, &listener);
        enviroment.gslbBackupList.clear();
        for (size_t i = 0; i < c.backups; ++i)
            enviroment.gslbBackupList += i == 0 ? "127.0.0.1" : ",127.0.0.1";
        context.gslbServerErrorCode = -1;
        const int before = gslb.hitCount();
        gslb.answer(200, c.body);
        client->start(gslb.url());
        while (!settled()) {
            // The service counts a query before the client has its answer: the clock moves only once
            // the client has read it, or the move would time that query out.
            const int read = client->unreadableAnswers;
            ASSERT_TRUE(runUntil([&] { return client->unreadableAnswers > read || settled(); }));
            // Past the back-off before the next try.
            clock.advance(5'000'000);
        }
        EXPECT_EQ(gslb.hitCount() - before, c.hits);
        EXPECT_EQ(listener.respondCode, 500);
        EXPECT_EQ(listener.details, "GSLB Response Failed 52001");
        EXPECT_EQ(context.gslbServerErrorCode, logic::gslb::GslbOrvu::kResponseNotJson);
        EXPECT_EQ(listener.metaRequests, 0);
    }
    // A good answer after one that was no JSON starts the count again.
    enviroment.gslbBackupList.clear();
    listener = channel_testing::GslbTestListener();
    client = std::make_shared<logic::gslb::GslbOrvu>(io, clock, context, meta, enviroment, &listener);
    gslb.answer(200, "not json");
    client->start(gslb.url());
    ASSERT_TRUE(runUntil([&] { return client->unreadableAnswers == 1; }));
    gslb.answer(200, "{\"location\":\"http://127.0.0.1:4/c.m3u8\"}");
    clock.advance(100'000);
    ASSERT_TRUE(runUntil([&] { return settled(); }));
    EXPECT_EQ(listener.metaRequests, 1);
    EXPECT_EQ(client->unreadableAnswers, 0);
}

// Moves the clock to the query's time-out as the answer comes in, so that the answer and the time-out
// fall due in the same turn of the I/O service, the answer handled first.
class AnswerAtTheTimeOut : public logic::gslb::GslbOrvu {
  public:
    AnswerAtTheTimeOut(boost::asio::io_context& io, protocol::base::ManualClock& clock,
                       core::tarnel::Context& context, core::tarnel::MetaData& meta,
                       core::tarnel::Enviroment& enviroment, logic::gslb::GslbEventListener* listener)
        : GslbOrvu(io, clock, context, meta, enviroment, listener), manual_(clock) {}
    bool onHttpDownloadCompleted(core::tarnel::HttpDownloader* client) override {
        manual_.advance(5'000'000 - manual_.now());
        return GslbOrvu::onHttpDownloadCompleted(client);
    }

  private:
    protocol::base::ManualClock& manual_;
};

// The answer that ends the query wins over a time-out already due: the player hears once, and no
// further query goes out.
TEST_F(GslbClientTest, AnAnswerDueWithTheTimeOutEndsTheQueryOnce) {
    const struct {
        const char* name;
        const char* body;
        int metaRequests;
        int responses;
    } cases[] = {{"a location", "{\"location\":\"http://127.0.0.1:4/c.m3u8\"}", 1, 0},
                 {"a refusal", "{\"ercode\":403,\"errinfo\":\"forbidden\"}", 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        protocol::base::ManualClock own;
        listener = channel_testing::GslbTestListener();
        context.gslbServerErrorCode = -1;
        client = std::make_shared<AnswerAtTheTimeOut>(io, own, context, meta, enviroment, &listener);
        gslb.answer(200, c.body);
        const int before = gslb.hitCount();
        client->start(gslb.url());
        ASSERT_TRUE(runUntil([&] { return settled(); }));
        ASSERT_EQ(own.now(), 5'000'000) << "the time-out fell due with the answer";
        // Runs what the time-out handed to the service.
        io.restart();
        io.poll();
        EXPECT_EQ(listener.metaRequests, c.metaRequests);
        EXPECT_EQ(listener.responses, c.responses);
        EXPECT_EQ(client->tryTimes, 0);
        EXPECT_EQ(own.pendingWaits(), 0u);
        EXPECT_EQ(gslb.hitCount() - before, 1);
        client->close();
        client.reset();
        io.restart();
        io.poll();
    }
    client = std::make_shared<logic::gslb::GslbOrvu>(io, clock, context, meta, enviroment, &listener);
}

TEST_F(GslbClientTest, AServerErrorIsATryAndTheNextAnswerSucceeds) {
    gslb.answer(503, "busy");
    client->start(gslb.url());
    ASSERT_TRUE(runUntil([&] { return client->tryTimes == 1; }));
    EXPECT_EQ(context.gslbServerResponseCode, 503);
    gslb.answer(200, "{\"location\":\"http://127.0.0.1:4/c.m3u8\"}");
    clock.advance(100'000);
    ASSERT_TRUE(runUntil([&] { return settled(); }));
    EXPECT_EQ(listener.metaRequests, 1);
    EXPECT_EQ(client->quickFailures, 0);
    EXPECT_EQ(gslb.hitCount(), 2);
}

TEST_F(GslbClientTest, RefusedConnectionsBackOffAndSilenceTimesOut) {
    // Nothing listens on this port: each refusal is a try, and the next one waits on the clock
    // instead of hammering the port.
    client->start("http://127.0.0.1:1/gslb");
    ASSERT_TRUE(runUntil([&] { return client->tryTimes == 1; }));
    EXPECT_EQ(context.gslbServerResponseCode, -1);
    EXPECT_EQ(client->quickFailures, 1);
    io.restart();
    io.poll();
    EXPECT_EQ(client->tryTimes, 1);
    clock.advance(100'000);
    ASSERT_TRUE(runUntil([&] { return client->tryTimes == 2; }));
    EXPECT_EQ(client->quickFailures, 2);
}

TEST_F(GslbClientTest, ASilentServiceTimesOutOnTheClockAndIsAskedAgainAtOnce) {
    gslb.server.Get("/silent", [this](const httplib::Request&, httplib::Response& response) {
        testing_support::pollUntil([this] { return releaseSilent.load(); });
        response.status = 503;
    });
    client->start("http://127.0.0.1:" + std::to_string(gslb.serving->port()) + "/silent");
    ASSERT_TRUE(runUntil([&] { return clock.pendingWaits() == 1; }));
    clock.advance(4'999'000);
    io.restart();
    io.poll();
    EXPECT_EQ(client->tryTimes, 0);
    clock.advance(1'000);
    ASSERT_TRUE(runUntil([&] { return client->tryTimes == 1; }));
    EXPECT_EQ(client->quickFailures, 0);
    EXPECT_EQ(client->lastEventTime, 5'000'000);
    client->close();
    releaseSilent = true;
}

}  // namespace

TEST_F(GslbClientTest, A424Or428AsksForTheServerTimeAgainAndStillSucceeds) {
    const struct {
        int ercode;
        int resyncs;
    } cases[] = {{0, 0}, {424, 1}, {428, 1}, {444, 0}};
    for (const auto& c : cases) {
        listener = channel_testing::GslbTestListener();
        int resyncs = 0;
        client->resyncTime = [&resyncs] { ++resyncs; };
        gslb.answer(
            200, "{\"ercode\":" + std::to_string(c.ercode) + ",\"location\":\"http://127.0.0.1:1/a.m3u8\"}");
        client->start(gslb.url());
        ASSERT_TRUE(runUntil([&] { return settled(); })) << c.ercode;
        EXPECT_EQ(resyncs, c.resyncs) << c.ercode;
        EXPECT_EQ(listener.metaRequests, 1) << c.ercode;
        client->resyncTime = nullptr;
    }
}
