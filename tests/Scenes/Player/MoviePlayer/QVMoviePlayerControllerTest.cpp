// The live-TV movie player in a window on the run loop's manual clock: its overlays, bars, drags, warnings,
// orientation and the back button, and, on loopback media made by ffmpeg, its load states and seeking.
#include "Scenes/Player/MoviePlayer/QVMoviePlayerController.h"

#include <gtest/gtest.h>

#include "Scenes/Player/MoviePlayer/QVMoviePlayerControlLayer.h"
#include "Scenes/Player/MoviePlayer/QVMoviePlayerLoadingActivityView.h"
#include "Scenes/Player/MoviePlayer/QVMoviePlayerLoadingLayer.h"
#include "Scenes/Player/MoviePlayer/QVMoviePlayerNavLayer.h"
#include "Scenes/Player/MoviePlayer/QVMoviePlayerProgressLayer.h"
#include "Scenes/Player/MoviePlayer/QVMoviePlayerWarningLayer.h"
#include "Scenes/Player/MoviePlayer/QVTimeSlider.h"
#include "Scenes/Stat/QVStatManager.h"
#include "platform/avfoundation/AVAudioSession.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITouchInjector.h"
#include "platform/uikit/UIWindow.h"
#include "tests/platform/avfoundation/MediaTestServer.h"
#include "tests/support/MissingTool.h"
#include "tests/support/WallClockPace.h"

namespace {

// What the player told its host.
class PlayerHost : public QVMoviePlayerControllerDelegate {
  public:
    void playbackFinished(bool exit) override { finished.push_back(exit); }
    void warningPlayButtonDidTap(const std::shared_ptr<UIButton>& button) override {
        tapped.push_back(button);
    }
    // Kept as a list so that comparing it with {true} proves both the flag and that there was
    // exactly one call.
    std::vector<bool> finished;
    std::vector<std::shared_ptr<UIButton>> tapped;
};

// The media folder is made once for the suite, while window, host and player are new for each
// test. SetUp builds no player: a test calls make() with the configuration it needs, and TearDown
// copes with a test that never did.
class MoviePlayerControllerTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        home_ = new testing_support::TempHome(false);
        // The media lasts 20 s, which the duration label later shows as "00:20". A false result
        // makes the tests that need media skip instead of fail.
        made_ = media_testing::makeMedia(home_->path() / "media", 20);
    }
    static void TearDownTestSuite() {
        delete home_;
        home_ = nullptr;
    }
    void SetUp() override {
        RunLoop::main().reset();
        RunLoop::main().setManualClock(true);
        UIScreen::mainScreen().setBounds(CGRectMake(0, 0, 375, 667));
        UIScreen::mainScreen().setBrightness(0.5);
        UIDevice::currentDevice().setOrientation(UIDeviceOrientation::Portrait);
        QVStatManager::defaultStat().reset();
        // The window is 667 points wide, more than the portrait screen's 375, so the landscape
        // view fits in it without a resize.
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 667, 667));
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        if (player) {
            // The player is stopped while the fixture still holds it and before the run loop is
            // reset. A test that has already left the player gets a second stop here, so stopping
            // must bear being repeated.
            player->stopAndRemove();
        }
        player.reset();
        UIDevice::currentDevice().setOrientation(UIDeviceOrientation::Portrait);
        // The process-wide brightness and volume the drags changed go back to their defaults.
        UIScreen::mainScreen().setBrightness(0.5);
        AVAudioSession::sharedInstance().setOutputVolume(0.5);
        RunLoop::main().reset();
    }

    // A player in the window at the half size, with the host as its delegate.
    void make(const QVMoviePlayerConfig& config = {}) {
        player = QVMoviePlayerController::initWithPlayerConfig(config);
        player->delegate = host;
        window->addSubview(player->view());
        // The half size is 375 by 210.9375 points, a 16:9 picture across the portrait width. The
        // touch points in the tests are chosen for this size.
        player->updatePlayerView(CGRectMake(0, 0, 375, 375 * 9.0 / 16));
    }
    static bool waitFor(const std::function<bool()>& done) { return RunLoop::main().runUntil(done, 60); }
    // Plays on the manual clock a tenth of a second at a time, the readers getting real time in between.
    static bool playUntil(const std::function<bool()>& done) {
        // The limit is real time, because the manual clock moves only by the steps below and says
        // nothing about how long the test has hung.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            RunLoop::main().advance(0.1);
            // The condition is never true, so this always spends its full 2 ms on the run loop,
            // which is the time the readers get.
            RunLoop::main().runUntil([] { return false; }, 0.002);
        }
        // Asked once more, so a condition that came true in the last step before the deadline
        // still counts.
        return done();
    }
    // The "ac" words in sending order, tracker records left out. Tests read them from the front
    // for how playing began and from the back for how it ended.
    static std::vector<std::string> playWords() {
        std::vector<std::string> words;
        for (const auto& record : QVStatManager::defaultStat().records) {
            if (record.type == QVStatManager::kRecordPlay) {
                words.push_back(record.value("ac"));
            }
        }
        return words;
    }

    static testing_support::TempHome* home_;
    static bool made_;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<PlayerHost> host = std::make_shared<PlayerHost>();
    QVMoviePlayerControllerPtr player;
};

