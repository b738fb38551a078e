// The play records of one play, in the order the page sends them: the page plays an episode through the
// engine from the devserver's CDN while the devserver collects the statistics and the tracker's reports, and
// the viewer pauses, plays, seeks, or meets an address the CDN lost. The statistics host receives each
// record once; the tracker, which keeps the order in which it was told, tells the order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "PlayRequest.pb.h"

#include "Scenes/Player/QVPlayerViewController.h"
#include "Scenes/Player/Views/QVPlayerBottomView.h"
#include "Scenes/Stat/QVStatManager.h"
#include "Scenes/Stat/QVStatTrackerBridge.h"
#include "Scenes/Tracker/Orlis.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/Reachability.h"
#include "platform/uikit/UIApplication.h"
#include "stream/QVVRNStatManager.h"
#include "tests/Scenes/Player/PlayPageTestBase.h"
#include "tests/Scenes/Stat/StatCollector.h"
#include "tests/support/MissingTool.h"

namespace {

constexpr int kRecordsEpisodeSeconds = 40;
constexpr int kRecordsTrackerPlayType = 6;
constexpr const char* kRecordsTrackerSettings[] = {"PALVUE_TRACKER_HOST", "PALVUE_TRACKER_PORT",
                                                   "PALVUE_TRACKER_PAUSE_MS"};

using Words = std::vector<std::string>;

// The event word of a tracker report, from the actions the bridge gives each event.
std::string wordOfReport(const msg::PlayRequest& report) {
    Words actions;
    for (const auto& action : report.actions()) {
        actions.push_back(action.action_name());
    }
    if (actions.empty()) {
        return "play";
    }
    if (actions == Words{"start_init", "end_Init"}) {
        return "init";
    }
    if (actions == Words{"beginBuffer"}) {
        return "block";
    }
    if (actions.size() == 2 && actions[1] == "endBuffer") {
        return "eblock";
    }
    if (actions == Words{"heartbeat"}) {
        return "time";
    }
    return actions.front();
}

class PlayPageRecords : public player_test::PlayPageTestBase {
  protected:
    static void SetUpTestSuite() { makeSuiteMedia("cdn", kRecordsEpisodeSeconds); }
    void SetUp() override {
        if (!made_) {
            SKIP_FOR_MISSING_TOOL() << "ffmpeg is not installed";
        }
        resetPlayPage();
        startCdnEngine("cdn");
        // The play time the leaving page reports goes to no host: it fails at once.
        savedFeedbackHost = TovikAPI::sharedInstance()._hosts->feedback;
        TovikAPI::sharedInstance()._hosts->feedback.clear();
        ASSERT_GT(server().trackerPort(), 0);
        setenv("PALVUE_TRACKER_HOST", "127.0.0.1", 1);
        setenv("PALVUE_TRACKER_PORT", std::to_string(server().trackerPort()).c_str(), 1);
        setenv("PALVUE_TRACKER_PAUSE_MS", "1", 1);
        Reachability::setNetworkStatus(ReachableViaWiFi);
    }
    void TearDown() override {
        leave();
        stopCdnEngine();
        TovikAPI::sharedInstance()._hosts->feedback = savedFeedbackHost;
        server().clearOverrides();
        QVVRNStatManager::shared().reset();
        RunLoop::main().reset();
        UIApplication::sharedApplication().reset();
        for (const char* name : kRecordsTrackerSettings) {
            unsetenv(name);
        }
    }
    static DevServer& server() { return detail_test::server(); }
    static bool waitFor(const std::function<bool()>& done) { return RunLoop::main().runUntil(done, 120); }

    // Opens the play page on the first episode of the album `aid`, as a screen opens it, in a session of the
    // tracker of its own.
    void open(const std::string& aid) {
        auto& bridge = QVStatTrackerBridge::shared();
        bridge.videoPlay = bridge.app->createVideoPlay();
        session = bridge.videoPlay->getId();
        server().clearRequests();
        QVDetailsParameterData data;
        data.gaid = aid;
        data.cid = 2;
        screen = std::make_shared<QVPlayerViewController>();
        screen->parameterData = data;
        screen->view()->setFrame(CGRect{0, 0, 375, 667});
        screen->viewWillAppear(false);
    }
    void leave() {
        if (!screen) {
            return;
        }
        std::weak_ptr<QVPlayerViewController> gone = screen;
        screen->viewWillDisappear(false);
        screen->viewDidDisappear(false);
        screen.reset();
        EXPECT_TRUE(waitFor([&] { return gone.expired(); }));
        RunLoop::main().runUntilIdle();
    }
    // The page has handled the player's state `state` as its latest.
    bool pageSaw(std::uint64_t state) const {
        return screen->player->videoUrl() && screen->player->state() == state &&
               QVStatManager::defaultStat().lastVideoState == static_cast<std::int64_t>(state);
    }

