// The upgrade check against the devserver: once per process, its enciphered reply kept, the full-feature
// switch granted only by jsversion 0, and the prompt only together with the grant.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "App/API/Models/QVUpgradeRequest_Item_launch.h"
#include "App/API/QVSettings.h"
#include "App/AppDelegate.h"
#include "Scenes/Splash/QVUEController.h"
#include "Scenes/Splash/QVUpgradeRequest.h"
#include "devserver/DevServer.h"
#include "platform/crypto/AESCipher.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIWindow.h"
#include "tests/App/ShellTestEnvironment.h"

namespace {

constexpr const char* kReplyKey = "5550123456789012";

class AppDelegateUpgradeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        QVSettings::set(QVUpgradeRequest::kReplyKeySetting, std::string(kReplyKey));
        auto defaults = UserDefaults::standardUserDefaults();
        defaults->removeObjectForKey(AppDelegate::kUpgradeResponseKey);
        defaults->removeObjectForKey(AppDelegate::QVACCompleteKey);
        defaults->removeObjectForKey(AppDelegate::QVACCompleteVersionKey);
        shell_test::server().clearRequests();
        shell_test::server().clearOverrides();
        window = std::make_shared<UIWindow>(CGRect{0, 0, 320, 568});
        root = std::make_shared<UIViewController>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        delegate = std::make_shared<AppDelegate>();
        // Registered after the fetcher's own observer, so the fetcher has queued its main-queue work by the
        // time this one hears the command.
        completions = NotificationCenter::defaultCenter().addObserverForName(
            QVUpgradeRequest::kNotificationName, {}, [this](const Notification&) { ++heard; });
    }
    void TearDown() override {
        NotificationCenter::defaultCenter().removeObserver(completions);
        QVSettings::set(QVUpgradeRequest::kReplyKeySetting, std::nullopt);
        shell_test::server().clearOverrides();
        window->setHidden(true);
    }
    static void serve(const std::string& json, const std::string& key = kReplyKey) {
        DevServer::Override reply;
        reply.body = base64Encode(AESCipher::encrypt(json, key).value());
        shell_test::server().setOverride("/tovik/localjs", reply);
    }
    // Runs the check and waits until its outcome has been handled on the main queue.
    void checkAndSettle() {
        int before = heard;
        delegate->checkUpgrade();
        ASSERT_TRUE(shell_test::runUntil([&] { return heard > before; }));
        RunLoop::main().runUntilIdle();
    }
    std::shared_ptr<UIAlertController> prompt() const {
        return std::dynamic_pointer_cast<UIAlertController>(root->presentedViewController());
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIViewController> root;
    std::shared_ptr<AppDelegate> delegate;
    std::atomic<int> heard{0};
    NotificationCenter::Token completions = 0;
};

TEST_F(AppDelegateUpgradeTest, JsversionZeroGrantsTheSwitchWithoutAPromptWhenNoUpgradeIsOffered) {
    serve(R"({"status":"200","jsversion":0,"version":"2.0"})");
    checkAndSettle();
    auto defaults = UserDefaults::standardUserDefaults();
    ASSERT_TRUE(defaults->stringForKey(AppDelegate::kUpgradeResponseKey));
    EXPECT_NE(defaults->stringForKey(AppDelegate::kUpgradeResponseKey)->find("\"jsversion\":0"),
              std::string::npos);
    EXPECT_TRUE(defaults->boolForKey(AppDelegate::QVACCompleteKey));
    EXPECT_TRUE(defaults->stringForKey(AppDelegate::QVACCompleteVersionKey));
    EXPECT_FALSE(prompt());

    auto fetcher = delegate->upgradeRequest;
    delegate->checkUpgrade();
    EXPECT_EQ(delegate->upgradeRequest, fetcher) << "once per process";
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(shell_test::server().requestsFor("/tovik/localjs").size(), 1u);
}

TEST_F(AppDelegateUpgradeTest, RequiredUpgradeWithoutTheGrantShowsNoPrompt) {
    std::string picture = shell_test::server().baseURL() + "/startimg/launch.png";
    serve(R"({"status":"200","jsversion":1,"upgrade":2,"version":"2.0","launch":{"switch":1,"image_2x":")" +
          picture + "\"}}");
    checkAndSettle();
    auto file = QVUEController::startImgPath(picture);
    EXPECT_TRUE(shell_test::runUntil([&] { return std::filesystem::exists(file); }))
        << "every reply goes to the launch pictures";
    EXPECT_TRUE(UserDefaults::standardUserDefaults()->stringForKey(AppDelegate::kUpgradeResponseKey));
    EXPECT_FALSE(UserDefaults::standardUserDefaults()->boolForKey(AppDelegate::QVACCompleteKey));
    EXPECT_FALSE(prompt());
}

TEST_F(AppDelegateUpgradeTest, OfferedUpgradeWithTheGrantAsksAndOpensTheLink) {
    serve(
        R"({"status":"200","jsversion":0,"upgrade":1,"version":"2.0","upgradelink":"http://127.0.0.1/app"})");
    checkAndSettle();
    // The service has heard the check; its answer may still be on its way to the main loop.
    ASSERT_TRUE(shell_test::runUntil([&] { return prompt() != nullptr; }));
    auto alert = prompt();
    EXPECT_EQ(alert->alertTitle(), "检测到新版本为2.0建议您立即更新!");
    EXPECT_EQ(alert->alertButtonTitles(), (std::vector<std::string>{"取消", "升级"}));
    ASSERT_TRUE(alert->pressAlertButton(1));
    const auto& opened = UIApplication::sharedApplication().openedURLs();
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened.back(), "http://127.0.0.1/app");
}

TEST_F(AppDelegateUpgradeTest, TheUpgradeButtonOpensOnlyAWebLink) {
    const std::vector<std::string> links{"file:///etc/passwd", "javascript:alert(1)", "tovik://x?type=4&id=1",
                                         "http://", "http://127.0.0.1/app two"};
    for (const auto& link : links) {
        delegate = std::make_shared<AppDelegate>();
        serve(R"({"status":"200","jsversion":0,"upgrade":1,"version":"2.0","upgradelink":")" + link + "\"}");
        checkAndSettle();
        // The service has heard the check; its answer may still be on its way to the main loop.
        ASSERT_TRUE(shell_test::runUntil([&] { return prompt() != nullptr; })) << link;
        auto alert = prompt();
        auto opened = UIApplication::sharedApplication().openedURLs().size();
        ASSERT_TRUE(alert->pressAlertButton(1)) << link;
        EXPECT_EQ(UIApplication::sharedApplication().openedURLs().size(), opened) << link;
        if (root->presentedViewController()) {
            root->dismissViewControllerAnimated(false);
        }
    }
}

TEST_F(AppDelegateUpgradeTest, AReplyUnderAnotherKeyKeepsTheStoredReply) {
    UserDefaults::standardUserDefaults()->setString("earlier", AppDelegate::kUpgradeResponseKey);
    serve(R"({"status":"200","jsversion":0})", "0000000000000000");
    checkAndSettle();
    EXPECT_EQ(UserDefaults::standardUserDefaults()->stringForKey(AppDelegate::kUpgradeResponseKey),
              "earlier");
    EXPECT_FALSE(UserDefaults::standardUserDefaults()->boolForKey(AppDelegate::QVACCompleteKey));
}

}  // namespace
