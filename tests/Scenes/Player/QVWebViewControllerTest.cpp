/*
 * Drives the web page controller through a real navigation stack and a loopback server, checking
 * what loads, what is recorded and where back leads. The fixture's open pushes the page, loaded
 * waits for its load to end, and tapBack presses the bar button. Content checks need loaded first,
 * because moving the manual clock does not wait for network traffic. The run loop, application,
 * stat manager and MobClick are process-wide, so they are reset both before and after a test to
 * keep one test's records out of the next.
 */
#include "Scenes/Player/QVWebViewController.h"

#include <gtest/gtest.h>

#include "Scenes/Player/QVPlayerViewController.h"
#include "Scenes/Stat/QVStatManager.h"
#include "devserver/DevServer.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIWindow.h"
#include "platform/vendor/UMeng.h"
#include "platform/webview/PageWebView.h"

namespace {

// The web page pushed over a plain screen in a shown window, loading from a devserver of the test's own
// (its fixture page "h5-a130"). Transitions run on the manual clock; page loads go over loopback for real.
class WebPageScreen : public ::testing::Test {
  protected:
    // The clock turns manual before the window is built, so no transition runs on real time.
    // Records are cleared before anything can be shown, which lets the tests compare exact counts.
    void SetUp() override {
        RunLoop::main().reset();
        RunLoop::main().setManualClock(true);
        UIApplication::sharedApplication().reset();
        QVStatManager::defaultStat().reset();
        MobClick::reset();
        ASSERT_TRUE(server.start());
        root = std::make_shared<UIViewController>();
        navigation = UINavigationController::create(root);
        window = std::make_shared<UIWindow>(CGRect{0, 0, 375, 667});
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
    }
    // The window and the stack are let go while the server still runs; the shared singletons are
    // cleared last, after anything the teardown itself may have added to them.
    void TearDown() override {
        window->setHidden(true);
        window.reset();
        navigation.reset();
        server.stop();
        RunLoop::main().reset();
        UIApplication::sharedApplication().reset();
        QVStatManager::defaultStat().reset();
        MobClick::reset();
    }

    // Presents from whichever controller is on top, then moves the clock one second so the push
    // ends and the new page becomes the top controller. If the top is of another type the cast
    // gives null; the check here does not stop the caller, so callers assert on the result again.
    std::shared_ptr<QVWebViewController> open(const std::string& address, const std::string& title = "长歌") {
        QVWebViewController::showInWebView(address, title, navigation->topViewController());
        RunLoop::main().advance(1);
        auto page = std::dynamic_pointer_cast<QVWebViewController>(navigation->topViewController());
        EXPECT_NE(page, nullptr);
        return page;
    }
    // Pumps the loop until loading ends and gives false if the limit of 60 runs out first. True
    // means only that nothing is loading: a failed load passes as well, which the dead server test
    // relies on.
    static bool loaded(const std::shared_ptr<QVWebViewController>& page) {
        return RunLoop::main().runUntil([&] { return !page->webView()->isLoading(); }, 60);
    }
    // Filters by type so that other kinds of record do not disturb the counts, and returns copies,
    // so a result does not grow when more errors are recorded later.
    std::vector<QVStatRecord> errorRecords() const {
        std::vector<QVStatRecord> errors;
        for (const auto& record : QVStatManager::defaultStat().records) {
            if (record.type == QVStatManager::kRecordError) {
                errors.push_back(record);
            }
        }
        return errors;
    }
    // The action is sent to the button directly, without a touch. A failed assertion leaves only
    // this helper and the test goes on; the final second lets the pop finish.
    void tapBack(const std::shared_ptr<QVWebViewController>& page) {
        const auto& items = page->navigationItem()->leftBarButtonItems;
        ASSERT_EQ(items.size(), 2u) << "a fixed space, then the back item";
        auto button = std::dynamic_pointer_cast<UIButton>(items[1]->customView);
        ASSERT_NE(button, nullptr);
        button->sendActionsForControlEvents(UIControlEventTouchUpInside);
        RunLoop::main().advance(1);
    }