    Words statisticsHostWords() const {
        Words words;
        for (const auto& pairs : stat_test::collected(server())) {
            auto record = stat_test::asMap(pairs);
            if (record["type"] == "play") {
                words.push_back(record["ac"]);
            }
        }
        return words;
    }
    Words trackerWords() const {
        Words words;
        for (const auto& [type, payload] : server().trackerFrames()) {
            msg::PlayRequest report;
            if (type == kRecordsTrackerPlayType && report.ParseFromString(payload) &&
                report.play_id() == session) {
                words.push_back(wordOfReport(report));
            }
        }
        return words;
    }

    std::shared_ptr<QVPlayerViewController> screen;
    std::string session;
    std::string savedFeedbackHost;
};

// Each case: the album, what the viewer does once the episode plays, the player's states the page sees,
// and the records of the play in their order.
TEST_F(PlayPageRecords, EachSequenceOfStatesSendsTheRecordsOfItsPlayInOrder) {
    enum class Then { Nothing, PauseAndPlay, SeekBack };
    struct Case {
        const char* states;
        const char* aid;
        Then then;
        Words words;
    };
    const std::vector<Case> cases{
        // The first load ends: its length, then the start of the play.
        {"0-1", "orvu14", Then::Nothing, {"init", "block", "eblock", "play"}},
        // A resume after a pause starts the play again while one buffering spell has been counted.
        {"0-1-2-1", "orvu14", Then::PauseAndPlay, {"init", "block", "eblock", "play", "play"}},
        // A second buffering spell is measured but starts no play.
        {"0-1-0-1", "orvu14", Then::SeekBack, {"init", "block", "eblock", "play", "block", "eblock"}},
        // The first address failed and the next one was handed on: one load, timed from its first start.
        {"99-0-1", "fallback2", Then::Nothing, {"init", "block", "init", "eblock", "play"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.states);
        open(c.aid);
        ASSERT_TRUE(waitFor([&] { return pageSaw(OvPlayer::kStatePlaying); }))
            << "state " << screen->player->state() << " " << screen->player->errorMessage();
        const auto& button = screen->bottomView->playPauseButton;
        if (c.then == Then::PauseAndPlay) {
            button->sendActionsForControlEvents(UIControlEventTouchUpInside);
            ASSERT_TRUE(waitFor([&] { return pageSaw(OvPlayer::kStatePaused); }));
            button->sendActionsForControlEvents(UIControlEventTouchUpInside);
            ASSERT_TRUE(waitFor([&] { return pageSaw(OvPlayer::kStatePlaying); }));
        } else if (c.then == Then::SeekBack) {
            // The viewer drops the slider's knob at the middle of the video.
            const auto& slider = screen->bottomView->sliderProgressBar;
            ASSERT_TRUE(
                waitFor([&] { return screen->player->timeBuffered() > kRecordsEpisodeSeconds / 2 + 2; }));
            slider->setPlayedPercent(0.5F);
            slider->sendActionsForControlEvents(UIControlEventTouchUpInside);
            ASSERT_TRUE(waitFor([&] { return QVStatManager::defaultStat().bufferTimes == 2; }));
            ASSERT_TRUE(waitFor([&] { return pageSaw(OvPlayer::kStatePlaying); }));
        }
        ASSERT_TRUE(detail_test::runMainLoopInSlicesUntil([&] {
            return trackerWords().size() >= c.words.size();
        })) << trackerWords().size();
        ASSERT_TRUE(detail_test::runMainLoopInSlicesUntil([&] {
            return statisticsHostWords().size() >= c.words.size();
        })) << statisticsHostWords().size();
        EXPECT_EQ(trackerWords(), c.words);
        auto received = statisticsHostWords();
        auto expected = c.words;
        std::sort(received.begin(), received.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(received, expected) << "each record reaches the statistics host once";
        leave();
    }
}

// The play button shows the pause symbol while the video plays, and the play symbol once it is paused.
TEST_F(PlayPageRecords, ThePlayButtonShowsWhatATapWillDo) {
    open("orvu14");
    ASSERT_TRUE(waitFor([&] { return pageSaw(OvPlayer::kStatePlaying); }));
    const auto& bar = screen->bottomView;
    EXPECT_EQ(bar->playPauseButton->imageForState(UIControlStateNormal), bar->pauseIcon());
    EXPECT_EQ(bar->playPauseButton->imageForState(UIControlStateHighlighted), bar->pauseIconH());
    bar->playPauseButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    ASSERT_TRUE(waitFor([&] { return pageSaw(OvPlayer::kStatePaused); }));
    EXPECT_EQ(bar->playPauseButton->imageForState(UIControlStateNormal), bar->playIcon());
    EXPECT_EQ(bar->playPauseButton->imageForState(UIControlStateHighlighted), bar->playIconH());
}

}  // namespace