testing_support::TempHome* MoviePlayerControllerTest::home_ = nullptr;
bool MoviePlayerControllerTest::made_ = false;

}  // namespace

TEST_F(MoviePlayerControllerTest, CreationFollowsTheConfiguration) {
    struct Case {
        QVMoviePlayerConfig config;
        bool timeLineHidden;
        bool fullscreenHidden;
        bool moreHidden;
        bool followsRotation;
    };
    // The configuration's three flags are live, size adjustable and more feature, in that order.
    // Live hides the time line, the second flag brings the full-screen button and the rotation,
    // and the third brings the more button; the last case sets the third without the second to
    // show they are independent.
    const Case cases[] = {
        {{false, true, true}, false, false, false, true},
        {{true, false, false}, true, true, true, false},
        {{true, false, true}, true, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.config.isLive << c.config.sizeAdjustable << c.config.needMoreFeature);
        // Replaces the player of the round before, which is why each round ends by stopping and
        // removing its own.
        make(c.config);
        EXPECT_TRUE(player->isLoading);
        EXPECT_EQ(player->loadingLayer->activityView()->loadingLabel->text(), "玩命加载中...");
        EXPECT_TRUE(player->loadingLayer->activityView()->animation());
        EXPECT_FALSE(player->controlLayer->pauseButton->isHidden());
        EXPECT_FALSE(player->controlLayer->pauseButton->isEnabled());
        EXPECT_FALSE(player->controlLayer->playbackTimeSlider->isEnabled());
        EXPECT_EQ(player->controlLayer->playbackTimeSlider->isHidden(), c.timeLineHidden);
        EXPECT_EQ(player->controlLayer->durationLabel->isHidden(), c.timeLineHidden);
        EXPECT_EQ(player->controlLayer->fullscreenButton->isHidden(), c.fullscreenHidden);
        EXPECT_TRUE(player->controlLayer->normalscreenButton->isHidden());
        EXPECT_EQ(player->navLayer->moreButton->isHidden(), c.moreHidden);
        EXPECT_TRUE(player->playTimeTimer && player->playTimeTimer->isValid());
        // Seen from the back: gesture view, loading, control, navigation, more, progress, warning.
        const auto& stack = player->view()->subviews();
        ASSERT_EQ(stack.size(), 7u);
        EXPECT_EQ(stack[0], player->gestureView);
        EXPECT_EQ(stack[6], player->warningLayer->layerView);

        // Only a player with an adjustable size widens to 667 when the device turns; the others
        // must not.
        UIDevice::currentDevice().setOrientation(UIDeviceOrientation::LandscapeLeft);
        EXPECT_EQ(player->view()->frame().size.width == 667, c.followsRotation);
        // Back to portrait before the next round, so that its turn to landscape is a change again.
        UIDevice::currentDevice().setOrientation(UIDeviceOrientation::Portrait);
        player->stopAndRemove();
    }
}

