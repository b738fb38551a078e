/*
 * Asks the live and replay stream controllers for playable addresses and checks what their
 * completions receive. The fixture starts a local engine and registers it globally; the server
 * supplies the stream lists. A successful answer is an address on the engine's port with the
 * stream's own address percent-encoded inside it, which the helpers unpack. Completions run from
 * the main loop, so tests wait for the call count to rise before they read an answer. The engine
 * must be in place before a request is made and is removed after each test.
 */
#include "Scenes/Live/QVLiveStreamController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/API/QVSettings.h"
#include "App/API/TovikAPI.h"
#include "App/GlobalSingleton.h"
#include "Scenes/Live/QVLiveReplayStreamController.h"
#include "devserver/DevServer.h"
#include "engine/front/wrapper/VrnService.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/Reachability.h"
#include "stream/QVStreamSecrets.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"
#include "tests/support/TestSupport.h"

namespace {

// Records one request's outcome. The count is kept beside the values because a completion called
// twice would otherwise just overwrite the first answer unnoticed.
struct LiveStreamAnswer {
    int calls = 0;
    std::optional<URL> url;
    std::shared_ptr<Error> error;
};

// The returned closure refers to the answer and does not copy it, so the answer has to live until
// the request has completed.
QVLiveStreamCompletion liveRecordInto(LiveStreamAnswer& answer) {
    return [&answer](std::optional<URL> url, std::shared_ptr<Error> error) {
        answer.calls += 1;
        answer.url = std::move(url);
        answer.error = std::move(error);
    };
}

std::shared_ptr<QVLiveItem> liveChannel(std::int64_t channelId, std::vector<std::string> ownStreams = {}) {
    auto item = std::make_shared<QVLiveItem>();
    item->channelId = channelId;
    // Without own streams the optional stays unset, which is a different state from a list that is
    // present but empty.
    if (!ownStreams.empty()) {
        item->streams.emplace();
        for (auto& address : ownStreams) {
            auto stream = std::make_shared<QVLiveStream>();
            stream->streamUrl = address;
            item->streams->push_back(stream);
        }
    }
    return item;
}

// The stream address inside an engine play address, or "" when the address is not the engine's.
std::string livePlayedStream(const LiveStreamAnswer& answer, int enginePort) {
    if (!answer.url) {
        return "";
    }
    auto text = answer.url->absoluteString();
    // A search from position 0 that must match at 0 is a prefix test. The slash after the port
    // keeps port 80 from matching an address on port 8080.
    if (text.rfind("http://127.0.0.1:" + std::to_string(enginePort) + "/", 0) != 0) {
        return "";
    }
    // Decoding makes the inner path searchable as plain text, since its slashes would otherwise
    // read %2F. A malformed escape gives "" and so fails the search.
    return removingPercentEncoding(text).value_or("");
}

class LiveStreamResolution : public ::testing::Test {
  protected:
    void SetUp() override {
        detail_test::useDetailBundle();
        detail_test::server().clearOverrides();
        // Port 0 leaves the choice of a free port to the system, so runs side by side do not
        // collide. The actual port is read back once the engine is ready.
        GlobalSingleton::setVrnEngine(
            VrnService::initWithParams("port=0&auto_active=0&log_type=0&data_dir=" + home_.path().string()));
        ASSERT_TRUE(GlobalSingleton::vrnEngine()->ready());
        port_ = GlobalSingleton::vrnEngine()->port();
    }
    void TearDown() override {
        detail_test::server().clearOverrides();
        // Releases the global engine while its data directory still exists: home_ is a fixture
        // member and is destroyed after TearDown().
        GlobalSingleton::setVrnEngine(nullptr);
    }
    static bool waitUntil(const std::function<bool()>& done) { return detail_test::runMainLoopUntil(done); }

