// Sharing by text message: the composer opens over the sharing screen with the text, the quoted link and the
// app's signature, and each outcome closes it and shows its toast.
#include <gtest/gtest.h>

#include "Scenes/Login/QVAuthorizeCoordinator.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/MBProgressHUD.h"
#include "platform/uikit/MFMessageComposeViewController.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIWindow.h"

namespace {

// Gives false if the condition is still unmet when the limit of 30 runs out, so a composer that
// stays open fails the test instead of hanging it.
bool runLoopUntil(const std::function<bool()>& done) {
    return RunLoop::main().runUntil(done, 30);
}

TEST(SmsShare, TheComposerCarriesTheTextAndLinkAndEachOutcomeIsShown) {
    auto window = std::make_shared<UIWindow>(CGRect{0, 0, 375, 667});
    auto screen = std::make_shared<UIViewController>();
    window->makeKeyAndVisible();
    window->setRootViewController(screen);
    // With no text the body starts at the quoted link. The shares below have the title 好看, which
    // goes in front; their description is not used.
    EXPECT_EQ(QVAuthorizeCoordinator::smsBody("", "http://s/1"), "\"http://s/1\"观看.【分享来自@Palvue】");
    struct Case {
        MessageComposeResult result;
        const char* toast;
    };
    for (const auto& c :
         {Case{MessageComposeResult::Sent, "发送成功"}, Case{MessageComposeResult::Cancelled, "发送取消"},
          Case{MessageComposeResult::Failed, "发送失败"}}) {
        // The three outcomes share one window, so the previous toast is removed first; otherwise
        // the lookup at the end of the round could find the old one.
        MBProgressHUD::hideAllHUDsForView(window, false);
        // Shared from the play page, whose black player asked for light status bar text.
        auto& application = UIApplication::sharedApplication();
        // Set again in each round, because this is the value that has to return after the composer
        // has changed it to Default.
        application.statusBarStyle = UIStatusBarStyle::LightContent;
        QVAuthorizeCoordinator::share(6, "好看", "描述", "http://s/1", nullptr, screen, nullptr);
        EXPECT_EQ(QVAuthorizeCoordinator::shareInstance().authorizeState,
                  QVAuthorizeCoordinator::authorizeTypeSms);
        auto composer =
            std::dynamic_pointer_cast<MFMessageComposeViewController>(screen->presentedViewController());
        ASSERT_TRUE(composer);
        EXPECT_EQ(composer->body, "好看\"http://s/1\"观看.【分享来自@Palvue】");
        EXPECT_EQ(application.statusBarStyle, UIStatusBarStyle::Default)
            << "white text on the white composer";
        // Reports the outcome as the user's choice would. The closing finishes on the main loop,
        // so status bar and toast are checked only after the screen presents nothing.
        ASSERT_TRUE(composer->finish(c.result));
        ASSERT_TRUE(runLoopUntil([&] { return screen->presentedViewController() == nullptr; }));
        EXPECT_EQ(application.statusBarStyle, UIStatusBarStyle::LightContent) << "the sharing page's again";
        auto toast = MBProgressHUD::HUDForView(window);
        ASSERT_TRUE(toast);
        EXPECT_EQ(toast->label()->text(), c.toast);
    }
    window->setHidden(true);
}

}  // namespace
