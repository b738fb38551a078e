// The history screen: the editable list on the play history, with the devserver as the user service.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "App/API/Models/DownloadItem.h"
#include "App/API/Models/HistoryItem.h"
#include "App/API/Models/QVUserinfoModel.h"
#include "App/API/QVHTTPClient.h"
#include "App/AppDelegate.h"
#include "App/GlobalSingleton.h"
#include "App/QVShellRegistry.h"
#include "App/View/QVEditBar.h"
#include "Scenes/Download/QVDownloadController.h"
#include "Scenes/History/QVEditableViewController.h"
#include "Scenes/History/QVHistoryController1.h"
#include "Scenes/History/QVHistoryRecord.h"
#include "Scenes/History/QVListViews.h"
#include "Scenes/Login/QVInitialLoginViewController.h"
#include "Scenes/Player/QVPlayerViewController.h"
#include "Scenes/Player/QVWebViewController.h"
#include "devserver/DevServer.h"
#include "platform/coredata/CoreDataStack.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/MBProgressHUD.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIWindow.h"
#include "platform/net/HTTPTransport.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"
#include "tests/support/LoopbackPorts.h"
#include "tests/support/TestSupport.h"

namespace {

// Runs the editable list on the shared play history, with a local store beneath it and the
// devserver answering for the user service. Tests build records with this helper, put them in the
// store, open the list and then tap or delete rows, checking the screen, the store and the
// requests against one another. Logged out, the rows come from the store alone; logged in, loads
// and deletes also go to the server, so those tests wait on the main loop. The history, the store
// and the login are shared, so the fixture resets them around each test.
std::shared_ptr<QVHistoryItem> shownRecord(const std::string& albumId, const std::string& videoId,
                                           double seconds, double playTime = 30,
                                           std::int64_t duration = 600) {
    auto item = std::make_shared<QVHistoryItem>();
    item->id = albumId;
    // An empty album id makes a record of a single video, and its joined id then ends in a bare
    // underscore, as in "s9_".
    item->contentType = albumId.empty() ? QVHistoryItemContentType::Video : QVHistoryItemContentType::Album;
    auto video = std::make_shared<QVPlayableItem>();
    video->id = videoId;
    video->url = "http://127.0.0.1:1/page/" + videoId;
    item->videos.push_back(video);
    item->title = "t" + videoId;
    item->channelId = "2";
    item->source = "orvu";
    item->duration = duration;
    item->playTime = playTime;
    // Small values such as 1000 and 2000 fall on the same day in 1970, so such records share
    // section 0 and the larger one comes first.
    item->recordDate = qvDateFromSeconds(seconds);
    return item;
}


// Sets up a logged-out user, an empty store and native play before each test. Tests that need the
// server call logIn() before open().
class HistoryListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        detail_test::useDetailBundle();
        server().clearRequests();
        server().clearOverrides();
        GlobalSingleton::setupUserinfo(nullptr);
        ASSERT_TRUE(CoreDataStack::setupWithStoreNamed("HistoryList.sqlite"));
        // The store has a fixed name, so rows saved under it earlier are removed before the test
        // starts.
        CoreDataStack::defaultContext()->truncateAll<HistoryItem>();
        CoreDataStack::defaultContext()->saveAndWait();
        history = QVHistoryController1::shared();
        // The history object outlives a test, so the flag is set again to make the next load start
        // at the first page.
        history->refreshFlag = true;
        // True makes a tapped record open in the player. The test of the web page turns it off for
        // itself.
        UserDefaults::standardUserDefaults()->setBool(true, AppDelegate::QVACCompleteKey);
    }
    void TearDown() override {
        // A reload the test set off may still be on the wire: answered after the next test's set-up, it
        // would bring the server's history into that test's store.
        HTTPTransport::shared().endAll(30);
        // Ending the requests can leave their completions queued on the main queue. They have to
        // run while the store is still set up, so the store is cleaned up last.
        detail_test::drainMainQueue();
        server().clearOverrides();
        GlobalSingleton::setupUserinfo(nullptr);
        UserDefaults::standardUserDefaults()->setBool(false, AppDelegate::QVACCompleteKey);
        CoreDataStack::cleanUp();
    }
    static DevServer& server() { return detail_test::server(); }
    // The user id and token set in the app are also registered with the devserver, so that its
    // session matches the requests the app sends.
    void logIn() {
        auto user = std::make_shared<QVUserinfoModel>();
        user->userId = 31;
        user->token = "histlist";
        GlobalSingleton::setupUserinfo(user);
        detail_test::openSession(*user->token, 31);
        // The server's own history pages add nothing here.
        DevServer::Override empty;
        empty.body = R"({"items":[]})";
        server().setOverride("/tovik/playlist", empty);
    }
    // May be called more than once in a test: each call builds a new list on the same shared
    // history, so it shows what the store holds by then.
    void open() {
        list = std::make_shared<QVEditableViewController>(history);
        navigation = UINavigationController::create(list);
        list->view();
        list->viewWillAppear(false);
    }
    std::vector<std::string> shownIds() const {
        std::vector<std::string> ids;
        for (const auto& item : list->items()) {
            ids.push_back(item->itemId());
        }
        return ids;
    }
    // Reads the store directly, past the list. These ids join video and album without escaping, so
    // the row "a1\_v2_a1" on screen is "a1_v2_a1" here. They are sorted so that the order in the
    // store does not matter.
    std::vector<std::string> storedIds() {
        std::vector<std::string> ids;
        for (const auto& record : history->allHistoryItems()) {
            ids.push_back(historyItemId(*record));
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // Swipes the row open and taps its delete.
    void swipeDelete(long section, long row) {
        auto menu = list->menuForRowAtIndexPath(*list->tableView(), NSIndexPath(section, row));
        // A failed assertion here leaves only this helper, and the calling test goes on.
        ASSERT_EQ(menu.size(), 1u);
        std::dynamic_pointer_cast<UIButton>(menu[0])->sendActionsForControlEvents(
            UIControlEventTouchUpInside);
    }

    std::shared_ptr<QVHistoryController1> history;
    std::shared_ptr<QVEditableViewController> list;
    std::shared_ptr<UINavigationController> navigation;
};

TEST_F(HistoryListTest, LoggedOutTheLocalRecordsShowAndAnEmptyHistoryOffersALogin) {
    open();
    auto empty = std::dynamic_pointer_cast<QVHistoryEmptyView>(list->emptyView());
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->loginButton->isHidden());
    EXPECT_EQ(empty->subtitleLabel->text(), QVHistoryEmptyView::kLoggedOutText);
    EXPECT_EQ(list->title(), "历史");

    // The newer album record comes first. An underscore inside the video id is escaped and the
    // joining one is not, so "a1_v2" of album "a1" reads "a1\_v2_a1".
    history->addItemsToDB({shownRecord("a1", "a1_v2", 2000), shownRecord("", "s9", 1000)});
    open();
    EXPECT_EQ(shownIds(), (std::vector<std::string>{"a1\\_v2_a1", "s9_"}));
    EXPECT_FALSE(list->emptyView());
    // No login means no history request, so both rows came from the store.
    EXPECT_TRUE(server().requestsFor("/tovik/playlist").empty());
}