TEST_F(MoviePlayerControllerTest, TitleBarShowsOnlyInLandscapeFullScreenWithTheBars) {
    make();
    EXPECT_EQ(player->navLayer->layerView->alpha(), 0);
    // The bottom edge of the control bar lies on the bottom edge of the view: its top is 210.9375
    // less its own height.
    EXPECT_EQ(player->controlLayer->frame().origin.y,
              375 * 9.0 / 16 - player->controlLayer->frame().size.height);
    player->updatePlayerView(CGRectMake(0, 0, 667, 375));
    EXPECT_EQ(player->navLayer->layerView->alpha(), 1);
    EXPECT_EQ(player->controlLayer->frame().size.width, 667);
    EXPECT_EQ(player->warningLayer->frame().size.width, 667);

    player->controlLayer->layerView->setAlpha(0);
    // 0.5 is neither the shown nor the hidden value, so finding it again proves that a layout with
    // the control bar hidden leaves the title bar alone. Going back to the half size then forces 0
    // whatever the bars were doing.
    player->navLayer->layerView->setAlpha(0.5);
    player->updatePlayerView(CGRectMake(0, 0, 667, 375));
    EXPECT_EQ(player->navLayer->layerView->alpha(), 0.5);
    player->updatePlayerView(CGRectMake(0, 0, 375, 210.9375));
    EXPECT_EQ(player->navLayer->layerView->alpha(), 0);
}

TEST_F(MoviePlayerControllerTest, TimeTexts) {
    // The hour appears only from 3600 s and has no leading zero, and fractions are cut, not
    // rounded: 59.9 stays "00:59".
    const std::pair<double, const char*> cases[] = {
        {59, "00:59"}, {60, "01:00"}, {3599, "59:59"}, {3600, "1:00:00"}, {3661, "1:01:01"}, {59.9, "00:59"},
    };
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(QVMoviePlayerController::timeText(seconds), text) << seconds;
    }
}

TEST_F(MoviePlayerControllerTest, BarsHideThreeSecondsAfterTheLastAskAndATapToggles) {
    make();
    auto& bar = *player->controlLayer->layerView;
    player->showCtrls(3);
    RunLoop::main().advance(2);
    // The second ask at 2 s moves the hide from 3 s to 5 s. The bar is therefore still up at 4 s
    // and gone at 5.5 s; without the move it would already be missing at the first check.
    player->showCtrls(3);
    RunLoop::main().advance(2);
    EXPECT_EQ(bar.alpha(), 1);
    RunLoop::main().advance(1.5);
    EXPECT_EQ(bar.alpha(), 0);
    EXPECT_FALSE(player->isShowingCtrls);

    UITouchInjector::tapAt(window, CGPointMake(20, 40));
    RunLoop::main().advance(0.5);
    EXPECT_EQ(bar.alpha(), 1);
    EXPECT_TRUE(player->isShowingCtrls);
    UITouchInjector::tapAt(window, CGPointMake(20, 40));
    RunLoop::main().advance(0.5);
    EXPECT_EQ(bar.alpha(), 0);
    // The hide that the showing tap scheduled was cancelled with it.
    UITouchInjector::tapAt(window, CGPointMake(20, 40));
    // Counted from the first showing tap, this third tap comes at 1 s and the check at 3 s, when
    // the first tap's hide was due. The new hide is due at 4 s, and the last check at 4.5 s finds
    // the bar gone.
    RunLoop::main().advance(2);
    EXPECT_EQ(bar.alpha(), 1);
    RunLoop::main().advance(1.5);
    EXPECT_EQ(bar.alpha(), 0);
}

