// Menu choices turned into pages, the navigation bar of top-level pages, the page cache, deep links over
// the player or a login screen, shortcuts and the red dot, on a side-menu container in a key window.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "App/API/BaseCommand.h"
#include "App/API/Models/HistoryItem.h"
#include "App/API/Models/QVUserinfoModel.h"
#include "App/API/QVHTTPClient.h"
#include "App/API/QVRootMenuRequest.h"
#include "App/API/QVUserSession.h"
#include "App/AppDelegate.h"
#include "App/GlobalSingleton.h"
#include "App/QVRevealViewController.h"
#include "App/View/RedBadgeButton.h"
#include "Scenes/Download/QVDownloadManagerViewController.h"
#include "Scenes/Favorite/QVFavoriteController.h"
#include "Scenes/Feed/QVFallsViewController.h"
#include "Scenes/History/QVEditableViewController.h"
#include "Scenes/History/QVHistoryController1.h"
#include "Scenes/Login/QVInitialLoginViewController.h"
#include "Scenes/Login/QVLoginViewController.h"
#include "Scenes/Player/QVPlayerViewController.h"
#include "Scenes/RankDetail/QVRankDetailViewController.h"
#include "Scenes/Search/QVSearchHistoryManager.h"
#include "Scenes/Search/QVSearchSiriView.h"
#include "Scenes/Search/QVSearchView.h"
#include "Scenes/Settings/QVSetingViewController.h"
#include "Scenes/SideBar/QVMenuViewController.h"
#include "Scenes/Stat/QVStatManager.h"
#include "Scenes/TopicDetail/QVSubjectMainViewController.h"
#include "Scenes/TopicDetail/QVSubjectViewController1.h"
#include "devserver/DevServer.h"
#include "platform/coredata/CoreDataStack.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/Reachability.h"
#include "platform/uikit/MBProgressHUD.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIWindow.h"
#include "platform/vendor/UMeng.h"
#include "tests/App/ShellTestEnvironment.h"
#include "tests/support/TestSupport.h"

namespace {

// The voice overlay covers this search page and is listening.
bool voiceSearchListensOn(QVSearchViewController& search) {
    // Without an overlay the first test stops the chain, so the result is false. An overlay lying
    // on some other page does not count either, because its superview must be this page's view.
    auto overlay = currentSiriView();
    return overlay && overlay->superview() == search.view() &&
           overlay->state == QVSearchSiriView::SiriState::Begining;
}

// Indexes in the devserver's channel list.
constexpr long kRecommend = 0;
// These are positions in the fixture's channellist.json, which SetUp stores. Reordering that file
// shifts which page a test opens, so the file and these constants have to change together.
constexpr long kFilms = 1;
constexpr long kSeries = 2;
constexpr long kLive = 6;
constexpr long kTopics = 8;
constexpr long kRanks = 9;
constexpr long kDownloads = 11;
constexpr long kFavourites = 12;

// Each test gets its own AppDelegate, window and side-menu container. User defaults, the session,
// the statistics manager and the notification centre are shared by the whole process, so SetUp
// resets some of that state and a test that changes more of it has to put it back itself.
class AppDelegatePagesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The stored list, the session, the defaults and the network state are put in place before
        // the delegate is made, so its menu and first page start from known values.
        auto defaults = UserDefaults::standardUserDefaults();
        // The stored list is the one the devserver serves, so the reply the menu asks for changes nothing.
        defaults->setString(
            testing_support::readFile(DevServer::defaultFixturesDir() / "tovik" / "channellist.json"),
            QVRootMenuRequest::kStoreKey);
        QVUserSession::clear();
        // With this flag set a feed can carry five right buttons instead of three, as the first
        // test shows. A value left behind by an earlier test would change the button counts.
        defaults->removeObjectForKey(AppDelegate::QVACCompleteKey);
        Reachability::setNetworkStatus(ReachableViaWiFi);
        delegate = std::make_shared<AppDelegate>();
        // The application object passes links, shortcuts and memory warnings on to its delegate,
        // so tests that go through sharedApplication() need this registration.
        UIApplication::sharedApplication().setDelegate(delegate);
        delegate->window = std::make_shared<UIWindow>(CGRect{0, 0, 320, 568});
        reveal = delegate->reveal();
        // The container's appearance would start the upgrade check; these tests do without it.
        reveal->didAppearHandler = nullptr;
        // The container becomes the root before the window is made visible, so the first page is
        // on screen when a test body begins.
        delegate->window->setRootViewController(reveal);
        delegate->window->makeKeyAndVisible();
        // The cast gives null if the container holds some other kind of menu. The first test
        // asserts the pointer; the others use it directly.
        menu = std::dynamic_pointer_cast<QVMenuViewController>(reveal->menuViewController);
    }
    void TearDown() override {
        // The window is hidden while the delegate is still registered, and pending main loop work
        // is dropped last.
        delegate->window->setHidden(true);
        UIApplication::sharedApplication().setDelegate(nullptr);
        // Transitions still under way hold the window; they go now, while the notification centre is there.
        RunLoop::main().reset();
    }
    // Null when the container's content is not a navigation controller. The callers dereference
    // the result without a check, so the tests rely on the content being one.
    std::shared_ptr<UINavigationController> content() const {
        return std::dynamic_pointer_cast<UINavigationController>(reveal->contentViewController);
    }
    // An ASSERT in a helper leaves only the helper. If the menu does not open in time the failure
    // is recorded, but the calling test carries on with its next line.
    void openMenu() {
        reveal->moveContentLeft();
        ASSERT_TRUE(shell_test::runUntil([this] { return reveal->menuShowed; }));
    }
    // Waits for the menu to finish closing. The result of the wait is ignored, so a menu that
    // stays open shows up only in the checks that follow the call.
    void settle() {
        shell_test::runUntil([this] { return !reveal->showingMenu; });
    }

    std::shared_ptr<AppDelegate> delegate;
    std::shared_ptr<QVRevealViewController> reveal;
    std::shared_ptr<QVMenuViewController> menu;
};

