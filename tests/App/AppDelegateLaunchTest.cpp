// A whole launch against the devserver: the launch steps in order, the start screen, the side-menu
// container with the first channel page, the channel list stored, and a deep link that arrives while the
// start screen shows; with the full-feature switch granted, the extraction rule is fetched and stored too.
// An interval after launch the news check asks the devserver, and its news dots the menu button until the
// message centre comes on screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "App/API/QVDeviceInfo.h"
#include "App/API/QVGetBaseRequest.h"
#include "App/API/QVRootMenuRequest.h"
#include "App/API/QVUserSession.h"
#include "App/AppDelegate.h"
#include "App/GlobalSingleton.h"
#include "App/QVBarButtonAppearance.h"
#include "App/QVRevealViewController.h"
#include "App/View/RedBadgeButton.h"
#include "Scenes/Feed/QVFallsViewController.h"
#include "Scenes/History/QVEditableViewController.h"
#include "Scenes/History/QVHistoryController1.h"
#include "Scenes/Message/RedDotManager.h"
#include "Scenes/Message/UserMessageViewController.h"
#include "Scenes/SideBar/QVMenuViewController.h"
#include "Scenes/Splash/AdViewController.h"
#include "Scenes/TopicDetail/QVSubjectViewController1.h"
#include "Scenes/Tracker/Orlis.h"
#include "devserver/DevServer.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/Reachability.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIWindow.h"
#include "tests/App/ShellTestEnvironment.h"
#include "tests/support/TestSupport.h"

namespace {

std::vector<int> launchStepNumbers(const std::vector<std::string>& lines) {
    std::vector<int> steps;
    for (const auto& line : lines) {
        if (line.rfind("launch ", 0) == 0) {
            steps.push_back(std::stoi(line.substr(7)));
        }
    }
    return steps;
}

// The start-up environment reports the statistics host received so far.
size_t startUpReportsReceived() {
    size_t reports = 0;
    for (const auto& request : shell_test::server().requestsFor("/")) {
        reports += request.query.find("type=env") != std::string::npos;
    }
    return reports;
}

TEST(AppDelegateLaunchTest, LaunchRunsItsStepsInOrderAndADeepLinkWaitsForTheStartScreen) {
    UserDefaults::standardUserDefaults()->removeObjectForKey(AppDelegate::QVACCompleteKey);
    // A later start: the first one waits on the start screen for the interest survey.
    UserDefaults::standardUserDefaults()->setBool(true, GlobalSingleton::kStartupFlagKey);
    auto reportsBefore = startUpReportsReceived();
    std::vector<std::string> lines;
    AppDelegate::setTraceHandler([&](const std::string& line) { lines.push_back(line); });
    auto delegate = std::make_shared<AppDelegate>();
    auto& application = UIApplication::sharedApplication();
    application.setDelegate(delegate);

    ASSERT_TRUE(application.launch(nlohmann::json::object()));

    // Step 20 updates the extraction rule only with the full-feature switch granted, and says so.
    EXPECT_EQ(launchStepNumbers(lines),
              (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}));
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "launch 20: no extraction rule update, full-feature switch off"),
              lines.end());
    EXPECT_EQ(Orlis::instancesMade(), 1);
    EXPECT_EQ(RedDotManager::sharedInstance().updates, 0) << "the first news check is one interval away";
    auto& appearance = QVBarButtonAppearance::shared();
    ASSERT_TRUE(appearance.backButtonBackgroundImages[UIControlStateNormal]);
    EXPECT_EQ(appearance.backButtonBackgroundImages[UIControlStateNormal]->capInsets().left, 15);
    ASSERT_TRUE(appearance.backButtonBackgroundImages[UIControlStateHighlighted]);
    EXPECT_EQ(appearance.backButtonTitleOffsetX, -9223372036854775808.0);
    EXPECT_EQ(appearance.backButtonTitleOffsetY, -9223372036854775808.0);
    EXPECT_TRUE(GlobalSingleton::isJustStartUp());
    EXPECT_TRUE(GlobalSingleton::vrnEngine());
    ASSERT_TRUE(delegate->window);
    EXPECT_TRUE(delegate->window->isKeyWindow());
    EXPECT_TRUE(std::dynamic_pointer_cast<AdViewController>(delegate->window->rootViewController()));

    // The link's parameter names are matched without regard to case.
    EXPECT_TRUE(application.handleOpenURL("tovik://x?TYPE=4&id=42", "com.other.app"));
    EXPECT_EQ(delegate->storedOpenURL, "tovik://x?TYPE=4&id=42");

    std::shared_ptr<UINavigationController> content;
    ASSERT_TRUE(shell_test::runUntil([&] {
        auto reveal =
            std::dynamic_pointer_cast<QVRevealViewController>(delegate->window->rootViewController());
        content = reveal ? std::dynamic_pointer_cast<UINavigationController>(reveal->contentViewController)
                         : nullptr;
        return content && content->viewControllers().size() == 2;
    }));
    EXPECT_FALSE(delegate->storedOpenURL);
    auto first = std::dynamic_pointer_cast<QVFallsViewController>(content->viewControllers().front());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->channelId, 0);
    auto topic = std::dynamic_pointer_cast<QVSubjectViewController1>(content->viewControllers().back());
    ASSERT_TRUE(topic);
    EXPECT_EQ(topic->tid, "42");

    // The menu asked for the channel list as its view loaded; the accepted reply is kept for the next start.
    auto served = testing_support::readFile(DevServer::defaultFixturesDir() / "tovik" / "channellist.json");
    ASSERT_TRUE(shell_test::runUntil([&] {
        return UserDefaults::standardUserDefaults()->stringForKey(QVRootMenuRequest::kStoreKey) == served;
    }));
    EXPECT_FALSE(shell_test::server().requestsFor("/tovik/channellist").empty());

    // One environment report per launch reaches the statistics host; asking for the start-up report sends
    // one more.
    ASSERT_TRUE(shell_test::runUntil([&] { return startUpReportsReceived() - reportsBefore >= 1; }));
    EXPECT_FALSE(delegate->startRequest);
    delegate->reportRequest();
    ASSERT_TRUE(delegate->startRequest);
    ASSERT_TRUE(shell_test::runUntil([&] { return !delegate->startRequest->completedHandler; }));
    EXPECT_EQ(startUpReportsReceived() - reportsBefore, 2u);

    // Requests read the network as the process keeps it.
    GlobalSingleton::shared()->setNetworkStatusValue(ReachableViaWWAN);
    EXPECT_EQ(QVDeviceInfo::reachabilityStatus(), QVDeviceInfo::Reachability::Cellular);
    GlobalSingleton::shared()->setNetworkStatusValue(ReachableViaWiFi);
    EXPECT_EQ(QVDeviceInfo::reachabilityStatus(), QVDeviceInfo::Reachability::WiFi);

    application.terminate();
    GlobalSingleton::shutdown();
    application.setDelegate(nullptr);
    AppDelegate::setTraceHandler(nullptr);
}

