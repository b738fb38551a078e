/*
 * Checks the feed page end to end: loading, paging, the refresh marker, prefetching, statistics,
 * taps, previews and the buttons on a card. A test sets the devserver's reply, calls the page as
 * the table or the user would, runs the main loop until the list or a request shows the effect,
 * and then reads the model, the views or the recorded requests. The statistics manager, the
 * banner, the settings and the shell registry are shared by the process, so the fixtures reset
 * what they use. Replies stay in force until replaced, so a reply has to be set before the call
 * that fetches it.
 */
#include "Scenes/Feed/QVFallsViewController.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include <nlohmann/json.hpp>

#include "App/API/Models/HistoryItem.h"
#include "App/API/Models/QVFeedResponse.h"
#include "App/API/Models/QVUserinfoModel.h"
#include "App/API/QVSettings.h"
#include "App/API/QVUserSession.h"
#include "App/AppDelegate.h"
#include "App/GlobalSingleton.h"
#include "App/QVRevealViewController.h"
#include "App/QVShellRegistry.h"
#include "App/View/QVClickHereRefreshCell.h"
#include "App/View/QVNetworkErrorView.h"
#include "Scenes/Favorite/QVCollectedAidsManager.h"
#include "Scenes/Favorite/QVFavorModel.h"
#include "Scenes/Feed/QVFallsItemCell.h"
#include "Scenes/Feed/QVMessageHUD.h"
#include "Scenes/History/QVHistoryController1.h"
#include "Scenes/Login/QVAuthorizeCoordinator.h"
#include "Scenes/Login/QVInitialLoginViewController.h"
#include "Scenes/Player/QVPlayerViewController.h"
#include "Scenes/Player/QVWebViewController.h"
#include "Scenes/Stat/QVStatManager.h"
#include "Scenes/VideoDetail/QVPreviewController.h"
#include "devserver/DevServer.h"
#include "platform/coredata/CoreDataStack.h"
#include "platform/coredata/ManagedObjectContext.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/Reachability.h"
#include "platform/sdk/WeiboSDK.h"
#include "platform/uikit/MBProgressHUD.h"
#include "platform/uikit/MFMessageComposeViewController.h"
#include "platform/uikit/MJRefreshHeader.h"
#include "platform/uikit/TextLayout.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UIWindow.h"
#include "platform/vendor/UMeng.h"
#include "platform/webview/PageWebView.h"
#include "tests/Scenes/Share/ShareAppsTestSupport.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"

namespace {

using detail_test::runMainLoopUntil;

// A recommendation or category reply of `count` cards whose ids start with `prefix`.
std::string feedReply(const std::string& prefix, int count, const std::string& reid = "r") {
    // Card i gets the id <prefix><i> and one video named <id>_v1. A count of 0 still gives an
    // items array, an empty one, which the page treats differently from an unreadable reply.
    auto items = nlohmann::json::array();
    for (int i = 0; i < count; ++i) {
        items.push_back({{"id", prefix + std::to_string(i)},
                         {"title", prefix + " 标题"},
                         {"sub_title", "副标题"},
                         {"description", "简介"},
                         {"videos", {{{"gvid", prefix + std::to_string(i) + "_v1"}}}}});
    }
    // The bucket is derived from reid, so a reply with reid "r2" carries the bucket "b-r2".
    return nlohmann::json{{"status", "200"}, {"reid", reid}, {"bucket", "b-" + reid}, {"items", items}}
        .dump();
}

// The records of one type the statistics manager was handed.
std::vector<QVStatRecord> statRecords(int type) {
    std::vector<QVStatRecord> out;
    for (const auto& record : QVStatManager::defaultStat().records) {
        if (record.type == type) {
            out.push_back(record);
        }
    }
    return out;
}

// Gives the types in the order they were recorded, which lets a test check the sequence of reports
// as well as their number.
std::vector<int> statTypes() {
    std::vector<int> out;
    for (const auto& record : QVStatManager::defaultStat().records) {
        out.push_back(record.type);
    }
    return out;
}

// An application delegate with its side-menu container at the key window's root, as the feed pages find
// them after launch.
// The shell's side-menu container around an empty first page: with the screens registered (as tests
// that ran before may have left them) the first page would be a feed of its own, reporting beside the
// page under test.
class ShellWithReveal {
  public:
    // The menu is taken out of the registry by the last member initialiser, before the body calls
    // reveal(), so the container is built without it.
    ShellWithReveal()
        : delegate(std::make_shared<AppDelegate>()),
          window(std::make_shared<UIWindow>(CGRect{0, 0, 375, 667})),
          registeredMenu(std::exchange(QVShellRegistry::shared().menu, nullptr)) {
        UIApplication::sharedApplication().setDelegate(delegate);
        window->setRootViewController(delegate->reveal());
        window->makeKeyAndVisible();
    }
    // Takes the window off screen and the delegate off the application, then hands back the menu
    // that was registered before, so later tests find the registry as it was.
    ~ShellWithReveal() {
        window->setHidden(true);
        UIApplication::sharedApplication().setDelegate(nullptr);
        QVShellRegistry::shared().menu = std::move(registeredMenu);
    }
    std::shared_ptr<AppDelegate> delegate;
    std::shared_ptr<UIWindow> window;
    std::function<std::shared_ptr<QVShellMenu>()> registeredMenu;
};

// The banner belongs to an object shared by the process and may outlast the page that showed it.
// strip() is null when no banner is there.
void dismissBanner() {
    if (auto strip = QVMessageHUD::shared().strip()) {
        strip->removeFromSuperview();
    }
}

// Tests built on this call the page's methods directly and use the main loop for what arrives
// later. reply() swaps the answer of one path, loadedPage() gives a page past its first load, and
// ids() makes the list easy to compare.
class FeedPage : public ::testing::Test {
  protected:
    void SetUp() override {
        detail_test::useDetailBundle();
        server().clearRequests();
        server().clearOverrides();
        dismissBanner();
        // Otherwise the first appearance of a page would send the records of an application start
        // and add them to those a test counts.
        GlobalSingleton::setIsJustStartUp(false);
        QVStatManager::defaultStat().reset();
        MobClick::reset();
    }
    void TearDown() override {
        server().clearOverrides();
        // The error view test changes the network status and the request timeout, and both would
        // go on affecting later tests.
        Reachability::setNetworkStatus(ReachableViaWiFi);
        QVSettings::set(QVSettings::kGetRequestTimeout, std::nullopt);
        dismissBanner();
    }

    DevServer& server() { return detail_test::server(); }

    void reply(const std::string& path, std::string body) {
        DevServer::Override o;
        o.body = std::move(body);
        o.contentType = "application/json";
        server().setOverride(path, o);
    }

    // A recommendation page of channel 3 whose first load has been taken in, its banner dismissed. The
    // page is one card high, so that the table itself displays no row that starts a prefetch.
    std::shared_ptr<QVFallsViewController> loadedPage(std::int64_t type = 1) {
        auto page = std::make_shared<QVFallsViewController>();
        // Channel and sub-category are set before view() loads the page, since that starts the
        // first request. Type 1 asks /tovik/rec and type 2 asks /tovik/filter.
        page->channelId = 3;
        page->subCategoryType = type;
        page->subCategoryId = 7;
        page->view()->setFrame(CGRect{0, 0, 375, 100});
        page->viewWillAppear(false);
        // isFirstAppear turns false when the first reply has been taken in. Draining the main
        // queue then lets work queued by that reply finish before the banner is removed.
        EXPECT_TRUE(runMainLoopUntil([&] { return !page->isFirstAppear; }));
        detail_test::drainMainQueue();
        dismissBanner();
        return page;
    }

    size_t requestCount(const std::string& path) { return server().requestsFor(path).size(); }

    std::vector<std::string> ids(QVFallsViewController& page) {
        std::vector<std::string> out;
        for (const auto& item : page.feedModel->items) {
            // The marker is an item in the same list as the cards, so it counts in items.size()
            // and has a section of its own.
            out.push_back(QVFallsViewController::isMarker(*item) ? "marker" : item->id);
        }
        return out;
    }
};

TEST_F(FeedPage, FirstLoadShowsTheChannelsCardsWithBannerButNoMarker) {
    auto page = loadedPage();
    EXPECT_EQ(QVMessageHUD::shared().label()->text(), "10条新推荐");
    // The first load leaves the list at the top, whereas a pull-down leaves it at -64.
    EXPECT_EQ(page->tableView->contentOffset().y, 0);
    ASSERT_EQ(page->feedModel->items.size(), 10u);
    EXPECT_EQ(page->feedModel->items[0]->id, "a130");
    EXPECT_EQ(page->feedModel->reid, "rec-r1");
    EXPECT_EQ(page->feedModel->bucket, "rec-b1");
    EXPECT_EQ(page->tableView->numberOfSections(), 10);
    EXPECT_EQ(page->tableView->numberOfRowsInSection(0), 1);
    for (const auto& item : page->feedModel->items) {
        EXPECT_FALSE(QVFallsViewController::isMarker(*item));
        EXPECT_TRUE(item->formatedDescription.has_value());
    }
    auto query = detail_test::decodeQuery(server().requestsFor("/tovik/rec").at(0).query);
    EXPECT_EQ(query["cid"], "3");
    EXPECT_EQ(query["area"], "rec_0703");
    // Twice the 375 points of the page's width.
    EXPECT_EQ(query["width"], "750");
}

TEST_F(FeedPage, PullDownPutsNewCardsOnTopWithBannerAndTheMarkerAsNinthRow) {
    auto page = loadedPage();
    reply("/tovik/rec", feedReply("n", 8, "r2"));
    page->startReq(false);
    // 8 new cards, the marker and the 10 old cards make 19.
    ASSERT_TRUE(runMainLoopUntil([&] { return page->feedModel->items.size() == 19; }));
    auto rows = ids(*page);
    EXPECT_EQ(rows[0], "n0");
    EXPECT_EQ(rows[7], "n7");
    EXPECT_EQ(rows[8], "marker");
    EXPECT_EQ(rows[9], "a130");
    EXPECT_EQ(page->feedModel->reid, "r2");
    ASSERT_NE(QVMessageHUD::shared().label(), nullptr);
    EXPECT_EQ(QVMessageHUD::shared().label()->text(), "8条新推荐");
    EXPECT_EQ(page->tableView->contentOffset().y, -64);

    // The next pull-down moves the single marker below the newest cards.
    dismissBanner();
    reply("/tovik/rec", feedReply("m", 2, "r3"));
    page->startReq(false);
    // The old marker is taken out and one is put in again: 19 - 1 + 2 + 1 = 21.
    ASSERT_TRUE(runMainLoopUntil([&] { return page->feedModel->items.size() == 21; }));
    rows = ids(*page);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "marker"), 1);
    // The marker keeps to index 8 however many cards are new. With two new cards the rows are m0,
    // m1, n0 to n5, then the marker, then n6.
    EXPECT_EQ(rows[8], "marker");
    EXPECT_EQ(rows[0], "m0");
}