TEST_F(HistoryListTest, TheEmptyHistorysLoginButtonPresentsTheLoginScreen) {
    auto& shell = QVShellRegistry::shared();
    // The registry is shared by the whole process, so the previous screen factory is kept and put
    // back at the end.
    auto kept = shell.initialLoginScreen;
    shell.initialLoginScreen = [] { return std::make_shared<QVInitialLoginViewController>(); };
    open();
    // Presenting needs a view that is part of a visible window, so the navigation controller is
    // made a window's root before the tap.
    auto window = std::make_shared<UIWindow>(CGRect{0, 0, 375, 667});
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    auto empty = std::dynamic_pointer_cast<QVHistoryEmptyView>(list->emptyView());
    ASSERT_TRUE(empty);
    empty->loginButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    // The login screen comes wrapped in a navigation controller of its own, so it is looked up as
    // that controller's top screen.
    auto presented = std::dynamic_pointer_cast<UINavigationController>(navigation->presentedViewController());
    ASSERT_TRUE(presented);
    ASSERT_TRUE(presented->topViewController());
    EXPECT_EQ(presented->topViewController()->className(), "QVInitialLoginViewController");
    navigation->dismissViewControllerAnimated(false);
    window->setHidden(true);
    shell.initialLoginScreen = kept;
}