TEST_F(MoviePlayerControllerTest, FirstDecisiveMoveSetsWhatADragControls) {
    struct Case {
        CGPoint start;
        // Counted from the touch-down point, the cases move (0, 6), (0, 6), (6, 3) and (6, 4).
        // Straight down picks brightness at x 100 and volume at x 300; 6 across with 3 down is
        // flat enough for progress, while 6 across with 4 down is too slanted for any of them.
        CGPoint decisive;
        QVGestureMoveState state;
    };
    // Each drag (above the loading spinner, which takes touches) first moves 9 across and 4.5 down, which
    // starts the pan but decides nothing.
    const Case cases[] = {
        {{100, 30}, {100, 36}, QVGestureMoveState::Brightness},
        {{300, 30}, {300, 36}, QVGestureMoveState::Volume},
        {{100, 30}, {106, 33}, QVGestureMoveState::Progress},
        {{100, 30}, {106, 34}, QVGestureMoveState::None},
    };
    make();
    // Dragging up on the right third turns the system volume up.
    AVAudioSession::sharedInstance().setOutputVolume(0.5);
    {
        UITouchInjector volume(window);
        volume.touchDown(CGPointMake(300, 60));
        volume.touchMove(CGPointMake(309, 55.5));
        // Returns to the starting x, so the whole drag is 37.5 points straight up. That adds 0.05
        // to the volume here, while the same travel on the left adds 0.1 to the brightness at the
        // end of this test.
        volume.touchMove(CGPointMake(300, 22.5));
        volume.touchUp();
    }
    EXPECT_NEAR(AVAudioSession::sharedInstance().outputVolume(), 0.55, 1e-6);
    ASSERT_TRUE(player->volumeView);

    for (const auto& c : cases) {
        UITouchInjector touches(window);
        touches.touchDown(c.start);
        touches.touchMove(CGPointMake(c.start.x + 9, c.start.y + 4.5));
        // The move that starts the pan is still undecided; the choice is made on the one after it.
        EXPECT_EQ(player->moveState, QVGestureMoveState::None);
        touches.touchMove(c.decisive);
        EXPECT_EQ(player->moveState, c.state) << c.decisive.x << "," << c.decisive.y;
        touches.touchUp();
        // Lifting the finger clears the choice, so the next drag decides afresh and does not carry
        // on with the old control.
        EXPECT_EQ(player->moveState, QVGestureMoveState::None);
    }

    UIScreen::mainScreen().setBrightness(0.5);
    UITouchInjector touches(window);
    touches.touchDown(CGPointMake(20, 60));
    touches.touchMove(CGPointMake(29, 55.5));
    touches.touchMove(CGPointMake(20, 22.5));
    EXPECT_DOUBLE_EQ(UIScreen::mainScreen().brightness(), 0.6);
    touches.touchUp();
}

TEST_F(MoviePlayerControllerTest, WarningsCoverTheVideoWithTheBackButtonInFront) {
    make();
    player->showNoNetsMessage("none");
    EXPECT_TRUE(player->warningLayer->playButton->isHidden());
    EXPECT_EQ(player->warningLayer->layerView->alpha(), 1);
    EXPECT_EQ(player->warningLayer->messageLabel->text(), "none");
    // The warning covers the whole picture, so the navigation layer has to be moved in front of it
    // or the back button could not be reached. It is also made visible, although the half size
    // otherwise keeps it at 0.
    EXPECT_EQ(player->view()->subviews().back(), player->navLayer->layerView);
    EXPECT_EQ(player->navLayer->layerView->alpha(), 1);

    player->showWarningMessage("cellular");
    EXPECT_FALSE(player->warningLayer->playButton->isHidden());
    // Accepting the warning hides it and hands the host the very button that was pressed.
    player->warningLayer->playButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(player->warningLayer->layerView->alpha(), 0);
    ASSERT_EQ(host->tapped.size(), 1u);
    EXPECT_EQ(host->tapped[0], player->warningLayer->playButton);
}

TEST_F(MoviePlayerControllerTest, BackButtonInLandscapeTurnsToPortraitThenLeaves) {
    make();
    UIDevice::currentDevice().setOrientation(UIDeviceOrientation::LandscapeLeft);
    ASSERT_EQ(player->view()->frame().size.width, 667);
    // One press does both steps: it turns the device to portrait and leaves the player, with no
    // second press needed.
    player->navLayer->navButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(UIDevice::currentDevice().orientation(), UIDeviceOrientation::Portrait);
    EXPECT_EQ(host->finished, std::vector<bool>{true});
    EXPECT_EQ(player->view()->superview(), nullptr);
    // The timers are let go and not merely stopped, so nothing on the run loop calls into a player
    // that has left.
    EXPECT_FALSE(player->playTimeTimer);
    EXPECT_FALSE(player->bandwidthTimer);
    auto words = playWords();
    ASSERT_GE(words.size(), 2u);
    // Read from the end, so that any events sent earlier do not matter; "finished" must come
    // directly before "time".
    EXPECT_EQ(words[words.size() - 2], "finished");
    EXPECT_EQ(words.back(), "time");
}

