/*
 * Drives the page that lists the rank lists: loading the index, showing its rows, failing and
 * retrying, pulling to reload and opening one list. Tests read the table, the error view and the
 * pull header straight from the controller, and count the server's logged requests to see whether
 * a step loaded the index again. Server overrides, click records and the network status are shared
 * between tests and put back by the fixture.
 */
#include "Scenes/RankDetail/QVRankViewController.h"

#include <gtest/gtest.h>

#include "App/View/QVNetworkErrorView.h"
#include "Scenes/RankDetail/QVRankDetailViewController.h"
#include "Scenes/RankDetail/View/QVRankCell.h"
#include "Scenes/Stat/QVStatManager.h"
#include "devserver/DevServer.h"
#include "platform/net/Reachability.h"
#include "platform/uikit/MJRefreshHeader.h"
#include "platform/uikit/UINavigationController.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"

namespace {

using detail_test::runMainLoopUntil;

class RankList : public ::testing::Test {
  protected:
    void SetUp() override {
        detail_test::useDetailBundle();
        server().clearRequests();
        server().clearOverrides();
        QVStatManager::defaultStat().reset();
    }
    void TearDown() override {
        server().clearOverrides();
        // The status is set for the whole process, so the failure test's NotReachable must not
        // last into the next test.
        Reachability::setNetworkStatus(ReachableViaWiFi);
    }
    DevServer& server() { return detail_test::server(); }

    std::shared_ptr<QVRankViewController> loadedRanks() {
        auto ranks = std::make_shared<QVRankViewController>();
        navigation = UINavigationController::create(ranks);
        ranks->view()->setFrame(CGRect{0, 0, 375, 667});
        ranks->viewWillAppear(false);
        // The model pointer stays null until a reply has been mapped, so even an empty index would
        // end this wait.
        EXPECT_TRUE(runMainLoopUntil([&] { return ranks->rankModel != nullptr; }));
        return ranks;
    }

    std::shared_ptr<UINavigationController> navigation;
};

TEST_F(RankList, RowsShowTheListsAndAReusedRowKeepsNoOtherListsTitles) {
    auto ranks = loadedRanks();
    ASSERT_EQ(ranks->tableView->numberOfRowsInSection(0), 3);
    auto cell = std::dynamic_pointer_cast<QVRankCell>(
        ranks->cellForRowAtIndexPath(*ranks->tableView, NSIndexPath(0, 0)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->titleLabel->text(), "热播排行榜");
    EXPECT_EQ(cell->firstVideoLabel->text(), "长歌");
    EXPECT_EQ(cell->thirdVideoLabel->text(), "星火");
    // The third list has one title only; the same cell shown for it keeps none of the first list's.
    cell->rankModel = (*ranks->rankModel)[2];
    // Drawing the third list over the first in one cell object brings about what reuse does in the
    // table, without any scrolling.
    cell->updateViews();
    EXPECT_EQ(cell->titleLabel->text(), "动漫排行榜");
    EXPECT_EQ(cell->firstVideoLabel->text(), "");
    EXPECT_EQ(cell->thirdVideoLabel->text(), "");
    EXPECT_TRUE(cell->posterImageView->image()) << "the placeholder stands for a missing poster";
}

TEST_F(RankList, AFailureShowsTheErrorViewAndAnEmptyIndexIsASuccess) {
    auto ranks = loadedRanks();
    // Changes only what the app believes about the network; the development server still answers.
    // The error view takes its kind from this status.
    Reachability::setNetworkStatus(NotReachable);
    DevServer::Override broken;
    // An array at the top level cannot be mapped to an index, so it counts as a failure even
    // though a reply came.
    broken.body = "[]";
    server().setOverride("/tovik/ranklist", broken);
    ranks->setupRequest();
    ASSERT_TRUE(runMainLoopUntil([&] { return ranks->netErrorView && ranks->netErrorView->superview(); }));
    EXPECT_EQ(ranks->netErrorView->networkType(), QVNetworkErrorType::Not);
    // A failed reload leaves the rows of the earlier load in place.
    EXPECT_EQ(ranks->tableView->numberOfRowsInSection(0), 3);
    // Maps to an empty list whatever its status says, so the retry succeeds: the error view goes
    // and the three old rows with it. It has to be in place before the refresh handler sends the
    // request.
    broken.body = R"({"status":"500"})";
    server().setOverride("/tovik/ranklist", broken);
    ranks->netErrorView->refreshHandler()();
    ASSERT_TRUE(runMainLoopUntil([&] { return ranks->netErrorView->superview() == nullptr; }));
    EXPECT_EQ(ranks->tableView->numberOfRowsInSection(0), 0);
}

// The side menu's container shows a page without an appearance; the list can be pulled all the same.
TEST_F(RankList, APullReloadsWithoutAnAppearance) {
    auto ranks = std::make_shared<QVRankViewController>();
    navigation = UINavigationController::create(ranks);
    ranks->view()->setFrame(CGRect{0, 0, 375, 667});
    // viewWillAppear is not called in this test, yet the index must load and the pull header must
    // exist.
    ASSERT_TRUE(runMainLoopUntil([&] { return ranks->rankModel != nullptr; }));
    ASSERT_TRUE(ranks->header);
    ranks->header->beginRefreshing();
    // Two requests in all: the first load and the pull.
    ASSERT_TRUE(runMainLoopUntil([&] { return server().requestsFor("/tovik/ranklist").size() == 2; }));
}

TEST_F(RankList, ATapOpensTheRankPageAndAPullHeaderLivesWhileVisible) {
    auto ranks = loadedRanks();
    ASSERT_TRUE(ranks->header);
    ranks->didSelectRowAtIndexPath(*ranks->tableView, NSIndexPath(0, 2));
    auto page = std::dynamic_pointer_cast<QVRankDetailViewController>(navigation->viewControllers().back());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->singleRankModel.rid, "r3");
    EXPECT_EQ(page->singleRankModel.title, "动漫排行榜");
    const auto& records = QVStatManager::defaultStat().records;
    auto click = std::find_if(records.begin(), records.end(), [](const QVStatRecord& r) {
        return r.type == QVStatManager::kRecordPageClick;
    });
    ASSERT_NE(click, records.end());
    // The record carries the row counted from 0, so the third list is reported as 2.
    EXPECT_EQ(click->value("rank"), "2");
    EXPECT_EQ(click->value("ranklist_id"), "r3");
    // The header goes when the page disappears and is made anew when it appears. The single logged
    // request shows that the model already loaded is kept.
    ranks->viewWillDisappear(false);
    EXPECT_EQ(ranks->header, nullptr);
    ranks->viewWillAppear(false);
    EXPECT_TRUE(ranks->header);
    EXPECT_EQ(server().requestsFor("/tovik/ranklist").size(), 1u) << "coming back does not load again";
}

}  // namespace