// The first page is already built by SetUp, before the flag below is set, so it shows the
// three-button form of the bar.
TEST_F(AppDelegatePagesTest, FirstPageIsTheChannelZeroFeedWithMenuButtonTitleAndThreeRightButtons) {
    ASSERT_TRUE(menu);
    EXPECT_EQ(delegate->currentMenuSelectedIndex, kRecommend);
    auto page = std::dynamic_pointer_cast<QVFallsViewController>(content()->viewControllers().front());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->channelId, 0);
    const auto& left = page->navigationItem()->leftBarButtonItems;
    // The menu button sits between two items that only set widths, -16 before it and 24 after it.
    // The fourth item counts towards the size but is not looked at here.
    ASSERT_EQ(left.size(), 4u);
    EXPECT_EQ(left[0]->width, -16);
    EXPECT_EQ(left[1]->customView, delegate->menuButton);
    EXPECT_EQ(left[2]->width, 24);
    EXPECT_EQ(delegate->titleLabel()->text(), "推荐");
    EXPECT_EQ(page->navigationItem()->rightBarButtonItems.size(), 3u);

    // The flag is set after the first page was made and before the next two are asked for, so the
    // series page is built with five buttons.
    UserDefaults::standardUserDefaults()->setBool(true, AppDelegate::QVACCompleteKey);
    auto item = menu->rootMenuItemAt(kSeries);
    auto series = delegate->viewControllerForMenuItem(*item);
    EXPECT_EQ(series->navigationItem()->rightBarButtonItems.size(), 5u);
    // The live page keeps its right side empty even though the flag is set.
    auto live = delegate->viewControllerForMenuItem(*menu->rootMenuItemAt(kLive));
    EXPECT_TRUE(live->navigationItem()->rightBarButtonItems.empty());
}

TEST_F(AppDelegatePagesTest, ChoosingAChannelShowsItAndClosesTheMenuChoosingItAgainDoesNothing) {
    openMenu();
    // The menu's own selection method is called, as a tap on the row would do, so the path from
    // the menu through the delegate to the container is covered.
    menu->didSelectItemAtIndexPath(*menu->menuView, NSIndexPath::indexPathForItem(kFilms, 0));
    settle();
    EXPECT_FALSE(reveal->menuShowed);
    EXPECT_EQ(delegate->currentMenuSelectedIndex, kFilms);
    auto films = std::dynamic_pointer_cast<QVFallsViewController>(content()->viewControllers().front());
    ASSERT_TRUE(films);
    // The channel id comes from the chosen item, while kFilms is a row number. Both happen to be 1
    // here.
    EXPECT_EQ(films->channelId, 1);

    // The second choice is made with films already current. No settle() follows, because the menu
    // is expected to stay open.
    openMenu();
    menu->didSelectItemAtIndexPath(*menu->menuView, NSIndexPath::indexPathForItem(kFilms, 0));
    EXPECT_TRUE(reveal->menuShowed) << "the same channel again leaves the menu open";
    // Comparing pointers shows that the page was kept, not replaced by an equal one.
    EXPECT_EQ(content()->viewControllers().front(), films);
}

TEST_F(AppDelegatePagesTest, ATopicsPageChosenFromTheMenuIsCountedAndGetsItsBarBackFromThePlayer) {
    auto& stat = QVStatManager::defaultStat();
    // The statistics manager is shared between tests. Clearing it here means a matching record can
    // only come from the choice made below.
    stat.records.clear();
    openMenu();
    menu->didSelectItemAtIndexPath(*menu->menuView, NSIndexPath::indexPathForItem(kTopics, 0));
    settle();
    // A channel-type choice becomes the content's page, so the topics page is found on top of the
    // stack once the menu has closed.
    auto topics = std::dynamic_pointer_cast<QVSubjectMainViewController>(content()->topViewController());
    ASSERT_TRUE(topics);
    EXPECT_TRUE(topics->isVisible());
    EXPECT_TRUE(std::any_of(stat.records.begin(), stat.records.end(), [](const QVStatRecord& record) {
        return record.value("pageid") == QVSubjectMainViewController::kPageIdTopic;
    })) << "the topics page view is reported when the page shows";

    // The player hides the navigation bar for the stack it shares with the topics page. Coming
    // back, the bar has to be shown again or the topics page would be left without its buttons.
    auto player = std::make_shared<QVPlayerViewController>();
    content()->pushViewController(player, true);
    // The push is animated, so the page counts as visible only after the transition has run. The
    // state of the bar is read after that.
    ASSERT_TRUE(shell_test::runUntil([&] { return player->isVisible(); }));
    EXPECT_TRUE(content()->isNavigationBarHidden());
    content()->popViewControllerAnimated(true);
    ASSERT_TRUE(shell_test::runUntil([&] { return topics->isVisible(); }));
    EXPECT_FALSE(content()->isNavigationBarHidden()) << "the topics page shows its bar again";
}