TEST_F(FeedPage, MarkerGoesToTheEndOfAShortList) {
    reply("/tovik/rec", feedReply("s", 2));
    auto page = loadedPage();
    ASSERT_EQ(page->feedModel->items.size(), 2u);
    reply("/tovik/rec", feedReply("t", 1));
    page->startReq(false);
    // Three cards are too few for a marker at index 8, so it goes to the end: 1 + 2 + 1 = 4.
    ASSERT_TRUE(runMainLoopUntil([&] { return page->feedModel->items.size() == 4; }));
    EXPECT_EQ(ids(*page), (std::vector<std::string>{"t0", "s0", "s1", "marker"}));
}

// The three bodies are a good reply without cards, an error status that does carry a card, and
// text that is not JSON. In each case the cards and the reid of the last good reply must stay.
TEST_F(FeedPage, EmptyOrUnreadableRecommendationRepliesChangeNothing) {
    auto page = loadedPage();
    for (const char* body : {R"({"status":"200","reid":"x","items":[]})",
                             R"({"status":"500","items":[{"id":"z"}]})", "<html>"}) {
        SCOPED_TRACE(body);
        reply("/tovik/rec", body);
        auto before = requestCount("/tovik/rec");
        page->startReq(false);
        // As the list is expected not to change, waiting on it would prove nothing. The request
        // count shows that the service was asked, and the progress view going away shows that the
        // reply was handled.
        ASSERT_TRUE(
            runMainLoopUntil([&] { return requestCount("/tovik/rec") > before && page->feedRequest; }));
        detail_test::drainMainQueue();
        // The reply is handled on the main queue after it arrives; wait until the progress view has gone.
        ASSERT_TRUE(runMainLoopUntil([&] {
            auto hud = MBProgressHUD::HUDForView(page->view());
            return !hud || !hud->isShowing();
        }));
        EXPECT_EQ(page->feedModel->items.size(), 10u);
        EXPECT_EQ(page->feedModel->reid, "rec-r1");
    }
}

// The count is read from the banner text itself: a text that starts with 0 is replaced by a
// message that there is nothing new.
TEST_F(FeedPage, BannerSaysSomethingElseWhenNothingIsNew) {
    auto page = loadedPage();
    page->showPromptToast("0条新推荐");
    EXPECT_EQ(QVMessageHUD::shared().label()->text(), "暂无更新，休息一会");
    dismissBanner();
    page->showPromptToast("3条新推荐");
    EXPECT_EQ(QVMessageHUD::shared().label()->text(), "3条新推荐");
}

TEST_F(FeedPage, PullUpAppendsAndDropsTheMarker) {
    auto page = loadedPage();
    reply("/tovik/rec", feedReply("n", 2));
    page->startReq(false);
    ASSERT_TRUE(runMainLoopUntil([&] { return page->feedModel->items.size() == 13; }));
    reply("/tovik/rec", feedReply("u", 3));
    // Stands for a prefetched page still waiting to be shown. A pull-up of its own must discard
    // it, not append it.
    page->LoadMoreItems = {std::make_shared<QVFeedItem>()};
    page->startReq(true);
    // 13 rows less the marker plus 3 new cards make 15; with the waiting item it would be 16.
    ASSERT_TRUE(runMainLoopUntil([&] { return page->feedModel->items.size() == 15; }));
    auto rows = ids(*page);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "marker"), 0);
    EXPECT_EQ(rows.back(), "u2");
    EXPECT_TRUE(page->LoadMoreItems.empty());
}

// Prefetching has two steps. Near the end the next page is fetched into LoadMoreItems without
// touching the list, and closer to the end those cards are moved into it.
TEST_F(FeedPage, PrefetchStartsSixFromTheEndAndShowsTwoFromTheEndOnce) {
    reply("/tovik/rec", feedReply("p", 20));
    auto page = loadedPage();
    ASSERT_EQ(page->feedModel->items.size(), 20u);
    reply("/tovik/rec", feedReply("q", 4));
    auto before = requestCount("/tovik/rec");
    // With 20 cards the last section is 19, and 19 - 6 = 13 is still too early; section 14 is the
    // first to start a request.
    page->preReload(NSIndexPath(13, 0));
    EXPECT_EQ(requestCount("/tovik/rec"), before);
    page->preReload(NSIndexPath(14, 0));
    ASSERT_TRUE(runMainLoopUntil([&] { return page->LoadMoreItems.size() == 4; }));
    EXPECT_EQ(page->feedModel->items.size(), 20u);
    // Section 18 of 20 is close enough to the end to show the waiting cards: 20 + 4 = 24.
    page->preReload(NSIndexPath(18, 0));
    ASSERT_EQ(page->feedModel->items.size(), 24u);
    EXPECT_EQ(page->feedModel->items[20]->id, "q0");
    EXPECT_EQ(page->tableView->numberOfSections(), 24);
    // Showing the same place again does not append the same cards twice.
    page->preReload(NSIndexPath(22, 0));
    EXPECT_EQ(page->feedModel->items.size(), 24u);
    EXPECT_EQ(page->feedModel->reid, "r");
}

// By distance alone sections 1 to 6 would qualify here, since 6 - 6 = 0. The list is too short for
// prefetching, so showing any of its rows sends no request.
TEST_F(FeedPage, ShortListsArePrefetchedNever) {
    reply("/tovik/rec", feedReply("p", 7));
    auto page = loadedPage();
    auto before = requestCount("/tovik/rec");
    for (long s = 0; s < 7; ++s) {
        page->preReload(NSIndexPath(s, 0));
    }
    detail_test::drainMainQueue();
    EXPECT_EQ(requestCount("/tovik/rec"), before);
}

TEST_F(FeedPage, AfterADeleteThePrefetchedPageIsShownAtOnce) {
    reply("/tovik/rec", feedReply("p", 10));
    auto page = loadedPage();
    reply("/tovik/rec", feedReply("d", 3));
    // With this flag set the fetched cards do not wait in LoadMoreItems for a scroll; they join
    // the list on arrival, 10 + 3 = 13, and the flag is cleared.
    page->isDeleCellPreRequest = true;
    page->autoLoadMoreRequest();
    ASSERT_TRUE(runMainLoopUntil([&] { return page->feedModel->items.size() == 13; }));
    EXPECT_FALSE(page->isDeleCellPreRequest);
    detail_test::drainMainQueue();
    EXPECT_EQ(page->tableView->numberOfSections(), 13);
}

// A category list is asked for by sub-category, so cid is 7 and not the channel's 3. The first
// request has no reid, and later ones send the reid of the reply before them.
TEST_F(FeedPage, CategoryListPagesWithPageNumberAndReid) {
    reply("/tovik/filter", feedReply("c", 4, "f1"));
    auto page = loadedPage(2);
    ASSERT_EQ(page->feedModel->items.size(), 4u);
    EXPECT_EQ(requestCount("/tovik/rec"), 0u);
    auto first = detail_test::decodeQuery(server().requestsFor("/tovik/filter").at(0).query);
    EXPECT_EQ(first["pn"], "1");
    EXPECT_EQ(first["cid"], "7");
    EXPECT_EQ(first.count("reid"), 0u);

    reply("/tovik/filter", feedReply("e", 4, "f2"));
    page->startReq(true);
    ASSERT_TRUE(runMainLoopUntil([&] { return page->feedModel->items.size() == 8; }));
    page->startReq(true);
    ASSERT_TRUE(runMainLoopUntil([&] { return requestCount("/tovik/filter") >= 3; }));
    auto third = detail_test::decodeQuery(server().requestsFor("/tovik/filter").at(2).query);
    EXPECT_EQ(third["pn"], "3");
    // The third request carries the reid of the second reply, the latest one held when it was
    // sent.
    EXPECT_EQ(third["reid"], "f2");
    // Waits for the third page itself, not just its request, so that no load is still running when
    // the pull-down starts.
    ASSERT_TRUE(runMainLoopUntil([&] { return page->feedModel->items.size() == 12; }));

    // A pull-down with cards replaces the list; an empty one keeps it.
    reply("/tovik/filter", feedReply("g", 2, "f3"));
    page->startReq(false);
    ASSERT_TRUE(runMainLoopUntil([&] { return page->feedModel->items.size() == 2; }));
    reply("/tovik/filter", feedReply("h", 0, "f4"));
    page->startReq(false);
    // The new reid is the sign that the empty reply was handled. Unlike a recommendation list, a
    // category list takes the reid of an empty reply and still keeps its cards.
    ASSERT_TRUE(runMainLoopUntil([&] { return page->feedModel->reid == "f4"; }));
    EXPECT_EQ(ids(*page), (std::vector<std::string>{"g0", "g1"}));
}

