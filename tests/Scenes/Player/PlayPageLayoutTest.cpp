#include <gtest/gtest.h>

#include "Scenes/Comment/QVWriteCommentView.h"
#include "Scenes/Player/Views/BrightnessHub.h"
#include "Scenes/Player/Views/OvPlayer.h"
#include "Scenes/Player/Views/QVBufferingToastView.h"
#include "Scenes/Player/Views/QVPlayerBottomView.h"
#include "Scenes/Player/Views/QVPlayerGestureView.h"
#include "Scenes/Player/Views/QVPlayerReplayView.h"
#include "Scenes/Player/Views/QVPlayerTopView.h"
#include "Scenes/Player/Views/QVPopMenuController.h"
#include "Scenes/Player/Views/QVProgressToastView.h"
#include "Scenes/Stat/QVStatManager.h"
#include "Scenes/VideoDetail/QVBottomFunctionView.h"
#include "Scenes/VideoDetail/QVFullsizePlayEpisoView.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITouchInjector.h"
#include "tests/Scenes/Player/PlayPageTestSupport.h"

namespace {

using play_page_test::PlayPageTest;

class PlayPageLayout : public PlayPageTest {
  protected:
    void turnDevice(UIDeviceOrientation orientation) {
        UIDevice::currentDevice().setOrientation(orientation);
        window->layoutIfNeeded();
    }
    bool barsShown() const { return page->topView->alpha() == 1 && page->bottomView->alpha() == 1; }
    bool barsHidden() const { return page->topView->alpha() == 0 && page->bottomView->alpha() == 0; }
};

TEST_F(PlayPageLayout, HalfSizePutsTheVideoInABandUnderTheStatusBar) {
    show();
    EXPECT_EQ(page->playerView->frame(), CGRectMake(0, 20, 375, 375 * 0.5625));
    EXPECT_EQ(page->bottomView->frame(), CGRectMake(0, 375 * 0.5625 - 44, 375, 44));
    EXPECT_EQ(page->bottomFunctionView->frame(), CGRectMake(0, 20 + 375 * 0.5625, 375, 44));
    EXPECT_EQ(page->topView->frame().size.height, 44);
    EXPECT_FALSE(page->backButton->isHidden());
    EXPECT_TRUE(page->lockButton->isHidden());
    EXPECT_FALSE(page->bottomView->rotateButton->isHidden());
    EXPECT_FALSE(page->bottomView->isFullscreen());
}

// The loading toast keeps the size it lays its spinner and text out for, so both stand over the middle of
// the video in either layout.
TEST_F(PlayPageLayout, TheLoadingToastsSpinnerAndTextStandOverTheMiddleOfTheVideo) {
    show();
    auto middleOf = [&](const std::shared_ptr<UIView>& part) {
        CGRect frame = part->convertRectToView(part->bounds(), window.get());
        return frame.origin.x + frame.size.width / 2;
    };
    for (auto orientation : {UIDeviceOrientation::Portrait, UIDeviceOrientation::LandscapeLeft}) {
        turnDevice(orientation);
        double video = middleOf(page->playerView);
        EXPECT_EQ(page->bufferView->bounds().size, CGSizeMake(220, 85));
        EXPECT_DOUBLE_EQ(middleOf(page->bufferView->refreshImageView), video) << video;
        EXPECT_DOUBLE_EQ(middleOf(page->bufferView->speedLabel), video) << video;
    }
    turnDevice(UIDeviceOrientation::Portrait);
}

TEST_F(PlayPageLayout, FullSizeEpisodePanelFollowsTheScreenScale) {
    struct Case {
        double scale;
        double width;
    };
    for (const auto& c : {Case{1, 322}, Case{2, 316}, Case{3, 314}}) {
        show(c.scale);
        holdAlbum(80, 1);
        turnDevice(UIDeviceOrientation::LandscapeLeft);
        EXPECT_EQ(page->view()->bounds().size, CGSizeMake(667, 375)) << c.scale;
        EXPECT_EQ(page->playerView->frame(), CGRectMake(0, 0, 667, 375)) << c.scale;
        // Parked beyond the right edge until the episode button opens it.
        EXPECT_EQ(page->tvEpisoView->frame(), CGRectMake(667, 0, c.width, 375)) << c.scale;
        page->bottomView->episodeListButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
        pass(0.3);
        EXPECT_EQ(page->tvEpisoView->frame(), CGRectMake(667 - c.width, 0, c.width, 375)) << c.scale;
        EXPECT_EQ(page->tvEpisoView->curIndex(), 1) << c.scale;
        EXPECT_TRUE(sawEvent("fullscreen_episode"));

        // A tap on the video beside the panel parks it again.
        ASSERT_TRUE(UITouchInjector::tapAt(window, CGPointMake(100, 180)));
        EXPECT_EQ(page->tvEpisoView->frame().origin.x, 667) << c.scale;
        EXPECT_FALSE(page->episoViewFlag);
        turnDevice(UIDeviceOrientation::Portrait);
    }
}

TEST_F(PlayPageLayout, RotateButtonTurnsToFullSizeAndTheBackButtonReturns) {
    show();
    page->bottomView->rotateButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_TRUE(sawEvent("halfscreen_switch"));
    pass(0.1 + 0.3);
    EXPECT_EQ(UIDevice::currentDevice().orientation(), UIDeviceOrientation::LandscapeLeft);
    EXPECT_EQ(page->playerView->frame(), CGRectMake(0, 0, 667, 375));
    EXPECT_EQ(page->topView->frame().size.height, 64);
    EXPECT_TRUE(page->bottomView->isFullscreen());
    EXPECT_TRUE(page->bottomView->rotateButton->isHidden());
    EXPECT_FALSE(page->lockButton->isHidden());
    EXPECT_TRUE(page->backButton->isHidden());

    page->topView->backButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_TRUE(sawEvent("fullscreen_back"));
    pass(0.1 + 0.3);
    EXPECT_EQ(UIDevice::currentDevice().orientation(), UIDeviceOrientation::Portrait);
    EXPECT_EQ(page->playerView->frame(), CGRectMake(0, 20, 375, 375 * 0.5625));
    EXPECT_FALSE(page->bottomView->isFullscreen());
    EXPECT_TRUE(page->lockButton->isHidden());
}

// The comment input bar goes with the full size, and comes back once the half size has settled in a
// portrait status bar.
TEST_F(PlayPageLayout, TheCommentBarLeavesWithTheFullSizeAndReturnsInPortrait) {
    show();
    pass(0.4);
    const auto& bar = page->writeCommentView;
    EXPECT_FALSE(bar->isHidden());
    page->bottomView->rotateButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    pass(0.1 + 0.3);
    EXPECT_TRUE(bar->isHidden());
    page->topView->backButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    pass(0.1);
    EXPECT_TRUE(bar->isHidden()) << "the half size has not settled";
    pass(0.3);
    EXPECT_FALSE(bar->isHidden());
}

// The video view is pinned to the player area, so it takes the landscape window whether it is the first
// player's or the one a stop puts in its place.
TEST_F(PlayPageLayout, TheVideoFillsThePlayerAreaOnEitherSideAndAfterAStop) {
    show();
    for (bool stopped : {false, true}) {
        if (stopped) {
            page->stop();
            window->layoutIfNeeded();
        }
        const auto& video = page->player->view();
        ASSERT_TRUE(video) << stopped;
        EXPECT_EQ(video->superview(), page->playerView) << stopped;
        EXPECT_EQ(page->playerView->subviews().front(), video) << "the video lies under the controls";
        EXPECT_EQ(video->frame(), CGRectMake(0, 0, 375, 375 * 0.5625)) << stopped;

        page->bottomView->rotateButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
        pass(0.1 + 0.3);
        window->layoutIfNeeded();
        ASSERT_EQ(UIDevice::currentDevice().orientation(), UIDeviceOrientation::LandscapeLeft) << stopped;
        EXPECT_EQ(video->frame(), CGRectMake(0, 0, 667, 375)) << stopped;

        page->topView->backButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
        pass(0.1 + 0.3);
        window->layoutIfNeeded();
        EXPECT_EQ(video->frame(), CGRectMake(0, 0, 375, 375 * 0.5625)) << stopped;
    }
}

TEST_F(PlayPageLayout, HalfSizeAlwaysEndsTheLockAndClosesTheMenu) {
    show();
    turnDevice(UIDeviceOrientation::LandscapeLeft);
    page->lockAction();
    ASSERT_TRUE(page->bLocked);
    page->setPopMenuController(std::make_shared<QVPopMenuController>());
    page->bottomView->resolutionListButton->setSelected(true);
    page->remakeForHalfSize();
    EXPECT_FALSE(page->bLocked);
    EXPECT_TRUE(page->lockButton->isHidden());
    EXPECT_FALSE(page->popMenuController());
    EXPECT_FALSE(page->bottomView->resolutionListButton->isSelected());
}

TEST_F(PlayPageLayout, OrientationRulesAnswerInOrder) {
    show();
    struct Case {
        const char* name;
        bool fullScreenDownload, portrait, locked, landscape, local;
        unsigned mask;
    };
    for (const auto& c : {
             Case{"download page", true, false, true, true, true, UIInterfaceOrientationMaskPortrait},
             Case{"held portrait", false, true, true, false, false, UIInterfaceOrientationMaskPortrait},
             Case{"locked", false, false, true, true, true, UIInterfaceOrientationMaskLandscapeLeft},
             Case{"held landscape", false, false, false, true, false, UIInterfaceOrientationMaskLandscape},
             Case{"downloaded video", false, false, false, false, true, UIInterfaceOrientationMaskLandscape},
             Case{"otherwise", false, false, false, false, false, UIInterfaceOrientationMaskAllButUpsideDown},
         }) {
        page->isFullScreenDownload = c.fullScreenDownload;
        page->bPortrait = c.portrait;
        page->bLocked = c.locked;
        page->bLandscape = c.landscape;
        QVDetailsParameterData data;
        data.isLocal = c.local;
        page->parameterData = data;
        EXPECT_EQ(page->supportedInterfaceOrientations(), c.mask) << c.name;
    }
}

TEST_F(PlayPageLayout, LockHoldsTheSideAndATapOnlyTogglesTheLockButton) {
    show();
    turnDevice(UIDeviceOrientation::LandscapeRight);
    page->showFullScreenDownloadToast();
    ASSERT_TRUE(page->fullScreenDownloadToast);
    page->lockButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    pass(0.3);
    ASSERT_TRUE(page->bLocked);
    EXPECT_FALSE(page->fullScreenDownloadToast) << "the download toast leaves with the bars";
    EXPECT_EQ(page->savedOrientation, 4);
    EXPECT_TRUE(barsHidden());

    // The device turning to portrait leaves the locked page in its landscape size.
    turnDevice(UIDeviceOrientation::Portrait);
    EXPECT_EQ(page->playerView->frame(), CGRectMake(0, 0, 667, 375));

    bool hidden = page->bTopBottomHidden;
    ASSERT_TRUE(UITouchInjector::tapAt(window, CGPointMake(300, 180)));
    pass(0.3);
    EXPECT_NE(page->bTopBottomHidden, hidden);
    EXPECT_TRUE(barsHidden()) << "a locked tap never shows the bars";
    double lockAlpha = page->lockButton->alpha();
    ASSERT_TRUE(UITouchInjector::tapAt(window, CGPointMake(300, 180)));
    pass(0.3);
    EXPECT_NE(page->lockButton->alpha(), lockAlpha);
    EXPECT_TRUE(barsHidden());

    page->lockButton->setAlpha(1);
    page->lockButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    pass(0.3);
    EXPECT_FALSE(page->bLocked);
    EXPECT_EQ(UIDevice::currentDevice().orientation(), UIDeviceOrientation::LandscapeRight)
        << "the side saved when the lock began";
    EXPECT_TRUE(barsShown());
    EXPECT_FALSE(page->savedOrientation);
}

TEST_F(PlayPageLayout, LoadedPageHidesItsBarsFiveSecondsLaterBeforeItAppears) {
    page = std::make_shared<QVPlayerViewController>();
    page->view();
    ASSERT_TRUE(page->topBottomHideTimer) << "a control touched now has a timer to stop";
    pass(4.9);
    EXPECT_FALSE(page->bTopBottomHidden);
    pass(0.2);
    EXPECT_TRUE(page->bTopBottomHidden);
    pass(0.3);
    EXPECT_EQ(page->bottomView->alpha(), 0);
}

TEST_F(PlayPageLayout, BarsHideFiveSecondsAfterTheLastTapUnlessAControlIsHeld) {
    show();
    ASSERT_TRUE(UITouchInjector::tapAt(window, CGPointMake(180, 100)));
    pass(0.3);
    EXPECT_TRUE(page->bTopBottomHidden);
    EXPECT_TRUE(barsHidden());

    ASSERT_TRUE(UITouchInjector::tapAt(window, CGPointMake(180, 100)));
    pass(0.3);
    EXPECT_FALSE(page->bTopBottomHidden);
    EXPECT_TRUE(barsShown());
    pass(4.5);
    EXPECT_TRUE(barsShown());
    pass(0.5);
    pass(0.3);
    EXPECT_TRUE(page->bTopBottomHidden);
    EXPECT_TRUE(barsHidden());

    ASSERT_TRUE(UITouchInjector::tapAt(window, CGPointMake(180, 100)));
    pass(0.3);
    ASSERT_TRUE(barsShown());
    // Holding the play button: touch-down stops the timer.
    page->bottomView->playPauseButton->sendActionsForControlEvents(UIControlEventTouchDown);
    pass(10);
    EXPECT_TRUE(barsShown());
    EXPECT_FALSE(page->bTopBottomHidden);
}

TEST_F(PlayPageLayout, ReleasingTheSliderAtTheEndPlaysTheNextEpisodeElseSeeks) {
    struct Case {
        float percent;
        long index;
        bool seeks;
    };
    for (const auto& c : {Case{1.0f, 2, false}, Case{0.999f, 1, true}}) {
        show();
        // Category 2 would never move on by itself.
        holdAlbum(3, 4, 1, {}, {});
        page->midArray[1] = "error";
        page->player->setBIsPlayable(true);
        page->player->setState(OvPlayer::kStatePaused);
        const auto& slider = page->bottomView->sliderProgressBar;
        slider->setVideoDuration(100);
        slider->setPlayedPercent(c.percent);
        slider->sendActionsForControlEvents(UIControlEventTouchUpInside);
        EXPECT_EQ(page->curIndex, c.index) << c.percent;
        EXPECT_EQ(page->player->state() == OvPlayer::kStateLoading, c.seeks) << c.percent;
    }
}

TEST_F(PlayPageLayout, HorizontalPansMoveTheSliderWithinTheVideo) {
    show();
    turnDevice(UIDeviceOrientation::LandscapeLeft);
    holdAlbum(3, 4);
    page->midArray[1] = "error";
    const auto& slider = page->bottomView->sliderProgressBar;
    slider->setVideoDuration(4000);
    slider->setPlayedPercent(0.1f);
    // Far to the left: held at the start.
    UITouchInjector::drag(window, CGPointMake(600, 150), CGPointMake(20, 150));
    EXPECT_EQ(slider->playedPercent(), 0.0f);
    EXPECT_EQ(page->curIndex, 1);
    // A 2000-point sweep spans the whole video; the pan that reaches the end plays the next episode.
    for (int i = 0; i < 8 && page->curIndex == 1; ++i) {
        UITouchInjector::drag(window, CGPointMake(20, 150), CGPointMake(600, 150));
    }
    EXPECT_EQ(slider->playedPercent(), 1.0f);
    EXPECT_EQ(page->curIndex, 2);
    EXPECT_TRUE(page->progressView->isHidden());
}

// Up and down across the video in the full size: the left half sets the screen's brightness, shown by the
// brightness hub, the right half the volume; while locked neither moves.
TEST_F(PlayPageLayout, VerticalPansSetBrightnessOnTheLeftAndVolumeOnTheRight) {
    show();
    turnDevice(UIDeviceOrientation::LandscapeLeft);
    holdAlbum(3, 4);
    auto& screen = UIScreen::mainScreen();
    screen.setBrightness(0.5);
    UITouchInjector::drag(window, CGPointMake(150, 100), CGPointMake(150, 300));
    double dimmed = screen.brightness();
    EXPECT_LT(dimmed, 0.5) << "a pan down on the left dims the screen";
    EXPECT_TRUE(BrightnessHub::sharedHub()->superview()) << "the hub shows the brightness";
    EXPECT_DOUBLE_EQ(BrightnessHub::sharedHub()->brightness(), dimmed);
    UITouchInjector::drag(window, CGPointMake(150, 300), CGPointMake(150, 100));
    EXPECT_GT(screen.brightness(), dimmed) << "a pan up brightens it again";

    float before = page->player->volume();
    UITouchInjector::drag(window, CGPointMake(500, 300), CGPointMake(500, 100));
    float louder = page->player->volume();
    EXPECT_GT(louder, before) << "a pan up on the right raises the volume";
    UITouchInjector::drag(window, CGPointMake(500, 100), CGPointMake(500, 300));
    EXPECT_LT(page->player->volume(), louder);

    page->bLocked = true;
    double brightness = screen.brightness();
    float volume = page->player->volume();
    UITouchInjector::drag(window, CGPointMake(150, 100), CGPointMake(150, 300));
    UITouchInjector::drag(window, CGPointMake(500, 300), CGPointMake(500, 100));
    EXPECT_EQ(screen.brightness(), brightness);
    EXPECT_EQ(page->player->volume(), volume);
}

TEST_F(PlayPageLayout, AppearingTurnsToPortraitOrToTheFullSizeOfAnAlbumFromTheDownloads) {
    show();
    for (bool local : {false, true}) {
        QVDetailsParameterData data;
        data.gaid = "album";
        data.isLocal = local;
        page->parameterData = data;
        turnDevice(UIDeviceOrientation::LandscapeRight);
        page->viewWillAppear(false);
        EXPECT_EQ(UIDevice::currentDevice().orientation(),
                  local ? UIDeviceOrientation::LandscapeLeft : UIDeviceOrientation::Portrait)
            << local;
    }
    page->bottomFunctionView->collectButton->setUserInteractionEnabled(false);
    page->viewDidAppear(false);
    EXPECT_TRUE(page->bottomFunctionView->collectButton->isUserInteractionEnabled());
}

TEST_F(PlayPageLayout, ComingBackFromTheBackgroundRestoresTheLandscapeSide) {
    show();
    for (auto side : {UIDeviceOrientation::LandscapeRight, UIDeviceOrientation::Portrait}) {
        turnDevice(side);
        page->didEnterBackground();
        turnDevice(UIDeviceOrientation::FaceUp);
        page->didBecomeActive();
        EXPECT_EQ(UIDevice::currentDevice().orientation(),
                  side == UIDeviceOrientation::Portrait ? UIDeviceOrientation::FaceUp : side);
        EXPECT_FALSE(page->savedOrientation);
    }
}

TEST_F(PlayPageLayout, LeavingEndsThePageViewAndTheFullSizeDownloadAndClearsThePullFlag) {
    show();
    auto& stat = QVStatManager::defaultStat();
    stat.isMJRefresh = true;
    page->isFullScreenDownload = true;
    page->viewWillDisappear(false);
    RunLoop::main().runUntilIdle();
    EXPECT_FALSE(stat.isMJRefresh);
    EXPECT_FALSE(page->isFullScreenDownload);
    bool ended = false;
    for (const auto& record : MobClick::state().records) {
        ended = ended || (record.kind == "page end" && record.name == "Mob_half_play");
    }
    EXPECT_TRUE(ended);
}

// The search screen keeps its own bars when the page goes back to it.
class SearchScreen : public UIViewController {
  public:
    std::string className() const override { return "QVSearchViewController"; }
};

TEST_F(PlayPageLayout, LeavingTheStackGivesTheBarsBackExceptToSearch) {
    for (bool toSearch : {false, true}) {
        show();
        auto root = toSearch ? std::make_shared<SearchScreen>() : std::make_shared<UIViewController>();
        auto navigation = UINavigationController::create(root);
        window->setRootViewController(navigation);
        navigation->pushViewController(page, false);
        navigation->setNavigationBarHidden(true, false);
        UIApplication::sharedApplication().statusBarHidden = true;
        UIApplication::sharedApplication().statusBarStyle = UIStatusBarStyle::LightContent;
        page->backButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
        pass(1);
        ASSERT_EQ(navigation->topViewController(), root);
        EXPECT_EQ(navigation->isNavigationBarHidden(), toSearch);
        EXPECT_EQ(UIApplication::sharedApplication().statusBarHidden, toSearch);
        EXPECT_EQ(UIApplication::sharedApplication().statusBarStyle == UIStatusBarStyle::Default, !toSearch);
    }
}

// The page hides the navigation bar; a page pushed over it, as the downloads page its toast opens, shows
// the bar again, and coming back hides it once more.
TEST_F(PlayPageLayout, APagePushedOverItHasTheBarsBack) {
    show();
    auto root = std::make_shared<UIViewController>();
    auto navigation = UINavigationController::create(root);
    window->setRootViewController(navigation);
    navigation->pushViewController(page, false);
    pass(1);
    ASSERT_EQ(navigation->topViewController(), page);
    ASSERT_TRUE(navigation->isNavigationBarHidden());
    UIApplication::sharedApplication().statusBarHidden = true;
    auto downloads = std::make_shared<UIViewController>();
    downloads->setTitle("我的缓存");
    page->showViewController(downloads);
    pass(1);
    ASSERT_EQ(navigation->topViewController(), downloads);
    EXPECT_FALSE(navigation->isNavigationBarHidden());
    EXPECT_FALSE(navigation->navigationBar()->isHidden());
    EXPECT_FALSE(UIApplication::sharedApplication().statusBarHidden);
    navigation->popViewControllerAnimated(false);
    pass(1);
    ASSERT_EQ(navigation->topViewController(), page);
    EXPECT_TRUE(navigation->isNavigationBarHidden());
}

TEST_F(PlayPageLayout, RotationShowsTheReplayTopBarInLandscapeAndReportsThePageView) {
    show();
    // On Wi-Fi the page first starts its episode, which takes any error view away; the replay view comes
    // after.
    RunLoop::main().runUntilIdle();
    auto views = loadNibNamed(QVPlayerReplayView::kNibName);
    ASSERT_EQ(views.size(), 1u);
    auto replay = std::dynamic_pointer_cast<QVPlayerReplayView>(views[0]);
    ASSERT_TRUE(replay);
    auto top = replay->topView.lock();
    ASSERT_TRUE(top);
    page->currentErrorView = replay;
    page->view()->addSubview(replay);
    top->setHidden(true);
    auto& stat = QVStatManager::defaultStat();
    stat.reset();
    auto pageViews = [&] {
        std::vector<std::string> found;
        for (const auto& record : stat.records) {
            if (record.value("acode") == "3") {
                found.push_back(record.value("pageid"));
            }
        }
        return found;
    };

    turnDevice(UIDeviceOrientation::LandscapeLeft);
    RunLoop::main().runUntilIdle();
    EXPECT_FALSE(top->isHidden());
    turnDevice(UIDeviceOrientation::FaceUp);
    RunLoop::main().runUntilIdle();
    EXPECT_FALSE(top->isHidden()) << "the windows keep their side face up";
    turnDevice(UIDeviceOrientation::Portrait);
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(top->isHidden());
    EXPECT_EQ(pageViews(), (std::vector<std::string>{"00S002009", "00S002008"}));
    stat.reset();
}

}  // namespace
