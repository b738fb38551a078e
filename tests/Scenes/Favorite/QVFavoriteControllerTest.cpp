// The favourites screen: the editable list on the favourites, with the devserver's favourites service.
#include "Scenes/Favorite/QVFavoriteController.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "App/API/Models/HistoryItem.h"
#include "App/API/Models/QVUserinfoModel.h"
#include "App/AppDelegate.h"
#include "App/GlobalSingleton.h"
#include "App/View/QVEditBar.h"
#include "Scenes/Favorite/QVCollectedAidsManager.h"
#include "Scenes/Favorite/QVFavorModel.h"
#include "Scenes/Favorite/QVFavorReplies.h"
#include "Scenes/History/QVHistoryController1.h"
#include "Scenes/History/QVListViews.h"
#include "Scenes/Player/QVPlayerViewController.h"
#include "Scenes/Player/QVWebViewController.h"
#include "Scenes/TopicDetail/QVSubjectViewController1.h"
#include "devserver/DevServer.h"
#include "platform/coredata/CoreDataStack.h"
#include "platform/coredata/ManagedObjectContext.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/MBProgressHUD.h"
#include "platform/uikit/MJRefreshFooter.h"
#include "platform/uikit/UINavigationController.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"

namespace {

// Builds the body of one page of favourites with ids p<first> to p<first+count-1>, so
// favouritesPage(50, 12) gives p50 to p61. The entries share one create_time and so fall on the
// same day.
std::string favouritesPage(int first, int count) {
    auto items = nlohmann::json::array();
    for (int i = first; i < first + count; ++i) {
        items.push_back(
            {{"id", "p" + std::to_string(i)}, {"content_type", 2}, {"create_time", "1765958400000"}});
    }
    return nlohmann::json{{"status", "200"}, {"items", items}}.dump();
}

// The favourites object, the devserver and the user defaults are shared by the whole process, so
// SetUp has to put them in a known state before a test and TearDown has to give them back.
class FavoriteListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        detail_test::useDetailBundle();
        server().clearRequests();
        server().clearOverrides();
        // The store must exist before its rows can be removed. With the history emptied, the
        // record that the tap test looks up can only be one written by that test.
        ASSERT_TRUE(CoreDataStack::setupWithStoreNamed("FavoriteList.sqlite"));
        CoreDataStack::defaultContext()->truncateAll<HistoryItem>();
        CoreDataStack::defaultContext()->saveAndWait();
        auto user = std::make_shared<QVUserinfoModel>();
        // Each test has a user of its own, so the favourites it changes are its own.
        user->userId = 41000 + ++serial_;
        user->token = "favlist" + std::to_string(serial_);
        GlobalSingleton::setupUserinfo(user);
        // The devserver gets the same token and user id as GlobalSingleton, so the requests the
        // app sends belong to a user the service knows.
        detail_test::openSession(*user->token, *user->userId);
        QVCollectedAidsManager::sharedInstance()->clearDB();
        // shared() hands out one object for the whole process. Rows held from an earlier test
        // would satisfy the wait in open() before the service had answered, so they are dropped
        // and a fresh load is asked for.
        favourites = QVFavoriteController::shared();
        favourites->items.clear();
        favourites->refreshFlag = true;
        // This flag decides what a tap opens: the native player while it is true, the web page
        // while it is false.
        UserDefaults::standardUserDefaults()->setBool(true, AppDelegate::QVACCompleteKey);
    }
    void TearDown() override {
        server().clearOverrides();
        GlobalSingleton::setupUserinfo(nullptr);
        UserDefaults::standardUserDefaults()->setBool(false, AppDelegate::QVACCompleteKey);
        CoreDataStack::cleanUp();
    }
    static DevServer& server() { return detail_test::server(); }
    void answer(const std::string& path, const std::string& body) {
        DevServer::Override reply;
        reply.body = body;
        server().setOverride(path, reply);
    }
    // Shows the list the way the app would, in a navigation stack and with the appearance call
    // made by hand, then waits for exactly this number of rows. The stack is kept in the fixture
    // because the tap test reads its top controller.
    void open(std::size_t rows) {
        list = std::make_shared<QVEditableViewController>(favourites);
        navigation = UINavigationController::create(list);
        list->view();
        list->viewWillAppear(false);
        ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return list->items().size() == rows; }));
    }
    // Row ids join the favourite's id and the number of its kind: album film2 becomes film2_1 and
    // video v77 becomes v77_2.
    std::vector<std::string> shownIds() const {
        std::vector<std::string> ids;
        for (const auto& item : list->items()) {
            ids.push_back(item->itemId());
        }
        return ids;
    }

    std::shared_ptr<QVFavoriteController> favourites;
    std::shared_ptr<QVEditableViewController> list;
    std::shared_ptr<UINavigationController> navigation;
    // Raised before use, so the first test runs as user 41001 with the token favlist1 and the
    // second as 41002 with favlist2.
    static inline int serial_ = 0;
};

