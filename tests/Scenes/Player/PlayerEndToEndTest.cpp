// The play page end to end, headless: the devserver answers the product service and serves the CDN's
// playlist and segments, the real engine plays the protected address on its loopback port, and the player
// fetches and demuxes what the engine hands on. The main loop's manual clock stands in for play time, so
// the heartbeat and the statistics at 15, 60 and 180 s come without waiting that long.
#include <gtest/gtest.h>

#include <algorithm>

#include "App/API/Models/HistoryItem.h"
#include "App/API/QVSettings.h"
#include "App/API/TovikAPI.h"
#include "App/GlobalSingleton.h"
#include "Scenes/Player/QVPlayerViewController.h"
#include "Scenes/Stat/QVStatManager.h"
#include "devserver/CdnRoutes.h"
#include "devserver/DevServer.h"
#include "engine/front/wrapper/VrnService.h"
#include "platform/coredata/CoreDataStack.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/Reachability.h"
#include "platform/uikit/UIApplication.h"
#include "stream/QVOrvuStreamParser.h"
#include "stream/QVResolutionStreamFetcher.h"
#include "stream/QVStreamSecrets.h"
#include "stream/QVVRNStatManager.h"
#include "tests/Scenes/Player/PlayPageTestBase.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"
#include "tests/platform/avfoundation/MediaTestServer.h"
#include "tests/support/MissingTool.h"

namespace {

// Long enough for the heartbeat at 180 s.
constexpr int kEpisodeSeconds = 185;

class PlayerEndToEnd : public player_test::PlayPageTestBase {
  protected:
    static void SetUpTestSuite() { makeSuiteMedia("cdn", kEpisodeSeconds); }
    void SetUp() override {
        if (!made_) {
            SKIP_FOR_MISSING_TOOL() << "ffmpeg is not installed";
        }
        resetPlayPage();
        startCdnEngine("cdn");
        server().clearRequests();
    }
    void TearDown() override {
        std::weak_ptr<QVPlayerViewController> gone = screen;
        if (screen) {
            screen->viewWillDisappear(false);
            screen->viewDidDisappear(false);
        }
        screen.reset();
        stopCdnEngine();
        server().clearOverrides();
        // Loads still under way hold the player; they end once the engine and its server have gone.
        EXPECT_TRUE(waitFor([&] { return gone.expired(); }));
        QVVRNStatManager::shared().reset();
        RunLoop::main().reset();
        UIApplication::sharedApplication().reset();
    }

    static DevServer& server() { return detail_test::server(); }
    // Real time for the network and the loading threads; the manual clock stands still meanwhile.
    static bool waitFor(const std::function<bool()>& done) { return RunLoop::main().runUntil(done, 120); }

    void open(const std::string& gaid, const std::string& gvid, long index, std::int64_t cid = 2) {
        DevServer::Override reply;
        reply.body = "{\"status\":\"200\",\"item\":{\"index\":" + std::to_string(index) + "}}";
        server().setOverride("/tovik/getindex", reply);
        QVDetailsParameterData data;
        data.gaid = gaid;
        data.gvid = gvid;
        data.cid = cid;
        screen = std::make_shared<QVPlayerViewController>();
        screen->parameterData = data;
        // The first use of the view loads it.
        screen->view()->setFrame(CGRect{0, 0, 375, 667});
        screen->viewWillAppear(false);
    }

    // The player plays and the screen has seen it do so.
    bool playing() const {
        const auto& player = screen->player;
        return player->videoUrl() && player->state() == OvPlayer::kStatePlaying && player->duration() > 0 &&
               QVStatManager::defaultStat().lastVideoState == QVPlayerViewController::kPlaying;
    }
    // One second of play time, once the media for it has arrived, so the player never runs dry.
    bool playOneSecond() {
        const auto& player = screen->player;
        bool ready = waitFor([&] {
            return player->state() != OvPlayer::kStatePlaying ||
                   player->timeBuffered() >= std::min(player->timePlayed() + 2, player->duration() - 0.05);
        });
        RunLoop::main().advance(1);
        return ready;
    }