TEST_F(FeedPage, FailedFirstLoadShowsTheErrorViewOfItsKind) {
    struct Case {
        const char* name;
        NetworkStatus network;
        bool timeOut;
        QVNetworkErrorType expected;
    };
    // The first two rows fail in the same way, by running out of time, and differ only in the
    // network status: without a network the page says so, whatever the request's error was.
    const Case cases[] = {
        {"time-out", ReachableViaWiFi, true, QVNetworkErrorType::Timeout},
        {"no network", NotReachable, true, QVNetworkErrorType::Not},
        {"connection cut", ReachableViaWiFi, false, QVNetworkErrorType::Error},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DevServer::Override o;
        if (c.timeOut) {
            // The reply is held back for 3 seconds while the request gives up after 0.3, so the
            // time-out comes first.
            QVSettings::set(QVSettings::kGetRequestTimeout, std::string("0.3"));
            o.delaySeconds = 3;
        } else {
            QVSettings::set(QVSettings::kGetRequestTimeout, std::nullopt);
            o.body = feedReply("x", 3);
            // The body would be a good reply, but the connection is closed before its first byte,
            // which gives an error other than a time-out.
            o.cutAfterBytes = 0;
        }
        server().setOverride("/tovik/rec", o);
        Reachability::setNetworkStatus(c.network);
        // Loading the view is enough to start the first request; viewWillAppear is not called
        // here.
        auto page = std::make_shared<QVFallsViewController>();
        page->view()->setFrame(CGRect{0, 0, 375, 667});
        ASSERT_TRUE(runMainLoopUntil([&] { return page->netErrorView && page->netErrorView->superview(); }));
        EXPECT_EQ(page->netErrorView->networkType(), c.expected);
        EXPECT_TRUE(page->feedModel->items.empty());

        // Its refresh loads the first page again, and a reply with cards takes the view away.
        Reachability::setNetworkStatus(ReachableViaWiFi);
        server().clearOverride("/tovik/rec");
        QVSettings::set(QVSettings::kGetRequestTimeout, std::nullopt);
        // The first pair of brackets fetches the handler, the second runs it, as a touch on the
        // refresh button would.
        page->netErrorView->refreshHandler()();
        ASSERT_TRUE(runMainLoopUntil([&] { return page->feedModel->items.size() == 10; }));
        EXPECT_EQ(page->netErrorView->superview(), nullptr);
    }
}

// The cards are marked while the reply is taken in. The marks then live in the items, so the
// session and the store can be closed before the checks.
TEST_F(FeedPage, CardsOfTheLocalFavouritesAreMarked) {
    ASSERT_TRUE(CoreDataStack::setupWithStoreNamed("FeedFavourites.sqlite"));
    ASSERT_TRUE(QVUserSession::storeText(R"({"token":"feed-marks","userId":12})"));
    QVCollectedAidsManager::sharedInstance()->insertItems({"film2"});
    auto page = loadedPage();
    QVUserSession::clear();
    CoreDataStack::cleanUp();
    for (const auto& item : page->feedModel->items) {
        EXPECT_EQ(item->isCollected, item->id == "film2") << item->id;
    }
}

TEST_F(FeedPage, RowsAreOneCardPerSectionWithMarkerAndCardHeights) {
    auto page = loadedPage();
    auto& items = page->feedModel->items;
    auto marker = std::make_shared<QVFeedItem>();
    marker->title = QVFallsViewController::kMarkerTitle;
    // The marker goes in by hand at index 1, so sections 0 and 2 are cards. The table must be
    // reloaded afterwards, or it would go on with the old number of sections.
    items.insert(items.begin() + 1, marker);
    items[0]->charactersIntro = "主演";
    items[2]->charactersIntro.clear();
    page->tableView->reloadData();
    auto& table = *page->tableView;
    EXPECT_EQ(page->heightForRowAtIndexPath(table, NSIndexPath(1, 0)).value(), 28);
    double card = QVFallsItemCell::templateHeight();
    EXPECT_EQ(card, 314);
    // A card with a line about its cast is 7 points higher: 314 + 7 = 321. Without that text it
    // keeps the template's height.
    EXPECT_EQ(page->heightForRowAtIndexPath(table, NSIndexPath(0, 0)).value(), card + 7);
    EXPECT_EQ(page->heightForRowAtIndexPath(table, NSIndexPath(2, 0)).value(), card);
    EXPECT_EQ(page->heightForFooterInSection(table, 0).value(), 10);
    auto markerCell = page->cellForRowAtIndexPath(table, NSIndexPath(1, 0));
    EXPECT_EQ(markerCell->className(), "QVClickHereRefreshCell");
    EXPECT_EQ(markerCell->selectionStyle, UITableViewCellSelectionStyle::None);
    auto cardCell =
        std::dynamic_pointer_cast<QVFallsItemCell>(page->cellForRowAtIndexPath(table, NSIndexPath(2, 0)));
    ASSERT_NE(cardCell, nullptr);
    EXPECT_EQ(cardCell->albumID, items[2]->id);
    EXPECT_FALSE(cardCell->dislikeBtn->isHidden());
    // The tag holds the card's section, which is how a button's action can tell which card it
    // belongs to.
    EXPECT_EQ(cardCell->shareBtn->tag, 2);

    // The same row is asked for again after the type changes: a category list offers no dislike
    // button.
    page->subCategoryType = 2;
    cardCell =
        std::dynamic_pointer_cast<QVFallsItemCell>(page->cellForRowAtIndexPath(table, NSIndexPath(2, 0)));
    EXPECT_TRUE(cardCell->dislikeBtn->isHidden());
}

TEST_F(FeedPage, ACardShowsItsPosterOnceTheLoaderBroughtIt) {
    auto page = loadedPage();
    auto& table = *page->tableView;
    auto cell =
        std::dynamic_pointer_cast<QVFallsItemCell>(page->cellForRowAtIndexPath(table, NSIndexPath(0, 0)));
    ASSERT_NE(cell, nullptr);
    ASSERT_EQ(cell->albumID, "a130");
    // The cell comes back before its picture does. An image without pixels does not count, so the
    // wait ends when real picture data is there.
    ASSERT_TRUE(runMainLoopUntil([&] {
        auto poster = cell->posterView->image();
        return poster && poster->hasPixels();
    })) << "the poster never came";
    // The devserver's upright poster, not the placeholder.
    EXPECT_EQ(cell->posterView->image()->pixelWidth(), 240);
    EXPECT_EQ(cell->posterView->image()->pixelHeight(), 320);
}

// What the cards the table lays out show of their card: the subtitle on one line, the tag only for a
// card with a label, and the episode label at the poster's lower right corner on its tag picture.
TEST_F(FeedPage, CardsShowTheirSubtitleOnOneLineAndTheirTagOnlyWithALabel) {
    auto items = nlohmann::json::array();
    // The first card has a label and a subtitle with line breaks, a tab and outer blanks. The
    // second has an empty label, which must count as no label.
    items.push_back({{"id", "c0"},
                     {"title", "有标签"},
                     {"sub_title", "  第一行\r\n第二行\t "},
                     {"label", "独播"},
                     {"mark", "第130集"}});
    items.push_back(
        {{"id", "c1"}, {"title", "无标签"}, {"sub_title", "一行"}, {"label", ""}, {"mark", "HD"}});
    reply("/tovik/rec",
          nlohmann::json{{"status", "200"}, {"reid", "r"}, {"bucket", "b"}, {"items", items}}.dump());
    auto page = loadedPage();
    // loadedPage() makes the view 100 points high, too low for two cards. It has to grow and be
    // laid out before the table has a cell for the second section.
    page->view()->setFrame(CGRect{0, 0, 375, 667});
    page->view()->layoutIfNeeded();
    page->tableView->layoutIfNeeded();
    auto cellOf = [&](long section) {
        auto cell = std::dynamic_pointer_cast<QVFallsItemCell>(
            page->tableView->cellForRowAtIndexPath(NSIndexPath(section, 0)));
        if (cell) {
            cell->layoutIfNeeded();
        }
        return cell;
    };
    auto tagged = cellOf(0);
    auto plain = cellOf(1);
    ASSERT_NE(tagged, nullptr);
    ASSERT_NE(plain, nullptr);
    ASSERT_EQ(tagged->albumID, "c0");
    ASSERT_EQ(plain->albumID, "c1");

    // Line breaks go without leaving a blank between the two parts, and blanks and tabs at either
    // end are cut off.
    EXPECT_EQ(tagged->descriptionLb->text(), "第一行第二行");
    EXPECT_EQ(plain->descriptionLb->text(), "一行");

    EXPECT_FALSE(tagged->categoryLb->isHidden());
    EXPECT_FALSE(tagged->categoryBgImgv->isHidden());
    EXPECT_EQ(tagged->categoryLb->frame().origin.x, 17);
    EXPECT_EQ(tagged->categoryLb->frame().origin.y, 11);
    EXPECT_TRUE(plain->categoryLb->isHidden());
    EXPECT_TRUE(plain->categoryBgImgv->isHidden());

    for (const auto& cell : {tagged, plain}) {
        auto poster = cell->posterView->frame();
        auto mark = cell->episoNumLb->frame();
        auto tag = cell->episoNumLbBgView->frame();
        SCOPED_TRACE(cell->albumID);
        EXPECT_GT(mark.size.width, 0);
        // The episode text ends 3 points inside the poster's right edge. Its background is 3
        // points wider and starts 1.5 further left, so it stands out by 1.5 on both sides, and it
        // ends 1 point above the poster's lower edge.
        EXPECT_DOUBLE_EQ(mark.origin.x + mark.size.width, poster.origin.x + poster.size.width - 3);
        EXPECT_EQ(mark.origin.y, 195);
        EXPECT_DOUBLE_EQ(tag.size.width, mark.size.width + 3);
        EXPECT_DOUBLE_EQ(tag.origin.x, mark.origin.x - 1.5);
        EXPECT_DOUBLE_EQ(tag.origin.y + tag.size.height, poster.origin.y + poster.size.height - 1);
    }
}