TEST(AppDelegateLaunchTest, GrantedFullFeatureSwitchFetchesAndStoresTheExtractionRuleAfterTheUpgradeCheck) {
    auto defaults = UserDefaults::standardUserDefaults();
    auto bundle = Bundle::mainBundle();
    if (!bundle->shortVersionString()) {
        bundle->setInfoDictionaryValue(BundleShortVersionStringKey, "1.0");
    }
    defaults->setBool(true, AppDelegate::QVACCompleteKey);
    defaults->setString(*bundle->shortVersionString(), AppDelegate::QVACCompleteVersionKey);
    defaults->removeObjectForKey("jsv");
    defaults->setBool(true, GlobalSingleton::kStartupFlagKey);
    auto rulePage = std::filesystem::path(Sandbox::documentsDirectory()) / "parse_rule.html";
    std::filesystem::remove(rulePage);
    auto asked = shell_test::server().requestsFor("/tovik/extractjs").size();

    std::vector<std::string> lines;
    AppDelegate::setTraceHandler([&](const std::string& line) { lines.push_back(line); });
    auto delegate = std::make_shared<AppDelegate>();
    auto& application = UIApplication::sharedApplication();
    application.setDelegate(delegate);
    ASSERT_TRUE(application.launch(nlohmann::json::object()));

    EXPECT_EQ(launchStepNumbers(lines),
              (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}));
    EXPECT_TRUE(delegate->parseRuleRequest);

    auto served = nlohmann::json::parse(
        testing_support::readFile(DevServer::defaultFixturesDir() / "tovik" / "extractjs.json"));
    ASSERT_TRUE(shell_test::runUntil([&] {
        return defaults->integerForKey("jsv") == served["version"].get<long>() &&
               std::filesystem::exists(rulePage);
    }));
    EXPECT_EQ(shell_test::server().requestsFor("/tovik/extractjs").size(), asked + 1);
    EXPECT_EQ(testing_support::readFile(rulePage),
              removingPercentEncoding(served["code"].get<std::string>()));

    application.terminate();
    GlobalSingleton::shutdown();
    application.setDelegate(nullptr);
    AppDelegate::setTraceHandler(nullptr);
    defaults->removeObjectForKey(AppDelegate::QVACCompleteKey);
    defaults->removeObjectForKey(AppDelegate::QVACCompleteVersionKey);
}