    DevServer server;
    std::shared_ptr<UIViewController> root;
    std::shared_ptr<UINavigationController> navigation;
    std::shared_ptr<UIWindow> window;
};

TEST_F(WebPageScreen, LoadsItsWebAddressAndKeepsThePagesTitle) {
    std::string address = server.baseURL() + "/dev/page/h5-a130";
    // The bar and the status bar start in the opposite state, so the expectations below hold only
    // if opening the page changed both.
    navigation->setNavigationBarHidden(true, false);
    UIApplication::sharedApplication().statusBarStyle = UIStatusBarStyle::LightContent;
    auto page = open(address);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->webView(), nullptr);
    EXPECT_EQ(page->webView()->frame(), page->view()->bounds()) << "the web view fills the page";
    ASSERT_TRUE(loaded(page));
    EXPECT_EQ(page->webView()->pageTitle(), "长歌 第1集 - 网页播放");
    EXPECT_EQ(page->webView()->loadedURLs(), std::vector<std::string>{address});
    EXPECT_EQ(server.requestsFor("/dev/page/h5-a130").size(), 1u);
    EXPECT_EQ(page->title(), "长歌") << "the bar keeps the opener's title";
    EXPECT_FALSE(navigation->isNavigationBarHidden());
    EXPECT_EQ(UIApplication::sharedApplication().statusBarStyle, UIStatusBarStyle::Default);
    EXPECT_TRUE(errorRecords().empty());
    // The address is read once, when the view loads.
    page->url = server.baseURL() + "/dev/page/ext1";
    page->viewWillAppear(false);
    page->viewWillDisappear(false);
    EXPECT_EQ(page->webView()->loadedURLs().size(), 1u);
}

TEST_F(WebPageScreen, LoadsNothingButAWebAddress) {
    // One address for each way to fail: a local file, a script, inline data, an app scheme, http
    // without a host, and text with no scheme. The fifth shows that the right scheme alone is not
    // enough.
    for (const std::string address : {"file:///etc/passwd", "javascript:alert(document.cookie)",
                                      "data:text/html,%3Ctitle%3Ex%3C/title%3E", "tovik://x?TYPE=1&id=1",
                                      "http:///no-host", "not an address"}) {
        SCOPED_TRACE(address);
        auto page = open(address);
        ASSERT_NE(page, nullptr);
        // Gives a load that was started by mistake the chance to show itself before the checks.
        RunLoop::main().runUntilIdle();
        EXPECT_FALSE(page->webView()->isLoading());
        EXPECT_TRUE(page->webView()->loadedURLs().empty());
        EXPECT_TRUE(page->webView()->HTML().empty());
        EXPECT_FALSE(QVWebViewController::opensAddress(address));
        // Goes back to a stack of one, so each address is opened from the same root.
        navigation->popToRootViewControllerAnimated(false);
    }
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(errorRecords().empty()) << "only an empty address is reported";
}

TEST_F(WebPageScreen, ADeadServerLeavesThePageBlank) {
    // The address is taken while the server still listens; after the stop it is well formed but
    // nobody answers it.
    std::string address = server.baseURL() + "/dev/page/h5-a130";
    server.stop();
    auto page = open(address);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(loaded(page));
    // An address counts as loaded once it is attempted: it is listed here although title and HTML
    // stay empty.
    EXPECT_EQ(page->webView()->loadedURLs(), std::vector<std::string>{address});
    EXPECT_EQ(page->webView()->pageTitle(), "");
    EXPECT_TRUE(page->webView()->HTML().empty());
    EXPECT_EQ(navigation->topViewController(), page) << "the page stays for the user to go back";
}

