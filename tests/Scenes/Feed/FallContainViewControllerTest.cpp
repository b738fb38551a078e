/*
 * Checks how a channel page turns the shared filter list into tabs. A test serves a list through
 * the devserver, FliterMenuHelper fetches it and posts a notification, and pages that already
 * exist rebuild their tabs from it, while a page made later takes what the helper holds when its
 * view loads. The helper and its cached copy in the user defaults outlive a test, so both are
 * cleared before each one. The tests also cover a failed load and the place of the side menu's
 * edge drag.
 */
#include "Scenes/Feed/FallContainViewController.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "App/API/FliterListAPI.h"
#include "App/QVRevealViewController.h"
#include "App/QVShellRegistry.h"
#include "App/View/QVNetworkErrorView.h"
#include "Scenes/Feed/FallPageMenu.h"
#include "Scenes/Feed/FliterMenuHelper.h"
#include "Scenes/Feed/QVFallsViewController.h"
#include "Scenes/ScenesRegistration.h"
#include "devserver/DevServer.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/UIScreenEdgePanGestureRecognizer.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"

namespace {

// A filter list in which channel `cid` has one sub-category per title (ids 11, 12, ...; type 2).
std::string filterList(const std::string& cid, const std::vector<std::string>& titles) {
    auto subs = nlohmann::json::array();
    for (size_t i = 0; i < titles.size(); ++i) {
        subs.push_back({{"id", std::to_string(11 + i)}, {"title", titles[i]}, {"type", i == 0 ? "1" : "2"}});
    }
    // A channel without sub-categories comes first, so a page has to find its own entry by cid and
    // cannot pass by taking the first one.
    return nlohmann::json{{"status", "200"},
                          {"items",
                           {{{"cid", "99"}, {"category", "其他"}, {"sub_category", nlohmann::json::array()}},
                            {{"cid", cid}, {"category", "类型"}, {"sub_category", subs}}}}}
        .dump();
}

class ChannelPage : public ::testing::Test {
  protected:
    void SetUp() override {
        detail_test::useDetailBundle();
        detail_test::server().clearOverrides();
        // A list cached by an earlier test would give tabs to a page whose own load has failed or
        // not yet run.
        UserDefaults::standardUserDefaults()->removeObjectForKey(FliterListAPI::kCacheKey);
        auto helper = FliterMenuHelper::sharedInstance();
        helper->result.clear();
        helper->networkErr = nullptr;
    }
    void TearDown() override {
        detail_test::server().clearOverrides();
        UserDefaults::standardUserDefaults()->removeObjectForKey(FliterListAPI::kCacheKey);
    }

    // Serves `body` as the filter list (or cuts the connection) and waits for the helper's notification.
    void loadList(const std::string& body, bool cut = false) {
        DevServer::Override o;
        o.body = body;
        o.contentType = "application/json";
        if (cut) {
            // Cutting after 0 bytes ends the connection before any of the body arrives, so the
            // body given with it plays no part.
            o.cutAfterBytes = 0;
        }
        detail_test::server().setOverride("/tovik/filterlist", o);
        bool finished = false;
        bool failed = false;
        // The observers are in place before the request starts, so its notification cannot be
        // missed. They write to locals through references and are therefore removed before this
        // method returns.
        auto& center = NotificationCenter::defaultCenter();
        auto done = center.addObserverForName(FliterMenuHelper::kFinishNotification, nullptr,
                                              [&](const Notification&) { finished = true; });
        auto error = center.addObserverForName(FliterMenuHelper::kErrorNotification, nullptr,
                                               [&](const Notification&) { failed = true; });
        FliterMenuHelper::sharedInstance()->startReq();
        // Waits for the one expected outcome; if the other notification comes instead, the wait
        // runs out and the expectation fails.
        EXPECT_TRUE(detail_test::runMainLoopUntil([&] { return cut ? failed : finished; }));
        center.removeObserver(done);
        center.removeObserver(error);
    }