TEST_F(FeedPage, TappingTheMarkerReloadsTheFirstPage) {
    auto page = loadedPage();
    reply("/tovik/rec", feedReply("n", 2));
    page->startReq(false);
    ASSERT_TRUE(runMainLoopUntil([&] { return page->feedModel->items.size() == 13; }));
    auto navigation = UINavigationController::create(page);
    // With the native player on, a tap on a card would push a player. The navigation stack staying
    // at one page therefore shows that these taps were not taken for a card.
    UserDefaults::standardUserDefaults()->setBool(true, "QVACCompleteKey");
    auto before = requestCount("/tovik/rec");
    // items.size() is one past the last section; a tap there is ignored and must not read beyond
    // the list.
    page->didSelectRowAtIndexPath(*page->tableView, NSIndexPath(page->feedModel->items.size(), 0));
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    ASSERT_EQ(ids(*page)[8], "marker");
    page->didSelectRowAtIndexPath(*page->tableView, NSIndexPath(8, 0));
    ASSERT_TRUE(runMainLoopUntil([&] { return requestCount("/tovik/rec") > before; }));
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

TEST_F(FeedPage, ExposureRecordListsAlbumCategoryAndVideoIdsInListOrder) {
    reply("/tovik/rec", R"({"status":"200","reid":"rr","bucket":"bb","items":[
        {"id":"a1","category_id":2,"videos":[{"gvid":"v1"},{"gvid":"v9"}]},
        {"id":"a2","category_id":4,"videos":[{"gvid":"v2"}]},
        {"id":"a3","category_id":1}]})");
    auto page = loadedPage();
    // The first load may have reported cards already, so the count starts afresh here.
    QVStatManager::defaultStat().records.clear();
    page->uploadRecommendItems(page->feedModel->items);
    auto records = statRecords(QVStatManager::kRecordRecommend);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].value("aid"), "a1,a2,a3");
    EXPECT_EQ(records[0].value("cid"), "2,4,1");
    // The list takes the first video of each card. The third card has none and leaves an empty
    // place, hence the trailing comma, which keeps the three lists in step by position.
    EXPECT_EQ(records[0].value("vid"), "v1,v2,");
    EXPECT_EQ(records[0].value("bucket"), "bb");
    EXPECT_EQ(records[0].value("seid"), "rr");
    EXPECT_EQ(records[0].value("pageid"), "00S002001_3");
    QVStatManager::defaultStat().isMJRefresh = true;
    // An empty list sends no record, but the refresh flag is cleared all the same.
    page->uploadRecommendItems({});
    EXPECT_EQ(statRecords(QVStatManager::kRecordRecommend).size(), 1u);
    EXPECT_FALSE(QVStatManager::defaultStat().isMJRefresh);
}

TEST_F(FeedPage, FirstAppearanceAfterLaunchSendsTheStartUpRecordsThenPageViews) {
    // The page asks the side-menu container whether it is in view before it reports a page view,
    // so the shell must be up before the page appears.
    ShellWithReveal shell;
    GlobalSingleton::setIsJustStartUp(true);
    reply("/tovik/rec", feedReply("e", 5));
    auto page = std::make_shared<QVFallsViewController>();
    page->view()->setFrame(CGRect{0, 0, 375, 100});
    page->viewWillAppear(false);
    // The first appearance uses the flag up, so the start-up records go out once per launch.
    EXPECT_FALSE(GlobalSingleton::isJustStartUp());
    // Types 7 and 5 and the first record of type 1 belong to the start of the application; the
    // last one, with acode 3, is the page view.
    ASSERT_EQ(statTypes(), (std::vector<int>{7, 5, 1, 1}));
    const auto& records = QVStatManager::defaultStat().records;
    EXPECT_TRUE(records[0].tracker);
    EXPECT_FALSE(records[1].tracker);
    EXPECT_EQ(records[2].value("acode"), "1");
    EXPECT_EQ(records[3].value("acode"), "3");
    EXPECT_EQ(records[3].value("pageid"), "00S002001");

    // The first reply reports its first two cards, in their order.
    ASSERT_TRUE(runMainLoopUntil([&] { return !page->isFirstAppear; }));
    // The page is 100 points high, and of the five cards in the reply the first two are reported.
    auto exposure = statRecords(QVStatManager::kRecordRecommend);
    ASSERT_EQ(exposure.size(), 1u);
    EXPECT_EQ(exposure[0].value("aid"), "e0,e1");
    EXPECT_EQ(exposure[0].value("vid"), "e0_v1,e1_v1");
    EXPECT_EQ(exposure[0].value("pageid"), "00S002001");

    page->viewWillDisappear(false);
    auto ends = MobClick::state().records;
    ASSERT_FALSE(ends.empty());
    EXPECT_EQ(ends.back().kind, "page end");
    EXPECT_EQ(ends.back().name, "Mob_recmand");

    // A later appearance reports the waiting cards and a page view only.
    QVStatManager::defaultStat().records.clear();
    page->viewWillAppear(false);
    // The cards not yet reported go first, then the page view. No start-up records come this time,
    // as the flag is gone.
    EXPECT_EQ(statTypes(), (std::vector<int>{QVStatManager::kRecordRecommend, 1}));
    EXPECT_EQ(QVStatManager::defaultStat().records.back().value("acode"), "3");
    detail_test::drainMainQueue();
    dismissBanner();
}

TEST_F(FeedPage, AppearanceWithTheSideMenuOpenSendsOnlyTheStartUpRecords) {
    ShellWithReveal shell;
    auto content = shell.delegate->reveal()->contentViewController;
    ASSERT_TRUE(content);
    auto frame = content->view()->frame();
    // Moving the content right by the width of the menu is what an open side menu looks like to
    // the page.
    frame.origin.x = QVRevealViewController::menuWidth;
    content->view()->setFrame(frame);
    GlobalSingleton::setIsJustStartUp(true);
    auto page = std::make_shared<QVFallsViewController>();
    page->statUpload();
    // One record fewer than with the menu closed: the page view is left out, as the page is not in
    // front. The second call sends nothing, because the start-up flag has been used up as well.
    EXPECT_EQ(statTypes(), (std::vector<int>{7, 5, 1}));
    QVStatManager::defaultStat().records.clear();
    page->statUpload();
    EXPECT_TRUE(QVStatManager::defaultStat().records.empty());
}

TEST_F(FeedPage, PageViewIdsFollowChannelAndSubCategory) {
    ShellWithReveal shell;
    struct Case {
        std::int64_t channel;
        std::int64_t subCategory;
        const char* pageId;
    };
    // Channel 0 ignores the sub-category, and sub-category 1 adds nothing to channel 2, while 7
    // adds _7. Channel 5 has no page id and reports a dash.
    for (const auto& c :
         {Case{0, 7, "00S002001"}, Case{2, 7, "00S002001_1_7"}, Case{2, 1, "00S002001_1"}, Case{5, 1, "-"}}) {
        auto page = std::make_shared<QVFallsViewController>();
        page->channelId = c.channel;
        page->subCategoryId = c.subCategory;
        page->statUpload();
        ASSERT_FALSE(QVStatManager::defaultStat().records.empty());
        // The page view is the last record of a call, so back() finds it whatever was recorded
        // before.
        EXPECT_EQ(QVStatManager::defaultStat().records.back().value("pageid"), c.pageId) << c.channel;
    }
}

TEST_F(FeedPage, AfterAPullDownTheEndOfAScrollReportsTheVisibleCards) {
    auto page = loadedPage();
    // A card without a cast line takes 314 points and a footer of 10, so two take 648 and the
    // third begins just inside the 700 points shown here.
    page->view()->setFrame(CGRect{0, 0, 375, 700});
    page->view()->layoutIfNeeded();
    auto& stat = QVStatManager::defaultStat();
    stat.records.clear();
    reply("/tovik/rec", feedReply("n", 3, "r2"));
    // Goes through the header, as a finger would, since that is what sets isMJRefresh; the tests
    // that call startReq directly skip this step.
    page->header->beginRefreshing();
    EXPECT_TRUE(stat.isMJRefresh);
    ASSERT_TRUE(runMainLoopUntil([&] { return page->feedModel->items.size() == 14; }));
    detail_test::drainMainQueue();
    dismissBanner();
    // After a pull-down the report waits for the list to come to rest: 3 new cards, the marker and
    // 10 old ones are loaded, yet nothing has been reported.
    EXPECT_TRUE(statRecords(QVStatManager::kRecordRecommend).empty());
    auto events = MobClick::state().records;
    EXPECT_TRUE(std::any_of(events.begin(), events.end(),
                            [](const auto& r) { return r.kind == "event" && r.name == "feed_down_load"; }));

    // Brings the first card to the top edge, so the three new cards are the visible ones when the
    // scroll ends.
    page->tableView->setContentOffset(CGPoint{0, 0}, false);
    page->scrollViewDidEndDecelerating(*page->tableView);
    EXPECT_FALSE(stat.isMJRefresh);
    auto records = statRecords(QVStatManager::kRecordRecommend);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].value("aid"), "n0,n1,n2");
    EXPECT_EQ(records[0].value("seid"), "r2");

    // Cards already reported are not reported again.
    page->scrollViewDidEndDragging(*page->tableView, false);
    EXPECT_EQ(statRecords(QVStatManager::kRecordRecommend).size(), 1u);
}

// The same end of a scroll as in the test above, but on a page of type 2, whose cards are not
// reported as recommendations.
TEST_F(FeedPage, ScrollingACategoryListReportsNothing) {
    reply("/tovik/filter", feedReply("c", 4, "f1"));
    auto page = loadedPage(2);
    page->view()->setFrame(CGRect{0, 0, 375, 700});
    QVStatManager::defaultStat().records.clear();
    page->scrollViewDidEndDecelerating(*page->tableView);
    EXPECT_TRUE(statRecords(QVStatManager::kRecordRecommend).empty());
}