TEST_F(FavoriteListTest, TheUsersFavouritesShowByDayAndTheirEpisodes) {
    open(3);
    EXPECT_EQ(list->title(), "收藏");
    EXPECT_EQ(shownIds(), (std::vector<std::string>{"orvu12_1", "orvu14_v1_2", "film2_1"}));
    // One entry per day section, holding its number of rows: three ones mean three favourites made
    // on three different days.
    EXPECT_EQ(list->sectionsInfo(), (std::vector<std::int64_t>{1, 1, 1}));
    EXPECT_EQ(list->items()[0]->itemLeftText(), "共12集（已完结）");
    EXPECT_EQ(list->items()[1]->itemLeftText(), std::nullopt) << "a video has no caption";
    EXPECT_EQ(list->items()[2]->itemLeftText(), "") << "a film's caption is empty";
    EXPECT_EQ(list->items()[0]->itemCategory(), "电视剧");
    auto sent = detail_test::decodeQuery(server().requestsFor("/tovik/collectionlist").back().query);
    // The first page starts at 0 and asks for 50. That limit is the reason a reply of 50 rows
    // counts as a full page in the paging test below.
    EXPECT_EQ(sent["start"], "0");
    EXPECT_EQ(sent["limit"], "50");
}

// A favourites page far longer than the service sends fails as too long: the list stops loading without
// rows (the entry at the end of the page is never read), and the next visit shows the user's favourites.
TEST_F(FavoriteListTest, AFiftyMegabytePageEndsTheLoadWithoutRows) {
    // Blanks between JSON tokens are legal, so this body is well formed and its length is what
    // makes it fail. The entry after the blanks would show up as a row if the page were read to
    // its end.
    answer("/tovik/collectionlist", R"({"status":"200","items":[)" + std::string(50 * 1000 * 1000, ' ') +
                                        R"({"id":"far","content_type":2}]})");
    // The list is set up by hand here, because open(0) would be content with the empty list before
    // a reply had come.
    list = std::make_shared<QVEditableViewController>(favourites);
    navigation = UINavigationController::create(list);
    list->view();
    list->viewWillAppear(false);
    // Both halves are needed: before the request goes out there may be no progress view yet, and
    // once it is out the load has ended only when the progress view is gone.
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] {
        return !server().requestsFor("/tovik/collectionlist").empty() &&
               !MBProgressHUD::HUDForView(list->view());
    }));
    EXPECT_TRUE(list->items().empty());
    server().clearOverride("/tovik/collectionlist");
    open(3);
}

TEST_F(FavoriteListTest, FavouritesAddedByThePlayerAndTheFeedShowAfterARefreshAndADeleteLeavesTheService) {
    open(3);
    // The play page adds through the favourite model, the feed through the favourites' own add.
    std::optional<std::string> added;
    // The handler writes to a local variable through a reference, so it must have run before the
    // test leaves this scope. The wait below sees to that, and an optional tells "not called yet"
    // from an empty code.
    QVFavorModel::shared().completeHandler = [&](const std::optional<std::string>& code, int) {
        added = code;
    };
    QVFavorItem album;
    album.contentType = QVFeedItemContentType::Album;
    album.favorId = "a130";
    album.aid = "a130";
    album.categoryId = 1;
    QVFavorModel::shared().addCollection(album);
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return added.has_value(); }));
    EXPECT_EQ(added, "0");
    QVFavorModel::shared().reset();
    std::optional<bool> fed;
    QVFavorItem video;
    video.contentType = QVFeedItemContentType::Video;
    video.favorId = "v77";
    video.vid = "v77";
    video.categoryId = 2;
    favourites->addFavor(video, [&](bool success) { fed = success; });
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return fed.has_value(); }));
    EXPECT_TRUE(*fed);

    // The list does not follow the two adds by itself in this test; it asks the service again and
    // gets the three original favourites plus the two new ones.
    list->updateItems(true);
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return list->items().size() == 5; }));
    auto shown = shownIds();
    ASSERT_EQ(list->sectionsInfo().front(), 2) << "both were made today";
    // Both new favourites belong to today and their order is not part of the test, so the first
    // two ids are sorted before they are compared. This sorts the copy, not the list.
    std::sort(shown.begin(), shown.begin() + 2);
    EXPECT_EQ(shown[0], "a130_1");
    EXPECT_EQ(shown[1], "v77_2");

    // The menu needs the real position of the album in the list, which the sorted copy no longer
    // tells.
    const long row = list->items()[0]->itemId() == "a130_1" ? 0 : 1;
    auto menu = list->menuForRowAtIndexPath(*list->tableView(), NSIndexPath(0, row));
    ASSERT_EQ(menu.size(), 1u);
    std::dynamic_pointer_cast<UIButton>(menu[0])->sendActionsForControlEvents(UIControlEventTouchUpInside);
    // The reload must not overtake the delete, or the service could still answer with the removed
    // favourite.
    ASSERT_TRUE(detail_test::runMainLoopUntil(
        [&] { return !server().requestsFor("/tovik/batchcollection").empty(); }));
    list->updateItems(true);
    // The row count alone would not do, since a delete takes its row out of the list at once. The
    // third list request, after the first load and the refresh, shows that the list has asked
    // again.
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] {
        return server().requestsFor("/tovik/collectionlist").size() >= 3 && list->items().size() == 4;
    }));
    shown = shownIds();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "a130_1"), 0) << "the service no longer holds it";
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "v77_2"), 1);
}