    std::shared_ptr<FallContainViewController> page(std::int64_t channel) {
        auto page = std::make_shared<FallContainViewController>();
        // The channel is set before view() is first asked for, because that call loads the view
        // and the tabs are built for the channel known by then.
        page->channelId = channel;
        page->view()->setFrame(CGRect{0, 0, 375, 603});
        return page;
    }
};

TEST_F(ChannelPage, OneTabPerSubCategoryWithSpacingByTabCount) {
    struct Case {
        std::vector<std::string> titles;
        double margin;
        double shift;
    };
    // Fewer tabs get a wider margin and a larger shift back. Margin and shift add up to 14 in both
    // rows: 24 - 10 and 31 - 17.
    const Case cases[] = {
        {{"全部", "喜剧", "动作", "爱情", "科幻", "悬疑", "战争"}, 24.0, -10.0},
        {{"全部", "喜剧", "动作", "爱情", "科幻", "纪录片"}, 31.0, -17.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.titles.size());
        loadList(filterList("2", c.titles));
        auto channel = page(2);
        ASSERT_NE(channel->pageMenu, nullptr);
        ASSERT_EQ(channel->controllerArray.size(), c.titles.size());
        EXPECT_EQ(channel->pageMenu->options().menuMargin, c.margin);
        EXPECT_EQ(channel->pageMenu->options().menuItemShift, c.shift);
        EXPECT_EQ(channel->pageMenu->options().menuHeight, 39.0);
        EXPECT_EQ(channel->pageMenu->view()->superview(), channel->view());
        for (size_t i = 0; i < c.titles.size(); ++i) {
            auto feed = std::dynamic_pointer_cast<QVFallsViewController>(channel->controllerArray[i]);
            ASSERT_NE(feed, nullptr);
            EXPECT_EQ(feed->title(), c.titles[i]);
            EXPECT_EQ(feed->channelId, 2);
            EXPECT_EQ(feed->subCategoryId, static_cast<std::int64_t>(11 + i));
            // The first sub-category is served with type 1 and the others with type 2, and the
            // feeds must carry these over, as the type decides which service a feed asks.
            EXPECT_EQ(feed->subCategoryType, i == 0 ? 1 : 2);
            EXPECT_TRUE(feed->isInContainorVC);
        }
        EXPECT_EQ(channel->pageMenu->menuItems.size(), c.titles.size());
    }
}

TEST_F(ChannelPage, TabWidthFollowsTheLongestTitle) {
    loadList(filterList("0", {"全部", "纪录片"}));
    auto channel = page(0);
    // Counts characters, not bytes: the longer of the two titles has three characters, though it
    // takes nine bytes in UTF-8.
    EXPECT_EQ(channel->maxStringLength, 3);
    EXPECT_EQ(channel->pageMenu->options().menuItemWidth, 48);
    // A later list rebuilds exactly the tabs it names, in its order.
    loadList(filterList("0", {"动作", "喜剧", "爱情"}));
    ASSERT_EQ(channel->controllerArray.size(), 3u);
    EXPECT_EQ(channel->controllerArray[0]->title(), "动作");
    EXPECT_EQ(channel->controllerArray[2]->title(), "爱情");
    // The new titles have two characters each, yet the value stays at the 3 of the first list: a
    // later list with shorter titles does not lower it.
    EXPECT_EQ(channel->maxStringLength, 3);
}

TEST_F(ChannelPage, ChannelMissingFromTheListShowsNoTabsUntilALaterListNamesIt) {
    loadList(filterList("5", {"全部"}));
    auto channel = page(4);
    ASSERT_NE(channel->pageMenu, nullptr);
    EXPECT_TRUE(channel->controllerArray.empty());
    // isViewLoaded is asked first because view() would itself load the menu's view.
    EXPECT_FALSE(channel->pageMenu->isViewLoaded() && channel->pageMenu->view()->superview());
    loadList(filterList("4", {"全部", "喜剧"}));
    EXPECT_EQ(channel->controllerArray.size(), 2u);
    EXPECT_EQ(channel->pageMenu->view()->superview(), channel->view());
}

// The failure comes after a good list, so the open page keeps its two tabs and gets the error view
// as its last, topmost subview.
TEST_F(ChannelPage, FailureAfterAStoredListGivesItsTabsUnderTheErrorView) {
    loadList(filterList("3", {"全部", "喜剧"}));
    auto channel = page(3);
    loadList("down", true);
    ASSERT_NE(channel->netErrorView, nullptr);
    EXPECT_EQ(channel->netErrorView->superview(), channel->view());
    EXPECT_EQ(channel->view()->subviews().back(), channel->netErrorView);
    EXPECT_EQ(channel->controllerArray.size(), 2u);
    EXPECT_NE(FliterMenuHelper::sharedInstance()->networkErr, nullptr);

    // A page made while the helper holds the error shows only the error view.
    auto later = page(3);
    EXPECT_TRUE(later->controllerArray.empty());
    ASSERT_NE(later->netErrorView, nullptr);
    EXPECT_EQ(later->netErrorView->superview(), later->view());

    // The next usable list takes the error view away from every page.
    loadList(filterList("3", {"全部", "喜剧", "动作"}));
    // The later page had no tabs at all, so its three tabs and the removed error view both come
    // from this list's notification.
    EXPECT_EQ(later->netErrorView->superview(), nullptr);
    EXPECT_EQ(later->controllerArray.size(), 3u);
    EXPECT_EQ(channel->netErrorView->superview(), nullptr);
}

TEST_F(ChannelPage, TheSideMenuEdgeDragGoesOnTheFirstTabPage) {
    loadList(filterList("3", {"全部", "喜剧"}));
    auto channel = page(3);
    ASSERT_EQ(channel->controllerArray.size(), 2u);
    auto& registry = QVShellRegistry::shared();
    // registerScenes fills the registry shared by the process. The copy is put back before the
    // first check that could end the test early.
    auto saved = registry;
    registerScenes();
    auto reveal =
        QVRevealViewController::initWithDefaultViewController(channel, std::make_shared<UIViewController>());
    reveal->view();
    reveal->showViewController(channel);
    registry = saved;
    ASSERT_NE(reveal->edgePan, nullptr);
    auto carries = [&](const UIViewControllerPtr& page) {
        const auto& all = page->view()->gestureRecognizers();
        // Held as a pointer to the base class, the type the recogniser list contains, so that
        // std::find can compare the two.
        std::shared_ptr<UIGestureRecognizer> edge = reveal->edgePan;
        return std::find(all.begin(), all.end(), edge) != all.end();
    };
    EXPECT_TRUE(carries(channel->controllerArray[0]));
    EXPECT_FALSE(carries(channel->controllerArray[1]));
    EXPECT_FALSE(carries(channel));
}

}  // namespace
