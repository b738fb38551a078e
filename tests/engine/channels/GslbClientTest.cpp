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
#include <utility>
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
#include "tests/support/LoopbackPorts.h"
#include "tests/support/TestSupport.h"

namespace {

// A loopback GSLB service answering every query with the body and status it is given, after the
// answers queued for its first queries.
class LoopbackGslb {
  public:
    LoopbackGslb() {
        server.Get("/gslb", [this](const httplib::Request&, httplib::Response& response) {
            std::lock_guard<std::mutex> lock(mutex);
            ++hits;
            if (static_cast<size_t>(hits) <= first.size()) {
                response.status = first[static_cast<size_t>(hits - 1)].first;
                response.set_content(first[static_cast<size_t>(hits - 1)].second, "application/json");
                return;
            }
            canned.give(response);
        });
        serving = std::make_unique<channel_testing::Serving>(server);
    }
    void answer(int code, const std::string& text) { canned.answer(code, text); }
    // The answers to the next queries, in turn, before the canned one.
    void answerFirst(std::vector<std::pair<int, std::string>> answers) {
        std::lock_guard<std::mutex> lock(mutex);
        first = std::move(answers);
        hits = 0;
    }
    int hitCount() {
        std::lock_guard<std::mutex> lock(mutex);
        return hits;
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(serving->port()) + "/gslb?id=1"; }

    httplib::Server server;
    std::mutex mutex;
    int hits = 0;
    std::vector<std::pair<int, std::string>> first;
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

// Notes, for each request the client reports, whether it went to a fallback address.
class RotationListener : public channel_testing::GslbTestListener {
  public:
    void reportServerError(int32_t kind, const core::tarnel::HttpDownloader& downloader) override {
        GslbTestListener::reportServerError(kind, downloader);
        forced.push_back(!downloader.serverAddress.empty());
    }
    std::vector<bool> forced;
};

// Every failed try, an error status or an answer that is no JSON (a page, a playlist, media), is
// followed by the next request at once, on a clock that never moves; the failure after the hundredth
// fails the query.
TEST_F(GslbClientTest, FailedTriesFollowAtOnceAndTheOneAfterTheHundredthFailsTheQuery) {
    const std::string ts = std::string("\x47\x40\x00\x10", 4) + std::string(184, '\xff');
    const struct {
        const char* name;
        int code;
        std::string body;
    } cases[] = {{"an error status", 503, "busy"},
                 {"text", 200, "not json"},
                 {"media", 200, ts + ts},
                 {"a playlist", 200, "#EXTM3U\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        context = core::tarnel::Context();
        RotationListener rotation;
        client = std::make_shared<logic::gslb::GslbOrvu>(io, clock, context, meta, enviroment, &rotation);
        enviroment.gslbBackupList = "127.0.0.1,127.0.0.1,127.0.0.1";
        gslb.answerFirst({});
        gslb.answer(c.code, c.body);
        client->start(gslb.url());
        ASSERT_TRUE(runUntil([&] { return rotation.settled(); }));
        EXPECT_EQ(gslb.hitCount(), 101);
        EXPECT_EQ(client->tryTimes, 101);
        EXPECT_EQ(rotation.respondCode, 500);
        EXPECT_EQ(rotation.responses, 1);
        EXPECT_EQ(rotation.details, "GSLB Request Failed");
        EXPECT_EQ(rotation.metaRequests, 0);
        EXPECT_EQ(context.gslbServerErrorCode, logic::gslb::GslbOrvu::kRequestFailed);
        EXPECT_EQ(clock.now(), 0);
        EXPECT_EQ(clock.pendingWaits(), 0u);
        // The URL's host, then each fallback address in turn, then the host again.
        ASSERT_EQ(rotation.forced.size(), 101u);
        EXPECT_EQ(std::vector<bool>(rotation.forced.begin(), rotation.forced.begin() + 6),
                  (std::vector<bool>{false, true, true, true, false, true}));
        client->close();
        client.reset();
    }
    client = std::make_shared<logic::gslb::GslbOrvu>(io, clock, context, meta, enviroment, &listener);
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

// A failed try, an error status or an answer that is no JSON, is asked again at once, and the good answer
// that follows lets the channel ask for its playlist.
TEST_F(GslbClientTest, AFailedTryIsAskedAgainAtOnceAndTheNextAnswerSucceeds) {
    const struct {
        const char* name;
        int code;
        const char* body;
        int responseCode;
    } cases[] = {{"an error status", 503, "busy", 200}, {"no JSON", 200, "<html></html>", 200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        context = core::tarnel::Context();
        listener = channel_testing::GslbTestListener();
        client = std::make_shared<logic::gslb::GslbOrvu>(io, clock, context, meta, enviroment, &listener);
        gslb.answerFirst({{c.code, c.body}});
        gslb.answer(200, "{\"location\":\"http://127.0.0.1:4/c.m3u8\"}");
        client->start(gslb.url());
        ASSERT_TRUE(runUntil([&] { return settled(); }));
        EXPECT_EQ(listener.metaRequests, 1);
        EXPECT_EQ(listener.responses, 0);
        EXPECT_EQ(client->tryTimes, 1);
        EXPECT_EQ(gslb.hitCount(), 2);
        EXPECT_EQ(context.gslbServerResponseCode, c.responseCode);
        EXPECT_EQ(clock.now(), 0);
    }
}

TEST_F(GslbClientTest, RefusedConnectionsAreTriedAgainAtOnceUntilTheLastTry) {
    testing_support::RefusingPort refusing;
    client->start("http://127.0.0.1:" + std::to_string(refusing.port()) + "/gslb");
    ASSERT_TRUE(runUntil([&] { return settled(); }));
    EXPECT_EQ(client->tryTimes, 101);
    EXPECT_EQ(listener.reported, 101);
    EXPECT_EQ(listener.respondCode, 500);
    EXPECT_EQ(listener.details, "GSLB Request Failed");
    EXPECT_EQ(context.gslbServerResponseCode, -1);
    EXPECT_EQ(context.gslbServerErrorCode, logic::gslb::GslbOrvu::kRequestFailed);
    EXPECT_EQ(clock.now(), 0);
}

// Closed by its channel as soon as it has taken an answer in, while the next try waits for its turn.
class ClosedOnTheAnswer : public logic::gslb::GslbOrvu {
  public:
    using GslbOrvu::GslbOrvu;
    bool onHttpDownloadCompleted(core::tarnel::HttpDownloader* client) override {
        const bool handled = GslbOrvu::onHttpDownloadCompleted(client);
        close();
        return handled;
    }
};

TEST_F(GslbClientTest, ACloseDropsTheTryThatWouldFollow) {
    client = std::make_shared<ClosedOnTheAnswer>(io, clock, context, meta, enviroment, &listener);
    gslb.answer(503, "busy");
    client->start(gslb.url());
    ASSERT_TRUE(runUntil([&] { return client->tryTimes == 1; }));
    // Runs what is still queued; a next request would have armed its time-out.
    io.restart();
    io.poll();
    EXPECT_EQ(clock.pendingWaits(), 0u);
    EXPECT_EQ(gslb.hitCount(), 1);
    EXPECT_FALSE(settled());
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
    // The second request goes out as the first times out, with a time-out of its own.
    ASSERT_TRUE(runUntil([&] { return client->lastEventTime == 5'000'000 && clock.pendingWaits() == 1; }));
    EXPECT_EQ(client->tryTimes, 1);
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
