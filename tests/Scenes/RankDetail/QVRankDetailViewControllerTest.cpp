/*
 * Drives the page of a single rank list against a development server: filling its rows, showing
 * failures, reacting to taps and sharing. A test opens the page inside a navigation controller,
 * waits on the main loop for the reply, then calls the page's methods directly and looks at the
 * cells, the pushed controllers, the requests the server logged and the click records. Server
 * overrides, click records and a user default outlive a test, so the fixture resets them around
 * each one.
 */
#include "Scenes/RankDetail/QVRankDetailViewController.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include <nlohmann/json.hpp>

#include "App/API/Models/HistoryItem.h"
#include "App/View/QVNetworkErrorView.h"
#include "Scenes/Login/QVAuthorizeCoordinator.h"
#include "Scenes/Player/QVPlayerViewController.h"
#include "Scenes/Player/QVWebViewController.h"
#include "Scenes/RankDetail/View/QVRankDetailCell.h"
#include "Scenes/Stat/QVStatManager.h"
#include "devserver/DevServer.h"
#include "platform/coredata/CoreDataStack.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/MBProgressHUD.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIWindow.h"
#include "tests/Scenes/Share/ShareAppsTestSupport.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"
#include "tests/support/TestSupport.h"

namespace {

using detail_test::runMainLoopUntil;

class RankPage : public ::testing::Test {
  protected:
    void SetUp() override {
        detail_test::useDetailBundle();
        server().clearRequests();
        server().clearOverrides();
        QVStatManager::defaultStat().reset();
    }
    // Runs even when an ASSERT has left a test early, so neither a replaced reply nor the key that
    // decides what a tap opens reaches the next test.
    void TearDown() override {
        server().clearOverrides();
        UserDefaults::standardUserDefaults()->removeObjectForKey("QVACCompleteKey");
    }
    DevServer& server() { return detail_test::server(); }

    // The caller gives the number of entries the reply will hold, as the wait ends on exactly that
    // count. A count of 0 can be met before any reply is in, so the tests that pass 0 go on to
    // wait for something else as well.
    std::shared_ptr<QVRankDetailViewController> openRank(const std::string& rid, const std::string& title,
                                                         size_t rows) {
        auto page = std::make_shared<QVRankDetailViewController>();
        page->singleRankModel.rid = rid;
        page->singleRankModel.title = title;
        // Held by the fixture, since the taps push onto this controller and the tests read its
        // stack afterwards.
        navigation = UINavigationController::create(page);
        page->view()->setFrame(CGRect{0, 0, 375, 667});
        page->viewWillAppear(false);
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(runMainLoopUntil([&] { return page->detailsModel->items.size() == rows; }));
        return page;
    }

    // Counts page clicks alone, so records of another type do not disturb the numbers the tests
    // expect.
    size_t clickCount() {
        const auto& records = QVStatManager::defaultStat().records;
        return static_cast<size_t>(std::count_if(records.begin(), records.end(), [](const QVStatRecord& r) {
            return r.type == QVStatManager::kRecordPageClick;
        }));
    }