// The cache holds five pages before the warning: the first feed from SetUp, then films, series,
// topics and ranks in the order they were asked for.
TEST_F(AppDelegatePagesTest, FeedPagesAreCachedPerChannelAndAMemoryWarningKeepsTheFirstThree) {
    auto films = delegate->viewControllerForMenuItem(*menu->rootMenuItemAt(kFilms));
    auto series = delegate->viewControllerForMenuItem(*menu->rootMenuItemAt(kSeries));
    EXPECT_NE(films, series);
    // Asking for films a second time returns the same object and adds no entry, which is why the
    // count below is five and not six.
    EXPECT_EQ(delegate->viewControllerForMenuItem(*menu->rootMenuItemAt(kFilms)), films);
    delegate->viewControllerForMenuItem(*menu->rootMenuItemAt(kTopics));
    delegate->viewControllerForMenuItem(*menu->rootMenuItemAt(kRanks));
    ASSERT_EQ(delegate->cachedViewControllerManager.viewControllers.size(), 5u);
    UIApplication::sharedApplication().receiveMemoryWarning();
    // Entries keep the order in which the pages were made, so after the warning index 0 is left
    // for the first feed, and films and series follow at 1 and 2. Topics and ranks are the ones
    // dropped.
    const auto& cache = delegate->cachedViewControllerManager.viewControllers;
    ASSERT_EQ(cache.size(), 3u);
    EXPECT_EQ(cache[1], films);
    EXPECT_EQ(cache[2], series);
}

TEST_F(AppDelegatePagesTest, PersonalPagesAndSettingsArePushedAboveTheChannel) {
    openMenu();
    menu->didSelectItemAtIndexPath(*menu->menuView, NSIndexPath::indexPathForItem(kDownloads, 0));
    settle();
    // Two pages mean the channel stays as the root and downloads lie above it. A feed choice would
    // have replaced the root instead.
    ASSERT_EQ(content()->viewControllers().size(), 2u);
    EXPECT_TRUE(std::dynamic_pointer_cast<QVDownloadManagerViewController>(content()->topViewController()));
    // A personal page chosen in the menu does not become the current row, so the menu still marks
    // the channel underneath. The shortcut tests below expect the opposite: there the index does
    // move.
    EXPECT_EQ(menu->currentItemIndex, kRecommend);
    menu->settingClicked();
    EXPECT_TRUE(std::dynamic_pointer_cast<QVSetingViewController>(content()->topViewController()));
}

TEST_F(AppDelegatePagesTest, FavouritesWhileLoggedOutAskForLoginFirst) {
    menu->didSelectItemAtIndexPath(*menu->menuView, NSIndexPath::indexPathForItem(kFavourites, 0));
    // The delegate keeps only a weak reference to the login screen, so lock() gives null once the
    // screen is gone.
    auto login = std::dynamic_pointer_cast<QVInitialLoginViewController>(delegate->loginVC.lock());
    ASSERT_TRUE(login);
    EXPECT_EQ(content()->viewControllers().size(), 1u);
    // The back button: the login screens close with nobody logged in.
    login->leftAction();
    // The test's own strong reference would keep the screen alive after it closes, and the step
    // that follows its release would not happen.
    login.reset();
    ASSERT_TRUE(shell_test::runUntil([this] { return !reveal->presentedViewController(); }));
    // The screen told what waited for it on the main queue when it went; a later turn comes after that.
    bool drained = false;
    // Main queue blocks run in the order they were added, so this one runs after anything the
    // closing screen queued. Without the wait, the check for an unopened page could pass just
    // because it came too early.
    DispatchQueue::main().async([&] { drained = true; });
    ASSERT_TRUE(shell_test::runUntil([&] { return drained; }));
    EXPECT_EQ(content()->viewControllers().size(), 1u) << "a cancelled login opens nothing";

    // The same choice again, showing that a cancelled login leaves nothing behind that blocks the
    // next one.
    menu->didSelectItemAtIndexPath(*menu->menuView, NSIndexPath::indexPathForItem(kFavourites, 0));
    login = std::dynamic_pointer_cast<QVInitialLoginViewController>(delegate->loginVC.lock());
    ASSERT_TRUE(login);
    // The user is stored while the login screen is still up. Closing it now counts as a successful
    // login, and the page that was waiting is pushed, which gives two pages.
    QVUserSession::storeText(R"({"token":"t","userNme":"a"})");
    login->leftAction();
    login.reset();
    ASSERT_TRUE(shell_test::runUntil([this] { return content()->viewControllers().size() == 2u; }));
    auto list = std::dynamic_pointer_cast<QVEditableViewController>(content()->topViewController());
    ASSERT_TRUE(list);
    // Favourites and history share one list controller class, so only the data source tells which
    // of them was opened.
    EXPECT_EQ(list->dataSource, QVFavoriteController::shared());
}