TEST_F(WebPageScreen, AnEmptyAddressIsReportedOnceAsA0409) {
    auto page = open("");
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->webView()->loadedURLs().empty());
    auto errors = errorRecords();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].pairs, (QVStatPairs{{"errcode", "a0409"}}));
    EXPECT_FALSE(errors[0].tracker);
    // Appearing again must not report again, so the appearance callbacks are run by hand and the
    // count has to stay at one.
    page->viewWillAppear(false);
    page->viewWillDisappear(false);
    EXPECT_EQ(errorRecords().size(), 1u);
}

TEST_F(WebPageScreen, ThePageViewSpansItsTimeOnScreenAndItStaysPortrait) {
    auto page = open(server.baseURL() + "/dev/page/h5-a130");
    ASSERT_NE(page, nullptr);
    // This is a copy, so it has to be read again after the back tap to see the end record.
    auto records = MobClick::state().records;
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].kind, "page begin");
    EXPECT_EQ(records[0].name, "Mob_play_h5");
    EXPECT_FALSE(page->shouldAutorotate());
    EXPECT_EQ(page->supportedInterfaceOrientations(), UIInterfaceOrientationMaskPortrait);
    EXPECT_FALSE(navigation->shouldAutorotate()) << "the stack asks the page on top";

    // A video of the page leaving full screen hides its own window: the bar comes back.
    navigation->setNavigationBarHidden(true, false);
    // The bar was hidden just above, so only the page's reaction to this second window can bring
    // it back.
    auto videoWindow = std::make_shared<UIWindow>(CGRect{0, 0, 667, 375});
    videoWindow->makeKeyAndVisible();
    videoWindow->setHidden(true);
    EXPECT_FALSE(navigation->isNavigationBarHidden());

    tapBack(page);
    records = MobClick::state().records;
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].kind, "page end");
    EXPECT_EQ(records[1].name, "Mob_play_h5");
    // Off screen the page no longer hears the window.
    navigation->setNavigationBarHidden(true, false);
    // The local pointer still keeps the page alive here, so its silence comes from having left the
    // screen and not from being destroyed.
    videoWindow->makeKeyAndVisible();
    videoWindow->setHidden(true);
    EXPECT_TRUE(navigation->isNavigationBarHidden());
}

// Back removes the page and also a player directly beneath it, unless that player is the bottom of
// the stack. Root, player, page ends as root alone (depth 1); root, plain, page ends as root,
// plain (2); player, page ends as the player (1).
TEST_F(WebPageScreen, BackClosesThePlayerUnderThePageWithIt) {
    struct Case {
        bool playerBelow;
        bool playerAtBottom;
        std::size_t depthAfter;
    };
    for (const auto& c : {Case{true, false, 1}, Case{false, false, 2}, Case{true, true, 1}}) {
        SCOPED_TRACE(std::to_string(c.playerBelow) + std::to_string(c.playerAtBottom));
        std::shared_ptr<UIViewController> below =
            c.playerBelow ? std::make_shared<QVPlayerViewController>() : std::make_shared<UIViewController>();
        auto page = std::make_shared<QVWebViewController>();
        // The page is built by hand here instead of through showInWebView, so its address must be
        // set before the stack shows it and its view loads.
        page->url = server.baseURL() + "/dev/page/h5-a130";
        std::vector<UIViewControllerPtr> stack{root, below, page};
        // Dropping root makes the player the bottom controller, which has to survive the tap.
        if (c.playerAtBottom) {
            stack.erase(stack.begin());
        }
        navigation->setViewControllers(stack, false);
        RunLoop::main().advance(1);
        tapBack(page);
        ASSERT_EQ(navigation->viewControllers().size(), c.depthAfter);
        // Root is on top only when a player in the middle was removed too; in the other two cases
        // the controller below the page remains.
        EXPECT_EQ(navigation->topViewController(), c.playerBelow && !c.playerAtBottom ? root : below);
    }
    // A page at the bottom of its stack stays.
    auto alone = std::make_shared<QVWebViewController>();
    navigation->setViewControllers({alone}, false);
    RunLoop::main().advance(1);
    tapBack(alone);
    EXPECT_EQ(navigation->topViewController(), alone);
}

}  // namespace