    std::vector<std::string> heartbeatTimings() const {
        std::vector<std::string> timings;
        for (const auto& record : QVStatManager::defaultStat().records) {
            if (record.type == QVStatManager::kRecordPlay && record.value("ac") == "time") {
                timings.push_back(record.value("timing"));
            }
        }
        return timings;
    }
    std::size_t playRecords(const std::string& ac, const std::string& vid) const {
        std::size_t count = 0;
        for (const auto& record : QVStatManager::defaultStat().records) {
            count += record.type == QVStatManager::kRecordPlay && record.value("ac") == ac &&
                     record.value("vid") == vid;
        }
        return count;
    }

    std::shared_ptr<QVPlayerViewController> screen;
};

TEST_F(PlayerEndToEnd, AlbumPlaysThroughTheEngineAndGoesOnToTheNextPage) {
    open("orvu14", "orvu14_v10", 10, 5);

    // The episode resolves and plays through the engine's local address of the CDN's best level.
    ASSERT_TRUE(waitFor([&] { return playing(); }))
        << "state " << screen->player->state() << " " << screen->player->errorMessage();
    EXPECT_EQ(screen->curIndex, 10);
    EXPECT_EQ(screen->commentVid, "orvu14_v10");
    auto engine = GlobalSingleton::vrnEngine();
    std::string address = screen->player->videoUrl()->absoluteString();
    std::string local = "http://127.0.0.1:" + std::to_string(engine->port()) + "/play?enc=raw&url=";
    EXPECT_EQ(address.rfind(local, 0), 0u) << address;
    // The page's engine stream is the process's current one: the error report and the stop of the engine
    // road name it.
    EXPECT_EQ(address, engine->playUrl(vrnCurrentUrl()));
    auto report = getErrorReport();
    ASSERT_TRUE(report);
    EXPECT_EQ(*report, engine->playErrorsUrl(vrnCurrentUrl()));
    EXPECT_TRUE(QVVRNStatManager::shared().observeOn);
    EXPECT_FALSE(server().requestsFor("/cdn/media/index.m3u8").empty());
    EXPECT_FALSE(server().requestsFor("/cdn/media/seg000.ts").empty());
    EXPECT_EQ(playRecords("init", "orvu14_v10"), 1u);
    EXPECT_EQ(playRecords("play", "orvu14_v10"), 1u);
    for (const auto& record : QVStatManager::defaultStat().records) {
        EXPECT_EQ(record.value("pageid").find('?'), std::string::npos) << record.value("pageid");
    }

    // Play to the end, one second of the main loop's clock at a time.
    int seconds = 0;
    while (screen->commentVid == "orvu14_v10" && seconds < kEpisodeSeconds + 30) {
        ASSERT_TRUE(playOneSecond()) << "the media stopped arriving at " << screen->player->timePlayed();
        ++seconds;
        if (seconds == 20) {
            EXPECT_GE(QVStatManager::defaultStat().playDuration.value_or(0), 19) << "the heartbeat counts";
            EXPECT_NEAR(screen->player->timePlayed(), 20, 1.5);
        }
    }
    auto timings = heartbeatTimings();
    ASSERT_GE(timings.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(timings.begin(), timings.begin() + 3),
              (std::vector<std::string>{"15.000000", "60.000000", "180.000000"}));
    EXPECT_EQ(playRecords("finished", "orvu14_v10"), 1u);

    // Episode 11 lies on the second page: the page loads and its first episode plays. The play time of
    // episode 10 went out once. (An album of category 2 would have stayed at episode 10.)
    ASSERT_TRUE(waitFor([&] {
        return screen->curIndex == 11 && playing() && !server().requestsFor("/tovik/addplayrecord").empty();
    })) << "at "
        << screen->curIndex << " state " << screen->player->state();
    EXPECT_EQ(server().requestsFor("/tovik/addplayrecord").size(), 1u);
    EXPECT_EQ(screen->midArray.size(), 14u);
    EXPECT_EQ(screen->commentVid, "orvu14_v11");
    bool pageAsked = false;
    for (const auto& request : server().requestsFor("/tovik/detail")) {
        pageAsked = pageAsked || detail_test::decodeQuery(request.query)["index"] == "11";
    }
    EXPECT_TRUE(pageAsked) << "the next episode is asked for by its index";
}

TEST_F(PlayerEndToEnd, BackgroundAndForegroundCycleKeepsTheUsersPause) {
    for (bool paused : {true, false}) {
        open("orvu12", "orvu12_v2", 2);
        ASSERT_TRUE(waitFor([&] { return playing(); }));
        RunLoop::main().advance(3);
        if (paused) {
            screen->player->pause();
        }
        auto& application = UIApplication::sharedApplication();
        application.resignActive();
        application.enterBackground();
        EXPECT_FALSE(screen->player->videoUrl()) << "the online episode is stopped";
        application.enterForeground();
        application.becomeActive();
        EXPECT_EQ(screen->topBottomHideTimer != nullptr, !paused) << "the bars hide again only while playing";

        // Back on Wi-Fi the episode starts again, and stays paused when the user had paused it.
        std::uint64_t expected = paused ? OvPlayer::kStatePaused : OvPlayer::kStatePlaying;
        EXPECT_TRUE(waitFor([&] {
            return screen->player->videoUrl() && screen->player->state() == expected &&
                   QVStatManager::defaultStat().lastVideoState == static_cast<std::int64_t>(expected);
        })) << paused;
        EXPECT_EQ(screen->userPauseFlag, paused);
    }
}

TEST_F(PlayerEndToEnd, LeavingTheScreenKeepsThePositionAndReportsThePlayTime) {
    ASSERT_TRUE(CoreDataStack::setupWithStoreNamed("PlayerEndToEnd.sqlite"));
    open("orvu12", "orvu12_v2", 2);
    ASSERT_TRUE(waitFor([&] { return playing(); }));
    for (int second = 0; second < 20; ++second) {
        ASSERT_TRUE(playOneSecond());
    }
    // The leave clean-up queued by the first step runs while the screen slides away.
    screen->viewWillDisappear(true);
    RunLoop::main().runUntilIdle();
    screen->viewDidDisappear(true);
    ASSERT_TRUE(waitFor([&] { return !server().requestsFor("/tovik/addplayrecord").empty(); }));

    // The history row holds the episode and how far it played.
    auto rows = CoreDataStack::defaultContext()->findAll<HistoryItem>();
    ASSERT_EQ(rows.size(), 1u);
    auto record = rows.front()->history();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->id, "orvu12");
    EXPECT_EQ(record->playEpisode, 2);
    EXPECT_NEAR(record->playTime, 20, 1.5);
    ASSERT_EQ(record->videos.size(), 1u);
    EXPECT_EQ(record->videos[0]->id, "orvu12_v2");

