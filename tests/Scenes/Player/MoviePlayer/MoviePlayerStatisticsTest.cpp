// The play events of the live-TV movie player as the statistics manager receives them.
#include <gtest/gtest.h>

#include "Scenes/Player/MoviePlayer/QVMoviePlayerController.h"
#include "Scenes/Player/MoviePlayer/QVMovieViewController.h"
#include "Scenes/Stat/QVStatManager.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/RunLoop.h"

namespace {

// Each test starts from a reset run loop and a reset statistics manager, so the record list holds
// only its own events. The clock turns manual before the player is created, which makes every
// reported wait an exact number that the test itself has advanced.
class MoviePlayerStatistics : public ::testing::Test {
  protected:
    void SetUp() override {
        RunLoop::main().reset();
        RunLoop::main().setManualClock(true);
        QVStatManager::defaultStat().reset();
        // Starts away from the 1 that the stall test expects once playing is reported, so a value
        // left untouched cannot pass that check.
        QVStatManager::defaultStat().lastVideoState = 3;
        player = QVMoviePlayerController::init();
    }
    void TearDown() override {
        player->stopAndRemove();
        player.reset();
        RunLoop::main().reset();
    }

    // The play records sent to the statistics server.
    static std::vector<QVStatRecord> plays() {
        std::vector<QVStatRecord> found;
        for (const auto& record : QVStatManager::defaultStat().records) {
            // The manager keeps tracker records in the same list, so only the type tells the two
            // streams apart; without this test the counts below would include both.
            if (record.type == QVStatManager::kRecordPlay) {
                found.push_back(record);
            }
        }
        return found;
    }
    // The platform reports playing, as the player's own notification would.
    void reportPlaying() {
        player->setContentURL("http://127.0.0.1:1/live.m3u8");
        // The qualified call runs the base class's play and skips the player's own override, the
        // one that sends "init". That is why the stall test sees block, eblock and play and
        // nothing before them.
        player->MPMoviePlayerController::play();
        // The handler is called directly, so the records are there on return and no turn of the
        // run loop is needed.
        player->moviePlayerPlayStateChanged(
            Notification(MPMoviePlayerPlaybackStateDidChangeNotification,
                         std::static_pointer_cast<MPMoviePlayerController>(player)));
    }

    QVMoviePlayerControllerPtr player;
};

}  // namespace

TEST_F(MoviePlayerStatistics, InitReportsTheWaitSinceCreationOnce) {
    RunLoop::main().advance(1.5);
    player->play();
    // A second play must add nothing: the list still holds one record, whose wait is the 1.5 s
    // advanced since SetUp.
    player->play();
    auto sent = plays();
    ASSERT_EQ(sent.size(), 1u);
    const auto& init = sent[0];
    EXPECT_EQ(init.value("ac"), "init");
    EXPECT_EQ(init.value("ut"), "1.5");
    EXPECT_EQ(init.value("timing"), "-");
    EXPECT_EQ(init.value("vlen"), "6000");
    EXPECT_EQ(init.value("pageid"), "-");
    EXPECT_EQ(init.value("play_type"), "0");
    for (const char* key : {"aid", "cid", "vid"}) {
        EXPECT_EQ(init.value(key), "-") << key;
    }
    // Each event also goes to the tracker.
    const auto& tracked = QVStatManager::defaultStat().records.back();
    EXPECT_TRUE(tracked.tracker);
    EXPECT_EQ(tracked.type, QVStatManager::statTypeForPlayEvent("init"));
}

TEST_F(MoviePlayerStatistics, TwoStallsSendOneBlockAndPlayingEndsIt) {
    player->statPlayBlock();
    RunLoop::main().advance(1);
    // The stalls come at 0 s and 1 s and playing at 2 s. The reported "2.0" therefore counts from
    // the first stall; had the second one restarted the wait, it would read "1.0".
    player->statPlayBlock();
    RunLoop::main().advance(1);
    reportPlaying();
    auto sent = plays();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].value("ac"), "block");
    EXPECT_EQ(sent[0].value("ut"), "-");
    EXPECT_EQ(sent[1].value("ac"), "eblock");
    EXPECT_EQ(sent[1].value("ut"), "2.0");
    EXPECT_EQ(sent[2].value("ac"), "play");
    EXPECT_EQ(QVStatManager::defaultStat().bufferTimes, 1);
    EXPECT_EQ(QVStatManager::defaultStat().lastVideoState, 1);
    // Playing again sends no second "play".
    reportPlaying();
    EXPECT_EQ(plays().size(), 3u);
}

TEST_F(MoviePlayerStatistics, LeavingSendsFinishedAndThePlayedTime) {
    RunLoop::main().advance(3);
    // Set by hand to differ from the 3 s on the clock, so "12.0" can only come from this field and
    // not from the time since creation.
    player->currentTotalPlayTime = 12;
    player->statPlayFinished();
    auto sent = plays();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].value("ac"), "finished");
    EXPECT_EQ(sent[1].value("ac"), "time");
    EXPECT_EQ(sent[1].value("ut"), "-");
    EXPECT_EQ(sent[1].value("timing"), "12.0");
    // The cast cuts the fraction off, so the event carries the begin time in whole seconds.
    EXPECT_EQ(sent[1].value("ctime"),
              std::to_string(static_cast<long long>(QVStatManager::defaultStat().beginTime)));
    EXPECT_EQ(QVStatManager::defaultStat().bufferTimes, 0);
}

TEST_F(MoviePlayerStatistics, LiveFlagComesFromThePageAndThePageIdHidesTheProtectedAddress) {
    struct Case {
        // A page without a configuration is a case of its own and counts as not live.
        std::optional<QVMoviePlayerConfig> config;
        const char* playType;
    };
    const Case cases[] = {
        {QVMoviePlayerConfig{true, false, false}, "1"},
        {QVMoviePlayerConfig{false, false, false}, "0"},
        {std::nullopt, "0"},
    };
    for (const auto& c : cases) {
        auto page = QVMovieViewController::create();
        page->playerConfig = c.config;
        player->delegate = page;
        // Each round starts from an empty list, so the last play record is the heartbeat of this
        // case and not of the one before.
        QVStatManager::defaultStat().records.clear();
        player->statPlayHeartbeat();
        EXPECT_EQ(plays().back().value("play_type"), c.playType);
    }

    player->setContentURL(
        "http://127.0.0.1:6990/play?enc=raw&url=http%3A%2F%2Fcdn.example%2Flive.m3u8%3Fkey%3Dk1");
    player->statPlayHeartbeat();
    // The page id keeps the address up to the question mark and percent-encodes that part, so the
    // nested address in the query is dropped whole.
    const std::string pageId = plays().back().value("pageid");
    EXPECT_EQ(pageId, "http%3A%2F%2F127.0.0.1%3A6990%2Fplay");
    EXPECT_EQ(pageId.find("cdn"), std::string::npos);
}

TEST_F(MoviePlayerStatistics, DecimalsAreShortestWithAFraction) {
    // Whole numbers keep one decimal place (12 gives "12.0"), and 0.1 prints without the tail of
    // its binary value.
    EXPECT_EQ(QVMoviePlayerController::statDecimal(2.5, true), "2.5");
    EXPECT_EQ(QVMoviePlayerController::statDecimal(0, true), "0.0");
    EXPECT_EQ(QVMoviePlayerController::statDecimal(0.1, true), "0.1");
    EXPECT_EQ(QVMoviePlayerController::statDecimal(12, false), "12.0");
    EXPECT_EQ(QVMoviePlayerController::statDecimal(1234.25, false), "1234.25");
}