TEST_F(AppDelegatePagesTest, DeepLinksReplaceThePlayerAndGoIntoAPresentedNavigation) {
    // For type=2 the id goes into gvid and cid is read as a number, while gaid stays empty because
    // the link gives nothing for it.
    UIApplication::sharedApplication().handleOpenURL("tovik://x?type=2&id=v9&cid=3", "");
    auto player = std::dynamic_pointer_cast<QVPlayerViewController>(content()->topViewController());
    ASSERT_TRUE(player);
    ASSERT_TRUE(player->parameterData);
    EXPECT_EQ(player->parameterData->gvid, "v9");
    EXPECT_EQ(player->parameterData->gaid, "");
    EXPECT_EQ(player->parameterData->cid, 3);
    EXPECT_EQ(player->parameterData->type, QVFeedItemContentType::Video);

    UIApplication::sharedApplication().handleOpenURL("tovik://x?type=5&id=r1", "");
    // The stack goes from root and player to root and rank page, so the size stays at 2. A plain
    // push would give 3.
    ASSERT_EQ(content()->viewControllers().size(), 2u) << "the player was replaced";
    auto rank = std::dynamic_pointer_cast<QVRankDetailViewController>(content()->topViewController());
    ASSERT_TRUE(rank);
    EXPECT_EQ(rank->singleRankModel.rid, "r1");

    // A navigation controller is presented over the root page without animation, so the next link
    // already finds it. That link goes on the presented stack, and the content below keeps its two
    // pages.
    auto presented = UINavigationController::create(std::make_shared<UIViewController>());
    content()->viewControllers().front()->presentViewController(presented, false);
    UIApplication::sharedApplication().handleOpenURL("tovik://x?type=4&id=7", "");
    EXPECT_TRUE(std::dynamic_pointer_cast<QVSubjectViewController1>(presented->topViewController()));
    EXPECT_EQ(content()->viewControllers().size(), 2u);

    // An unknown type and a foreign scheme are both ignored. The presented stack still holds its
    // own root and the topic page from the link before.
    UIApplication::sharedApplication().handleOpenURL("tovik://x?type=9&id=7", "");
    UIApplication::sharedApplication().handleOpenURL("other://x?type=4&id=7", "");
    EXPECT_EQ(presented->viewControllers().size(), 2u);
}

// The login the app puts up is presented by the side-menu container, not by the page under it.
TEST_F(AppDelegatePagesTest, ALinkWhileTheLoginIsUpOpensInTheLoginStackAndLeavesTheMenuOpen) {
    openMenu();
    // isLogin() does more than answer: with nobody logged in and a network there, it puts the
    // login screen up and returns false.
    ASSERT_FALSE(delegate->isLogin());
    auto login = delegate->loginVC.lock();
    ASSERT_TRUE(login);
    // The login screen sits in a navigation controller of its own, and that controller is what the
    // container presents. Links opened now have to land on this stack to be seen.
    auto loginStack = login->navigationController();
    ASSERT_TRUE(loginStack);
    ASSERT_EQ(reveal->presentedViewController(), loginStack);
    UIApplication::sharedApplication().handleOpenURL("tovik://x?type=4&id=42", "");
    auto topic = std::dynamic_pointer_cast<QVSubjectViewController1>(loginStack->topViewController());
    ASSERT_TRUE(topic) << "the topic page goes on the login's stack";
    EXPECT_EQ(topic->tid, "42");
    // The page under the login must not change. A link that went to the content stack would open
    // behind the login and give a size of 2.
    EXPECT_EQ(content()->viewControllers().size(), 1u);
    EXPECT_TRUE(reveal->menuShowed);
    EXPECT_TRUE(reveal->showingMenu) << "the menu stays open under the login";
}

TEST_F(AppDelegatePagesTest, LinkSchemesMatchWithoutRegardToCaseAndOverLongLinksOpenNothing) {
    // The fragment after # is not part of the id, so tid is "7" and not "7#more".
    UIApplication::sharedApplication().handleOpenURL("TOVIK://x?type=4&id=7#more", "");
    auto topic = std::dynamic_pointer_cast<QVSubjectViewController1>(content()->topViewController());
    ASSERT_TRUE(topic);
    EXPECT_EQ(topic->tid, "7");

    // An id of 50000 characters makes the link too long, and the topic page already on top stays
    // there. One of 100 characters passes whole, so the limit lies somewhere between the two.
    std::string id(50000, '8');
    UIApplication::sharedApplication().handleOpenURL("tovik://x?type=4&id=" + id, "");
    EXPECT_EQ(content()->topViewController(), topic);
    std::string fits(100, '8');
    UIApplication::sharedApplication().handleOpenURL("tovik://x?type=4&id=" + fits, "");
    auto next = std::dynamic_pointer_cast<QVSubjectViewController1>(content()->topViewController());
    ASSERT_TRUE(next);
    EXPECT_EQ(next->tid, fits);
}