// A reply of cards of the given kinds as the service numbers them: {content_type (1 album, 2 video, 6 live),
// rec_type (1 album, 2 video), first video address}.
std::string cardsReply(const std::vector<std::tuple<int, int, std::string>>& cards) {
    auto items = nlohmann::json::array();
    for (size_t i = 0; i < cards.size(); ++i) {
        auto [content, rec, url] = cards[i];
        std::string id = "k" + std::to_string(i);
        nlohmann::json item{{"id", id},
                            {"title", "卡片" + std::to_string(i)},
                            {"category_id", 2},
                            {"category_name", "电影"},
                            {"source", "orvu"},
                            {"image", "/p.jpg"},
                            {"content_type", content},
                            {"rec_type", rec}};
        // An empty address leaves the videos out altogether, so such a card has neither a video id
        // nor an address.
        if (!url.empty()) {
            item["videos"] = {{{"gvid", id + "_v"}, {"url", url}}};
        }
        items.push_back(item);
    }
    return nlohmann::json{{"status", "200"}, {"reid", "rk"}, {"bucket", "bk"}, {"items", items}}.dump();
}

TEST_F(FeedPage, WithTheNativePlayerOffEveryCardOpensTheWebPageAndIsWrittenToTheHistory) {
    // A tap writes to the history, so a store has to be open before the first one.
    ASSERT_TRUE(CoreDataStack::setupWithStoreNamed("FeedWebHistory.sqlite"));
    std::string page0 = server().baseURL() + "/dev/page/h5-a130";
    reply("/tovik/rec", cardsReply({{1, 1, page0},
                                    {6, 1, "https://127.0.0.1/live.html"},
                                    {1, 1, "file:///etc/passwd"},
                                    {2, 2, "javascript:alert(1)"},
                                    {1, 1, ""}}));
    auto page = loadedPage();
    auto navigation = UINavigationController::create(page);
    // A missing flag counts as switched off, so no value has to be set.
    UserDefaults::standardUserDefaults()->removeObjectForKey("QVACCompleteKey");
    // The list page passes the address on unchanged, whatever its scheme; it is the web page that
    // decides what to load.
    std::vector<std::string> opened{page0, "https://127.0.0.1/live.html", "file:///etc/passwd",
                                    "javascript:alert(1)", ""};
    std::vector<std::shared_ptr<QVWebViewController>> webPages;
    for (long section = 0; section < 5; ++section) {
        SCOPED_TRACE(section);
        auto depth = navigation->viewControllers().size();
        page->didSelectRowAtIndexPath(*page->tableView, NSIndexPath(section, 0));
        ASSERT_EQ(navigation->viewControllers().size(), depth + 1);
        auto web = std::dynamic_pointer_cast<QVWebViewController>(navigation->viewControllers().back());
        ASSERT_NE(web, nullptr);
        EXPECT_EQ(web->url, opened[static_cast<size_t>(section)]);
        EXPECT_EQ(web->title(), "卡片" + std::to_string(section));
        webPages.push_back(web);
    }
    // The page itself loads only web addresses, and reports an empty one.
    for (size_t refused : {2u, 3u, 4u}) {
        // The web page starts loading with its view, so the view has to be loaded before an empty
        // list of addresses means anything.
        webPages[refused]->loadViewIfNeeded();
        EXPECT_TRUE(webPages[refused]->webView()->loadedURLs().empty()) << refused;
    }
    auto errors = statRecords(QVStatManager::kRecordError);
    // Of the three addresses that are not loaded, only the empty one is reported as an error.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].value("errcode"), "a0409");

    // A history row is found by the card's id. Opening a card on the web counts as watching
    // episode 1, and the category name becomes the label.
    auto rows = HistoryItem::findByRecordID(*CoreDataStack::defaultContext(), "k0");
    ASSERT_EQ(rows.size(), 1u);
    auto record = rows[0]->history();
    EXPECT_EQ(record->playEpisode, 1);
    EXPECT_EQ(record->episodeNum, 1);
    EXPECT_EQ(record->label, "电影");
    EXPECT_EQ(record->channelId, "2");
    EXPECT_EQ(record->source, "orvu");
    ASSERT_EQ(record->videos.size(), 1u);
    EXPECT_EQ(record->videos[0]->id, "k0_v");
    EXPECT_TRUE(record->recordDate.has_value());
    for (const char* id : {"k1", "k2", "k3", "k4"}) {
        EXPECT_EQ(HistoryItem::findByRecordID(*CoreDataStack::defaultContext(), id).size(), 1u) << id;
    }
    // Without a user nothing goes to the server.
    EXPECT_EQ(requestCount("/tovik/syncplayrecord"), 0u);
    CoreDataStack::cleanUp();
}

TEST_F(FeedPage, WithTheNativePlayerOnACardOpensThePlayerWithItsPlayRequest) {
    reply("/tovik/rec", cardsReply({{1, 1, "http://127.0.0.1/a.html"},
                                    {2, 2, "http://127.0.0.1/v.html"},
                                    {1, 2, "http://127.0.0.1/b.html"},
                                    {6, 1, "http://127.0.0.1/l.html"}}));
    auto page = loadedPage();
    auto navigation = UINavigationController::create(std::make_shared<UIViewController>());
    // The page sits on top of a plain root, so a player can be pushed over it and popped again
    // after each tap.
    navigation->pushViewController(page, false);
    UserDefaults::standardUserDefaults()->setBool(true, "QVACCompleteKey");
    auto& stat = QVStatManager::defaultStat();
    stat.records.clear();
    // Taps a card and gives back the request of the player it opened, or nothing when no page was
    // pushed. The player is popped at once, so the next tap starts from the same stack.
    auto tap = [&](long section) -> std::optional<QVDetailsParameterData> {
        auto depth = navigation->viewControllers().size();
        page->didSelectRowAtIndexPath(*page->tableView, NSIndexPath(section, 0));
        if (navigation->viewControllers().size() == depth) {
            return std::nullopt;
        }
        auto player = std::dynamic_pointer_cast<QVPlayerViewController>(navigation->viewControllers().back());
        navigation->popViewControllerAnimated(false);
        return player ? player->parameterData : std::nullopt;
    };

    auto album = tap(0);
    ASSERT_TRUE(album.has_value());
    EXPECT_EQ(album->gaid, "k0");
    EXPECT_EQ(album->gvid, "k0_v");
    EXPECT_EQ(album->cid, 2);
    EXPECT_EQ(album->seid, "rk");
    EXPECT_EQ(album->bucket, "bk");
    EXPECT_EQ(album->source, "orvu");
    EXPECT_EQ(album->refPageId, "00S002001");
    EXPECT_EQ(album->type, QVFeedItemContentType::Album);
    EXPECT_FALSE(album->isForcePlayCur);
    auto clicks = statRecords(QVStatManager::kRecordPageClick);
    // The page click names the card by its rank, counted from 0, and by the ids of its album and
    // first video.
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].value("pageid"), "00S002001_3");
    EXPECT_EQ(clicks[0].value("rank"), "0");
    EXPECT_EQ(clicks[0].value("aid"), "k0");
    EXPECT_EQ(clicks[0].value("vid"), "k0_v");
    EXPECT_EQ(clicks[0].value("cid"), "2");
    EXPECT_EQ(clicks[0].value("bucket"), "bk");
    EXPECT_GT(stat.beginTime, 0);

    auto video = tap(1);
    ASSERT_TRUE(video.has_value());
    // A video card sends no album id. It opens the player but adds no page click, so the count
    // stays at 1.
    EXPECT_EQ(video->gaid, "");
    EXPECT_EQ(video->type, QVFeedItemContentType::Video);
    EXPECT_FALSE(video->isForcePlayCur);
    EXPECT_EQ(statRecords(QVStatManager::kRecordPageClick).size(), 1u);

    auto albumOfAVideo = tap(2);
    ASSERT_TRUE(albumOfAVideo.has_value());
    // This card is an album recommended for one of its videos (content 1, recommendation 2), so
    // the player is told to play that very video.
    EXPECT_TRUE(albumOfAVideo->isForcePlayCur);

    EXPECT_FALSE(tap(3).has_value()) << "a live card opens nothing";
    EXPECT_EQ(statRecords(QVStatManager::kRecordPageClick).size(), 2u);
}

TEST_F(FeedPage, PageClicksCarryTheChannelPageIdAndTheSubCategoryOfACategoryList) {
    struct Case {
        std::int64_t channel;
        std::int64_t type;
        const char* pageId;
    };
    // Unlike a page view, a page click goes by the type: type 2 appends the sub-category, even to
    // the dash of a channel without a page id, and type 1 leaves it out.
    for (const auto& c :
         {Case{0, 1, "00S002001"}, Case{2, 2, "00S002001_1_7"}, Case{5, 1, "-"}, Case{5, 2, "-_7"}}) {
        auto page = std::make_shared<QVFallsViewController>();
        page->channelId = c.channel;
        page->subCategoryType = c.type;
        page->subCategoryId = 7;
        page->pageClickUpload(3, "b", "2", "a", "v");
        EXPECT_EQ(QVStatManager::defaultStat().records.back().value("pageid"), c.pageId) << c.channel;
    }
}

// Card buttons: a page of cards whose buttons the tests press as the cell does (the card's section set
// first), with the local favourites in a store of their own.
class FeedCardButtons : public FeedPage {
  protected:
    void SetUp() override {
        // The base class comes first here and last in TearDown, so the store and the user exist
        // only inside the time in which the feed fixture is ready.
        FeedPage::SetUp();
        ASSERT_TRUE(CoreDataStack::setupWithStoreNamed("FeedCardButtons.sqlite"));
        QVCollectedAidsManager::sharedInstance()->clearDB();
        QVFavorModel::shared().reset();
        auto user = std::make_shared<QVUserinfoModel>();
        // With a token there is a logged-in user, and a favour goes straight to the service. One
        // test removes the user again to see the login instead.
        user->token = "t";
        GlobalSingleton::setupUserinfo(user);
    }
    void TearDown() override {
        GlobalSingleton::setupUserinfo(nullptr);
        QVFavorModel::shared().reset();
        CoreDataStack::cleanUp();
        FeedPage::TearDown();
    }