TEST_F(MoviePlayerControllerTest, OnlyItsOwnPlayerNotificationsReachIt) {
    make();
    // No media is served at this address. The test needs only the notifications of a second
    // player, not a picture.
    auto other = MPMoviePlayerController::initWithContentURL("http://127.0.0.1:1/none.m3u8");
    // Another movie player of the process reports playing and a stall.
    other->play();
    // Lets notifications that are still queued arrive first; without it the checks for nothing
    // received could pass too early.
    RunLoop::main().runUntilIdle();
    NotificationCenter::defaultCenter().postNotificationName(MPMoviePlayerLoadStateDidChangeNotification,
                                                             other);
    EXPECT_EQ(QVStatManager::defaultStat().playTimes, 0);
    EXPECT_TRUE(playWords().empty());
    other->stop();
}

TEST_F(MoviePlayerControllerTest, EnteringTheBackgroundPausesButKeepsThePauseButton) {
    make();
    player->play();
    UIApplication::sharedApplication();
    // Posted by hand, since no real move to the background takes place in a test. The pause must
    // reach the platform player as well as the flag, and the timer that follows playback is let
    // go.
    NotificationCenter::defaultCenter().postNotificationName(UIApplicationDidEnterBackgroundNotification);
    EXPECT_FALSE(player->isPlaying);
    EXPECT_FALSE(player->playbackTimer);
    EXPECT_FALSE(player->controlLayer->pauseButton->isHidden());
    EXPECT_NE(player->playbackState(), MPMoviePlaybackState::Playing);
}

TEST_F(MoviePlayerControllerTest, LoadStatesDriveTheLoadingLayerAndThePlayedTime) {
    if (!made_) {
        SKIP_FOR_MISSING_TOOL() << "ffmpeg is not installed";
    }
    media_testing::MediaServer server(home_->path() / "media");
    make();
    // A leftover from earlier playing, which must be back to 0 by the time the new address has
    // loaded.
    player->curPlaytime = 2;
    player->setContentURL(server.url("index.m3u8"));
    player->play();
    player->setStreamControlEnableState(true);
    ASSERT_TRUE(waitFor([&] { return !player->isLoading; }));
    EXPECT_EQ(player->curPlaytime, 0);
    // The loading layer is taken out of the view tree, not just made transparent, so it no longer
    // takes touches meant for the picture.
    EXPECT_EQ(player->loadingLayer->layerView->superview(), nullptr);
    EXPECT_FALSE(player->bandwidthTimer);
    // The duration gets a wait of its own, because the end of loading does not promise that the
    // label is filled in yet.
    ASSERT_TRUE(waitFor([&] { return player->controlLayer->durationLabel->text() == "00:20"; }));
    // Six seconds in leaves room in the 20 s of media for a preview 10 s ahead and a seek 9 s
    // ahead, both short of the end.
    ASSERT_TRUE(playUntil([&] { return player->currentPlaybackTime() >= 6; }));
    RunLoop::main().advance(1);
    EXPECT_NE(player->controlLayer->playbackTimeLabel->text(), "00:00");
    EXPECT_GT(player->controlLayer->playbackTimeSlider->value(), 0);
    auto words = playWords();
    ASSERT_GE(words.size(), 2u);
    EXPECT_EQ(words[0], "init");
    EXPECT_EQ(words[1], "play");

    // A drag of 100 points to the right previews 10 s ahead; ending it at 95 seeks 9 s ahead. A stall of a
    // loaded machine puts the loading layer over the picture, which takes the finger: the drag waits it out.
    ASSERT_TRUE(playUntil([&] { return !player->isLoading; }));
    // Nothing advances the manual clock between here and the preview check, so the text can be
    // compared exactly with start + 10.
    double start = player->currentPlaybackTime();
    UITouchInjector touches(window);
    touches.touchDown(CGPointMake(100, 100));
    touches.touchMove(CGPointMake(109, 101));
    touches.touchMove(CGPointMake(200, 100));
    EXPECT_EQ(player->moveState, QVGestureMoveState::Progress);
    EXPECT_EQ(player->progressLayer->layerView->alpha(), 1);
    EXPECT_EQ(player->progressLayer->speedImageView->image(), player->progressLayer->forwardsImage);
    EXPECT_EQ(player->progressLayer->timeLabel->text(), QVMoviePlayerController::timeText(start + 10));
    EXPECT_EQ(player->progressLayer->durationLabel->text(), "/ 00:20");
    // The two states part on purpose during a drag: the platform player is paused, while the flag
    // remembers that playing was wanted, and playing resumes after the seek.
    EXPECT_TRUE(player->isPlaying);
    EXPECT_EQ(player->playbackState(), MPMoviePlaybackState::Paused);
    touches.touchMove(CGPointMake(195, 100));
    touches.touchUp();
    EXPECT_EQ(player->progressLayer->layerView->alpha(), 0);
    // Lifting the finger hides the preview and starts the seek, which counts as loading until the
    // new position has media.
    EXPECT_TRUE(player->isLoading);
    ASSERT_TRUE(waitFor([&] { return !player->isLoading; }));
    // The tolerance covers where the seek lands and what has played since.
    EXPECT_NEAR(player->currentPlaybackTime(), start + 9, 1.5);
    EXPECT_EQ(player->playbackState(), MPMoviePlaybackState::Playing);

    // The time slider taken to its end seeks to a second before the end, and playing goes on.
    auto& slider = *player->controlLayer->playbackTimeSlider;
    // The control events are sent in the order a finger causes them. Touching down begins the seek
    // and pauses the picture before any value changes.
    slider.sendActionsForControlEvents(UIControlEventTouchDown);
    EXPECT_TRUE(player->isSeeking);
    EXPECT_EQ(player->playbackState(), MPMoviePlaybackState::Paused);
    slider.setValue(1);
    // In UIKit a value set from code sends no event, so the change has to be announced by hand.
    slider.sendActionsForControlEvents(UIControlEventValueChanged);
    // The label shows the slider's full 20 s, although the seek itself stops at 19.
    EXPECT_EQ(player->controlLayer->playbackTimeLabel->text(), "00:20");
    // A finger lifted off the slider's area must end the seek just as one lifted on it.
    slider.sendActionsForControlEvents(UIControlEventTouchUpOutside);
    EXPECT_FALSE(player->isSeeking);
    ASSERT_TRUE(waitFor([&] { return !player->isLoading; }));
    EXPECT_NEAR(player->currentPlaybackTime(), 19, 1.5);
    EXPECT_EQ(player->playbackState(), MPMoviePlaybackState::Playing);
}