// A reply as long as the limit of 50 leaves the footer in place for more, and the 12 rows after it
// end the paging: 50 + 12 = 62.
TEST_F(FavoriteListTest, PagesFollowOneAnotherUntilAShortOne) {
    answer("/tovik/collectionlist", favouritesPage(0, 50));
    open(50);
    ASSERT_TRUE(list->footerRefreshView());
    // Both pages come from the same path, so the second body has to be in place before the footer
    // starts its request.
    answer("/tovik/collectionlist", favouritesPage(50, 12));
    list->footerRefreshView()->beginRefreshing();
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return list->items().size() == 62; }));
    auto sent = detail_test::decodeQuery(server().requestsFor("/tovik/collectionlist").back().query);
    // The next page starts at the number of rows already held.
    EXPECT_EQ(sent["start"], "50");
    EXPECT_TRUE(list->footerRefreshView()->isHidden()) << "no more after a short page";
}

TEST_F(FavoriteListTest, DeletedFavouritesLeaveTheServiceAndTheAlbumIds) {
    // The store of album ids uses the bare id, without the _1 that the row id carries.
    QVCollectedAidsManager::sharedInstance()->insertItem("orvu12");
    ASSERT_TRUE(QVCollectedAidsManager::sharedInstance()->isItemExsit("orvu12"));
    open(3);
    // While the list is being edited, a tap selects the row instead of opening it. Sections 0 and
    // 1 are orvu12 and orvu14_v1.
    list->setEditing(true, false);
    list->didSelectRowAtIndexPath(*list->tableView(), NSIndexPath(0, 0));
    list->didSelectRowAtIndexPath(*list->tableView(), NSIndexPath(1, 0));
    list->editToolBar()->deleteButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    // Nothing has run the main loop since the press, so this shows that the rows leave before the
    // service answers. The album id goes later, hence the wait that follows.
    EXPECT_EQ(shownIds(), (std::vector<std::string>{"film2_1"}));
    ASSERT_TRUE(detail_test::runMainLoopUntil(
        [&] { return !QVCollectedAidsManager::sharedInstance()->isItemExsit("orvu12"); }));
    auto sent = server().requestsFor("/tovik/batchcollection");
    // Two selected rows travel as two entries of a single request.
    ASSERT_EQ(sent.size(), 1u);
    auto body = nlohmann::json::parse(sent[0].body);
    ASSERT_EQ(body["data"].size(), 2u);
    EXPECT_EQ(body["data"][0]["action"], 1);
    // The service agrees: a fresh load finds only what is left.
    list->updateItems(true);
    // One row is already left from the delete itself, so the second list request is what shows
    // that the list was asked for again.
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] {
        return server().requestsFor("/tovik/collectionlist").size() >= 2 && list->items().size() == 1;
    }));
    EXPECT_EQ(shownIds(), (std::vector<std::string>{"film2_1"}));
}

// The row goes at once, three to two, and has to come back when the service does not confirm: for
// an error code, for a reply without a code and for a failed request.
TEST_F(FavoriteListTest, ADeleteRefusedOrUnansweredBringsTheFavouriteAndItsAlbumIdBack) {
    struct Case {
        const char* name;
        int status;
        const char* body;
    };
    for (const auto& c : {Case{"refused", 200, R"({"code":"1","msg":"busy"})"}, Case{"no code", 200, "{}"},
                          Case{"no answer", 503, ""}}) {
        SCOPED_TRACE(c.name);
        QVCollectedAidsManager::sharedInstance()->insertItem("film2");
        // Nothing held from the round before: the list waits for the service's page.
        favourites->items.clear();
        favourites->refreshFlag = true;
        // The round before left both paths overridden, and open(3) needs the devserver's own list.
        server().clearOverrides();
        open(3);
        DevServer::Override reply;
        reply.status = c.status;
        reply.body = c.body;
        server().setOverride("/tovik/batchcollection", reply);
        // The service is out of reach for the reload too: the rows come back from what is held here.
        DevServer::Override down;
        down.status = 503;
        down.body = "";
        server().setOverride("/tovik/collectionlist", down);
        auto menu = list->menuForRowAtIndexPath(*list->tableView(), NSIndexPath(2, 0));
        ASSERT_EQ(menu.size(), 1u);
        std::dynamic_pointer_cast<UIButton>(menu[0])->sendActionsForControlEvents(
            UIControlEventTouchUpInside);
        // Checked straight after the press, before the answer can arrive; the wait after it sees
        // the row return to its old place at the end.
        EXPECT_EQ(list->items().size(), 2u);
        ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return list->items().size() == 3; }));
        EXPECT_EQ(shownIds().back(), "film2_1");
        EXPECT_EQ(favourites->items.size(), 3u);
        EXPECT_TRUE(QVCollectedAidsManager::sharedInstance()->isItemExsit("film2"))
            << "a favourite still on the service keeps its album id";
        QVCollectedAidsManager::sharedInstance()->clearDB();
    }
}