    // Presses a button the way a cell does: the section goes into the tag and into
    // selectedIndexPath before the action runs. Handing in a button keeps its selected state,
    // which decides whether a favour is added or removed; without one a fresh, unselected button
    // is used.
    std::shared_ptr<UIButton> press(QVFallsViewController& page, long section,
                                    void (QVFallsViewController::*action)(UIControl&),
                                    std::shared_ptr<UIButton> button = nullptr) {
        if (!button) {
            button = UIButton::buttonWithType(UIButtonType::Custom);
        }
        button->tag = section;
        // indexPathForRow takes the row first and the section second, the other way round from the
        // NSIndexPath constructor used elsewhere in these tests.
        page.selectedIndexPath = NSIndexPath::indexPathForRow(0, section);
        (page.*action)(*button);
        return button;
    }

    // Gives an empty text while no toast is showing, so it can be polled from a wait.
    std::string toast(QVFallsViewController& page) {
        auto hud = MBProgressHUD::HUDForView(page.view());
        return hud && hud->isShowing() ? hud->label()->text() : std::string();
    }

    bool stored(const std::string& aid) { return QVCollectedAidsManager::sharedInstance()->isItemExsit(aid); }

    // As a member it is built before SetUp runs and taken down after TearDown, so the side-menu
    // container is there for the whole test.
    ShellWithReveal shell;
};

TEST_F(FeedCardButtons, FavourAddsTheCardAndMarksEveryCardOfItsAlbum) {
    reply("/tovik/rec", cardsReply({{1, 1, "http://127.0.0.1/a.html"}, {6, 1, "http://127.0.0.1/l.html"}}));
    auto page = loadedPage();
    // A second card with the same id k0, put at index 2, to see that the mark follows the album
    // and not just the pressed card.
    auto twin = std::make_shared<QVFeedItem>(*page->feedModel->items[0]);
    page->feedModel->items.push_back(twin);
    reply("/tovik/addcollection", R"({"code":"0"})");

    // A live card takes no favour.
    auto live = press(*page, 1, &QVFallsViewController::favorButtonAction);
    EXPECT_FALSE(live->isSelected());

    auto button = press(*page, 0, &QVFallsViewController::favorButtonAction);
    // The button changes with the press, before the service has answered; the stored id follows
    // once the reply is in.
    EXPECT_TRUE(button->isSelected());
    ASSERT_TRUE(runMainLoopUntil([&] { return stored("k0"); }));
    detail_test::drainMainQueue();
    EXPECT_TRUE(button->isSelected());
    EXPECT_TRUE(page->feedModel->items[0]->isCollected);
    EXPECT_TRUE(twin->isCollected);
    EXPECT_FALSE(page->feedModel->items[1]->isCollected);
    auto requests = server().requestsFor("/tovik/addcollection");
    ASSERT_EQ(requests.size(), 1u) << "the live card sent nothing";
    auto query = detail_test::decodeQuery(requests[0].query);
    EXPECT_EQ(query["aid"], "k0");
    EXPECT_EQ(query["vid"], "k0_v");
    EXPECT_EQ(query["cid"], "2");
    EXPECT_EQ(query["type"], "1");
    EXPECT_EQ(query["seid"], "rk");
    EXPECT_EQ(query["bucket"], "bk");
    EXPECT_EQ(query["source"], "orvu");
    // Two presses, two events: the press on the live card is counted although it sends no request.
    auto events = MobClick::state().records;
    EXPECT_EQ(
        std::count_if(events.begin(), events.end(), [](const auto& r) { return r.name == "feed_fav_btn"; }),
        2);
}

TEST_F(FeedCardButtons, AFailedFavourTakesTheMarkBackAndSaysSo) {
    reply("/tovik/rec", cardsReply({{1, 1, "http://127.0.0.1/a.html"}}));
    auto page = loadedPage();
    // An error code, a reply without a code and text that is not JSON all count as failed. The
    // button is selected by the press and has to fall back.
    for (const char* answer : {R"({"code":"500"})", R"({"message":"no code"})", "<html>"}) {
        SCOPED_TRACE(answer);
        reply("/tovik/addcollection", answer);
        auto button = press(*page, 0, &QVFallsViewController::favorButtonAction);
        ASSERT_TRUE(runMainLoopUntil([&] { return !button->isSelected(); }));
        EXPECT_EQ(toast(*page), "收藏失败");
        EXPECT_FALSE(stored("k0"));
    }
}

TEST_F(FeedCardButtons, RemovingAFavourCountsZeroAndTwoAsDone) {
    reply("/tovik/rec", cardsReply({{1, 1, "http://127.0.0.1/a.html"}}));
    auto page = loadedPage();
    QVCollectedAidsManager::sharedInstance()->insertItem("k0");
    ASSERT_TRUE(stored("k0"));

    reply("/tovik/removecollection", R"({"code":"1"})");
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    // A selected button means the card is already a favourite, so this press asks for its removal.
    button->setSelected(true);
    press(*page, 0, &QVFallsViewController::favorButtonAction, button);
    // Waits for the toast, since the selected state at the end is the same as at the start and
    // could not show that the answer has come.
    ASSERT_TRUE(runMainLoopUntil([&] { return toast(*page) == "取消失败"; }));
    EXPECT_TRUE(button->isSelected());
    EXPECT_TRUE(stored("k0"));

    // The code is compared as a number: "00002" counts as 2, which is taken as done just like 0.
    reply("/tovik/removecollection", R"({"code":"00002"})");
    press(*page, 0, &QVFallsViewController::favorButtonAction, button);
    ASSERT_TRUE(runMainLoopUntil([&] { return !button->isSelected(); }));
    EXPECT_FALSE(stored("k0"));
    auto query = detail_test::decodeQuery(server().requestsFor("/tovik/removecollection").back().query);
    EXPECT_EQ(query["id"], "k0");
    EXPECT_EQ(query["type"], "1");
}

TEST_F(FeedCardButtons, FavourWhileLoggedOutAddsAfterTheLogin) {
    GlobalSingleton::setupUserinfo(nullptr);
    auto& registry = QVShellRegistry::shared();
    auto saved = registry.initialLoginScreen;
    // The press below creates the login screen through this entry, so the entry is put back right
    // after it.
    registry.initialLoginScreen = [] { return std::make_shared<QVInitialLoginViewController>(); };
    reply("/tovik/rec", cardsReply({{1, 1, "http://127.0.0.1/a.html"}}));
    // An add answered with this code counts as done, as the stored id at the end of the test
    // shows.
    reply("/tovik/addcollection", R"({"code":"20001"})");
    auto page = loadedPage();
    auto button = press(*page, 0, &QVFallsViewController::favorButtonAction);
    registry.initialLoginScreen = saved;
    EXPECT_FALSE(button->isSelected());
    // The delegate holds the login screen weakly; lock() gives a pointer, or null if no login is
    // on show.
    auto login = std::dynamic_pointer_cast<QVInitialLoginViewController>(shell.delegate->loginVC.lock());
    ASSERT_NE(login, nullptr) << "the login screen is shown";
    // A user logs in and the login screens close; what waited for the login goes on once they are gone.
    QVUserSession::storeText(R"({"token":"t","userId":7})");
    login->leftAction();
    // The test's own pointer would keep the login screen alive, and the waiting favour goes on
    // only when the screen is gone.
    login.reset();
    ASSERT_TRUE(runMainLoopUntil([&] { return button->isSelected(); }));
    ASSERT_TRUE(runMainLoopUntil([&] { return stored("k0"); }));
    EXPECT_TRUE(button->isSelected());
}

TEST_F(FeedCardButtons, ShareReportsTheCardAndOpensTheSheet) {
    reply("/tovik/rec", cardsReply({{1, 1, "http://127.0.0.1/a.html"}, {1, 2, "http://127.0.0.1/b.html"}}));
    auto page = loadedPage();
    press(*page, 1, &QVFallsViewController::shareButtonAction);
    // The page keeps the very item that was shared, not a copy, for the time when a platform is
    // picked from the sheet.
    EXPECT_EQ(page->shareFeed, page->feedModel->items[1]);
    ASSERT_TRUE(page->shareView);
    EXPECT_EQ(page->shareView->superview(), page->view());
    // The two reports travel on connections of their own; the second goes only once the first has
    // arrived, so the service sees them in the order of the presses.
    ASSERT_TRUE(runMainLoopUntil([&] { return server().requestsFor("/tovik/addshare").size() == 1; }));
    press(*page, 0, &QVFallsViewController::shareButtonAction);
    ASSERT_TRUE(runMainLoopUntil([&] { return server().requestsFor("/tovik/addshare").size() == 2; }));
    auto first = detail_test::decodeQuery(server().requestsFor("/tovik/addshare")[0].query);
    auto second = detail_test::decodeQuery(server().requestsFor("/tovik/addshare")[1].query);
    // The share type follows the recommendation kind: the second card is an album by content, but
    // it was recommended as a video.
    EXPECT_EQ(first["type"], "2") << "a video recommendation";
    EXPECT_EQ(second["type"], "1");
    EXPECT_EQ(first["vid"], "k1_v");
    EXPECT_EQ(first["aid"], "k1");
    EXPECT_EQ(first["cid"], "2");
    EXPECT_EQ(first["seid"], "rk");
    EXPECT_EQ(first["bucket"], "bk");
    EXPECT_EQ(first["source"], "orvu");
}