// A history page far longer than the service sends fails as too long: the list stops loading and keeps
// the records of the store (the row at the end of the page is never read), and the merge that did not run
// leaves the next load at the first page.
TEST_F(HistoryListTest, AFiftyMegabytePageEndsTheLoadWithTheStoredRecords) {
    logIn();
    DevServer::Override huge;
    // The blanks between the bracket and the only row are valid JSON, so the length alone can make
    // this page fail. If it were read to the end, the row "far" would appear in the list.
    huge.body = R"({"items":[)" + std::string(50 * 1000 * 1000, ' ') +
                R"({"id":"far","content_type":1,"gvid":"far_v1","timestamp":3000000}]})";
    server().setOverride("/tovik/playlist", huge);
    history->addItemsToDB({shownRecord("a1", "a1_v2", 2000)});
    history->refreshFlag = true;
    // Cleared just before opening, so the wait below sees only the request of this load.
    server().clearRequests();
    open();
    // Both conditions are needed. A missing indicator alone could also mean that the load has not
    // begun, and a logged request alone that its answer is still being read.
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] {
        return !server().requestsFor("/tovik/playlist").empty() && !MBProgressHUD::HUDForView(list->view());
    }));
    EXPECT_EQ(shownIds(), (std::vector<std::string>{"a1\\_v2_a1"}));
    // Still set, since only a merged page would move the next load past the first one.
    EXPECT_TRUE(history->refreshFlag);
}

TEST_F(HistoryListTest, ARowDeletedHereGoesFromTheStoreAndTheServer) {
    logIn();
    history->addItemsToDB({shownRecord("a1", "a1_v2", 2000), shownRecord("a2", "a2_v1", 1000)});
    open();
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return list->items().size() == 2; }));
    // "a2" has the older date, 1000 against 2000, so it is row 1.
    swipeDelete(0, 1);
    EXPECT_EQ(shownIds(), (std::vector<std::string>{"a1\\_v2_a1"}));
    // The store is checked before any wait: the record leaves it as soon as the row is deleted,
    // ahead of the server's answer.
    EXPECT_EQ(storedIds(), (std::vector<std::string>{"a1_v2_a1"}));
    ASSERT_TRUE(detail_test::runMainLoopUntil(
        [&] { return !server().requestsFor("/tovik/batchplayrecord").empty(); }));
    // The request names the deleted record by its album id and must carry that one record only.
    auto body = nlohmann::json::parse(server().requestsFor("/tovik/batchplayrecord")[0].body);
    ASSERT_EQ(body["data"].size(), 1u);
    EXPECT_EQ(body["data"][0]["aid"], "a2");
}

TEST_F(HistoryListTest, ADeleteTheServerRefusesComesBackOnScreenAndInTheStore) {
    logIn();
    DevServer::Override refused;
    // The answer arrives with a normal status, and the code in its body is what marks the delete
    // as refused.
    refused.body = R"({"code":"3"})";
    server().setOverride("/tovik/batchplayrecord", refused);
    history->addItemsToDB({shownRecord("a1", "a1_v2", 2000), shownRecord("a2", "a2_v1", 1000)});
    open();
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return list->items().size() == 2; }));
    list->setEditing(true, false);
    list->editToolBar()->selectAllButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    list->editToolBar()->deleteButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    // The rows vanish at once. The wait that follows ends only when the refusal has brought both
    // of them back.
    EXPECT_TRUE(list->items().empty());
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return list->items().size() == 2; }));
    EXPECT_EQ(storedIds(), (std::vector<std::string>{"a1_v2_a1", "a2_v1_a2"}));
}

