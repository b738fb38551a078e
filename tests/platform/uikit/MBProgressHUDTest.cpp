/*
 * Shows, hides and finds HUDs over one 320 x 480 view, moving the main run loop's clock by hand. A
 * delayed hide passes through two stages that the tests tell apart: when the delay ends the HUD
 * stops showing but keeps its superview, and once the fade is over it leaves the view. Other tests
 * cover touches, the panel's layout and the record of hidden texts, which is shared beyond a
 * single test.
 */
#include "platform/uikit/MBProgressHUD.h"

#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/MBProgressHUDHistory.h"
#include "platform/uikit/UIWindow.h"
#include "tests/platform/uikit/WindowTest.h"

namespace {

class MBProgressHUDTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        view = std::make_shared<UIView>(CGRectMake(0, 0, 320, 480));
        window->addSubview(view);
        window->makeKeyAndVisible();
    }

    // A toast as the application makes one: text only, not taking touches, gone when hidden.
    MBProgressHUDPtr toast(const std::string& text, double interval) {
        auto hud = MBProgressHUD::showHUDAddedTo(view, true);
        hud->setMode(MBProgressHUDMode::Text);
        hud->setUserInteractionEnabled(false);
        hud->label()->setText(text);
        // The delay starts here, so the HUD returned is still on screen and goes when the test
        // advances the clock.
        hud->hide(true, interval);
        return hud;
    }

    UIViewPtr view;
};

}  // namespace

TEST_F(MBProgressHUDTest, HidesAfterItsDelayOnTheClockAndLeavesItsView) {
    auto hud = toast("已加入缓存列表", 2);
    EXPECT_EQ(hud->superview(), view);
    EXPECT_EQ(hud->frame(), view->bounds());
    EXPECT_TRUE(hud->isShowing());
    RunLoop::main().advance(1.9);
    EXPECT_TRUE(hud->isShowing());
    RunLoop::main().advance(0.1);
    // Fading out.
    EXPECT_FALSE(hud->isShowing());
    EXPECT_EQ(hud->superview(), view);
    RunLoop::main().advance(MBProgressHUD::kAnimationDuration);
    EXPECT_EQ(hud->superview(), nullptr);
    EXPECT_TRUE(hud->isHidden());
}

TEST_F(MBProgressHUDTest, EveryDelayedHideStandsOnItsOwn) {
    auto hud = toast("first", 2);
    RunLoop::main().advance(1);
    // A second message reuses the toast on screen and schedules its own hide.
    auto again = MBProgressHUD::HUDForView(view);
    ASSERT_EQ(again, hud);
    again->label()->setText("second");
    again->show(true);
    again->hide(true, 2);
    // The first hide, set for time 2, is not cancelled by showing again. The HUD therefore goes at
    // 2 plus the fade, not at the 3 that the second call asked for.
    RunLoop::main().advance(1 + MBProgressHUD::kAnimationDuration);
    EXPECT_EQ(hud->superview(), nullptr);
    // The later timer finds it hidden already.
    RunLoop::main().advance(2);
    EXPECT_EQ(hud->superview(), nullptr);
}

TEST_F(MBProgressHUDTest, ShowingAgainWhileFadingKeepsIt) {
    auto hud = toast("text", 1);
    // 0.1 past the delay, so the HUD is partly faded when it is shown again. The next advance runs
    // beyond the end of that fade, which must no longer remove it.
    RunLoop::main().advance(1.1);
    hud->show(false);
    RunLoop::main().advance(1);
    EXPECT_EQ(hud->superview(), view);
    EXPECT_TRUE(hud->isShowing());
    EXPECT_EQ(hud->alpha(), 1);
}