TEST_F(FeedCardButtons, ThePickedPlatformGetsItsTextLinkAndPicture) {
    reply("/tovik/rec", cardsReply({{1, 1, "http://127.0.0.1/a.html"}}));
    auto page = loadedPage();
    page->feedModel->items[0]->description = "一部好片";
    // A picture the service does not have: the share goes on with the application's own.
    page->feedModel->items[0]->image = server().baseURL() + "/pictures/none.jpg";
    press(*page, 0, &QVFallsViewController::shareButtonAction);
    share_apps_test::OutsideApps apps("wxfeedshare", "1105550009", "3550009");
    // The pasteboard is shared by the process. Type 7 copies the link, and its wait would end at
    // once on a text left from before.
    UIPasteboard::generalPasteboard().reset();
    const std::pair<int, std::string> cases[] = {{1, "我在Palvue免费观看《卡片0》,邀请你一起来看看!"},
                                                 {5, "我在Palvue免费观看《卡片0》,邀请你一起来看看!"},
                                                 {2, "一部好片"},
                                                 {3, "我正在免费观看《卡片0》,邀请你一起来看看!"},
                                                 {7, ""}};
    const std::string linkEnd = "/tovik/share?id=k0&type=1";
    for (const auto& [shareType, description] : cases) {
        // A lambda cannot capture a structured binding in C++17, so the type gets a plain variable
        // of its own.
        const int type = shareType;
        SCOPED_TRACE(type);
        apps.fresh();
        page->shareView->chooseItem(type);
        std::string link;
        if (type == 7) {
            ASSERT_TRUE(
                runMainLoopUntil([] { return UIPasteboard::generalPasteboard().string().has_value(); }));
            link = *UIPasteboard::generalPasteboard().string();
        } else {
            ASSERT_TRUE(runMainLoopUntil([&] { return share_apps_test::receivedByApp(type).has_value(); }));
            // What the app received is title, description and link, in this order. Type 5 has a
            // single line of text, which travels as the title.
            auto received = *share_apps_test::receivedByApp(type);
            link = received[2];
            if (type == 2) {
                EXPECT_EQ(received[0], "卡片0");
                EXPECT_EQ(WeiboSDK::messageRequests().back().message.mediaObject->description, description);
            } else if (type == 5) {
                EXPECT_EQ(received[0], description);
            } else {
                EXPECT_EQ(received[0], "卡片0");
                EXPECT_EQ(received[1], description);
            }
            // The page makes itself the receiver of the outcome. The cast turns its pointer into
            // that of the delegate base, whose address may differ from the page's own.
            EXPECT_EQ(QVAuthorizeCoordinator::shareResultDelegate().get(),
                      static_cast<QVShareDelegate*>(page.get()));
        }
        auto at = link.find(linkEnd);
        // Found, and ending exactly where the link ends: the link must finish with the card's id
        // and type and have nothing after them.
        EXPECT_NE(at, std::string::npos) << link;
        EXPECT_EQ(at + linkEnd.size(), link.size()) << link;
    }
    UIPasteboard::generalPasteboard().reset();
}

TEST_F(FeedCardButtons, EveryTargetReachesItsAppWithTheCardsTextsAndLink) {
    reply("/tovik/rec", cardsReply({{1, 1, "http://127.0.0.1/a.html"}}));
    auto page = loadedPage();
    page->feedModel->items[0]->description = "一部好片";
    page->feedModel->items[0]->image = server().baseURL() + "/pictures/none.jpg";
    // Type 6 presents a message composer, and the page has to be in a window for that.
    auto shareWindow = std::make_shared<UIWindow>(CGRect{0, 0, 375, 667});
    shareWindow->setRootViewController(page);
    shareWindow->makeKeyAndVisible();
    share_apps_test::OutsideApps apps("wxfeedshare", "1105550002", "3550002");
    apps.fresh();
    UIPasteboard::generalPasteboard().reset();
    press(*page, 0, &QVFallsViewController::shareButtonAction);
    const std::string link = server().baseURL() + "/tovik/share?id=k0&type=1";
    const std::string invitation = "我在Palvue免费观看《卡片0》,邀请你一起来看看!";
    const std::string recommendation = "我正在免费观看《卡片0》,邀请你一起来看看!";

    // What the target's app received last, as title, description and link; none while it got nothing.
    auto received = [&](int type) -> share_apps_test::Received {
        switch (type) {
            case 6: {
                auto composer = std::dynamic_pointer_cast<MFMessageComposeViewController>(
                    page->presentedViewController());
                if (!composer) {
                    return std::nullopt;
                }
                return std::array<std::string, 3>{"", composer->body, ""};
            }
            case 7: {
                auto copied = UIPasteboard::generalPasteboard().string();
                if (!copied) {
                    return std::nullopt;
                }
                return std::array<std::string, 3>{"", "", *copied};
            }
            default:
                return share_apps_test::receivedByApp(type, true);
        }
    };
    struct Case {
        int type;
        std::array<std::string, 3> expected;
    };
    const Case cases[] = {
        {1, {"卡片0", invitation, link}},
        // Moments shows one line: the invitation as the title.
        {5, {invitation, "", link}},
        {2, {"卡片0", "我在Palvue免费观看《卡片0》" + link + "【分享来自@Palvue官网】", link}},
        {3, {"卡片0", recommendation, link}},
        {4, {"卡片0", recommendation, link}},
        {6, {"", "卡片0\"" + link + "\"观看.【分享来自@Palvue】", ""}},
        {7, {"", "", link}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // Forgets what the apps received for the case before, so the wait cannot end on an old
        // message.
        apps.fresh();
        page->shareView->chooseItem(c.type);
        ASSERT_TRUE(runMainLoopUntil([&] { return received(c.type).has_value(); }));
        EXPECT_EQ(*received(c.type), c.expected);
    }
    // The composer of case 6 is still presented and has to go before the window is hidden.
    page->dismissViewControllerAnimated(false);
    shareWindow->setHidden(true);
    UIPasteboard::generalPasteboard().reset();
}

// The share callbacks are called directly, without an app. Types 1 and 5 are two targets of the
// same app, so both messages name it.
TEST_F(FeedCardButtons, ShareOutcomesAreToldInAToast) {
    auto page = loadedPage();
    page->shareCompleteWithResult(true);
    EXPECT_EQ(toast(*page), "分享成功");
    page->shareCompleteWithResult(false);
    EXPECT_EQ(toast(*page), "分享失败");
    page->appNotInstalledForShareType(1);
    EXPECT_EQ(toast(*page), "抱歉，您未安装微信客户端");
    page->appNotSupportedForShareType(5);
    EXPECT_EQ(toast(*page), "当前微信版本过低，暂不能支持分享");
}

TEST_F(FeedPage, DeletingACardRemovesItsSectionAndTellsTheServiceOnlyForAlbumsAndVideos) {
    const auto cards = cardsReply({{1, 1, "http://127.0.0.1/a.html"},
                                   {6, 1, "http://127.0.0.1/l.html"},
                                   {2, 2, "http://127.0.0.1/v.html"}});
    reply("/tovik/rec", cards);
    auto page = loadedPage();
    reply("/tovik/dislike", "ok");
    // Deletes this near the end start a prefetch; an empty next page keeps the list as the deletes leave it.
    reply("/tovik/rec", cardsReply({}));
    page->deleteDataButtonAction("k1");
    EXPECT_EQ(ids(*page), (std::vector<std::string>{"k0", "k2"}));
    // The section goes together with the item; the two numbers have to match after each delete, as
    // the table has one section per item.
    EXPECT_EQ(page->tableView->numberOfSections(), 2);
    page->deleteDataButtonAction("k2");
    // Two deletes and one request: the live card was removed from the list without a word to the
    // service.
    ASSERT_TRUE(runMainLoopUntil([&] { return requestCount("/tovik/dislike") == 1; }));
    auto query = detail_test::decodeQuery(server().requestsFor("/tovik/dislike")[0].query);
    EXPECT_EQ(query["id"], "k2_v") << "a video recommendation names its video";
    EXPECT_EQ(query["type"], "2");
    // The delete near the end has started a prefetch. It has to be over before the next steps, or
    // its reply could mix with theirs.
    ASSERT_TRUE(runMainLoopUntil([&] { return !page->isDeleCellPreRequest; }));
    // An id no longer in the list changes nothing.
    page->deleteDataButtonAction("gone");
    EXPECT_EQ(ids(*page), (std::vector<std::string>{"k0"}));

    // The last card gone, the first page is asked for again.
    reply("/tovik/rec", cards);
    auto before = requestCount("/tovik/rec");
    page->deleteDataButtonAction("k0");
    ASSERT_TRUE(runMainLoopUntil([&] { return requestCount("/tovik/rec") > before; }));
    // Waits until the reload has filled the list again, so that neither its reply nor its banner
    // is left for the next test.
    ASSERT_TRUE(runMainLoopUntil([&] { return !page->feedModel->items.empty(); }));
    detail_test::drainMainQueue();
    dismissBanner();
}

TEST_F(FeedPage, DeletesNearTheEndStartOnePrefetchThatIsShownAtOnce) {
    reply("/tovik/rec", feedReply("p", 20));
    auto page = loadedPage();
    reply("/tovik/dislike", "ok");
    reply("/tovik/rec", feedReply("q", 4));
    auto before = requestCount("/tovik/rec");
    // Of 20 cards the last index is 19, and a delete has to lie beyond 19 - 6 = 13 to start a
    // prefetch; p12 at index 12 does not.
    page->deleteDataButtonAction("p12");
    EXPECT_FALSE(page->isDeleCellPreRequest) << "12 is below 19 - 6";
    EXPECT_FALSE(QVStatManager::defaultStat().isMJRefresh);
    // With p12 gone there are 19 cards and p14 has moved to index 13, beyond 18 - 6 = 12, so this
    // delete starts the prefetch.
    page->deleteDataButtonAction("p14");
    EXPECT_TRUE(page->isDeleCellPreRequest);
    EXPECT_TRUE(QVStatManager::defaultStat().isMJRefresh);
    page->deleteDataButtonAction("p17");
    page->deleteDataButtonAction("p18");
    // Four deletes leave 16 cards and the prefetch adds 4. The two later deletes find the flag set
    // and start no request of their own.
    ASSERT_TRUE(runMainLoopUntil([&] { return page->feedModel->items.size() == 16 + 4; }));
    detail_test::drainMainQueue();
    EXPECT_EQ(requestCount("/tovik/rec"), before + 1);
    EXPECT_EQ(page->tableView->numberOfSections(), 20);
    EXPECT_EQ(page->feedModel->items.back()->id, "q3");
    EXPECT_FALSE(page->isDeleCellPreRequest);
    auto events = MobClick::state().records;
    EXPECT_EQ(
        std::count_if(events.begin(), events.end(), [](const auto& r) { return r.name == "feed_del_btn"; }),
        4);
}

TEST_F(FeedPage, AFirmPressPreviewsTheAlbumAndPressingOnOpensThePlayerWithTheSameRequest) {
    reply("/tovik/rec", cardsReply({{1, 2, "http://127.0.0.1/a.html"},
                                    {2, 2, "http://127.0.0.1/v.html"},
                                    {6, 1, "http://127.0.0.1/l.html"}}));
    auto page = loadedPage();
    // Three cards of about 324 points each need 972, so at this height all three have a cell whose
    // frame can be read.
    page->view()->setFrame(CGRect{0, 0, 375, 1100});
    page->view()->layoutIfNeeded();
    page->feedModel->items[0]->episoLatest = "12";
    auto navigation = UINavigationController::create(std::make_shared<UIViewController>());
    navigation->pushViewController(page, false);
    // There is a previewing context only if the table was registered for previews when the page
    // loaded.
    ASSERT_TRUE(page->previewingContext);
    auto& context = *page->previewingContext;
    auto cellFrame = [&](long section) {
        return page->tableView->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, section))->frame();
    };
    // The middle of a cell is a point that surely belongs to its row and to no footer.
    auto centre = [&](long section) {
        auto frame = cellFrame(section);
        return CGPoint{frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2};
    };

    auto album = std::dynamic_pointer_cast<QVPreviewController>(context.pressAt(centre(0)));
    ASSERT_NE(album, nullptr);
    EXPECT_EQ(context.sourceRect, cellFrame(0));
    ASSERT_TRUE(album->parameterData);
    // An album's preview leaves source, bucket, seid and page id empty, whereas the video further
    // down carries its source.
    const auto& request = *album->parameterData;
    EXPECT_EQ(request.gaid, "k0");
    EXPECT_EQ(request.gvid, "k0_v");
    EXPECT_EQ(request.cid, 2);
    EXPECT_EQ(request.type, QVFeedItemContentType::Album);
    EXPECT_EQ(request.source, "");
    EXPECT_EQ(request.bucket, "");
    EXPECT_EQ(request.seid, "");
    EXPECT_EQ(request.refPageId, "");
    EXPECT_EQ(request.episoLatest, "12");
    EXPECT_TRUE(request.isForcePlayCur);

    auto video = std::dynamic_pointer_cast<QVPreviewController>(context.pressAt(centre(1)));
    ASSERT_TRUE(video && video->parameterData);
    EXPECT_EQ(video->parameterData->gaid, "");
    EXPECT_EQ(video->parameterData->source, "orvu");
    EXPECT_FALSE(video->parameterData->isForcePlayCur);
    EXPECT_EQ(context.pressAt(centre(2)), nullptr) << "a live card gives no preview";
    // A press below the last row finds no cell and must give no preview.
    EXPECT_EQ(context.pressAt(CGPoint{10, 5000}), nullptr) << "no row there";

    // Pressing on hands the preview to the page, which opens the player with the same request, so
    // the album id, the latest episode and the order to play that video all carry over.
    context.commit(album);
    auto player = std::dynamic_pointer_cast<QVPlayerViewController>(navigation->viewControllers().back());
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(player->parameterData);
    EXPECT_EQ(player->parameterData->gaid, "k0");
    EXPECT_EQ(player->parameterData->episoLatest, "12");
    EXPECT_TRUE(player->parameterData->isForcePlayCur);
    navigation->popViewControllerAnimated(false);
}

