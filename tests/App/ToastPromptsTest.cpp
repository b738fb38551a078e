#include <gtest/gtest.h>

#include "App/UIViewController+QV.h"
#include "App/UtilHelper.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/MBProgressHUD.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIWindow.h"

namespace {

class ToastPrompts : public ::testing::Test {
  protected:
    void SetUp() override { RunLoop::main().setManualClock(true); }
    void TearDown() override { RunLoop::main().reset(); }
};

}  // namespace

TEST_F(ToastPrompts, LowStorageToastWaitsForTheMainQueueAndNeedsTheScreen) {
    auto controller = std::make_shared<UIViewController>();
    showSmallAvailableSpaceMessage(controller);
    EXPECT_FALSE(MBProgressHUD::HUDForView(controller->view()));
    RunLoop::main().runUntilIdle();
    auto hud = MBProgressHUD::HUDForView(controller->view());
    ASSERT_TRUE(hud);
    EXPECT_EQ(hud->label()->text(), "内存不足");
    EXPECT_EQ(hud->detailsLabel()->text(), "释放更多空间试试");
    RunLoop::main().advance(2.5);
    EXPECT_FALSE(MBProgressHUD::HUDForView(controller->view()));

    auto gone = std::make_shared<UIViewController>();
    auto view = gone->view();
    showSmallAvailableSpaceMessage(gone);
    gone.reset();
    RunLoop::main().runUntilIdle();
    EXPECT_FALSE(MBProgressHUD::HUDForView(view)) << "the screen was gone when the work ran";
}

TEST_F(ToastPrompts, DisplayMessageOverTheKeyWindowWithTheInteractionFlag) {
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 568));
    window->makeKeyAndVisible();
    for (bool blocks : {true, false}) {
        UtilHelper::displayMessage("登录成功", 1.5, blocks);
        auto hud = MBProgressHUD::HUDForView(window);
        ASSERT_TRUE(hud);
        EXPECT_EQ(hud->mode(), MBProgressHUDMode::Text);
        EXPECT_EQ(hud->label()->text(), "登录成功");
        EXPECT_EQ(hud->isUserInteractionEnabled(), blocks);
        RunLoop::main().advance(2);
        EXPECT_FALSE(MBProgressHUD::HUDForView(window));
    }
}