    testing_support::TempHome home_{false};
    int port_ = 0;
};

TEST_F(LiveStreamResolution, TwoResolversWaitingAtOnceEachGetTheirOwnChannel) {
    // The two channels resolve to different files, so answers swapped between the waiting
    // resolvers would show in the paths.
    auto news = QVLiveStreamController::create(liveChannel(1001));
    auto other = QVLiveStreamController::create(liveChannel(-1));
    LiveStreamAnswer newsAnswer;
    LiveStreamAnswer otherAnswer;
    news->fetchLiveStream(liveRecordInto(newsAnswer));
    other->fetchLiveStream(liveRecordInto(otherAnswer));
    ASSERT_TRUE(waitUntil([&] { return newsAnswer.calls > 0 && otherAnswer.calls > 0; }));
    // Gives a surplus completion the chance to run before the counts are compared with 1.
    detail_test::drainMainQueue();
    EXPECT_EQ(newsAnswer.calls, 1);
    EXPECT_EQ(otherAnswer.calls, 1);
    EXPECT_NE(livePlayedStream(newsAnswer, port_).find("/cdn/live/cctv1.m3u8"), std::string::npos);
    EXPECT_NE(livePlayedStream(otherAnswer, port_).find("/cdn/live/index.m3u8"), std::string::npos);
}

TEST_F(LiveStreamResolution, EveryRequestIsAnsweredWithTheStreamAfterThePreviousOne) {
    // Two streams for three requests: the first two use up a and b, and the third finds nothing
    // left and gets an error.
    DevServer::Override reply;
    reply.body = R"({"status":"200","rows":[{"streamUrl":"http://127.0.0.1:9/cdn/live/a.m3u8"},)"
                 R"({"streamUrl":"http://127.0.0.1:9/cdn/live/b.m3u8"}]})";
    detail_test::server().setOverride("/tovik/livestream", reply);
    auto resolver = QVLiveStreamController::create(liveChannel(-1));
    LiveStreamAnswer first;
    LiveStreamAnswer second;
    resolver->fetchLiveStream(liveRecordInto(first));
    resolver->fetchLiveStream(liveRecordInto(second));
    ASSERT_TRUE(waitUntil([&] { return first.calls > 0 && second.calls > 0; }));
    LiveStreamAnswer third;
    resolver->fetchLiveStream(liveRecordInto(third));
    ASSERT_TRUE(waitUntil([&] { return third.calls > 0; }));
    detail_test::drainMainQueue();
    // The two waiting at once got one stream each, whichever reply came first.
    std::vector<std::string> played{livePlayedStream(first, port_), livePlayedStream(second, port_)};
    // Counts matches per path instead of comparing by position, as the two answers may come in
    // either order. One match for each also rules out both requests getting the same stream.
    auto plays = [&](const char* path) {
        return std::count_if(played.begin(), played.end(),
                             [&](const std::string& each) { return each.find(path) != std::string::npos; });
    };
    EXPECT_EQ(plays("/cdn/live/a.m3u8"), 1);
    EXPECT_EQ(plays("/cdn/live/b.m3u8"), 1);
    for (const auto* answer : {&first, &second, &third}) {
        EXPECT_EQ(answer->calls, 1);
    }
    ASSERT_NE(third.error, nullptr);
    EXPECT_FALSE(third.url.has_value());
    EXPECT_EQ(third.error->userInfo().value("info", ""), "no valid streams");
    EXPECT_EQ(resolver->pendingRequests(), 0u);
}

TEST_F(LiveStreamResolution, AStreamThatIsNoAddressFailsItsRequestAndTheNextTriesTheFollowingOne) {
    DevServer::Override reply;
    // The empty first address uses up its turn. The first request fails with it and does not skip
    // ahead, and the second request moves on to b.
    reply.body =
        R"({"status":"200","rows":[{"streamUrl":""},{"streamUrl":"http://127.0.0.1:9/cdn/live/b.m3u8"}]})";
    detail_test::server().setOverride("/tovik/livestream", reply);
    auto resolver = QVLiveStreamController::create(liveChannel(5));
    LiveStreamAnswer first;
    resolver->fetchLiveStream(liveRecordInto(first));
    ASSERT_TRUE(waitUntil([&] { return first.calls > 0; }));
    ASSERT_NE(first.error, nullptr);
    EXPECT_EQ(first.error->domain(), "com.tovik.error");
    EXPECT_EQ(first.error->userInfo().value("info", ""), "no valid streams");
    LiveStreamAnswer second;
    resolver->fetchLiveStream(liveRecordInto(second));
    ASSERT_TRUE(waitUntil([&] { return second.calls > 0; }));
    EXPECT_EQ(second.error, nullptr);
    EXPECT_NE(livePlayedStream(second, port_).find("/cdn/live/b.m3u8"), std::string::npos);
}

TEST_F(LiveStreamResolution, RepliesChooseTheStreamOrFailAsTheyShould) {
    struct Case {
        const char* reply;
        std::vector<std::string> own;
        const char* expectPath;  // empty: an error
        const char* errorDomain;
        const char* errorInfo;
    };
    std::string base = detail_test::server().baseURL();
    const Case cases[] = {
        // No rows at all: the item's own streams are not tried.
        {R"({"status":"200"})", {base + "/cdn/live/own.m3u8"}, "", "com.tovik.error", "no valid streams"},
        // Empty rows: the item's own streams follow.
        {R"({"status":"200","rows":[]})", {base + "/cdn/live/own.m3u8"}, "/cdn/live/own.m3u8", "", ""},
        {R"({"status":"404","rows":[]})", {}, "", "com.tovik", "fetch live stream failured"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        DevServer::Override reply;
        // The status in these replies is a field of the JSON body. The HTTP status of the override
        // is left at its default, so the 404 case tests how the body is read.
        reply.body = c.reply;
        detail_test::server().setOverride("/tovik/livestream", reply);
        // A new resolver per case starts from the first stream again; a reused one would carry on
        // from its last position.
        auto resolver = QVLiveStreamController::create(liveChannel(5, c.own));
        LiveStreamAnswer answer;
        resolver->fetchLiveStream(liveRecordInto(answer));
        ASSERT_TRUE(waitUntil([&] { return answer.calls > 0; }));
        // Tests the first character, which is the terminating zero for "" and thus marks the cases
        // that expect an error.
        if (*c.expectPath) {
            EXPECT_EQ(answer.error, nullptr);
            EXPECT_NE(livePlayedStream(answer, port_).find(c.expectPath), std::string::npos);
        } else {
            ASSERT_NE(answer.error, nullptr);
            EXPECT_FALSE(answer.url.has_value());
            EXPECT_EQ(answer.error->domain(), c.errorDomain);
            EXPECT_EQ(answer.error->userInfo().value("info", ""), c.errorInfo);
        }
    }
}

TEST_F(LiveStreamResolution, ARecordingPlaysItsBestCandidateOnEveryRequest) {
    // The test keys of the devserver's play-address route, for this test only.
    struct ReplaySetup {
        // The host is saved in the initialiser, before the body overwrites it. The destructor puts
        // it back and unsets both keys, and it also runs when a failed ASSERT leaves the test
        // early.
        ReplaySetup() : saved(TovikAPI::sharedInstance()._hosts->securityPlay) {
            QVSettings::set(qv_stream_secrets::kSignSalt, std::string("dEv5alt#9"));
            QVSettings::set(qv_stream_secrets::kReplyKey, std::string("1029384756102938"));
            TovikAPI::sharedInstance()._hosts->securityPlay = detail_test::server().baseURL();
        }
        ~ReplaySetup() {
            QVSettings::set(qv_stream_secrets::kSignSalt, std::nullopt);
            QVSettings::set(qv_stream_secrets::kReplyKey, std::nullopt);
            TovikAPI::sharedInstance()._hosts->securityPlay = saved;
        }
        std::string saved;
    } setup;
    Reachability::setNetworkStatus(ReachableViaWiFi);
    auto item = std::make_shared<QVLiveItem>();
    item->recordingId = "ep-1";
    // The controller takes its recordingId from the item and sends it as the gvid parameter.
    auto replay = std::make_shared<QVLiveReplayStreamController>(item);
    LiveStreamAnswer first;
    replay->fetchLiveStream(liveRecordInto(first));
    ASSERT_TRUE(waitUntil([&] { return first.calls > 0; }));
    LiveStreamAnswer second;
    replay->fetchLiveStream(liveRecordInto(second));
    ASSERT_TRUE(waitUntil([&] { return second.calls > 0; }));
    auto sent = detail_test::server().requestsFor("/tovik/geturl");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(detail_test::decodeQuery(sent.back().query)["gvid"], "ep-1");
    auto played = livePlayedStream(first, port_);
    EXPECT_NE(played.find("/cdn/"), std::string::npos) << played;
    // A second request gives the same address, unlike the live resolver, which moves on to the
    // next stream with each request.
    EXPECT_EQ(livePlayedStream(second, port_), played);

    // A recording the service has no address for is answered with an error, not left waiting.
    auto missing = std::make_shared<QVLiveItem>();
    missing->recordingId = "failed";
    auto none = std::make_shared<QVLiveReplayStreamController>(missing);
    LiveStreamAnswer third;
    none->fetchLiveStream(liveRecordInto(third));
    // The wait itself is part of the check: a controller that dropped the failure would never
    // raise the count, and the assertion would fail.
    ASSERT_TRUE(waitUntil([&] { return third.calls > 0; }));
    EXPECT_FALSE(third.url.has_value());
    ASSERT_NE(third.error, nullptr);
    EXPECT_EQ(third.error->domain(), "Fatal Error");
}

}  // namespace
