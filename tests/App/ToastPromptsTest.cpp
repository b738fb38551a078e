/*
 * Checks the prompts shown to the user: short toasts that vanish by themselves, and alerts that
 * decide whether paused downloads go on. Prompts are queued on the main run loop, so a test calls
 * the function, turns the loop and then looks at the view tree. The loop runs on a manual clock,
 * which makes hide times exact without real waiting. The download tests also share the singleton
 * download controller, download settings and network status, which their setup and teardown put
 * into a known state.
 */
#include <gtest/gtest.h>

#include "App/GlobalSingleton.h"
#include "App/UIViewController+QV.h"
#include "App/UtilHelper.h"
#include "Scenes/Download/QVDownloadController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/Reachability.h"
#include "platform/uikit/MBProgressHUD.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIWindow.h"

namespace {

// Time stands still under the manual clock until a test calls advance, so a toast cannot vanish
// between two checks. The reset in TearDown keeps queued work and timers from reaching the next
// test.
class ToastPrompts : public ::testing::Test {
  protected:
    void SetUp() override { RunLoop::main().setManualClock(true); }
    void TearDown() override { RunLoop::main().reset(); }
};

}  // namespace

TEST_F(ToastPrompts, LowStorageToastWaitsForTheMainQueueAndNeedsTheScreen) {
    auto controller = std::make_shared<UIViewController>();
    showSmallAvailableSpaceMessage(controller);
    // The call only queues the work: nothing is on the view until the main loop has turned once.
    EXPECT_FALSE(MBProgressHUD::HUDForView(controller->view()));
    RunLoop::main().runUntilIdle();
    auto hud = MBProgressHUD::HUDForView(controller->view());
    ASSERT_TRUE(hud);
    EXPECT_EQ(hud->label()->text(), "内存不足");
    EXPECT_EQ(hud->detailsLabel()->text(), "释放更多空间试试");
    RunLoop::main().advance(2.5);
    EXPECT_FALSE(MBProgressHUD::HUDForView(controller->view()));

    auto gone = std::make_shared<UIViewController>();
    // The view is held on its own so that it can still be searched after its controller is gone.
    auto view = gone->view();
    showSmallAvailableSpaceMessage(gone);
    // Drops the test's only strong reference while the work is still queued. If the queued work
    // kept the controller alive, the toast would appear and the last check would fail.
    gone.reset();
    RunLoop::main().runUntilIdle();
    EXPECT_FALSE(MBProgressHUD::HUDForView(view)) << "the screen was gone when the work ran";
}

TEST_F(ToastPrompts, DisplayMessageOverTheKeyWindowWithTheInteractionFlag) {
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 568));
    window->makeKeyAndVisible();
    // The last argument becomes the toast's own interaction flag: with true it takes the touches
    // itself, with false they pass through. Each round outlasts the 1.5 seconds by advancing 2, so
    // the second round starts on a window without a toast.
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

namespace {

// Two downloads the prompts act on: one running, one finished; restored after each test.
class DownloadPrompts : public ToastPrompts {
  protected:
    void SetUp() override {
        // The base setup comes first so that the manual clock is on before windows and controllers
        // exist.
        ToastPrompts::SetUp();
        auto& downloads = QVDownloadController::shared();
        downloads.allItems = {std::make_shared<QVDownloadItem>(), std::make_shared<QVDownloadItem>()};
        downloads.allItems[0]->status = QVDownloadItemStatus::Downloading;
        downloads.allItems[1]->status = QVDownloadItemStatus::Finished;
        // The permission lives in shared settings and one test turns it on, so it is put back to
        // false before each test.
        DownLoadConfig::defaultConfig().setAllowDownload3G(false);
        window = std::make_shared<UIWindow>(CGRect{0, 0, 320, 568});
        root = std::make_shared<UIViewController>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }
    // Empties the shared controller and sets the network to WiFi before the base class resets the
    // run loop. Hiding the window takes it off the screen before the next test makes its own key
    // window.
    void TearDown() override {
        QVDownloadController::shared().allItems.clear();
        QVDownloadController::shared().currentItem.reset();
        GlobalSingleton::shared()->setNetworkStatusValue(ReachableViaWiFi);
        window->setHidden(true);
        ToastPrompts::TearDown();
    }
    // Null both when the root presents nothing and when it presents something other than an alert,
    // so a false result covers both cases.
    std::shared_ptr<UIAlertController> shownAlert() const {
        return std::dynamic_pointer_cast<UIAlertController>(root->presentedViewController());
    }
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIViewController> root;
};

}  // namespace

