#include "stream/UrlFetcherManager.h"

#include <gtest/gtest.h>

#include <thread>

#include "App/API/BaseCommand.h"
#include "devserver/DevServer.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "stream/QVBaseStreamFetcher.h"
#include "stream/QVResolutionStreamFetcher.h"
#include "tests/stream/StreamTestEnvironment.h"

namespace {

using stream_test::server;

// A fetcher the test answers by hand.
class ManualFetcher : public UrlFetcherProtocol {
  public:
    explicit ManualFetcher(std::vector<std::int32_t> priorities) : priorities_(std::move(priorities)) {}
    std::vector<std::int32_t> possiblePriorities() const override { return priorities_; }
    void startFetch(Callback callback) override { callback_ = std::move(callback); }
    void cancelFetch() override { cancelled = true; }

    // Answers from another thread, as a real fetcher may.
    void answer(std::vector<std::pair<std::string, std::int32_t>> candidates) {
        std::vector<UrlFetcherItemPtr> items;
        for (const auto& [uid, priority] : candidates) {
            auto item = std::make_shared<UrlFetcherItem>();
            item->uid = uid;
            item->url = *URL::URLWithString("http://127.0.0.1/" + uid);
            item->priority = priority;
            items.push_back(item);
        }
        std::thread([callback = callback_, items] { callback(items, nullptr); }).join();
    }

    bool cancelled = false;

  private:
    std::vector<std::int32_t> priorities_;
    Callback callback_;
};

// Records what requests got; each taken candidate is marked as the caller must.
struct Recorder {
    std::vector<std::string> got;
    UrlFetcherManager::NextBlock block() {
        return [this](const UrlFetcherItemPtr& item, bool end) {
            if (item) {
                item->state = 1;
                got.push_back(item->uid);
            }
            if (end) {
                got.push_back("<end>");
            }
        };
    }
};

class UrlFetcherManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        stream_test::resetSettings();
        server().clearOverrides();
        server().clearRequests();
    }
    static void settle() { RunLoop::main().runUntilIdle(); }
};

TEST_F(UrlFetcherManagerTest, NoFetchersEndAtOnce) {
    auto manager = std::make_shared<UrlFetcherManager>();
    manager->setUrlFetcherArray({});
    Recorder recorder;
    manager->nextUrlFetcherItem(recorder.block());
    EXPECT_EQ(recorder.got, (std::vector<std::string>{"<end>"}));
}

TEST_F(UrlFetcherManagerTest, BetterPriorityStillOutstandingHoldsCandidatesBack) {
    auto a = std::make_shared<ManualFetcher>(std::vector<std::int32_t>{1});
    auto b = std::make_shared<ManualFetcher>(std::vector<std::int32_t>{2});
    auto manager = std::make_shared<UrlFetcherManager>();
    manager->setUrlFetcherArray({a, b});
    Recorder recorder;
    manager->nextUrlFetcherItem(recorder.block());
    b->answer({{"b1", 2}, {"b2", 2}});
    settle();
    EXPECT_TRUE(recorder.got.empty()) << "A may still deliver something better";
    a->answer({});
    settle();
    EXPECT_EQ(recorder.got, (std::vector<std::string>{"b1"}));
    manager->nextUrlFetcherItem(recorder.block());
    manager->nextUrlFetcherItem(recorder.block());
    EXPECT_EQ(recorder.got, (std::vector<std::string>{"b1", "b2", "<end>"}));
}

TEST_F(UrlFetcherManagerTest, EqualPrioritiesInArrivalOrderAndANewRequestReplacesThePendingOne) {
    auto a = std::make_shared<ManualFetcher>(std::vector<std::int32_t>{0});
    auto manager = std::make_shared<UrlFetcherManager>();
    manager->setUrlFetcherArray({a});
    Recorder first;
    Recorder second;
    manager->nextUrlFetcherItem(first.block());
    manager->nextUrlFetcherItem(second.block());
    a->answer({{"x", 0}, {"y", 0}, {"stray", 9}});
    settle();
    EXPECT_TRUE(first.got.empty());
    EXPECT_EQ(second.got, (std::vector<std::string>{"x"}));
    manager->nextUrlFetcherItem(second.block());
    manager->nextUrlFetcherItem(second.block());
    EXPECT_EQ(second.got, (std::vector<std::string>{"x", "y", "<end>"}))
        << "a candidate of a priority no fetcher announced does not hold back the end";
}

