/*
 * Checks how the play page reacts to changes reported by its player and by the audio session. The
 * tests set values on the player directly, with no video running, and at once read the slider, the
 * bars, the loading text or the play state. The flags on the page and its views, such as
 * beSliding, bLocked and episoViewFlag, decide whether a report reaches the display, so they are
 * set before the value is.
 */
#include <gtest/gtest.h>

#include "Scenes/Player/Views/QVBufferingToastView.h"
#include "Scenes/Player/Views/QVPlayerBottomView.h"
#include "Scenes/Player/Views/QVPlayerGestureView.h"
#include "Scenes/Player/Views/QVPlayerTopView.h"
#include "Scenes/Player/Views/QVVideoSlideProgressBar.h"
#include "platform/avfoundation/AVAudioSession.h"
#include "tests/Scenes/Player/PlayPageTestSupport.h"

namespace {

using play_page_test::PlayPageTest;

// How the page follows what its player reports: the loading text, the slider, the bars and the audio route.
class PlayPageReactions : public PlayPageTest {
  protected:
    const QVVideoSlideProgressBarPtr& slider() const { return page->bottomView->sliderProgressBar; }
};

TEST_F(PlayPageReactions, SliderFollowsDurationPlayedAndBufferedTimeUnlessDragged) {
    show();
    // The bars start hidden, so the alpha of 1 checked below has to come from the new duration.
    page->hideTop(true);
    page->hideBottom(true);
    page->player->setDuration(3725.9);
    EXPECT_FLOAT_EQ(slider()->videoDuration(), 3725.9f);
    // 3725.9 seconds is 3600 + 120 + 5.9, shown as 01:02:05: the fraction is dropped, not rounded
    // up.
    EXPECT_EQ(slider()->durationTimeLabel->text(), " /01:02:05");
    EXPECT_EQ(page->topView->alpha(), 1) << "a new duration brings the bars";
    EXPECT_EQ(page->bottomView->alpha(), 1);
    EXPECT_FALSE(page->bTopBottomHidden);

    // 372.59 of 3725.9 is one tenth, and 372 whole seconds read 00:06:12; the buffered 745.18 is
    // two tenths.
    page->player->setTimePlayed(372.59);
    page->player->setTimeBuffered(745.18);
    EXPECT_FLOAT_EQ(slider()->playedPercent(), 0.1f);
    EXPECT_EQ(slider()->playedTimeLabel->text(), "00:06:12");
    EXPECT_FLOAT_EQ(slider()->bufferingPercent(), 0.2f);
    EXPECT_EQ(page->resumePlayTime, 372.59);

    // A drag of the slider or across the video owns the slider; the resume position still follows.
    for (bool onSlider : {true, false}) {
        (onSlider ? slider()->beSliding : page->gestureView->beSliding) = true;
        // 1000 and 2000 would move the slider to about 0.27 and 0.54, far enough from 0.1 and 0.2
        // to show a drag that was ignored.
        page->player->setTimePlayed(1000);
        page->player->setTimeBuffered(2000);
        EXPECT_FLOAT_EQ(slider()->playedPercent(), 0.1f) << onSlider;
        EXPECT_FLOAT_EQ(slider()->bufferingPercent(), 0.2f) << onSlider;
        EXPECT_EQ(page->resumePlayTime, 1000) << onSlider;
        (onSlider ? slider()->beSliding : page->gestureView->beSliding) = false;
    }
    page->player->setTimePlayed(0);
    EXPECT_EQ(page->resumePlayTime, 1000) << "a played time of 0 is no position";
}

TEST_F(PlayPageReactions, DurationKeepsTheBarsAsTheLockOrAnOpenPanelWants) {
    show();
    // One round has the lock on and no panel open, the other an open panel and no lock, so each
    // reason to keep the bars away is tried alone.
    for (bool locked : {true, false}) {
        page->hideTop(true);
        page->hideBottom(true);
        page->bTopBottomHidden = false;
        page->bLocked = locked;
        page->episoViewFlag = !locked;
        page->player->setDuration(locked ? 100 : 200);
        EXPECT_EQ(page->topView->alpha(), 0) << locked;
        EXPECT_EQ(page->bottomView->alpha(), 0) << locked;
        // The lock also records the bars as hidden, while an open panel leaves the flag at the
        // false set above.
        EXPECT_EQ(page->bTopBottomHidden, locked);
    }
}

TEST_F(PlayPageReactions, LoadingTextFollowsTheSpeedSamples) {
    struct Case {
        bool local;
        bool resumed;
        bool sampling;
        double speed;
        std::string text;
        float kept;
    };
    show();
    // A sample below 0.1 shows no rate and is kept as 0; 0.1 is the first that counts, and 2048
    // reads 2.0KB/s, so 1024 bytes make a KB. With sampling off the speed is ignored. The resume
    // and local texts take the place of the rate but the speed is still kept, for a local copy
    // even at 0.05.
    for (const auto& c : std::vector<Case>{{false, false, true, 0.09, "玩命加载中...", 0},
                                           {false, false, true, 0.1, "玩命加载中...0B/s", 0.1f},
                                           {false, false, true, 2048, "玩命加载中...2.0KB/s", 2048},
                                           {false, false, false, 2048, "玩命加载中...", 0},
                                           {false, true, true, 2048, "已从上次观看位置继续播放", 2048},
                                           {true, true, true, 0.05, "正从手机内存读取缓存数据...", 0.05f}}) {
        page->bufferView->connectionPlay = c.resumed;
        page->bufferView->setIsLocal(c.local);
        // Set before the speed, because the flag decides what the page does with the sample at the
        // moment it arrives.
        page->player->setBSpeedAbleToCalculateRightNow(c.sampling);
        page->player->setSpeedByByte(c.speed);
        EXPECT_EQ(page->bufferView->speedLabel->text(), c.text) << c.speed;
        EXPECT_FLOAT_EQ(page->bufferView->speedByBytes(), c.kept) << c.speed;
        // Several rows in a row use 2048; the -1 between them makes each speed a change from the
        // one before.
        page->player->setSpeedByByte(-1);
    }
}

TEST_F(PlayPageReactions, UnpluggedHeadsetKeepsThePlayGoing) {
    show();
    page->player->setBIsPlayable(true);
    // Paused by hand first, so that playing at the end can only be the answer to the route change.
    page->player->pause();
    AVAudioSession::sharedInstance().postRouteChange(1);
    EXPECT_EQ(page->player->playPauseState(), OvPlayer::kStatePaused) << "a new device changes nothing";
    AVAudioSession::sharedInstance().postRouteChange(2);
    EXPECT_EQ(page->player->playPauseState(), OvPlayer::kStatePlaying);
}

}  // namespace