TEST_F(AppDelegatePagesTest, DownloadsShortcutOpensOnceAndTheMenuStillReports) {
    UIApplicationShortcutItem item{"two", "缓存"};
    delegate->shortcutItem = item;
    // The same shortcut is performed twice for one stored item. Only one page may come of it, and
    // the stored item has to be cleared.
    UIApplication::sharedApplication().performShortcut(item);
    UIApplication::sharedApplication().performShortcut(item);
    EXPECT_EQ(content()->viewControllers().size(), 2u);
    EXPECT_FALSE(delegate->shortcutItem);
    // Opened by shortcut, the downloads row becomes the menu's current one, unlike downloads
    // chosen in the menu itself.
    EXPECT_EQ(menu->currentItemIndex, kDownloads);
    // The menu reports choices through this block. If the shortcut left it empty, later choices in
    // the menu would have nobody to tell.
    EXPECT_TRUE(menu->selectedDidChangedBlock);

    // The type "four" matches no known shortcut, so nothing uses up the stored item.
    UIApplicationShortcutItem other{"four", "?"};
    delegate->shortcutItem = other;
    UIApplication::sharedApplication().performShortcut(other);
    EXPECT_TRUE(delegate->shortcutItem) << "an unknown shortcut leaves the stored item";
}

// A null page or a page of another class makes the cast null and the answer false. The data source
// is compared because favourites use the same list class.
bool isHistoryList(const UIViewControllerPtr& page) {
    auto list = std::dynamic_pointer_cast<QVEditableViewController>(page);
    return list && list->dataSource == QVHistoryController1::shared();
}

constexpr long kHistory = 13;

TEST_F(AppDelegatePagesTest, HistoryShortcutOpensOnceAndTheMenuStillReports) {
    // The constant is checked against the menu itself first, so a changed channel list stops the
    // test here and not at a less clear check further down.
    ASSERT_EQ(menu->indexForContentType(QVRootMenuItemContentType::History), kHistory);
    UIApplicationShortcutItem item{"one", "播放历史"};
    delegate->shortcutItem = item;
    UIApplication::sharedApplication().performShortcut(item);
    UIApplication::sharedApplication().performShortcut(item);
    ASSERT_EQ(content()->viewControllers().size(), 2u);
    EXPECT_TRUE(isHistoryList(content()->viewControllers().back()));
    EXPECT_FALSE(delegate->shortcutItem);
    EXPECT_EQ(menu->currentItemIndex, kHistory);
    // Both the menu's index and the delegate's own index move to history, so the two stay in step.
    EXPECT_EQ(delegate->currentMenuSelectedIndex, kHistory);
    EXPECT_TRUE(menu->selectedDidChangedBlock);
}

TEST_F(AppDelegatePagesTest, VoiceSearchShortcutOpensSearchListening) {
    UIApplicationShortcutItem item{"three", "语音搜索"};
    delegate->shortcutItem = item;
    // The shortcut opens the page and starts listening in the same call, so the test does not wait
    // before looking for the overlay.
    UIApplication::sharedApplication().performShortcut(item);
    auto search = std::dynamic_pointer_cast<QVSearchViewController>(content()->topViewController());
    ASSERT_TRUE(search);
    EXPECT_TRUE(voiceSearchListensOn(*search));
    // The shortcut leaves a note under the key that showSearch() consults. "FromHistory" under the
    // same key would keep voice search from starting.
    EXPECT_EQ(UserDefaults::standardUserDefaults()->stringForKey("FromVoice"), "FromVoice");
    EXPECT_FALSE(delegate->shortcutItem);
    EXPECT_TRUE(menu->selectedDidChangedBlock);
}

TEST_F(AppDelegatePagesTest, HistoryButtonPushesTheHistoryList) {
    auto page = content()->viewControllers().front();
    // The first right button opens history; the last one is search, which the test without a
    // network uses.
    auto& right = page->navigationItem()->rightBarButtonItems;
    ASSERT_EQ(right.size(), 3u);
    auto history = std::dynamic_pointer_cast<UIButton>(right.front()->customView);
    ASSERT_TRUE(history);
    history->sendActionsForControlEvents(UIControlEventTouchUpInside);
    ASSERT_EQ(content()->viewControllers().size(), 2u);
    EXPECT_TRUE(isHistoryList(content()->topViewController()));
}

// With network, search opens; voice search starts unless the last search came from the history list.
TEST_F(AppDelegatePagesTest, SearchWithNetworkStartsVoiceOnlyWhenTheLastSearchWasNotFromHistory) {
    // An empty value stands for a key that is not stored at all, as before any search has been
    // made.
    struct Case {
        std::optional<std::string> from;
        bool listening;
    };
    // With nothing stored or "FromVoice" stored, listening starts; only "FromHistory" keeps the
    // overlay away.
    for (const auto& c : {Case{std::nullopt, true}, Case{"FromVoice", true}, Case{"FromHistory", false}}) {
        auto defaults = UserDefaults::standardUserDefaults();
        if (c.from) {
            defaults->setString(*c.from, "FromVoice");
        } else {
            defaults->removeObjectForKey("FromVoice");
        }
        delegate->showSearch();
        auto search = std::dynamic_pointer_cast<QVSearchViewController>(content()->topViewController());
        ASSERT_TRUE(search);
        EXPECT_EQ(voiceSearchListensOn(*search), c.listening) << c.from.value_or("(none)");
        // Popping without animation clears the stack at once, so the next round looks at its own
        // search page and not at this one.
        content()->popToRootViewControllerAnimated(false);
    }
}

