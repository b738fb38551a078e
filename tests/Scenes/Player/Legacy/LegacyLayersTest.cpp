// The older player controller skeleton and its overlay family.
#include <gtest/gtest.h>

#include "Scenes/Player/Legacy/QVPlayerController.h"
#include "Scenes/Player/Legacy/QVPlayerLayer.h"
#include "Scenes/Player/MoviePlayer/QVMoviePlayerLoadingActivityView.h"
#include "platform/foundation/RunLoop.h"

namespace {

// The main run loop is shared by the whole process, so it is reset both before and after each test
// to keep timers and queued work from leaking into the next one.
class LegacyLayers : public ::testing::Test {
  protected:
    void SetUp() override {
        RunLoop::main().reset();
        RunLoop::main().setManualClock(true);
    }
    void TearDown() override { RunLoop::main().reset(); }
};

}  // namespace

// The controller's own play, seekTo and episodePressed must leave the platform player untouched:
// it stays stopped and has no access log, even though it was given an address.
TEST_F(LegacyLayers, TheControllerStartsAndStopsNothingThroughItsOwnHooks) {
    auto controller = QVPlayerController::initWithContentURL("http://127.0.0.1:1/movie.m3u8");
    controller->play();
    controller->seekTo(30);
    controller->episodePressed(3);
    // Queued work is run first, so a start that was merely put off would show in the state checked
    // next.
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(controller->playbackState(), MPMoviePlaybackState::Stopped);
    EXPECT_EQ(controller->accessLog(), nullptr);
    // The platform's own play does start; the controller's stop does not stop it.
    controller->MPMoviePlayerController::play();
    // The qualified call above skips the override and runs the base class's play, while this plain
    // call runs the controller's own stop, so the state stays Playing. The qualified stop below is
    // the one that addresses the platform player.
    controller->stop();
    EXPECT_EQ(controller->playbackState(), MPMoviePlaybackState::Playing);
    controller->MPMoviePlayerController::stop();
    EXPECT_EQ(QVPlayerController::init()->contentURL(), "");
}

TEST_F(LegacyLayers, LayersAttachToTheirPlayerAndHideByAlpha) {
    auto controller = QVPlayerController::init();
    auto layer = QVPlayerLayer::create<QVPlayerErrorLayer>(CGRectMake(0, 0, 100, 40));
    // Without a player there is no view to attach to, so the call does nothing and the layer can
    // be attached later, once the player is set.
    layer->attach();
    EXPECT_EQ(layer->superview(), nullptr);
    layer->player = controller;
    layer->attach();
    EXPECT_EQ(layer->superview(), controller->view());
    // Hiding sets the alpha to 0 and leaves the layer in the player's view, so show needs no new
    // attach. Taking the layer out of the tree is left to remove.
    layer->hide();
    EXPECT_EQ(layer->alpha(), 0);
    EXPECT_EQ(layer->superview(), controller->view());
    layer->show();
    EXPECT_EQ(layer->alpha(), 1);
    layer->remove();
    EXPECT_EQ(layer->superview(), nullptr);
    EXPECT_EQ(layer->className(), "QVPlayerErrorLayer");
    EXPECT_EQ(QVPlayerLayer::create<QVPlayerFinishedLayer>()->className(), "QVPlayerFinishedLayer");
}

TEST_F(LegacyLayers, NavigationLayersWireOnlyConnectedButtons) {
    auto navigation = UIButton::buttonWithType(UIButtonType::Custom);
    auto additional = UIButton::buttonWithType(UIButtonType::Custom);

    // Here setupControls runs with the navigation button set but no additional button, and it adds
    // no action to the one that is there.
    auto unconnected = QVPlayerLayer::create<QVPlayerDarkNavigationLayer>();
    unconnected->navigationButton = navigation;
    unconnected->setupControls();
    EXPECT_EQ(navigation->actionCount(UIControlEventTouchUpInside), 0u);

    auto archived = QVPlayerLayer::createFromArchive<QVPlayerNavigationLayer>();
    // The same button is used again, so the counts of 0 and then 1 depend on the first layer
    // having added nothing. Assigning the buttons does not wire them either; that waits for
    // setupControls.
    archived->navigationButton = navigation;
    archived->additionalButton = additional;
    EXPECT_EQ(navigation->actionCount(UIControlEventTouchUpInside), 0u);
    archived->setupControls();
    EXPECT_EQ(navigation->actionCount(UIControlEventTouchUpInside), 1u);
    EXPECT_EQ(additional->actionCount(UIControlEventTouchUpInside), 1u);
    // No result is checked: the touch shows that the wired action can run on a layer that has no
    // player.
    navigation->sendActionsForControlEvents(UIControlEventTouchUpInside);
}

// The activity view is driven by attach and remove but is not placed in any view. Its flag
// therefore turns on and off while its animation stays null.
TEST_F(LegacyLayers, TheLoadingLayerDrivesAnActivityViewItNeverShows) {
    auto controller = QVPlayerController::init();
    auto loading = QVPlayerLayer::create<QVPlayerLoadingLayer>();
    // Removing a layer that was not attached is allowed and leaves the flag off.
    loading->remove();
    EXPECT_FALSE(loading->activityView->animationFlag());
    loading->player = controller;
    loading->attach();
    EXPECT_TRUE(loading->activityView->animationFlag());
    EXPECT_EQ(loading->activityView->animation(), nullptr);
    EXPECT_EQ(loading->activityView->superview(), nullptr);
    loading->remove();
    EXPECT_FALSE(loading->activityView->animationFlag());
    EXPECT_EQ(loading->superview(), nullptr);

    auto control = QVPlayerLayer::create<QVPlayerControlLayer>();
    EXPECT_EQ(control->trackColor()->alpha(), 0.2);
    EXPECT_EQ(control->playButton, nullptr);
}