TEST_F(HistoryListTest, ADeleteTheServerDoesNotAnswerComesBackWhileTheServerStaysAway) {
    logIn();
    history->addItemsToDB({shownRecord("a1", "a1_v2", 2000), shownRecord("a2", "a2_v1", 1000)});
    open();
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return list->items().size() == 2; }));
    // Set only after the list has loaded, so the opening is answered normally and only the delete
    // and what follows it meet the 503.
    DevServer::Override down;
    down.status = 503;
    down.body = "";
    server().setOverride("/tovik/batchplayrecord", down);
    // The history pages fail too, so the reload after the delete cannot fetch the row from the
    // server. It has to come back from what the app itself kept.
    server().setOverride("/tovik/playlist", down);
    swipeDelete(0, 1);
    EXPECT_EQ(shownIds(), (std::vector<std::string>{"a1\\_v2_a1"}));
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return list->items().size() == 2; }));
    EXPECT_EQ(shownIds(), (std::vector<std::string>{"a1\\_v2_a1", "a2\\_v1_a2"}));
    EXPECT_EQ(storedIds(), (std::vector<std::string>{"a1_v2_a1", "a2_v1_a2"}));
}

TEST_F(HistoryListTest, RecordsWhoseJoinedIdsReadAlikeAreTappedAndDeletedEachByItsOwnRow) {
    // Video "v_2" of album "a_1" and video "v_2_a" of album "1" both join to "v_2_a_1".
    history->addItemsToDB({shownRecord("a_1", "v_2", 2000), shownRecord("1", "v_2_a", 1000)});
    open();
    ASSERT_EQ(list->items().size(), 2u);
    // Ids that read alike would make a tap or a delete on one row act on the other record, so the
    // two rows must differ here.
    EXPECT_NE(list->items()[0]->itemId(), list->items()[1]->itemId());
    // Row 1 is the older record, date 1000, which is video "v_2_a" of album "1". The player's ids
    // show which of the two was found.
    list->didSelectRowAtIndexPath(*list->tableView(), NSIndexPath(0, 1));
    auto player = std::dynamic_pointer_cast<QVPlayerViewController>(navigation->topViewController());
    ASSERT_TRUE(player && player->parameterData);
    EXPECT_EQ(player->parameterData->gaid, "1");
    EXPECT_EQ(player->parameterData->gvid, "v_2_a");
    navigation->popToRootViewControllerAnimated(false);
    swipeDelete(0, 1);
    // The store is read to make sure that the delete took the tapped record and left its
    // lookalike.
    auto left = history->allHistoryItems();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]->id, "a_1");
}

TEST_F(HistoryListTest, ATappedRecordPlaysFromWhereItWasLeft) {
    struct Case {
        double playTime;
        std::int64_t duration;
        double startsAt;
    };
    // 300 of 600 seconds resumes at 300. 599.6 of 600 is as good as finished and starts over at 0.
    // With a duration of 0 the end is unknown, so 42 is kept as it is.
    for (const auto& c : {Case{300, 600, 300}, Case{599.6, 600, 0}, Case{42, 0, 42}}) {
        SCOPED_TRACE(c.playTime);
        // The cases reuse the same ids, so the store is emptied to keep the previous case's
        // position out of this one.
        CoreDataStack::defaultContext()->truncateAll<HistoryItem>();
        history->addItemsToDB({shownRecord("a1", "a1_v2", 2000, c.playTime, c.duration)});
        open();
        list->didSelectRowAtIndexPath(*list->tableView(), NSIndexPath(0, 0));
        auto player = std::dynamic_pointer_cast<QVPlayerViewController>(navigation->topViewController());
        ASSERT_TRUE(player);
        ASSERT_TRUE(player->parameterData);
        EXPECT_EQ(player->parameterData->gaid, "a1");
        EXPECT_EQ(player->parameterData->gvid, "a1_v2");
        EXPECT_EQ(player->parameterData->cid, 2);
        EXPECT_EQ(player->parameterData->refPageId, "00S0020015");
        EXPECT_EQ(player->playVideoTime, c.startsAt);
    }
}