TEST_F(AppDelegatePagesTest, ForegroundReportsThePageViewsAndTheTrackerRecord) {
    auto& stat = QVStatManager::defaultStat();
    auto defaults = UserDefaults::standardUserDefaults();
    // The page views from the background report the page on screen again.
    stat.pageviewStart("feed", "-", "3");
    // Each case combines three switches with the acode values expected, in order, from the page
    // view records. An empty list means that no page view is reported.
    struct Case {
        bool startupFlag;
        bool sideBar;
        bool justStartedUp;
        std::vector<std::string> acodes;
    };
    // A page view needs the startup flag set and the side bar away. If the app has just started,
    // only "1" is reported; otherwise "1" and then "3". The third case is stopped by the side bar,
    // the fourth by the flag.
    for (const auto& c : {Case{true, false, true, {"1"}}, Case{true, false, false, {"1", "3"}},
                          Case{true, true, false, {}}, Case{false, false, false, {}}}) {
        stat.records.clear();
        defaults->setBool(c.startupFlag, "startupFlag");
        stat.isSideBarAppear = c.sideBar;
        GlobalSingleton::setIsJustStartUp(c.justStartedUp);
        delegate->applicationWillEnterForeground(UIApplication::sharedApplication());
        std::vector<std::string> acodes;
        std::vector<QVStatRecord> others;
        // Records of type 1 are the page views and are collected by acode. Everything else goes
        // into others, which has to hold the one tracker record in each case, even where no page
        // view is sent.
        for (const auto& record : stat.records) {
            if (record.type != 1) {
                others.push_back(record);
                continue;
            }
            // The page id and the "-" are the ones given to pageviewStart above, so they must have
            // been kept for the report.
            EXPECT_EQ(record.value("pageid"), "feed");
            EXPECT_EQ(record.value("seid"), "-");
            acodes.push_back(record.value("acode"));
        }
        EXPECT_EQ(acodes, c.acodes);
        ASSERT_EQ(others.size(), 1u);
        EXPECT_TRUE(others[0].pairs.empty());
        EXPECT_EQ(others[0].type, 7);
        EXPECT_TRUE(others[0].tracker);
    }
    // The manager and the defaults outlive this test, so both switches are put back for the tests
    // that follow.
    stat.isSideBarAppear = false;
    defaults->removeObjectForKey("startupFlag");
}

TEST_F(AppDelegatePagesTest, BecomingActiveReloadsTheServerHistoryOnlyForAUserWithAToken) {
    auto history = QVHistoryController1::shared();
    auto defaults = UserDefaults::standardUserDefaults();
    // The history controller is shared and may already have loaded in an earlier test, so the
    // counts are compared with this starting value.
    int before = history->remoteLoads;
    delegate->applicationDidBecomeActive(UIApplication::sharedApplication());
    EXPECT_EQ(history->remoteLoads, before);

    QVUserSession::storeText(R"({"userName":"x"})");
    delegate->applicationDidBecomeActive(UIApplication::sharedApplication());
    EXPECT_EQ(history->remoteLoads, before) << "a user without a token";

    // Cleared first, so that a true value afterwards can only come from the load started here.
    history->refreshFlag = false;
    QVUserSession::storeText(R"({"token":"t","userName":"x"})");
    delegate->applicationDidBecomeActive(UIApplication::sharedApplication());
    EXPECT_EQ(history->remoteLoads, before + 1);
    EXPECT_TRUE(history->refreshFlag);
    // The merge of the reply ends the load; it must not land in a later test's store.
    EXPECT_TRUE(shell_test::runUntil([&] { return !history->refreshFlag; }));
    QVUserSession::clear();
}