TEST_F(UrlFetcherManagerTest, CancelStopsFetchersAndLateAnswersDoNotBlock) {
    auto a = std::make_shared<ManualFetcher>(std::vector<std::int32_t>{0});
    auto b = std::make_shared<ManualFetcher>(std::vector<std::int32_t>{1});
    auto manager = std::make_shared<UrlFetcherManager>();
    manager->setUrlFetcherArray({a, b});
    b->answer({{"b1", 1}});
    settle();
    Recorder dropped;
    manager->nextUrlFetcherItem(dropped.block());
    manager->cancelOngoingFetcher();
    EXPECT_TRUE(a->cancelled && b->cancelled);
    a->answer({{"late", 0}});
    settle();
    EXPECT_TRUE(dropped.got.empty()) << "the pending request was dropped";
    EXPECT_EQ(manager->priorityWithAsyncCountItemArray[0].asyncCount, -1);
    Recorder recorder;
    manager->nextUrlFetcherItem(recorder.block());
    manager->nextUrlFetcherItem(recorder.block());
    manager->nextUrlFetcherItem(recorder.block());
    EXPECT_EQ(recorder.got, (std::vector<std::string>{"late", "b1", "<end>"}));
}

TEST_F(UrlFetcherManagerTest, OrvuManagerHandsOutTheEpisodesAddressesThenTheEnd) {
    auto manager = PlayerOrvuStreamFetcherManager::create("ep-1", StreamType::m3u8);
    std::vector<UrlFetcherItemPtr> taken;
    bool ended = false;
    std::function<void()> ask = [&] {
        manager->nextUrlFetcherItem([&](const UrlFetcherItemPtr& item, bool end) {
            if (end) {
                ended = true;
                return;
            }
            item->state = 1;
            taken.push_back(item);
            RunLoop::main().post(ask);
        });
    };
    ask();
    ASSERT_TRUE(stream_test::runMainLoopUntil([&] { return ended; }));
    ASSERT_EQ(taken.size(), 10u) << "Super 6, High 1, Normal 3";
    // Wi-Fi with no preference: Normal first, then High, then Super.
    EXPECT_NE(taken[0]->url.absoluteString().find("/cdn/13/main.m3u8"), std::string::npos);
    EXPECT_NE(taken[3]->url.absoluteString().find("/cdn/22/main.m3u8"), std::string::npos);
    EXPECT_NE(taken[4]->url.absoluteString().find("/cdn/51/main.m3u8"), std::string::npos);
}

TEST_F(UrlFetcherManagerTest, HasStreamLooksOnlyAtOlderFetchersWithTheFlag) {
    auto manager = std::make_shared<UrlFetcherManager>();
    EXPECT_FALSE(manager->hasStream());
    auto older = std::make_shared<QVBaseStreamFetcher>();
    older->vid = "never-answered";
    auto other = std::make_shared<ManualFetcher>(std::vector<std::int32_t>{0});
    server().setOverride("/tovik/geturl", stream_test::statusOverride(500));
    manager->setUrlFetcherArray({other, older});
    EXPECT_FALSE(manager->hasStream());
    older->hasStream = true;
    EXPECT_TRUE(manager->hasStream());
    BaseCommand::operationQueue()->waitUntilAllOperationsAreFinished();
    settle();
}

TEST_F(UrlFetcherManagerTest, OlderFetcherAnswersWithAnEmptyListOrTheError) {
    int playErrors = 0;
    NotificationCenter::defaultCenter().addObserver(this, QVResolutionStreamFetcher::kPlayErrorNotification,
                                                    nullptr, [&](const Notification&) { ++playErrors; });
    auto fetcher = std::make_shared<QVBaseStreamFetcher>();
    fetcher->vid = "ep-1";
    std::optional<std::vector<UrlFetcherItemPtr>> got;
    bool done = false;
    fetcher->startFetch(
        [&](const std::optional<std::vector<UrlFetcherItemPtr>>& items, std::shared_ptr<Error>) {
            got = items;
            done = true;
        });
    ASSERT_TRUE(stream_test::runMainLoopUntil([&] { return done; }));
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->empty());
    EXPECT_EQ(fetcher->possiblePriorities(), (std::vector<std::int32_t>{0}));

    server().setOverride("/tovik/geturl", stream_test::statusOverride(500));
    done = false;
    fetcher->startFetch(
        [&](const std::optional<std::vector<UrlFetcherItemPtr>>& items, std::shared_ptr<Error>) {
            got = items;
            done = true;
        });
    ASSERT_TRUE(stream_test::runMainLoopUntil([&] { return done; }));
    EXPECT_FALSE(got);
    EXPECT_EQ(playErrors, 1);

    bool called = false;
    fetcher->startFetch([&](const auto&, std::shared_ptr<Error>) { called = true; });
    fetcher->cancelFetch();
    BaseCommand::operationQueue()->waitUntilAllOperationsAreFinished();
    settle();
    EXPECT_FALSE(called);
    EXPECT_EQ(playErrors, 1) << "a cancelled older fetcher posts nothing";
    NotificationCenter::defaultCenter().removeObserver(this);
}

}  // namespace