TEST_F(HistoryListTest, WithoutNativePlayATapOpensThePageAndMakesTheRecordTheNewest) {
    UserDefaults::standardUserDefaults()->setBool(false, AppDelegate::QVACCompleteKey);
    history->addItemsToDB({shownRecord("a1", "a1_v2", 2000), shownRecord("", "s9", 1000)});
    open();
    // Row 1 is "s9", the older record, so opening it has to change its date for it to become the
    // newest.
    list->didSelectRowAtIndexPath(*list->tableView(), NSIndexPath(0, 1));
    auto web = std::dynamic_pointer_cast<QVWebViewController>(navigation->topViewController());
    ASSERT_TRUE(web);
    EXPECT_EQ(web->url, "http://127.0.0.1:1/page/s9");
    auto stored = history->historyItemWith("s9_");
    ASSERT_TRUE(stored && stored->recordDate);
    // 2000 was the newest date before the tap, so any later one puts this record on top.
    EXPECT_GT(qvSecondsSince1970(*stored->recordDate), 2000);
}

// A finished download of the record's first episode plays instead of the network copy, with the album's
// other finished downloads beside it; anything else of the queue is left out.
TEST_F(HistoryListTest, ARecordWithAFinishedDownloadPlaysTheDownloadedCopy) {
    // Gives the downloads a temporary home for the length of the test. The shared folder path is
    // saved first and restored at the end.
    testing_support::TempHome home(false);
    auto singleton = GlobalSingleton::shared();
    auto savedFolder = singleton->downloadFolderPath;
    singleton->downloadFolderPath = (home.path() / "downloads").string();
    singleton->httpServerPort = 0;
    // Makes a download both as an object and as a stored record, since the watch mark is checked
    // in both. The order is the last character of the video id, so "a1_v2" gets "2".
    auto download = [](const std::string& aid, const std::string& vid, QVDownloadItemStatus status,
                       QVDownloadItemType type) {
        auto item = std::make_shared<QVDownloadItem>();
        item->aid = aid;
        item->vid = vid;
        item->status = status;
        item->fileType = type;
        item->atitle = "Album " + aid;
        item->order = vid.substr(vid.size() - 1);
        item->source = "nets";
        EXPECT_TRUE(item->createRecord());
        item->saveToDB();
        return item;
    };
    using S = QVDownloadItemStatus;
    using T = QVDownloadItemType;
    auto& queue = QVDownloadController::shared();
    // items is the whole download queue of the case, local and downloads are indexes into it, and
    // fileServer tells whether a local server must be running after the tap.
    struct Case {
        const char* name;
        std::vector<QVDownloadItemPtr> items;
        int local;  // the item that plays, -1 for the network copy
        std::vector<int> downloads;
        bool fileServer;
    };
    // In the first case item 2 is the finished copy of the record's first episode, so it plays.
    // Item 0 joins it as a finished download of the same album. Item 1 has the right video id but
    // belongs to album "b1", and item 3 is only paused, so both stay out and the result is {0, 2}.
    // The mp4 case plays its file without the server that the m3u8 copy needs.
    std::vector<Case> cases = {
        {"hls copy of the first episode",
         {download("a1", "a1_v2", S::Finished, T::MP4), download("b1", "a1_v1", S::Finished, T::M3U8),
          download("a1", "a1_v1", S::Finished, T::M3U8), download("a1", "a1_v3", S::Paused, T::M3U8)},
         2,
         {0, 2},
         true},
        {"mp4 copy needs no file server", {download("a1", "a1_v1", S::Finished, T::MP4)}, 0, {0}, false},
        // The record plays its second episode, but the copy looked for is of its first.
        {"only the current episode downloaded",
         {download("a1", "a1_v2", S::Finished, T::M3U8)},
         -1,
         {},
         false},
        {"first episode not finished", {download("a1", "a1_v1", S::Downloading, T::M3U8)}, -1, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Stopped and set to port 0 for each case, so a server found afterwards was started by
        // this tap.
        GlobalSingleton::stopHTTPServer();
        singleton->httpServerPort = 0;
        queue.allItems = c.items;
        CoreDataStack::defaultContext()->truncateAll<HistoryItem>();
        auto record = shownRecord("a1", "a1_v1", 2000);
        auto second = std::make_shared<QVPlayableItem>();
        second->id = "a1_v2";
        record->videos.push_back(second);
        // The record's current episode is the second, "a1_v2", while its first is "a1_v1". This
        // keeps apart the video id handed to the player, which follows the current episode, and
        // the download looked for, which follows the first.
        record->playEpisode = 2;
        history->addItemsToDB({record});
        open();
        list->didSelectRowAtIndexPath(*list->tableView(), NSIndexPath(0, 0));
        auto player = std::dynamic_pointer_cast<QVPlayerViewController>(navigation->topViewController());
        ASSERT_TRUE(player && player->parameterData);
        const auto& data = *player->parameterData;
        EXPECT_EQ(data.gaid, "a1");
        EXPECT_EQ(data.gvid, "a1_v2");
        EXPECT_EQ(data.refPageId, "00S0020015");
        // The indexes are turned into the queue's own objects, so the comparison expects the same
        // items in the same order.
        std::vector<QVDownloadItemPtr> downloads;
        for (int index : c.downloads) {
            downloads.push_back(c.items[static_cast<std::size_t>(index)]);
        }
        EXPECT_EQ(data.downloadLocal, downloads);
        EXPECT_EQ(data.isLocal, c.local >= 0);
        EXPECT_EQ(data.type, QVFeedItemContentType::Album);
        // A local copy supplies the title, order and source from the download. Otherwise the title
        // stays empty and the source is the record's "orvu".
        if (c.local >= 0) {
            const auto& copy = c.items[static_cast<std::size_t>(c.local)];
            EXPECT_EQ(data.title, copy->atitle);
            EXPECT_EQ(data.order, copy->order);
            EXPECT_EQ(data.source, "nets");
            EXPECT_TRUE(copy->watchFlag);
            EXPECT_TRUE(copy->record()->watchFlag()) << "the watch mark is stored";
        } else {
            EXPECT_EQ(data.title, "");
            EXPECT_EQ(data.source, "orvu");
        }
        // Only the copy that plays is marked as watched. The album's other downloads are handed to
        // the player unmarked.
        for (std::size_t i = 0; i < c.items.size(); ++i) {
            if (static_cast<int>(i) != c.local) {
                EXPECT_FALSE(c.items[i]->watchFlag) << i;
            }
        }
        // Port 0 means that no server was started, and the connection is then not even tried.
        bool serving =
            singleton->httpServerPort != 0 && testing_support::loopbackAccepts(singleton->httpServerPort);
        EXPECT_EQ(serving, c.fileServer);
        navigation->popToRootViewControllerAnimated(false);
    }
    // The queue, server port and folder belong to shared objects, so they are put back for the
    // tests that follow. The server is stopped first, before the port and folder it was started
    // with are changed.
    queue.allItems.clear();
    GlobalSingleton::stopHTTPServer();
    singleton->httpServerPort = GlobalSingleton::kDefaultHTTPServerPort;
    singleton->downloadFolderPath = savedFolder;
}

}  // namespace