TEST_F(DownloadPrompts, ContinueQuestionPausesFirstAndCancelKeepsThemPaused) {
    auto page = std::make_shared<UIViewController>();
    showContinueDownloadTip(page);
    RunLoop::main().advance(1);
    auto& items = QVDownloadController::shared().allItems;
    // The running item is paused before the user has answered, and autoPauseFlag marks it as
    // paused by the app. The finished item is left alone.
    EXPECT_EQ(items[0]->status, QVDownloadItemStatus::Paused);
    EXPECT_TRUE(items[0]->autoPauseFlag);
    EXPECT_EQ(items[1]->status, QVDownloadItemStatus::Finished);
    auto alert = shownAlert();
    ASSERT_TRUE(alert) << "asked on the key window's root, not on the calling page";
    EXPECT_EQ(alert->alertTitle(), "当前网络为" + GlobalSingleton::mobileStatus() + "，是否继续缓存?");
    EXPECT_EQ(alert->alertButtonTitles(), (std::vector<std::string>{"取消", "继续"}));
    // Button 0 is the cancel button and 1 the continue button, in the order of the titles checked
    // above.
    ASSERT_TRUE(alert->pressAlertButton(0));
    RunLoop::main().advance(1);
    EXPECT_EQ(items[0]->status, QVDownloadItemStatus::Paused);
    EXPECT_FALSE(DownLoadConfig::defaultConfig().allowDownload3G());
}

TEST_F(DownloadPrompts, ContinueAllowsTheMobileNetworkAndResumes) {
    showContinueDownloadTip(root);
    RunLoop::main().advance(1);
    auto alert = shownAlert();
    ASSERT_TRUE(alert);
    ASSERT_TRUE(alert->pressAlertButton(1));
    RunLoop::main().advance(1);
    EXPECT_TRUE(DownLoadConfig::defaultConfig().allowDownload3G());
    // Any status but Paused passes, so the test does not depend on how far the resumed item has
    // got.
    EXPECT_NE(QVDownloadController::shared().allItems[0]->status, QVDownloadItemStatus::Paused);
}

TEST_F(DownloadPrompts, StopAllWithoutNetworkShowsTheNetworkToast) {
    auto& items = QVDownloadController::shared().allItems;
    // Sets up the state the automatic pause leaves behind: paused, with the flag set.
    items[0]->status = QVDownloadItemStatus::Paused;
    items[0]->autoPauseFlag = true;
    GlobalSingleton::shared()->setNetworkStatusValue(NotReachable);
    auto page = std::make_shared<UIViewController>();
    showStopAllMessage(page);
    RunLoop::main().runUntilIdle();
    // Without a network there is nothing to ask, so the toast goes on the calling page's view and
    // no alert reaches the root.
    auto hud = MBProgressHUD::HUDForView(page->view());
    ASSERT_TRUE(hud);
    EXPECT_EQ(hud->label()->text(), "网络不能用鸟，请检查网络设置");
    EXPECT_FALSE(shownAlert());
}

TEST_F(DownloadPrompts, StopAllOnCellularAsksAndOnWiFiCloses) {
    GlobalSingleton::shared()->setNetworkStatusValue(ReachableViaWWAN);
    showStopAllMessage(root);
    RunLoop::main().advance(1);
    ASSERT_TRUE(shownAlert());
    // Takes the alert off the root, so that the second half can present a plain controller there.
    root->dismissViewControllerAnimated(false);

    auto presented = std::make_shared<UIViewController>();
    root->presentViewController(presented, false);
    GlobalSingleton::shared()->setNetworkStatusValue(ReachableViaWiFi);
    // On WiFi no question is needed, and the call closes the screen it was given; the root then
    // presents nothing.
    showStopAllMessage(presented);
    RunLoop::main().advance(1);
    EXPECT_FALSE(root->presentedViewController());
}