TEST_F(MoviePlayerControllerTest, AStallShowsTheLoadingLayerAndReportsOneBlock) {
    if (!made_) {
        SKIP_FOR_MISSING_TOOL() << "ffmpeg is not installed";
    }
    media_testing::MediaServer server(home_->path() / "media");
    // Set up before the player has the address, so the very first request for this segment is
    // already slowed down.
    server.drip("seg004.ts");
    make();
    player->setContentURL(server.url("index.m3u8"));
    player->play();
    ASSERT_TRUE(waitFor([&] { return !player->isLoading; }));
    // The media before the dripping segment must all have landed before play time reaches its end, or the
    // player runs dry early and, once the rest lands, waits there neither stalled nor playing. The reader
    // asks for the dripping segment once it reads the last one before it; play time then runs no faster
    // than the wall clock.
    ASSERT_TRUE(testing_support::pollUntil([&] { return server.openDrips() > 0; }));
    ASSERT_TRUE(testing_support::runInWallClockTimeUntil([&] { return player->isLoading; }));
    // The layer that was removed when loading ended is back, in front of everything else, and the
    // bandwidth timer runs with it.
    EXPECT_EQ(player->view()->subviews().back(), player->loadingLayer->layerView);
    EXPECT_TRUE(player->bandwidthTimer && player->bandwidthTimer->isValid());
    RunLoop::main().advance(1);
    const std::string text = player->loadingLayer->activityView()->loadingLabel->text();
    // Only the start and the end of the text are checked, because the rate between them depends on
    // the machine.
    EXPECT_EQ(text.rfind("玩命加载中...", 0), 0u);
    EXPECT_TRUE(text.ends_with("Kb/s")) << text;
    // The stall's second report changes nothing.
    player->moviePlayerLoadStateChanged();
    auto words = playWords();
    // Counted in the whole list, since init and play come before the block. The handler ran again
    // during the same stall, yet one block and one buffering are on record.
    EXPECT_EQ(std::count(words.begin(), words.end(), "block"), 1);
    EXPECT_EQ(QVStatManager::defaultStat().bufferTimes, 1);
}