    std::shared_ptr<UINavigationController> navigation;
};

TEST_F(RankPage, TheFirstEntryHasTheTopCellAndEveryRowItsBadge) {
    auto page = openRank("r1", "热播排行榜", 12);
    auto query = detail_test::decodeQuery(server().requestsFor("/tovik/rank").at(0).query);
    EXPECT_EQ(query["rid"], "r1");
    EXPECT_EQ(query["area"], "rec_0703");
    EXPECT_EQ(query["platform"], "3");
    EXPECT_EQ(page->title(), "热播排行榜");
    auto top = std::dynamic_pointer_cast<QVRankDetailTopCell>(
        page->cellForRowAtIndexPath(*page->tableView, NSIndexPath(0, 0)));
    ASSERT_TRUE(top);
    EXPECT_EQ(top->titleLabel->text(), "长歌");
    // Compares image objects, not pixels. That works because asking again for the same rank with
    // the same second argument returns the same object; the top cell uses 18 and the normal cell
    // 13, so a badge made for the other kind would not match.
    EXPECT_EQ(top->rankImageView->image(), QVRankUtils::rankImageWithRank("1", 18));
    auto fourth = std::dynamic_pointer_cast<QVRankDetailNormalCell>(
        page->cellForRowAtIndexPath(*page->tableView, NSIndexPath(0, 3)));
    ASSERT_TRUE(fourth);
    EXPECT_EQ(fourth->rankImageView->image(), QVRankUtils::rankImageWithRank("4", 13));
    EXPECT_EQ(fourth->titleLabel->text(), "榜单第4名");
    EXPECT_EQ(fourth->contentView()->systemLayoutSizeFittingSize(CGSize{375, 0}).height, 115);
}

// 500 entries, every seventh with no texts at all, so a reused cell that kept a text would show it.
std::string longRankReply() {
    auto items = nlohmann::json::array();
    for (int i = 1; i <= 500; ++i) {
        nlohmann::json entry = {{"gaid", "g" + std::to_string(i)}};
        // Ranks 7, 14 and so on up to 497 carry a gaid only, which makes 71 blank rows spread over
        // the whole list.
        if (i % 7 != 0) {
            entry["title"] = "第" + std::to_string(i) + "名";
            entry["description"] = "简介" + std::to_string(i);
            entry["play_count"] = std::to_string(i) + "万";
        }
        items.push_back(entry);
    }
    // The status has to be text: the page takes no rows from a reply whose status is the number
    // 200.
    return nlohmann::json{{"status", "200"}, {"title", "长榜"}, {"items", items}}.dump();
}

TEST_F(RankPage, ReusedRowsNeverShowAnotherRowsTextsOrBadge) {
    DevServer::Override longList;
    longList.body = longRankReply();
    server().setOverride("/tovik/rank", longList);
    auto page = openRank("long", "长榜", 500);
    auto window = std::make_shared<UIWindow>(CGRect{0, 0, 375, 667});
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    size_t seen = 0;
    std::set<const UITableViewCell*> cells;
    // A step of 150 points is far less than the 667 points of the page, so consecutive views
    // overlap and rows are not skipped. At about 115 points a row the list is some 57,500 points
    // long, roughly 380 steps; the limit of 1000 only keeps the loop from running on if the last
    // row never shows.
    for (int step = 0; step < 1000 && seen < 500; ++step) {
        page->tableView->setContentOffset(CGPoint{0, step * 150.0});
        page->tableView->layoutIfNeeded();
        for (const auto& path : page->tableView->indexPathsForVisibleRows()) {
            auto cell = page->tableView->cellForRowAtIndexPath(path);
            ASSERT_TRUE(cell);
            cells.insert(cell.get());
            long rank = path.row() + 1;
            auto dump = cell->recursiveDescription();
            SCOPED_TRACE(dump);
            // Both quotation marks are part of the searched text, so rank 5 is not found in the
            // badge of rank 50. The text checks below are closed in the same way.
            EXPECT_NE(dump.find("label=\"" + std::to_string(rank) + "\""), std::string::npos);
            bool blank = rank % 7 == 0;
            EXPECT_EQ(dump.find("text=\"第" + std::to_string(rank) + "名\"") != std::string::npos, !blank);
            // Rows one and eight places away on either side, whose texts a reused cell could still
            // hold. Near the ends some numbers belong to no entry, such as 0 and -7 for rank 1,
            // and those checks hold trivially.
            for (long other : {rank - 1, rank + 1, rank - 8, rank + 8}) {
                EXPECT_EQ(dump.find("text=\"第" + std::to_string(other) + "名\""), std::string::npos);
                EXPECT_EQ(dump.find("text=\"简介" + std::to_string(other) + "\""), std::string::npos);
            }
            // A blank row may show no description or play count at all, so here only the beginning
            // of the one and the ending of the other are searched, without a rank.
            if (blank) {
                EXPECT_EQ(dump.find("text=\"简介"), std::string::npos);
                EXPECT_EQ(dump.find("万\""), std::string::npos);
            }
            // Holds the highest rank reached, not a number of rows, so rows met again in
            // overlapping views do not raise it.
            seen = std::max(seen, static_cast<size_t>(rank));
        }
    }
    EXPECT_EQ(seen, 500u);
    // Counts distinct cell objects over the whole scroll: 500 rows without reuse would have needed
    // 500.
    EXPECT_LT(cells.size(), 40u) << "rows were shown in reused cells";
    window->setHidden(true);
}

TEST_F(RankPage, OnlyATextStatusOf200CountsAndAFailureShowsTheErrorViewUntilOne) {
    DevServer::Override numeric;
    // Holds one item on purpose: were the numeric status accepted, a row would appear and the
    // check for 0 rows would fail.
    numeric.body = R"({"status":200,"items":[{"title":"x"}]})";
    server().setOverride("/tovik/rank", numeric);
    auto page = openRank("r1", "", 0);
    // An empty table is also what the page has before the reply. Only after the request is logged,
    // the main queue drained and the progress display gone do the two checks below say something
    // about the reply.
    ASSERT_TRUE(runMainLoopUntil([&] { return !server().requestsFor("/tovik/rank").empty(); }));
    detail_test::drainMainQueue();
    ASSERT_TRUE(runMainLoopUntil([&] {
        return !MBProgressHUD::HUDForView(page->view()) ||
               !MBProgressHUD::HUDForView(page->view())->isShowing();
    }));
    EXPECT_EQ(page->tableView->numberOfRowsInSection(0), 0);
    // A refused status is not treated as a network failure: the table stays empty and no error
    // view is made.
    EXPECT_EQ(page->netErrorView, nullptr);

    DevServer::Override cut;
    // The reply breaks off after zero bytes, so this time the transfer itself fails and the error
    // view must come up.
    cut.cutAfterBytes = 0;
    server().setOverride("/tovik/rank", cut);
    page->rankContentRequest();
    ASSERT_TRUE(runMainLoopUntil([&] { return page->netErrorView && page->netErrorView->superview(); }));
    // Has to come before the retry, which would otherwise run into the cut reply again instead of
    // the usual 12 entries.
    server().clearOverrides();
    page->netErrorView->refreshHandler()();
    // On success the error view is taken off the page but the object stays, so its superview is
    // tested and not the pointer.
    ASSERT_TRUE(runMainLoopUntil([&] { return page->netErrorView->superview() == nullptr; }));
    EXPECT_EQ(page->tableView->numberOfRowsInSection(0), 12);
}

TEST_F(RankPage, ATapPlaysTheEntryOrOpensItsWebPage) {
    // A file left by an earlier run could already hold history for a130 and spoil the count of one
    // at the end.
    std::filesystem::remove(CoreDataStack::storeFile("RankWebHistory.sqlite"));
    ASSERT_TRUE(CoreDataStack::setupWithStoreNamed("RankWebHistory.sqlite"));
    auto page = openRank("r2", "新片排行榜", 3);
    // With this key set a tap opens the player; once it is removed further down, the same rows
    // lead to the web page instead.
    UserDefaults::standardUserDefaults()->setBool(true, "QVACCompleteKey");
    // The entry in row 2 has no videos. The player opens all the same, with an empty gvid and the
    // list's id.
    page->didSelectRowAtIndexPath(*page->tableView, NSIndexPath(0, 2));
    auto player = std::dynamic_pointer_cast<QVPlayerViewController>(navigation->viewControllers().back());
    ASSERT_TRUE(player && player->parameterData);
    EXPECT_EQ(player->parameterData->gvid, "");
    EXPECT_EQ(player->parameterData->ranklist_id, "r2");
    EXPECT_EQ(clickCount(), 0u) << "an entry without videos sends no click";
    // Popped without animation so that the stack is back to the rank page before the next tap, and
    // back() then gives the page that tap pushed.
    navigation->popViewControllerAnimated(false);
    page->didSelectRowAtIndexPath(*page->tableView, NSIndexPath(0, 1));
    player = std::dynamic_pointer_cast<QVPlayerViewController>(navigation->viewControllers().back());
    ASSERT_TRUE(player && player->parameterData);
    EXPECT_EQ(player->parameterData->gvid, "a130_v001");
    EXPECT_EQ(player->parameterData->refPageId, "00S002002_1");
    EXPECT_EQ(clickCount(), 1u);
    navigation->popViewControllerAnimated(false);

    UserDefaults::standardUserDefaults()->removeObjectForKey("QVACCompleteKey");
    page->didSelectRowAtIndexPath(*page->tableView, NSIndexPath(0, 2));
    // One controller on the stack means the rank page alone, so the tap pushed nothing.
    EXPECT_EQ(navigation->viewControllers().size(), 1u) << "no web page without a video";
    page->didSelectRowAtIndexPath(*page->tableView, NSIndexPath(0, 1));
    auto web = std::dynamic_pointer_cast<QVWebViewController>(navigation->viewControllers().back());
    ASSERT_TRUE(web);
    EXPECT_EQ(web->title(), "长歌");
    // Still the one click from the player: opening the web page adds none.
    EXPECT_EQ(clickCount(), 1u);
    // One history item, although the entry was tapped twice, once for the player and once for the
    // web page.
    EXPECT_EQ(HistoryItem::findByRecordID(*CoreDataStack::defaultContext(), "a130").size(), 1u);
    // The store was opened by this test and not by the fixture, so TearDown does not close it.
    CoreDataStack::cleanUp();
}

TEST_F(RankPage, ShareReportsTheListAndALinkedPageNamesNoTitle) {
    // The list's picture goes with the share: without one nothing would reach the apps.
    DevServer::Override picture;
    picture.body = testing_support::pngPicture(120, 120);
    picture.contentType = "image/png";
    server().setOverride("/rank-share.png", picture);
    DevServer::Override empty;
    empty.body = R"({"status":"200","items":[],"image":")" + server().baseURL() + R"(/rank-share.png"})";
    server().setOverride("/tovik/rank", empty);
    auto page = openRank("r7", "", 0);
    // With no items the row count tells nothing about the reply, so the picture's address is the
    // sign that it is in. Sharing earlier would go out without the picture.
    ASSERT_TRUE(runMainLoopUntil([&] { return !page->detailsModel->image.empty(); }));
    page->rightAction();
    EXPECT_TRUE(page->shareView->isShown());
    ASSERT_TRUE(runMainLoopUntil([&] { return !server().requestsFor("/tovik/addshare").empty(); }));
    auto report = detail_test::decodeQuery(server().requestsFor("/tovik/addshare").at(0).query);
    EXPECT_EQ(report["vid"], "r7");
    EXPECT_EQ(report["rid"], "r7");
    EXPECT_EQ(report["type"], "5");
    // Asked with count, because indexing gives an empty text for a missing key and could not tell
    // it from an empty value.
    EXPECT_EQ(report.count("cid"), 0u);
    share_apps_test::OutsideApps apps("wxrankshare", "1105550007", "3550007");
    apps.fresh();
    // The share view's item number and the number given to receivedByApp go together, here 1 and
    // further down 5.
    page->shareView->chooseItem(1);
    ASSERT_TRUE(runMainLoopUntil([&] { return share_apps_test::receivedByApp(1).has_value(); }));
    auto chat = *share_apps_test::receivedByApp(1);
    EXPECT_EQ(chat[0], "Palvue");
    // Neither the page nor the reply has a title, so the title marks stand empty in the sentence.
    EXPECT_EQ(chat[1], "我在《》里看到了好多精彩内容,快来看吧!");
    EXPECT_NE(chat[2].find("/tovik/share?id=r7&type=5"), std::string::npos);
    page->shareView->chooseItem(5);
    ASSERT_TRUE(runMainLoopUntil([&] { return share_apps_test::receivedByApp(5).has_value(); }));
    // Item 5 gets a single sentence with the name inside it, where item 1 got the name as a field
    // of its own.
    EXPECT_EQ((*share_apps_test::receivedByApp(5))[0], "我在Palvue《》里看到了好多精彩内容,快来看吧!");
}

}  // namespace