TEST_F(FeedPage, TheTableIsRegisteredForPreviewsOnceAndOnlyWherePressureIsSensed) {
    auto& capability = UIViewControllerPreviewing::deviceCapability();
    auto& registrations = UIViewControllerPreviewing::registrations();
    struct Case {
        const char* system;
        UIForceTouchCapability atLoad;
        int expected;
    };
    // Able at load registers at once; unable at load registers on the first change of traits after
    // the device becomes able. On system 8.4 neither leads to a registration.
    for (const auto& c : {Case{"9.3", UIForceTouchCapability::Available, 1},
                          Case{"9.3", UIForceTouchCapability::Unavailable, 1},
                          Case{"8.4", UIForceTouchCapability::Available, 0}}) {
        SCOPED_TRACE(std::string(c.system) +
                     (c.atLoad == UIForceTouchCapability::Available ? " able" : " unable"));
        UIDevice::currentDevice().systemVersion = c.system;
        capability = c.atLoad;
        // auto makes a copy here although registrations is a reference, so the difference taken
        // later is the number added in this round.
        auto before = registrations;
        auto page = loadedPage();
        EXPECT_EQ(page->registedPreview, c.atLoad == UIForceTouchCapability::Available && c.expected == 1);
        capability = UIForceTouchCapability::Available;
        // Called twice on purpose: the second change must not register the table again.
        page->traitCollectionDidChange(page->traitCollection());
        page->traitCollectionDidChange(page->traitCollection());
        EXPECT_EQ(registrations - before, c.expected);
        EXPECT_EQ(page->registedPreview, c.expected == 1);
    }
    UIDevice::currentDevice().systemVersion = "9.3";
}

TEST(FeedPageIds, ChannelsWithoutAPageIdReportADash) {
    // The last part of the id is not the channel number: channels 1 and 2 have each other's
    // number, and 16 has 8. A channel without an entry, such as 5 or -1, gives a dash.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "00S002001"},   {1, "00S002001_2"},  {2, "00S002001_1"}, {3, "00S002001_3"},
        {4, "00S002001_4"}, {16, "00S002001_8"}, {5, "-"},           {-1, "-"}};
    for (const auto& [channel, id] : cases) {
        EXPECT_EQ(QVFallsViewController::pageIdForChannel(channel), id) << channel;
    }
}

TEST(FeedDescription, CutsTextToTheWidthWithAnEllipsis) {
    NSTextAttributes attributes;
    attributes.font = UIFont::systemFontOfSize(11);
    attributes.lineSpacing = 4.2;
    auto width = [&](const std::string& text) {
        // Measured in a very wide box, so the text stays on one line and the result is its full
        // width.
        return boundingRectWithSize(text, CGSize{1000000, 15}, attributes).size.width;
    };
    const std::string text = "一段很长很长的简介文字，远远超过一行能放下的宽度，需要截断";
    EXPECT_EQ(QVFallsViewController::omitWithContent("短", 200), "短");
    // A limit equal to the text's width does not cut it; one point less, the last limit of the
    // loop, does.
    EXPECT_EQ(QVFallsViewController::omitWithContent(text, width(text)), text);
    for (double limit : {30.0, 80.0, width(text) - 1}) {
        SCOPED_TRACE(limit);
        auto cut = QVFallsViewController::omitWithContent(text, limit);
        ASSERT_GE(cut.size(), 3u);
        EXPECT_EQ(cut.substr(cut.size() - 3), "...");
        EXPECT_LE(width(cut), limit);
        // rfind from position 0 finds the part before the dots only at the start, so the result is
        // the beginning of the text with nothing changed.
        EXPECT_EQ(text.rfind(cut.substr(0, cut.size() - 3), 0), 0u);
    }
    // When not even one character fits, the dots stand alone, though they are wider than the
    // limit.
    EXPECT_EQ(QVFallsViewController::omitWithContent(text, 1), "...");
}

}  // namespace

namespace {

// On a navigation stack whose translucent bar the page lies under, the first card starts below the bar,
// and after a pull-down the list rests at (0, -64) with its first card below the bar again.
TEST_F(FeedPage, UnderTheTranslucentBarTheFirstCardStartsBelowItAfterEveryLoad) {
    // loadedPage() is not used here, because the window has to give the page its size and its
    // appearance calls; the offset under the bar comes from that.
    auto page = std::make_shared<QVFallsViewController>();
    page->channelId = 3;
    auto navigation = UINavigationController::create(page);
    auto window = std::make_shared<UIWindow>(CGRect{0, 0, 375, 667});
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    ASSERT_TRUE(runMainLoopUntil([&] { return !page->isFirstAppear; }));
    detail_test::drainMainQueue();
    dismissBanner();
    double barBottom = CGRectGetMaxY(navigation->navigationBar()->frame());
    ASSERT_EQ(barBottom, 64);
    auto firstCardTop = [&] {
        // Layout runs first, as the row's rectangle is out of date until the table has been laid
        // out. It is then converted to the window, where the bar's frame can be compared with it.
        window->layoutIfNeeded();
        const auto& table = page->tableView;
        return CGRectGetMinY(
            table->convertRectToView(table->rectForRowAtIndexPath(NSIndexPath(0, 0)), window.get()));
    };
    // A grouped table's first section begins with a sliver of header.
    EXPECT_NEAR(firstCardTop(), barBottom, 0.5);

    reply("/tovik/rec", feedReply("n", 8, "r2"));
    page->header->beginRefreshing();
    // The 19 rows are there before the header has finished, and while it refreshes it still holds
    // the list lower than its place of rest.
    ASSERT_TRUE(runMainLoopUntil(
        [&] { return page->feedModel->items.size() == 19 && !page->header->isRefreshing(); }));
    // The header's way back to rest is an animation.
    RunLoop::main().advance(1);
    detail_test::drainMainQueue();
    dismissBanner();
    EXPECT_EQ(page->tableView->contentOffset().y, -64);
    EXPECT_NEAR(firstCardTop(), barBottom, 0.5);
    window->setHidden(true);
}

}  // namespace
