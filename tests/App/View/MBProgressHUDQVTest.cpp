/*
 * Checks the toast helpers on a plain view under a manual clock. A helper looks for a progress
 * display already on the view, reuses it if there is one, and otherwise adds a text-only one; it
 * then sets the text and schedules the hiding. Since displays are shared in this way, calls on the
 * same view affect each other.
 */
#include <gtest/gtest.h>

#include "App/View/MBProgressHUD+QV.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIFont.h"

namespace {

class ToastTest : public ::testing::Test {
  protected:
    void SetUp() override { RunLoop::main().setManualClock(true); }
    void TearDown() override { RunLoop::main().reset(); }
    // gtest builds a new fixture object for each test, so no display carries over from one view to
    // the next.
    std::shared_ptr<UIView> view = std::make_shared<UIView>(CGRectMake(0, 0, 320, 480));
};

}  // namespace

TEST_F(ToastTest, ANewToastIsTextOnlyLetsTouchesThroughAndGoesWhenHidden) {
    showToastMessage("已加入缓存", view, 2);
    auto hud = MBProgressHUD::HUDForView(view);
    ASSERT_TRUE(hud);
    EXPECT_EQ(hud->mode(), MBProgressHUDMode::Text);
    // Touches reach the view below while the toast is up.
    EXPECT_FALSE(hud->isUserInteractionEnabled());
    EXPECT_EQ(hud->label()->text(), "已加入缓存");
    EXPECT_TRUE(hud->isShowing());
    RunLoop::main().advance(1.9);
    EXPECT_TRUE(hud->isShowing());
    // Takes the clock to 2.4, past the 2 second delay. The hidden toast also leaves its view, so a
    // later call finds nothing to reuse.
    RunLoop::main().advance(0.5);
    EXPECT_FALSE(hud->isShowing());
    EXPECT_EQ(hud->superview(), nullptr);
}

TEST_F(ToastTest, ASecondToastReusesTheFirstAndEachCallHidesOnItsOwn) {
    showToastMessage("first", view, 1);
    showToastMessage("second", view, 3);
    ASSERT_EQ(MBProgressHUD::allHUDsForView(view).size(), 1u);
    EXPECT_EQ(MBProgressHUD::HUDForView(view)->label()->text(), "second");
    // The hidings are due at 1 and 3 seconds and the second does not cancel the first. At 1.5 the
    // shared toast is already gone, although the second call asked for 3 seconds.
    RunLoop::main().advance(1.5);
    EXPECT_TRUE(MBProgressHUD::allHUDsForView(view).empty()) << "the first call's hiding still runs";
}

TEST_F(ToastTest, ASpinnerAlreadyShownKeepsSpinningAndTakesTheMessage) {
    auto spinner = MBProgressHUD::showHUDAddedTo(view, false);
    showToastMessage("加载中", view, 2);
    EXPECT_EQ(MBProgressHUD::HUDForView(view), spinner);
    // A reused display keeps its mode: only the text changes, and the spinner is not turned into a
    // text toast.
    EXPECT_EQ(spinner->mode(), MBProgressHUDMode::Indeterminate);
    EXPECT_EQ(spinner->label()->text(), "加载中");
}

TEST_F(ToastTest, DetailToastUsesSixteenPointLines) {
    showDetailToastMessage("内存不足", "释放更多空间试试", view, 2);
    auto hud = MBProgressHUD::HUDForView(view);
    ASSERT_TRUE(hud);
    EXPECT_EQ(hud->label()->text(), "内存不足");
    EXPECT_EQ(hud->detailsLabel()->text(), "释放更多空间试试");
    // Title and detail line get the same size here, so neither keeps a font of its own.
    EXPECT_EQ(*hud->label()->font(), *UIFont::systemFontOfSize(16));
    EXPECT_EQ(*hud->detailsLabel()->font(), *UIFont::systemFontOfSize(16));
}