TEST_F(AppDelegatePagesTest, BackgroundAndTerminationKeepTheSearchHistoryBackgroundAndLogoutUploadHistory) {
    // The history rows need a store, and the common SetUp does not open one. Rows left from other
    // tests are then removed, so exactly a1 and a2 can be uploaded.
    ASSERT_TRUE(CoreDataStack::setupWithStoreNamed(GlobalSingleton::kStoreName));
    auto context = CoreDataStack::defaultContext();
    context->truncateAll<HistoryItem>();
    for (const char* id : {"a1", "a2"}) {
        QVHistoryItem record;
        record.id = id;
        auto video = std::make_shared<QVPlayableItem>();
        video->id = std::string(id) + "v";
        record.videos.push_back(video);
        context->create<HistoryItem>()->setHistory(record);
    }
    ASSERT_TRUE(context->saveAndWait());
    auto defaults = UserDefaults::standardUserDefaults();
    // The token and user id are the same ones the server session below is opened with. The uploads
    // are accepted on the strength of that match.
    QVUserSession::storeText(R"({"token":"t","userId":5})");
    auto& keywords = QVSearchHistoryManager::shared().items;
    auto& server = shell_test::server();
    // The user service holds the session, so it takes the uploads.
    bool opened = false;
    QVHTTPClient::defaultClient().request(
        "GET", server.baseURL() + "/dev/session", {{"token", "t"}, {"uid", "5"}},
        QVHTTPClient::ParameterEncoding::URL, {}, 10,
        [&](const std::optional<std::string>&, auto, auto) { opened = true; });
    ASSERT_TRUE(shell_test::runUntil([&] { return opened; }));
    // Cleared only after the session reply has arrived, so the upload counts below start from
    // zero.
    server.clearRequests();
    // Waits until the server has seen this many uploads in total, then returns the sorted record
    // ids of the latest one. The count is cumulative, so the second upload is asked for with 2. If
    // the count is not reached, the empty list makes the caller's comparison fail as well.
    auto sentIds = [&](std::size_t batches) {
        std::vector<std::string> ids;
        EXPECT_TRUE(shell_test::runUntil(
            [&] { return server.requestsFor("/tovik/batchplayrecord").size() == batches; }));
        auto sent = server.requestsFor("/tovik/batchplayrecord");
        if (sent.size() != batches) {
            return ids;
        }
        auto body = nlohmann::json::parse(sent.back().body, nullptr, false);
        for (const auto& record : body["data"]) {
            ids.push_back(record.value("aid", ""));
        }
        // Sorted because the order of the rows in an upload is not what is being tested.
        std::sort(ids.begin(), ids.end());
        return ids;
    };

    // keywords refers to the manager's own list, so this assignment changes what the delegate will
    // save.
    keywords = {"甄嬛传", "琅琊榜"};
    UIApplication::sharedApplication().enterBackground();
    EXPECT_TRUE(defaults->boolForKey(AppDelegate::kFromBackgroundKey));
    EXPECT_EQ(defaults->stringArrayForKey(AppDelegate::kSearchHistoryKey), keywords);
    EXPECT_EQ(sentIds(1), (std::vector<std::string>{"a1", "a2"}));

    // The handler that runs before logout sends both rows once more, as the second batch.
    delegate->willLogoutHandler();
    EXPECT_EQ(sentIds(2), (std::vector<std::string>{"a1", "a2"}));
    // Once the server has them, a logout may drop them.
    ASSERT_TRUE(shell_test::runUntil([&] {
        // A row's flag turns nonzero once its upload is confirmed. Waiting for all rows matters
        // because the reply arrives after the request that sentIds() saw.
        auto rows = context->findAll<HistoryItem>();
        return std::all_of(rows.begin(), rows.end(), [](const auto& row) { return row->syncFlag() != 0; });
    }));
    // The user is removed before logoutHandler() runs, and the handler then empties the local
    // history.
    QVUserSession::removeUser();
    delegate->logoutHandler();
    EXPECT_TRUE(context->findAll<HistoryItem>().empty());

    // A different list from the one saved on entering the background, so the check below proves
    // that termination saves again.
    keywords = {"琅琊榜"};
    delegate->applicationWillTerminate(UIApplication::sharedApplication());
    EXPECT_EQ(defaults->stringArrayForKey(AppDelegate::kSearchHistoryKey), keywords);
    keywords.clear();
    defaults->removeObjectForKey(AppDelegate::kSearchHistoryKey);
}

TEST_F(AppDelegatePagesTest, NewsDotGoesOnTheLastMenuButton) {
    // This delegate has not built its container, so it has no menu button. Asking for the dot must
    // do nothing and must not create the button either.
    auto empty = std::make_shared<AppDelegate>();
    empty->addRedDot();
    EXPECT_FALSE(empty->menuButton);

    NotificationCenter::defaultCenter().postNotificationName("haveNewsNotification");
    delegate->addRedDot();
    EXPECT_TRUE(delegate->menuButton->isBadgeShowed);
    delegate->dismissRedDot();
    EXPECT_FALSE(delegate->menuButton->isBadgeShowed);
}

TEST_F(AppDelegatePagesTest, WithoutNetworkLoginIsNotOfferedButToldAbout) {
    // SetUp reported WiFi. The change needs no undoing here, because the next SetUp sets it again.
    Reachability::setNetworkStatus(NotReachable);
    EXPECT_FALSE(delegate->isLogin());
    // No login screen may have been created at all, and the container presents nothing. The user
    // gets a message over the window instead.
    EXPECT_FALSE(delegate->loginVC.lock());
    EXPECT_FALSE(reveal->presentedViewController());
    auto toast = MBProgressHUD::HUDForView(delegate->window);
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->label()->text(), "请检查网络！");
}

