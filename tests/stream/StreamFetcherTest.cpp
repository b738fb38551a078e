#include <gtest/gtest.h>

#include <mutex>

#include "App/API/BaseCommand.h"
#include "App/API/QVSettings.h"
#include "devserver/DevServer.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "stream/NetsStreamFetcher.h"
#include "stream/OrvuStreamFetcher.h"
#include "stream/QVFetchStreamCommand.h"
#include "stream/QVStreamSecrets.h"
#include "tests/stream/StreamTestEnvironment.h"

namespace {

using stream_test::server;
using R = QVResolution;

std::vector<std::string> urlTexts(const QVResolutionItem& item) {
    std::vector<std::string> out;
    for (const auto& url : item.urlList) {
        out.push_back(url.absoluteString());
    }
    return out;
}

QVResolutionItemPtr itemOf(const std::vector<QVResolutionItemPtr>& items, R level) {
    for (const auto& item : items) {
        if (item->resolution == level) {
            return item;
        }
    }
    return nullptr;
}

class StreamFetcherTest : public ::testing::Test {
  protected:
    void SetUp() override {
        stream_test::resetSettings();
        server().clearOverrides();
        server().clearRequests();
        NotificationCenter::defaultCenter().addObserver(
            this, QVResolutionStreamFetcher::kPlayPageUrlGetNotification, nullptr,
            [this](const Notification& n) { pageUrls.push_back(n.userInfo().value("url", "?")); });
        NotificationCenter::defaultCenter().addObserver(
            this, QVResolutionStreamFetcher::kPlayErrorNotification, nullptr,
            [this](const Notification&) { ++playErrors; });
    }
    void TearDown() override { NotificationCenter::defaultCenter().removeObserver(this); }

    // Starts the fetcher and runs the main loop until its completion; the error it got.
    std::shared_ptr<Error> fetch(QVResolutionStreamFetcher& fetcher) {
        bool done = false;
        std::shared_ptr<Error> failure;
        fetcher.startFetch([&](std::shared_ptr<Error> error) {
            EXPECT_TRUE(RunLoop::main().isCurrentThread());
            failure = error;
            done = true;
        });
        EXPECT_TRUE(stream_test::runMainLoopUntil([&] { return done; }));
        return failure;
    }

    std::string host() const { return server().baseURL(); }

