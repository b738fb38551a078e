// An episode plays through the engine from the devserver's CDN while the devserver also collects the
// statistics: every record the play page reports reaches the statistics host as exactly one GET whose
// keys are the common ones, its record's fields and the page's own parameters.
#include <gtest/gtest.h>

#include "App/GlobalSingleton.h"
#include "Scenes/Player/QVPlayerViewController.h"
#include "Scenes/Stat/QVStatManager.h"
#include "devserver/CdnRoutes.h"
#include "engine/front/wrapper/VrnService.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIApplication.h"
#include "stream/QVVRNStatManager.h"
#include "tests/Scenes/Player/PlayPageTestBase.h"
#include "tests/Scenes/Stat/StatCollector.h"

namespace {

constexpr int kWireEpisodeSeconds = 25;

const std::vector<std::string>& statFieldsOfType(int type) {
    static const std::vector<std::string> none;
    switch (type) {
        case QVStatManager::kRecordPageClick:
        case QVStatManager::kRecordRecommend:
            return stat_test::kClickFields;
        case QVStatManager::kRecordPageExposure:
            return stat_test::kExposureFields;
        case QVStatManager::kRecordPlay:
            return stat_test::kPlayFields;
        case QVStatManager::kRecordQuery:
            return stat_test::kQueryFields;
        case QVStatManager::kRecordEnvironment:
            return stat_test::kEnvirFields;
        case QVStatManager::kRecordError:
            return stat_test::kErrorFields;
        default:
            return none;
    }
}

class StatPlayOnTheWire : public player_test::PlayPageTestBase {
  protected:
    static void SetUpTestSuite() { makeSuiteMedia("cdn", kWireEpisodeSeconds); }
    void SetUp() override {
        if (!made_) {
            GTEST_SKIP() << "ffmpeg is not installed";
        }
        resetPlayPage();
        startCdnEngine("cdn");
        // The play time the leaving page reports goes to no host: it fails at once instead of answering after
        // the test.
        savedFeedbackHost = TovikAPI::sharedInstance()._hosts->feedback;
        TovikAPI::sharedInstance()._hosts->feedback.clear();
        ASSERT_EQ(TovikAPI::sharedInstance()._hosts->stat, server().baseURL());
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
        TovikAPI::sharedInstance()._hosts->feedback = savedFeedbackHost;
        server().clearOverrides();
        EXPECT_TRUE(waitFor([&] { return gone.expired(); }));
        QVVRNStatManager::shared().reset();
        RunLoop::main().reset();
        UIApplication::sharedApplication().reset();
    }
    static DevServer& server() { return detail_test::server(); }
    static bool waitFor(const std::function<bool()>& done) { return RunLoop::main().runUntil(done, 120); }

    // The dispatches the statistics server receives, as the screens handed them over.
    static std::vector<QVStatRecord> serverDispatches() {
        std::vector<QVStatRecord> sent;
        for (const auto& record : QVStatManager::defaultStat().records) {
            if (!record.tracker && !statFieldsOfType(record.type).empty()) {
                sent.push_back(record);
            }
        }
        return sent;
    }

    std::shared_ptr<QVPlayerViewController> screen;
    std::string savedFeedbackHost;
};

TEST_F(StatPlayOnTheWire, EveryRecordOfAPlayIsOneRequestWithExactlyItsKeys) {
    DevServer::Override reply;
    reply.body = R"({"status":"200","item":{"index":10}})";
    server().setOverride("/tovik/getindex", reply);
    QVDetailsParameterData data;
    data.gaid = "orvu14";
    data.gvid = "orvu14_v10";
    data.cid = 5;
    screen = std::make_shared<QVPlayerViewController>();
    screen->parameterData = data;
    screen->view()->setFrame(CGRect{0, 0, 375, 667});
    screen->viewWillAppear(false);
    const auto& player = screen->player;
    ASSERT_TRUE(waitFor([&] {
        return player->videoUrl() && player->state() == OvPlayer::kStatePlaying && player->duration() > 0;
    })) << "state "
        << player->state() << " " << player->errorMessage();
    // Past the first heartbeat, one second of the main loop's clock at a time once its media has arrived.
    for (int second = 0; second < 16; ++second) {
        ASSERT_TRUE(waitFor([&] {
            return player->state() != OvPlayer::kStatePlaying ||
                   player->timeBuffered() >= std::min(player->timePlayed() + 2, player->duration() - 0.05);
        }));
        RunLoop::main().advance(1);
    }
    // The page reports its leaving too.
    std::weak_ptr<QVPlayerViewController> gone = screen;
    screen->viewWillDisappear(false);
    screen->viewDidDisappear(false);
    screen.reset();
    ASSERT_TRUE(waitFor([&] { return gone.expired(); }));
    // The play time report failed at once; its failure, already posted, releases it.
    RunLoop::main().runUntilIdle();

    auto dispatches = serverDispatches();
    std::set<std::string> words;
    for (const auto& record : dispatches) {
        if (record.type == QVStatManager::kRecordPlay) {
            words.insert(record.value("ac"));
        }
    }
    EXPECT_TRUE(words.count("init") && words.count("play") && words.count("time")) << words.size();
    EXPECT_TRUE(std::any_of(dispatches.begin(), dispatches.end(), [](const QVStatRecord& record) {
        return record.type == QVStatManager::kRecordPageExposure && record.value("pageid") == kPageIdHalfPlay;
    }));
    ASSERT_TRUE(waitFor([&] { return stat_test::collected(server()).size() >= dispatches.size(); }))
        << stat_test::collected(server()).size() << " of " << dispatches.size();
    auto received = stat_test::collected(server());
    ASSERT_EQ(received.size(), dispatches.size());

    // Requests travel side by side, so each dispatch is matched with the one request that carries its
    // record type and all of its parameters.
    std::vector<bool> matched(received.size(), false);
    for (const auto& record : dispatches) {
        std::map<std::string, std::string> expected;
        const auto& fields = statFieldsOfType(record.type);
        std::vector<std::string> keys(fields.begin(), fields.end());
        for (const auto& [key, value] : record.pairs) {
            expected[key] = value;
            keys.push_back(key);
        }
        auto keySet = stat_test::expectedKeys(keys);
        // An empty value leaves its key out of the query.
        for (const auto& [key, value] : record.pairs) {
            if (value.empty()) {
                keySet.erase(key);
            }
        }
        bool found = false;
        for (std::size_t i = 0; i < received.size() && !found; ++i) {
            auto sent = stat_test::asMap(received[i]);
            bool same = !matched[i] && stat_test::sentKeys(received[i]) == keySet;
            for (const auto& [key, value] : expected) {
                same = same && (value.empty() || sent[key] == value);
            }
            if (same) {
                matched[i] = found = true;
                EXPECT_EQ(sent["ver"], "1.0");
                EXPECT_EQ(sent["uid"], "-");
            }
        }
        EXPECT_TRUE(found) << "type " << record.type << " ac " << record.value("ac") << " pageid "
                           << record.value("pageid");
    }
}

}  // namespace
