// The component player view plays a vod made by ffmpeg from a loopback server through the player wrapper,
// seeks it, and lays its bars out for full and half size.
#include <gtest/gtest.h>

#include "Scenes/Player/Legacy/QVPlayerBottomBar.h"
#include "Scenes/Player/Legacy/QVPlayerTopBar.h"
#include "Scenes/Player/Legacy/QVPlayerView.h"
#include "Scenes/Player/Views/OvPlayer.h"
#include "Scenes/Player/Views/OvPlayerView.h"
#include "Scenes/Player/Views/QVVideoSlideProgressBar.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URL.h"
#include "tests/platform/avfoundation/MediaTestServer.h"
#include "tests/support/MissingTool.h"
#include "tests/support/WallClockPace.h"

namespace {

class LegacyPlayerView : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        home_ = new testing_support::TempHome(false);
        made_ = media_testing::makeMedia(home_->path() / "media", 20);
    }
    static void TearDownTestSuite() {
        delete home_;
        home_ = nullptr;
    }
    void SetUp() override {
        RunLoop::main().reset();
        RunLoop::main().setManualClock(true);
    }
    void TearDown() override { RunLoop::main().reset(); }

    static testing_support::TempHome* home_;
    static bool made_;
};

testing_support::TempHome* LegacyPlayerView::home_ = nullptr;
bool LegacyPlayerView::made_ = false;

}  // namespace

TEST_F(LegacyPlayerView, BarsFollowTheSizeRequestsTopBarFirst) {
    auto view = QVPlayerView::create(CGRectMake(0, 0, 667, 375));
    view->setupUI();
    view->layoutIfNeeded();
    EXPECT_EQ(view->topBar()->frame(), CGRectMake(0, 0, 667, 64));
    EXPECT_EQ(view->bottomBar()->frame(), CGRectMake(0, 331, 667, 44));
    EXPECT_TRUE(view->bottomBar()->nextEpisodeButton->isHidden());

    view->remakeForFullSize();
    view->layoutIfNeeded();
    EXPECT_FALSE(view->topBar()->backButton->isHidden());
    EXPECT_FALSE(view->bottomBar()->nextEpisodeButton->isHidden());
    EXPECT_EQ(view->bottomBar()->sliderProgressBar->frame(), CGRectMake(90, 1, 667 - 90 - 98, 44));
    view->remakeForHalfSize();
    EXPECT_TRUE(view->topBar()->backButton->isHidden());
    EXPECT_TRUE(view->bottomBar()->nextEpisodeButton->isHidden());
    EXPECT_FALSE(view->bottomBar()->episodeListButton->isHidden());
}

TEST_F(LegacyPlayerView, PlaysAndSeeksAVodThroughTheWrapper) {
    if (!made_) {
        SKIP_FOR_MISSING_TOOL() << "ffmpeg is not installed";
    }
    media_testing::MediaServer server(home_->path() / "media");
    auto view = QVPlayerView::create(CGRectMake(0, 0, 375, 211));
    view->setupUI();
    auto address = URL::URLWithString(server.url("index.m3u8"));
    ASSERT_TRUE(address);
    view->playURL(*address);
    auto first = view->player;
    ASSERT_TRUE(first);
    // The picture lies in front of the bars and fills the view.
    EXPECT_EQ(view->subviews().back(), first->view());
    view->layoutIfNeeded();
    EXPECT_EQ(first->view()->frame(), CGRectMake(0, 0, 375, 211));

    // Play time is the manual clock's, moved no faster than the wall clock: the wrapper's watchdog of 15 s
    // must not fall due while the media it waits for is still on its way from the server.
    using testing_support::runInWallClockTimeUntil;
    ASSERT_TRUE(runInWallClockTimeUntil([&] { return first->timePlayed() >= 2; }));
    EXPECT_EQ(first->state(), OvPlayer::kStatePlaying);
    first->seekTo(12);
    ASSERT_TRUE(runInWallClockTimeUntil([&] { return first->timePlayed() >= 13; }));

    view->playURL(*address);
    EXPECT_NE(view->player, first);
    EXPECT_EQ(view->subviews().back(), view->player->view());
    EXPECT_EQ(first->view()->superview(), view);
}