TEST_F(MBProgressHUDTest, TouchesPassThroughOnlyWhenInteractionIsOff) {
    auto button = std::make_shared<UIView>(CGRectMake(100, 200, 120, 40));
    view->addSubview(button);
    auto spinner = MBProgressHUD::showHUDAddedTo(view, false);
    window->layoutIfNeeded();
    // The point lies inside the button, which spans 100 to 220 across and 200 to 240 down, yet the
    // HUD covers the whole view and takes the touch.
    EXPECT_EQ(window->hitTest({150, 220})->isDescendantOfView(spinner.get()), true);
    spinner->hide(false);
    // Hiding without animation removes the HUD within the call; the clock need not move.
    EXPECT_EQ(spinner->superview(), nullptr);

    toast("不挡住按钮", 2);
    window->layoutIfNeeded();
    // Lets the toast finish appearing, so the touch goes through a toast that is fully shown.
    RunLoop::main().advance(MBProgressHUD::kAnimationDuration);
    EXPECT_EQ(window->hitTest({150, 220}), button);
}

TEST_F(MBProgressHUDTest, FindAndHideHUDsOfAView) {
    // With no HUD on the view there is nothing to hide, and the result says so.
    EXPECT_FALSE(MBProgressHUD::hideHUDForView(view, false));
    auto lower = MBProgressHUD::showHUDAddedTo(view, false);
    auto upper = MBProgressHUD::showHUDAddedTo(view, false);
    upper->removeFromSuperViewOnHide = false;
    EXPECT_EQ(MBProgressHUD::HUDForView(view), upper);
    EXPECT_TRUE(MBProgressHUD::hideHUDForView(view, true));
    RunLoop::main().advance(MBProgressHUD::kAnimationDuration);
    // Hiding for a view removes the HUD even when it was set to stay.
    EXPECT_EQ(upper->superview(), nullptr);
    EXPECT_EQ(MBProgressHUD::HUDForView(view), lower);

    MBProgressHUD::showHUDAddedTo(view, false);
    // Two are left to hide, `lower` and the one just added, since `upper` has already gone.
    EXPECT_EQ(MBProgressHUD::hideAllHUDsForView(view, false), 2u);
    EXPECT_TRUE(MBProgressHUD::allHUDsForView(view).empty());
    EXPECT_FALSE(lower->isShowing());
}

TEST_F(MBProgressHUDTest, PanelHoldsTheTexts) {
    auto hud = MBProgressHUD::showHUDAddedTo(view, false);
    hud->setMode(MBProgressHUDMode::Text);
    hud->label()->setFont(UIFont::systemFontOfSize(16));
    hud->detailsLabel()->setFont(UIFont::systemFontOfSize(16));
    hud->label()->setText("内存不足");
    hud->detailsLabel()->setText("释放更多空间试试");
    hud->layoutIfNeeded();
    // Label 4 x 16 points wide, detail 8 x 16; both a 19.2-point line rounded up to 20; 20 points of margin
    // around and 4 between.
    EXPECT_EQ(hud->label()->frame().size, CGSizeMake(64, 20));
    auto panel = hud->label()->superview();
    // The wider text sets the width: 128 + 2 x 20 = 168. The height is 20 + 4 + 20 + 2 x 20 = 84.
    // Centred in 320 x 480, the panel starts at (76, 198), and the detail's top is 20 + 20 + 4 =
    // 44.
    EXPECT_EQ(panel->frame(), CGRectMake((320 - 168) / 2, (480 - 84) / 2, 168, 84));
    EXPECT_EQ(hud->detailsLabel()->frame(), CGRectMake(20, 44, 128, 20));
    EXPECT_NE(hud->recursiveDescription().find("内存不足"), std::string::npos);
}

TEST_F(MBProgressHUDTest, HiddenTextsAreKeptUntilTakenOnce) {
    // Empties whatever earlier tests left behind, since the record outlives the fixture.
    takeHiddenHUDTexts();
    auto first = toast("发送成功", 1);
    auto second = toast("连接失败", 2);
    EXPECT_TRUE(takeHiddenHUDTexts().empty()) << "nothing has hidden yet";
    // Long enough for both: the first toast hides at 1 and the second at 2, and the texts are
    // expected in that order.
    RunLoop::main().advance(2 + MBProgressHUD::kAnimationDuration);
    EXPECT_EQ(takeHiddenHUDTexts(), (std::vector<std::string>{"发送成功", "连接失败"}));
    EXPECT_TRUE(takeHiddenHUDTexts().empty());
}