TEST_F(AppDelegatePagesTest, CommandsNeedingLoginFromTwoThreadsShowTheLoginOnceAndFailWhenItCloses) {
    // The test supplies the login stack itself, so that it can read the stack's displayed flag and
    // its list of waiting commands.
    delegate->loginViewController = UINavigationController::createSubclass<QVLoginViewController>(
        std::make_shared<QVInitialLoginViewController>());
    auto first = std::make_shared<BaseCommand>();
    auto second = std::make_shared<BaseCommand>();
    // Both threads are joined before the main loop turns again. loginNeeded() therefore has to
    // return without waiting for the main thread, or the joins would never finish.
    std::thread a([&] { delegate->loginNeeded(Notification(BaseCommand::kLoginRequired, first)); });
    std::thread b([&] { delegate->loginNeeded(Notification(BaseCommand::kLoginRequired, second)); });
    a.join();
    b.join();
    ASSERT_TRUE(shell_test::runUntil([this] { return delegate->loginViewController->displayed; }));
    // The displayed flag may already be set by the first command. Running the loop until it is
    // idle lets the second one be added before the commands are counted.
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(reveal->presentedViewController(), delegate->loginViewController);
    EXPECT_EQ(delegate->loginViewController->triggeringCommands().size(), 2u);

    std::atomic<int> failures{0};
    auto token = NotificationCenter::defaultCenter().addObserverForName(
        BaseCommand::kOperationCompletion, {}, [&](const Notification& note) {
            // objectAs gives null for a notification about another kind of object, so only
            // commands that ended with status -1 are counted.
            if (auto command = note.objectAs<BaseCommand>(); command && command->status == -1) {
                ++failures;
            }
        });
    // The login closes with no user stored. Each of the two waiting commands is told that it
    // failed, and the list is emptied.
    reveal->dismissViewControllerAnimated(false);
    ASSERT_TRUE(shell_test::runUntil([&] { return !delegate->loginViewController->displayed; }));
    EXPECT_EQ(failures, 2) << "nobody logged in, so each command hears that it failed";
    EXPECT_TRUE(delegate->loginViewController->triggeringCommands().empty());
    // The observer refers to the local counter, so it has to be removed before the test returns.
    NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(AppDelegatePagesTest, SearchWithoutNetworkIsCountedAndToldAbout) {
    MobClick::reset();
    // The search button goes by the value kept in GlobalSingleton, so that is the one changed
    // here, not Reachability.
    GlobalSingleton::shared()->setNetworkStatusValue(NotReachable);
    auto page = content()->viewControllers().front();
    auto search =
        std::dynamic_pointer_cast<UIButton>(page->navigationItem()->rightBarButtonItems.back()->customView);
    ASSERT_TRUE(search);
    search->sendActionsForControlEvents(UIControlEventTouchUpInside);
    // Put back straight after the tap and before any ASSERT can leave the test, so later tests do
    // not inherit the lost network.
    GlobalSingleton::shared()->setNetworkStatusValue(ReachableViaWiFi);
    auto toast = MBProgressHUD::HUDForView(delegate->window);
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->label()->text(), AppDelegate::kNoNetworkToast);
    auto records = MobClick::state().records;
    ASSERT_FALSE(records.empty());
    // The tap is counted even though no search page opens.
    EXPECT_EQ(records.back().kind, "event");
    EXPECT_EQ(records.back().name, "search_btn");
}

// A command that only counts its runs.
class CountingCommand : public BaseCommand {
  public:
    // The counter may be null, and then a run counts nothing.
    explicit CountingCommand(std::atomic<int>* runs = nullptr) : runs(runs) {}
    // The copy gets the same counter, so a run is counted whether it is done by this command or by
    // a copy of it.
    std::shared_ptr<BaseCommand> newInstance() const override {
        return std::make_shared<CountingCommand>(runs);
    }
    void main() override {
        if (runs) {
            ++*runs;
        }
    }
    // Not owned: the counter belongs to the test and has to outlive the command. It is atomic
    // because a command may run away from the main thread.
    std::atomic<int>* runs;
};

TEST_F(AppDelegatePagesTest, CommandsNeedingLoginRunAgainOnceAUserIsStored) {
    delegate->loginViewController = UINavigationController::createSubclass<QVLoginViewController>(
        std::make_shared<QVInitialLoginViewController>());
    std::atomic<int> runs{0};
    // The test keeps no reference to this command, so whatever runs later was kept by the login
    // side.
    delegate->loginNeeded(
        Notification(BaseCommand::kLoginRequired, std::make_shared<CountingCommand>(&runs)));
    ASSERT_TRUE(shell_test::runUntil([this] { return delegate->loginViewController->displayed; }));
    // Storing the user before the dismissal is what separates this from the failing case above:
    // the same closing step now runs the waiting command again.
    QVUserSession::storeText(R"({"token":"t"})");
    reveal->dismissViewControllerAnimated(false);
    ASSERT_TRUE(shell_test::runUntil([&] { return runs == 1; }));
    EXPECT_FALSE(delegate->loginViewController->displayed);
}

TEST_F(AppDelegatePagesTest, FirstLoginIsAskedOnlyOnce) {
    // Without the stored flag the first call answers true and marks the start as done, so the
    // second call answers false.
    UserDefaults::standardUserDefaults()->removeObjectForKey("startupFlag");
    EXPECT_TRUE(delegate->isFirstLogin());
    EXPECT_FALSE(delegate->isFirstLogin());
}

}  // namespace
