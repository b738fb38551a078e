/*
 * Drives the play page's cover views directly and checks what is on display and what their buttons
 * do. The fixture opens the page with no album, lets the first network check finish, then puts in
 * an album of 3 episodes with episode 2 playing. The tests raise a cover through the page, find
 * its button and send it a touch. Results are read from the page's subviews and its commentVid,
 * and from the requests the shared devserver logged.
 */
#include <gtest/gtest.h>

#include "Scenes/Player/Views/QVBufferingToastView.h"
#include "Scenes/Player/Views/QVHalfPlayerWarningView.h"
#include "Scenes/Player/Views/QVPlayerNeterrorView.h"
#include "Scenes/Player/Views/QVPlayerReplayView.h"
#include "Scenes/Player/Views/QVPlayerTimeoutView.h"
#include "devserver/DevServer.h"
#include "platform/uikit/UIButton.h"
#include "tests/Scenes/Player/PlayPageTestSupport.h"

namespace {

using play_page_test::PlayPageTest;

// The covers laid over the video (network error, cellular warning, time-out, replay) and their buttons.
class PlayPageOverlays : public PlayPageTest {
  protected:
    void SetUp() override {
        PlayPageTest::SetUp();
        show();
        RunLoop::main().runUntilIdle();
        holdAlbum(3, 4, 2);
        // Emptied so that "g2" in a later check must come from the tapped button starting episode
        // 2 again, not from what the page held before.
        page->commentVid.clear();
    }
    template <class T>
    long shown() const {
        long count = 0;
        for (const auto& sub : page->view()->subviews()) {
            // Counts direct subviews of the page that are of type T, so a cover left in place
            // twice gives 2 and a removed one gives 0; a cover merely hidden would still count.
            count += std::dynamic_pointer_cast<T>(sub) != nullptr;
        }
        return count;
    }
    // Returns the first button directly inside the bar, or null when there is none, which tap then
    // reports. The bar must still be alive, as the locked pointer is used unchecked.
    static std::shared_ptr<UIButton> backButton(const std::weak_ptr<UIView>& top) {
        for (const auto& sub : top.lock()->subviews()) {
            if (auto button = std::dynamic_pointer_cast<UIButton>(sub)) {
                return button;
            }
        }
        return nullptr;
    }
    static void tap(const std::shared_ptr<UIControl>& control) {
        // A failed assertion here leaves this helper but not the test that called it, so the
        // checks after a tap still run.
        ASSERT_TRUE(control);
        control->sendActionsForControlEvents(UIControlEventTouchUpInside);
    }
};

TEST_F(PlayPageOverlays, CellularWarningIsOneCoverAndItsButtonPlaysOn) {
    page->showWarningView();
    page->showWarningView();
    auto warning = page->playerWarningView;
    ASSERT_TRUE(warning);
    EXPECT_EQ(page->currentErrorView, warning);
    EXPECT_EQ(shown<QVHalfPlayerWarningView>(), 1);
    EXPECT_EQ(warning->frame(), page->playerView->frame());
    EXPECT_EQ(warning->warningLabel.lock()->text(),
              "您正在使用" + GlobalSingleton::mobileStatus() + "网络，观看视频将产生流量费用");

    tap(warning->playButton.lock());
    EXPECT_TRUE(page->wwanPlayFlag);
    EXPECT_FALSE(warning->superview());
    EXPECT_EQ(page->commentVid, "g2") << "the episode starts again";
}

TEST_F(PlayPageOverlays, TimeOutCoverReplacesTheWarningAndItsButtonTriesAgain) {
    page->showWarningView();
    page->showTimeoutErrorView();
    EXPECT_EQ(shown<QVHalfPlayerWarningView>(), 0);
    ASSERT_TRUE(page->timeoutView);
    EXPECT_EQ(page->currentErrorView, page->timeoutView);

    tap(page->timeoutView->replayButton.lock());
    EXPECT_FALSE(page->timeoutView->superview());
    EXPECT_FALSE(page->isStop);
    EXPECT_EQ(page->commentVid, "g2");
}

TEST_F(PlayPageOverlays, NetworkErrorCoverIsReusedWithTheNewMessageAndItsBackLeavesTheFullSize) {
    page->showNeterrorView("网络不能用鸟，请检查网络设置", true);
    auto cover = page->playerNeterrorView;
    ASSERT_TRUE(cover);
    page->showNeterrorView("暂时无法播放该视频", false);
    EXPECT_EQ(page->playerNeterrorView, cover);
    EXPECT_EQ(shown<QVPlayerNeterrorView>(), 1);
    EXPECT_FALSE(cover->showIcon);
    // The message is kept in two labels, one per tag, and a reused cover has to change both.
    for (long tag : {QVPlayerNeterrorView::kSmallMessageTag, QVPlayerNeterrorView::kBigMessageTag}) {
        EXPECT_EQ(std::dynamic_pointer_cast<UILabel>(cover->viewWithTag(tag))->text(), "暂时无法播放该视频");
    }
    EXPECT_TRUE(page->bufferView->isHidden());

    tap(backButton(cover->topView));
    EXPECT_TRUE(sawEvent("fullscreen_back"));
}

TEST_F(PlayPageOverlays, ReplayCoverButtonLoadsTheCurrentEpisodeAgain) {
    // Cleared first, so that the front request read below is the one the replay button caused.
    detail_test::server().clearRequests();
    page->showReplayView();
    ASSERT_TRUE(page->playerReplayView);
    EXPECT_EQ(page->currentErrorView, page->playerReplayView);

    tap(page->playerReplayView->replayButton.lock());
    EXPECT_FALSE(page->playerReplayView->superview());
    ASSERT_TRUE(detail_test::runMainLoopUntil(
        [] { return !detail_test::server().requestsFor("/tovik/detail").empty(); }));
    auto query = detail_test::decodeQuery(detail_test::server().requestsFor("/tovik/detail").front().query);
    EXPECT_EQ(query["index"], "2");
}

}  // namespace