TEST(AppDelegateLaunchTest, TheNewsCheckAnIntervalAfterLaunchDotsTheMenuButtonUntilTheMessageCentreOpens) {
    constexpr long kMessages = 14;  // "消息中心" in the devserver's channel list
    auto defaults = UserDefaults::standardUserDefaults();
    defaults->removeObjectForKey(AppDelegate::QVACCompleteKey);
    defaults->setBool(true, GlobalSingleton::kStartupFlagKey);
    QVUserSession::storeText(R"({"token":"news-token","userId":9,"userName":"n"})");
    auto& news = RedDotManager::sharedInstance();
    news.haveNews = false;
    auto delegate = std::make_shared<AppDelegate>();
    auto& application = UIApplication::sharedApplication();
    application.setDelegate(delegate);
    auto& loop = RunLoop::main();
    // Earlier launches of this process left their news timers; only this launch's one is to fire.
    loop.reset();
    double launchedAt = loop.now();
    ASSERT_TRUE(application.launch(nlohmann::json::object()));
    std::shared_ptr<QVRevealViewController> reveal;
    auto content = [&] {
        return reveal ? std::dynamic_pointer_cast<UINavigationController>(reveal->contentViewController)
                      : nullptr;
    };
    ASSERT_TRUE(shell_test::runUntil([&] {
        reveal = std::dynamic_pointer_cast<QVRevealViewController>(delegate->window->rootViewController());
        return content() && !content()->viewControllers().empty() && delegate->menuButton;
    }));
    EXPECT_FALSE(delegate->menuButton->isBadgeShowed);
    auto checksBefore = shell_test::server().requestsFor("/tovik/checkfeed").size();
    auto updatesBefore = news.updates;

    // The rest of the thirty hours passes on the loop's clock, not on the test's: the check is due an
    // interval after launch, and the time the launch took is part of it.
    double sinceLaunch = loop.now() - launchedAt;
    loop.setManualClock(true);
    loop.advance(news.observerTime - sinceLaunch - 1);
    EXPECT_EQ(news.updates, updatesBefore) << "no check before the interval is over";
    loop.advance(sinceLaunch + 2);
    EXPECT_EQ(news.updates, updatesBefore + 1);
    loop.setManualClock(false);
    ASSERT_TRUE(shell_test::runUntil([&] { return delegate->menuButton->isBadgeShowed; }));
    EXPECT_TRUE(news.haveNews);
    auto checks = shell_test::server().requestsFor("/tovik/checkfeed");
    ASSERT_EQ(checks.size(), checksBefore + 1);
    EXPECT_EQ(checks.back().query, "token=news-token");

    reveal->moveContentLeft();
    ASSERT_TRUE(shell_test::runUntil([&] { return reveal->menuShowed; }));
    EXPECT_TRUE(delegate->menuButton->isBadgeShowed) << "opening the menu leaves the dot";
    auto menu = std::dynamic_pointer_cast<QVMenuViewController>(reveal->menuViewController);
    ASSERT_TRUE(menu);
    menu->didSelectItemAtIndexPath(*menu->menuView, NSIndexPath::indexPathForItem(kMessages, 0));
    ASSERT_TRUE(shell_test::runUntil([&] {
        return std::dynamic_pointer_cast<UserMessageViewController>(content()->topViewController()) &&
               !reveal->showingMenu;
    }));
    EXPECT_FALSE(delegate->menuButton->isBadgeShowed);
    EXPECT_FALSE(news.haveNews);

    application.terminate();
    GlobalSingleton::shutdown();
    application.setDelegate(nullptr);
    QVUserSession::clear();
}

// A launch from the home-screen shortcut "one" opens the history list over the first channel once the start
// screen has closed. Shortcuts came with system 9: an older system keeps no item and opens nothing.
TEST(AppDelegateLaunchTest, AShortcutAtLaunchOpensItsListOnceTheStartScreenClosesFromSystemNineOn) {
    struct Case {
        const char* system;
        bool opens;
    };
    auto& device = UIDevice::currentDevice();
    const auto savedSystem = device.systemVersion;
    UserDefaults::standardUserDefaults()->setBool(true, GlobalSingleton::kStartupFlagKey);
    for (const auto& c : {Case{"8.4", false}, Case{"9.0", true}}) {
        SCOPED_TRACE(c.system);
        device.systemVersion = c.system;
        auto delegate = std::make_shared<AppDelegate>();
        auto& application = UIApplication::sharedApplication();
        application.setDelegate(delegate);
        nlohmann::json options = {
            {UIApplicationLaunchOptionsShortcutItemKey, {{"type", "one"}, {"localizedTitle", "播放历史"}}}};
        ASSERT_TRUE(application.launch(options));
        EXPECT_EQ(delegate->shortcutItem.has_value(), c.opens);

        std::shared_ptr<UINavigationController> content;
        ASSERT_TRUE(shell_test::runUntil([&] {
            auto reveal =
                std::dynamic_pointer_cast<QVRevealViewController>(delegate->window->rootViewController());
            content = reveal
                          ? std::dynamic_pointer_cast<UINavigationController>(reveal->contentViewController)
                          : nullptr;
            // The start screen hands the item on when its fade on the window ends.
            return content && !content->viewControllers().empty() &&
                   delegate->window->layer()->animationKeys().empty();
        }));
        auto list = std::dynamic_pointer_cast<QVEditableViewController>(content->topViewController());
        bool historyShown = list && list->dataSource == QVHistoryController1::shared();
        EXPECT_EQ(historyShown, c.opens);
        EXPECT_EQ(content->viewControllers().size(), c.opens ? 2u : 1u);
        EXPECT_FALSE(delegate->shortcutItem) << "a handled item is cleared, an older system keeps none";

        application.terminate();
        GlobalSingleton::shutdown();
        application.setDelegate(nullptr);
    }
    device.systemVersion = savedSystem;
}

}  // namespace