    std::vector<std::string> pageUrls;
    int playErrors = 0;
};

TEST_F(StreamFetcherTest, OrvuReplyGivesOneItemPerLevelWithTheSuffix) {
    auto fetcher = std::make_shared<OrvuStreamFetcher>("ep-1", StreamType::m3u8);
    EXPECT_FALSE(fetch(*fetcher));
    ASSERT_TRUE(fetcher->resolutionItems);
    const auto& items = *fetcher->resolutionItems;
    EXPECT_EQ(items.size(), 3u)
        << "Super, High and Normal; the unknown code and the second entry give nothing";
    auto super = itemOf(items, R::Super);
    ASSERT_TRUE(super);
    const std::string s = OrvuStreamFetcher::kAddressSuffix;
    EXPECT_EQ(urlTexts(*super),
              (std::vector<std::string>{host() + "/cdn/51/main.m3u8?v=1" + s, host() + "/cdn/51/b0.m3u8" + s,
                                        host() + "/cdn/51/b1.m3u8" + s, host() + "/cdn/18/main.m3u8" + s,
                                        host() + "/cdn/18/b0.m3u8" + s, host() + "/cdn/18/b1.m3u8" + s}));
    auto high = itemOf(items, R::High);
    ASSERT_TRUE(high);
    EXPECT_EQ(urlTexts(*high), (std::vector<std::string>{host() + "/cdn/22/main.m3u8" + s}))
        << "a bare suffix is no URL and 'not a url' neither";
    EXPECT_EQ(itemOf(items, R::Normal)->urlList.size(), 3u);
    EXPECT_EQ(pageUrls, (std::vector<std::string>{host() + "/watch/7001.html"}));
    EXPECT_EQ(playErrors, 0);
}

TEST_F(StreamFetcherTest, NetsReplyDecodesBase64AddressesAndMergesLevels) {
    auto fetcher = std::make_shared<NetsStreamFetcher>("ep-1", StreamType::mp4);
    EXPECT_FALSE(fetch(*fetcher));
    auto query = stream_test::decodeQuery(server().requestsFor("/tovik/geturl").back().query);
    EXPECT_EQ(query["type"], "0");
    ASSERT_TRUE(fetcher->resolutionItems);
    const auto& items = *fetcher->resolutionItems;
    EXPECT_EQ(items.size(), 2u);
    auto normal = itemOf(items, R::Normal);
    ASSERT_TRUE(normal);
    EXPECT_EQ(urlTexts(*normal),
              (std::vector<std::string>{host() + "/nets/13/main.m3u8", "http://127.0.0.1/nets/13/b64.m3u8"}));
    auto high = itemOf(items, R::High);
    ASSERT_TRUE(high);
    EXPECT_EQ(urlTexts(*high),
              (std::vector<std::string>{host() + "/nets/22/main.m3u8", host() + "/nets/17/main.m3u8",
                                        host() + "/nets/17/b1.m3u8"}));
    EXPECT_EQ(pageUrls, (std::vector<std::string>{""}));
}

TEST_F(StreamFetcherTest, Base64AlphabetTest) {
    EXPECT_TRUE(QVResolutionStreamFetcher::isEncodeUrl(""));
    EXPECT_TRUE(QVResolutionStreamFetcher::isEncodeUrl("aHR0cDovL2E+/="));
    for (const char* text : {"http://a", "a.b", "a%20"}) {
        EXPECT_FALSE(QVResolutionStreamFetcher::isEncodeUrl(text)) << text;
    }
    EXPECT_EQ(QVResolutionStreamFetcher::decodeBase64Url(base64Encode("http://x/é")), "http://x/é");
    EXPECT_FALSE(QVResolutionStreamFetcher::decodeBase64Url(base64Encode("\xff\xfe")));
}

TEST_F(StreamFetcherTest, FailurePostsPlayErrorAndCancelledFetcherStillPostsIt) {
    server().setOverride("/tovik/geturl", stream_test::statusOverride(500));
    auto fetcher = std::make_shared<OrvuStreamFetcher>("ep-1", StreamType::m3u8);
    EXPECT_FALSE(fetch(*fetcher)) << "an HTTP failure carries no error object";
    EXPECT_EQ(playErrors, 1);
    EXPECT_FALSE(fetcher->resolutionItems);

    auto cancelled = std::make_shared<OrvuStreamFetcher>("ep-2", StreamType::m3u8);
    bool called = false;
    cancelled->startFetch([&](std::shared_ptr<Error>) { called = true; });
    cancelled->cancelFetch();
    EXPECT_TRUE(stream_test::runMainLoopUntil([&] { return playErrors == 2; }));
    EXPECT_FALSE(called);
}

TEST_F(StreamFetcherTest, CompletionsOfOtherVideosOrFeaturesAreNotTaken) {
    // The real reply comes late; completions of other requests are posted meanwhile.
    server().setOverride("/tovik/geturl", stream_test::delayOverride(2));
    auto fetcher = std::make_shared<OrvuStreamFetcher>("ep-1", StreamType::m3u8);
    int calls = 0;
    fetcher->startFetch([&](std::shared_ptr<Error>) { ++calls; });
    auto post = [](const std::string& vid, QVFetchStreamFeature feature) {
        auto command = std::make_shared<QVFetchStreamCommand>();
        command->vid = vid;
        command->feature = feature;
        command->status = 1;
        NotificationCenter::defaultCenter().postNotificationName(
            QVFetchStreamCommand::kCompletionNotification, command);
    };
    post("ep-9", QVFetchStreamFeature::Video);
    post("ep-1", QVFetchStreamFeature::Download);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(calls, 0) << "another video, and the download of the same video, are someone else's";
    post("ep-1", QVFetchStreamFeature::Video);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(fetcher->resolutionItems);
    QVFetchStreamCommand::operationQueue()->waitUntilAllOperationsAreFinished();
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(calls, 1) << "the first matching completion is taken; the fetcher then stops listening";
    server().clearOverrides();
}

TEST_F(StreamFetcherTest, ReleasedFetcherIsNeitherCalledNorPosts) {
    server().setOverride("/tovik/geturl", stream_test::statusOverride(500));
    bool called = false;
    {
        auto fetcher = std::make_shared<OrvuStreamFetcher>("ep-1", StreamType::m3u8);
        fetcher->startFetch([&](std::shared_ptr<Error>) { called = true; });
    }
    // A second fetcher's completion shows the first request has been answered too.
    auto witness = std::make_shared<OrvuStreamFetcher>("ep-1", StreamType::m3u8);
    bool done = false;
    witness->startFetch([&](std::shared_ptr<Error>) { done = true; });
    EXPECT_TRUE(stream_test::runMainLoopUntil([&] { return done; }));
    QVFetchStreamCommand::operationQueue()->waitUntilAllOperationsAreFinished();
    RunLoop::main().runUntilIdle();
    EXPECT_FALSE(called);
    EXPECT_EQ(playErrors, 1) << "only the witness posts";
}

}  // namespace

namespace {

TEST_F(StreamFetcherTest, EachFailureReachesTheCallerAndPostsPlayError) {
    struct Case {
        std::string name;
        std::function<void()> arrange;
        std::string vid;
        std::string errorInfo;  // empty: the completion gets no error object
        const char* alsoPosted;
    };
    const std::vector<Case> cases{
        {"http 403", [] { server().setOverride("/tovik/geturl", stream_test::statusOverride(403)); }, "ep-1",
         "", BaseCommand::kLoginRequired},
        {"bad cipher", [] { QVSettings::set(qv_stream_secrets::kReplyKey, std::string("9999999999999999")); },
         "ep-1", "decrypt failed, code: -1", nullptr},
        {"status not 200", [] {}, "failed", "server error, code: 500", nullptr},
    };
    for (const auto& c : cases) {
        stream_test::resetSettings();
        server().clearOverrides();
        playErrors = 0;
        int extra = 0;
        if (c.alsoPosted) {
            NotificationCenter::defaultCenter().addObserver(&extra, c.alsoPosted, nullptr,
                                                            [&extra](const Notification&) { ++extra; });
        }
        c.arrange();
        auto fetcher = std::make_shared<OrvuStreamFetcher>(c.vid, StreamType::m3u8);
        auto error = fetch(*fetcher);
        if (c.errorInfo.empty()) {
            EXPECT_FALSE(error) << c.name;
        } else {
            ASSERT_TRUE(error) << c.name;
            EXPECT_EQ(error->userInfo().value("info", ""), c.errorInfo) << c.name;
        }
        EXPECT_EQ(playErrors, 1) << c.name;
        EXPECT_FALSE(fetcher->resolutionItems) << c.name;
        if (c.alsoPosted) {
            EXPECT_EQ(extra, 1) << c.name;
            NotificationCenter::defaultCenter().removeObserver(&extra);
        }
    }
    stream_test::resetSettings();
    server().clearOverrides();
}

}  // namespace
