#include "stream/ExternalStreamFetcher.h"

#include <gtest/gtest.h>

#include "devserver/DevServer.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/RunLoop.h"
#include "stream/QVExternalStreamRemoteLogger.h"
#include "tests/stream/StreamTestEnvironment.h"

namespace {

using stream_test::server;
using R = QVResolution;

std::vector<std::string> texts(const QVResolutionItem& item) {
    std::vector<std::string> out;
    for (const auto& url : item.urlList) {
        out.push_back(url.absoluteString());
    }
    return out;
}

class ExternalStreamFetcherTest : public ::testing::Test {
  protected:
    void SetUp() override {
        stream_test::resetSettings();
        server().clearOverrides();
        server().clearRequests();
    }

    // Runs one fetch to its completion; the error it got.
    std::shared_ptr<Error> fetch(ExternalStreamFetcher& fetcher) {
        int calls = 0;
        std::shared_ptr<Error> failure;
        fetcher.startFetch([&](std::shared_ptr<Error> error) {
            EXPECT_TRUE(RunLoop::main().isCurrentThread());
            ++calls;
            failure = error;
        });
        EXPECT_TRUE(stream_test::runMainLoopUntil([&] { return calls > 0; }));
        RunLoop::main().runUntilIdle();
        EXPECT_EQ(calls, 1);
        return failure;
    }

    std::string host() const { return server().baseURL(); }
};

TEST_F(ExternalStreamFetcherTest, DirectListsAndExtractedPagesMakeTheItems) {
    auto fetcher = std::make_shared<ExternalStreamFetcher>("ep-1", StreamType::m3u8);
    fetcher->logger = std::make_shared<QVExternalStreamRemoteLogger>();
    EXPECT_FALSE(fetch(*fetcher));
    ASSERT_TRUE(fetcher->resolutionItems);
    const auto& items = *fetcher->resolutionItems;
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->resolution, R::Low);
    EXPECT_EQ(
        texts(*items[0]),
        (std::vector<std::string>{host() + "/ext/normal-ios.m3u8", "http://127.0.0.1/ext/normal-android.mp4",
                                  "http://127.0.0.1/ext/b64.m3u8", host() + "/ext/from-page1.m3u8"}));
    EXPECT_EQ(items[1]->resolution, R::Super) << "a page answer of a level without a direct item comes last";
    EXPECT_EQ(texts(*items[1]), (std::vector<std::string>{host() + "/ext/from-page2.m3u8"}));
    ASSERT_TRUE(fetcher->logger->definition);
    EXPECT_EQ(*fetcher->logger->definition, StreamDefinition::Normal)
        << "\"normal\" is not in the logger's table";
    EXPECT_TRUE(fetcher->localParsers.empty());

    auto page1 = server().requestsFor("/dev/page/ext1");
    ASSERT_EQ(page1.size(), 1u) << "one parser per distinct page address";
    EXPECT_EQ(page1[0].header("X-Rule"), "r1");
    EXPECT_EQ(page1[0].header("X-Num"), "7");
    EXPECT_EQ(page1[0].query, "") << "the product's common parameters never go to outside sites";
    EXPECT_TRUE(server().requestsFor("/dev/page/ext3").empty()) << "an entry of an unknown level is ignored";
}

TEST_F(ExternalStreamFetcherTest, DownloadPutsTheOtherSystemsListsFirst) {
    auto fetcher = std::make_shared<ExternalStreamFetcher>("ep-1", StreamType::mp4);
    EXPECT_FALSE(fetch(*fetcher));
    ASSERT_TRUE(fetcher->resolutionItems);
    ASSERT_FALSE(fetcher->resolutionItems->empty());
    const auto& low = *fetcher->resolutionItems->front();
    EXPECT_EQ(texts(low), (std::vector<std::string>{
                              "http://127.0.0.1/ext/normal-android.mp4", "http://127.0.0.1/ext/b64.m3u8",
                              host() + "/ext/normal-ios.m3u8", host() + "/ext/from-page1.m3u8"}));
}

TEST_F(ExternalStreamFetcherTest, EachFetchStartsWithNoItemsOfTheLastOne) {
    auto fetcher = std::make_shared<ExternalStreamFetcher>("ep-1", StreamType::m3u8);
    EXPECT_FALSE(fetch(*fetcher));
    auto first = fetcher->resolutionItems->front()->urlList.size();
    EXPECT_FALSE(fetch(*fetcher));
    ASSERT_TRUE(fetcher->resolutionItems);
    EXPECT_EQ(fetcher->resolutionItems->size(), 2u);
    EXPECT_EQ(fetcher->resolutionItems->front()->urlList.size(), first);
}

TEST_F(ExternalStreamFetcherTest, EmptyReplyIsRetriedOnceThenEndsWithoutItems) {
    auto fetcher = std::make_shared<ExternalStreamFetcher>("empty", StreamType::m3u8);
    EXPECT_FALSE(fetch(*fetcher));
    EXPECT_EQ(server().requestsFor("/tovik/geturl").size(), 2u);
    EXPECT_EQ(fetcher->numberOfFetchTimes, 2);
    EXPECT_FALSE(fetcher->resolutionItems);
}

TEST_F(ExternalStreamFetcherTest, FailedRequestHandsTheErrorOn) {
    server().setOverride("/tovik/geturl", stream_test::delayOverride(30));
    auto fetcher = std::make_shared<ExternalStreamFetcher>("ep-1", StreamType::m3u8);
    auto error = fetch(*fetcher);
    server().clearOverrides();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), URLErrorTimedOut);
}

TEST_F(ExternalStreamFetcherTest, QualityTables) {
    EXPECT_EQ(ExternalStreamFetcher::levelForFormat("NORMAL"), R::Low);
    EXPECT_EQ(ExternalStreamFetcher::levelForFormat("Super2"), R::Super);
    EXPECT_EQ(ExternalStreamFetcher::levelForFormat("1080p"), R::Real);
    EXPECT_FALSE(ExternalStreamFetcher::levelForFormat("REAL"));
    EXPECT_EQ(ExternalStreamFetcher::definitionForFormat("REAL"), StreamDefinition::Real);
    EXPECT_EQ(ExternalStreamFetcher::definitionForFormat("Super"), StreamDefinition::Normal);
    EXPECT_EQ(ExternalStreamFetcher::definitionForFormat("SUPER2"), StreamDefinition::Super2);
}

}  // namespace