    // The play time went out once, the episode left before its end counts as finished, and the play
    // measurement starts afresh for the next screen.
    auto report = detail_test::decodeQuery(server().requestsFor("/tovik/addplayrecord").front().query);
    EXPECT_EQ(report["id"], "orvu12_v2");
    EXPECT_EQ(report["aid"], "orvu12");
    EXPECT_EQ(report["cid"], "2");
    EXPECT_EQ(report["source"], "orvu");
    EXPECT_NEAR(std::stod(report["playtime"]), 20, 1.5);
    EXPECT_EQ(playRecords("finished", "orvu12_v2"), 1u);
    const auto& stat = QVStatManager::defaultStat();
    EXPECT_EQ(stat.lastVideoState, 3);
    EXPECT_EQ(stat.playDuration, 0);
    EXPECT_EQ(stat.videoUrlStr, "-");
}

// An episode of another site whose address lies in its page: the page named by the play-address reply is
// fetched, the bundle's extraction rule finds the address in it, and the player opens that address itself.
TEST_F(PlayerEndToEnd, OutsideSiteEpisodeFoundInItsPagePlaysDirectly) {
    open("outpage1", "outpage1_v1", 1);
    ASSERT_TRUE(waitFor([&] { return playing(); }))
        << "state " << screen->player->state() << " " << screen->player->errorMessage();
    EXPECT_EQ(screen->player->videoUrl()->absoluteString(), server().baseURL() + "/site/outpage1.m3u8");
    EXPECT_EQ(server().requestsFor("/dev/page/outpage1").size(), 1u);
    EXPECT_FALSE(server().requestsFor("/site/media/seg000.ts").empty());
}

}  // namespace