// An album fills gaid and leaves gvid empty, a video does the reverse. With the native player
// switched off, the same video row opens its web page and leaves a visit in the history.
TEST_F(FavoriteListTest, ATapOpensWhatTheFavouriteIs) {
    open(3);
    list->didSelectRowAtIndexPath(*list->tableView(), NSIndexPath(0, 0));
    auto player = std::dynamic_pointer_cast<QVPlayerViewController>(navigation->topViewController());
    ASSERT_TRUE(player && player->parameterData);
    EXPECT_EQ(player->parameterData->gaid, "orvu12");
    EXPECT_EQ(player->parameterData->gvid, "");
    EXPECT_EQ(player->parameterData->refPageId, "00S0020014");
    // Popped without animation, so the list is on top again before the next tap.
    navigation->popToRootViewControllerAnimated(false);

    list->didSelectRowAtIndexPath(*list->tableView(), NSIndexPath(1, 0));
    player = std::dynamic_pointer_cast<QVPlayerViewController>(navigation->topViewController());
    ASSERT_TRUE(player && player->parameterData);
    EXPECT_EQ(player->parameterData->gvid, "orvu14_v1");
    EXPECT_EQ(player->parameterData->gaid, "");
    navigation->popToRootViewControllerAnimated(false);

    UserDefaults::standardUserDefaults()->setBool(false, AppDelegate::QVACCompleteKey);
    list->didSelectRowAtIndexPath(*list->tableView(), NSIndexPath(1, 0));
    auto web = std::dynamic_pointer_cast<QVWebViewController>(navigation->topViewController());
    ASSERT_TRUE(web);
    EXPECT_EQ(web->url, "/dev/page/orvu14_v1");
    // The history key of this visit has the favourite's id on both sides of the underscore, and
    // the record is kept as an album although the favourite is a video.
    auto visit = QVHistoryController1::shared()->historyItemWith("orvu14_v1_orvu14_v1");
    ASSERT_TRUE(visit);
    EXPECT_EQ(visit->contentType, QVHistoryItemContentType::Album);
}

// Needs no fixture, since parsing touches neither the service nor the store. The first entry is
// made 86400000 milliseconds after the epoch, exactly one day, hence 1970-01-02; the unreadable
// time of the second counts as 0 and gives 1970-01-01.
TEST(FavoriteListPage, EntriesTakeTheirKindEpisodesAndDay) {
    auto page = favoriteListPage(R"({"items":[
        {"id":"a","content_type":1,"category_id":16,"is_end":0,"episo_latest":"35","create_time":"86400000"},
        {"id":"b","create_time":"x"},
        {"id":"c","content_type":9,"episo_num":"40","is_end":1}]})",
                                 0);
    // The result has two levels: the outer one is empty when the text is not an object, as with
    // "[]", and the inner one when the object has no items, as with the bare status below.
    ASSERT_TRUE(page && *page);
    const auto& items = **page;
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(QVFavorRow(items[0]).itemLeftText(), "更新至35期");
    EXPECT_EQ(items[0].date, "1970-01-02");
    // A missing kind reads as a video and a missing category as 1, while the unknown kind 9 of the
    // third entry reads as an album.
    EXPECT_EQ(items[1].contentType, QVFeedItemContentType::Video);
    EXPECT_EQ(items[1].categoryId, 1);
    EXPECT_EQ(items[1].date, "1970-01-01");
    EXPECT_EQ(QVFavorRow(items[1]).itemId(), "b_2");
    EXPECT_EQ(items[2].contentType, QVFeedItemContentType::Album);
    EXPECT_EQ(QVFavorRow(items[2]).itemLeftText(), "共40集（已完结）");
    auto none = favoriteListPage(R"({"status":"200"})");
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
    EXPECT_FALSE(favoriteListPage("[]"));
}

}  // namespace
