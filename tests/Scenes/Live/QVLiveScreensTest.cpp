/*
 * Drives the live hall, the channel list and the reservations screen against a local test server,
 * then checks the hall's cells alone. The fixture sets up the window, the navigation controller
 * and a clock fixed at noon. show() pushes a screen and runs the main loop until it is idle, and
 * waitFor() covers replies that arrive later. Taps are simulated by calling the table delegate
 * methods directly. Results are read from the screen's own fields, from the requests the server
 * recorded and from the reservation table, queried by SQL. The cell tests at the end need no
 * fixture: they fill a cell, sometimes lay it out, and read its labels and frames.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "App/API/BaseCommand.h"
#include "App/API/Models/OrderItem.h"
#include "App/API/Models/QVRootMenuItem.h"
#include "App/QVShellRegistry.h"
#include "App/View/QVMenuView.h"
#include "App/View/QVNetworkErrorView.h"
#include "Scenes/Live/QVLiveFallsViewController.h"
#include "Scenes/Live/QVLiveItemCell.h"
#include "Scenes/Live/QVLiveListCells.h"
#include "Scenes/Live/QVLiveListViewController.h"
#include "Scenes/Live/QVLiveOrderCells.h"
#include "Scenes/Live/QVLiveOrderViewController.h"
#include "Scenes/Live/QVLivePage.h"
#include "Scenes/Live/QVLiveStreamController.h"
#include "Scenes/Live/QVOrderController.h"
#include "Scenes/ScenesRegistration.h"
#include "Scenes/Stat/QVStatManager.h"
#include "devserver/DevServer.h"
#include "platform/coredata/CoreDataStack.h"
#include "platform/coredata/ManagedObjectContext.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/MBProgressHUD.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIWindow.h"
#include "tests/Scenes/Live/LiveTestSupport.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"

namespace {

// Looks at the direct children of the screen's view, so an error view nested deeper would not be
// counted. Tests compare the result with 1 to prove that repeated failures do not stack views.
long liveErrorViewsIn(UIViewController& screen) {
    long count = 0;
    for (const auto& view : screen.view()->subviews()) {
        count += std::dynamic_pointer_cast<QVNetworkErrorView>(view) ? 1 : 0;
    }
    return count;
}

// Gives "" when no HUD is attached to the view, so a comparison with the expected words fails
// cleanly instead of dereferencing null.
std::string liveToastIn(UIViewController& screen) {
    auto hud = MBProgressHUD::HUDForView(screen.view());
    return hud ? hud->label()->text() : "";
}

class LiveScreens : public ::testing::Test {
  protected:
    void SetUp() override {
        // The server is shared between tests, so the overrides and the request log left by an
        // earlier one are cleared before a screen can load. Several tests compare exact request
        // counts, which depend on starting from zero.
        detail_test::useDetailBundle();
        detail_test::server().clearOverrides();
        detail_test::server().clearRequests();
        // Has to come before show(), which pushes onto navigation_; both pointers start out null.
        live_test::startLiveWorld(window_, navigation_);
        // Noon, so that the devserver's "today" is the screens' today.
        auto today = DateFormatter("yyyy-MM-dd").stringFromDate(DateFormatter::now());
        // The date stays the real one and just the time is replaced. Programmes built from this
        // day can then have fixed hours: one from 11:00 to 13:00 is running, and one at 12:00:30
        // starts in thirty seconds.
        live_test::setWallClock(today + " 12:00:00");
    }
    void TearDown() override {
        detail_test::server().clearOverrides();
        live_test::endLiveWorld(window_);
    }

    // Pushes without animation and returns once the main loop is idle. A network reply may still
    // be on its way then, so tests of loaded content follow up with waitFor().
    template <class Screen>
    std::shared_ptr<Screen> show() {
        auto screen = std::make_shared<Screen>();
        navigation_->pushViewController(screen, false);
        RunLoop::main().runUntilIdle();
        return screen;
    }
    // Returns whether the condition was met. Callers wrap it in ASSERT_TRUE, because the lines
    // that follow index into containers that would be empty if the load had not finished.
    static bool waitFor(const std::function<bool()>& done) { return detail_test::runMainLoopUntil(done); }

    std::shared_ptr<UIWindow> window_;
    std::shared_ptr<UINavigationController> navigation_;
};

TEST_F(LiveScreens, TheSideMenusLiveEntryOpensTheHall) {
    // Fills the registry that menuPage() consults below. The page's class is then chosen by the
    // entry's contentType alone, as no other field of the entry is set.
    registerScenes();
    QVRootMenuItem entry;
    entry.contentType = QVRootMenuItemContentType::Live;
    auto page = QVShellRegistry::shared().menuPage(entry);
    EXPECT_NE(std::dynamic_pointer_cast<QVLiveFallsViewController>(page), nullptr);
    EXPECT_TRUE(QVShellRegistry::shared().pageShowsItem(page, entry));
    entry.contentType = QVRootMenuItemContentType::Order;
    EXPECT_NE(std::dynamic_pointer_cast<QVLiveOrderViewController>(QVShellRegistry::shared().menuPage(entry)),
              nullptr);
}

TEST_F(LiveScreens, TheHallListsItsRowsAndAFooterReservesAndPlays) {
    auto hall = show<QVLiveFallsViewController>();
    ASSERT_TRUE(waitFor([&] { return !hall->items.empty(); }));
    auto& table = *hall->tableView;
    ASSERT_EQ(table.numberOfRowsInSection(0), 5);
    // Row 2 has a fixed height, whereas row 0 scales with the screen: 259 points at a width of 320
    // become 375 / 320 * 259 = 303.515625 at 375.
    EXPECT_EQ(hall->heightForRowAtIndexPath(table, NSIndexPath::indexPathForRow(2, 0)), 228);
    EXPECT_DOUBLE_EQ(*hall->heightForRowAtIndexPath(table, NSIndexPath::indexPathForRow(0, 0)),
                     375.0 / 320 * 259);
    auto first = std::dynamic_pointer_cast<QVLiveItemCell>(
        hall->cellForRowAtIndexPath(table, NSIndexPath::indexPathForRow(0, 0)));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->dateLabel->text(), "今天");
    EXPECT_EQ(first->statusLabel->text(), "直播中");

    // The not-started concert: reserved, then un-reserved.
    auto concert = hall->items[1];
    // The same tap toggles. Status 1 is not started and becomes 6 with a stored OrderItem; the
    // second tap deletes that item and restores 1. The held item pointer sees both changes because
    // the hall updates the object in place.
    hall->didSelectRowAtIndexPath(table, NSIndexPath::indexPathForRow(1, 0));
    EXPECT_EQ(concert->status, 6);
    EXPECT_EQ(live_test::sqlite("SELECT id FROM OrderItem"), "p101\n");
    hall->didSelectRowAtIndexPath(table, NSIndexPath::indexPathForRow(1, 0));
    EXPECT_EQ(concert->status, 1);
    EXPECT_EQ(live_test::sqlite("SELECT count(*) FROM OrderItem"), "0\n");

    // The channel plays, titled with its current programme, and the live player's play records name it.
    auto channel = hall->items[3];
    ASSERT_EQ(channel->cid, 4);
    hall->didSelectRowAtIndexPath(table, NSIndexPath::indexPathForRow(3, 0));
    // The statistics id joins cid and channelId with an underscore, so a channel with cid 4 and
    // channelId 1001 would give "4_1001".
    EXPECT_EQ(QVStatManager::defaultStat().liveId, "4_" + std::to_string(channel->channelId));
    auto page = std::dynamic_pointer_cast<QVLivePageViewController>(hall->presentedViewController());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title(), "CCTV-1 朝闻天下");
    // The page holds its delegate weakly, hence lock(). The hall's own stream controller must be
    // that delegate and must be kept alive by the hall while the page is shown.
    EXPECT_EQ(page->delegate.lock(), hall->streamController);
    EXPECT_TRUE(page->playerConfig && page->playerConfig->isLive);
}

// On the 375-point screen the rows start right under the navigation bar, span the screen and show their
// badge's word whole, on the first load and when the hall is shown again.
TEST_F(LiveScreens, TheHallsRowsSpanTheScreenBelowTheNavigationBar) {
    auto hall = show<QVLiveFallsViewController>();
    ASSERT_TRUE(waitFor([&] { return !hall->items.empty(); }));
    auto bar = navigation_->navigationBar();
    // A null target view converts to window coordinates. The row's frame is converted the same way
    // below, so that the two can be compared.
    double barBottom = CGRectGetMaxY(bar->convertRectToView(bar->bounds(), nullptr));
    ASSERT_GT(barBottom, 0);
    // The first pass checks the hall after its first load. The end of that pass opens the channel
    // list and pops it again, so the second pass measures the rows after a reappearance.
    for (int appearance = 0; appearance < 2; ++appearance) {
        SCOPED_TRACE(appearance);
        window_->layoutIfNeeded();
        auto& table = *hall->tableView;
        auto first = std::dynamic_pointer_cast<QVLiveItemCell>(
            table.cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)));
        ASSERT_NE(first, nullptr);
        first->layoutIfNeeded();
        auto frame = first->convertRectToView(first->bounds(), nullptr);
        // Exact equality catches both faults: a row hidden under the bar gives a smaller y, and an
        // inset applied twice gives a larger one.
        EXPECT_DOUBLE_EQ(frame.origin.y, barBottom);
        EXPECT_DOUBLE_EQ(frame.size.width, 375);
        EXPECT_DOUBLE_EQ(first->posterImageView->frame().size.width, 375);
        auto status = first->statusLabel->frame();
        EXPECT_EQ(first->statusLabel->text(), "直播中");
        // A label at least as wide as its fitting size shows its text without truncation.
        EXPECT_GE(status.size.width, first->statusLabel->sizeThatFits({375, 20}).width);
        EXPECT_LE(CGRectGetMaxX(status), 375);
        // Rules out a badge still placed for a 320-point row. One 40 points wide that ends within
        // 320 starts at 280 or less, while one that ends 10 points before 375 starts at 325.
        EXPECT_GT(CGRectGetMinX(status), 320 - status.size.width);
        EXPECT_LE(CGRectGetMaxX(first->titleLabel->frame()), first->statusIconView->frame().origin.x);

        // Shown again after the channel list: the rows stay where they were.
        hall->handleChooseChannel();
        RunLoop::main().runUntilIdle();
        navigation_->popViewControllerAnimated(false);
        RunLoop::main().runUntilIdle();
        ASSERT_TRUE(waitFor([&] { return !hall->items.empty(); }));
    }
}

TEST_F(LiveScreens, FailedHallLoadsShowOneErrorViewAndTheRetryLoads) {
    DevServer::Override broken;
    broken.status = 500;
    // The override stays in force until it is cleared, so both the first load and the one started
    // by the second appearance get status 500.
    detail_test::server().setOverride("/tovik/livehall", broken);
    auto hall = show<QVLiveFallsViewController>();
    ASSERT_TRUE(waitFor([&] { return liveErrorViewsIn(*hall) > 0; }));
    // The progress view fades out: the page is not left loading.
    RunLoop::main().advance(1);
    EXPECT_EQ(MBProgressHUD::HUDForView(hall->view()), nullptr);
    // A second appearance that fails again replaces the error view instead of stacking another.
    hall->viewWillAppear(false);
    // The request being recorded does not mean that its failure has been handled. Waiting for the
    // operations and then draining the main queue lets the second error view be put up before the
    // count is taken.
    ASSERT_TRUE(waitFor([&] { return detail_test::server().requestsFor("/tovik/livehall").size() == 2; }));
    BaseCommand::operationQueue()->waitUntilAllOperationsAreFinished();
    detail_test::drainMainQueue();
    EXPECT_EQ(liveErrorViewsIn(*hall), 1);

    // The server has to answer normally again before the retry. The doubled parentheses in the
    // next line first fetch the handler and then call it, as the button on the error view would.
    detail_test::server().clearOverrides();
    hall->errorView->refreshHandler()();
    ASSERT_TRUE(waitFor([&] { return !hall->items.empty(); }));
    EXPECT_EQ(liveErrorViewsIn(*hall), 0);
}

TEST_F(LiveScreens, TheChannelListOpensTodayAndLoadsOtherDaysOnUnfolding) {
    auto list = show<QVLiveListViewController>();
    // Three sections exist as soon as today's list is in, but just section 1 has rows. Yesterday
    // and tomorrow are headers whose programmes have not been requested, which is why a single
    // request is expected here.
    ASSERT_TRUE(waitFor([&] { return list->sections.size() == 3; }));
    auto& table = *list->tableView;
    auto sent = detail_test::server().requestsFor("/tovik/livechannellist");
    ASSERT_EQ(sent.size(), 1u);
    auto query = detail_test::decodeQuery(sent[0].query);
    EXPECT_EQ(query["cid"], "1");
    EXPECT_EQ(query["date"], list->todayText());
    EXPECT_EQ(list->sections[0]->title, "昨天");
    EXPECT_EQ(list->sections[1]->title, "今天");
    EXPECT_EQ(list->sections[2]->title, "明天");
    EXPECT_EQ(table.numberOfRowsInSection(0), 0);
    EXPECT_EQ(table.numberOfRowsInSection(1), 3);

    // Unfolding a day without items requests them with that day's date. The items member is an
    // optional, so has_value() tells a list not yet loaded from one that was loaded and is empty.
    list->sectionFoldHandler(2);
    ASSERT_TRUE(waitFor([&] { return list->sections[2]->items.has_value(); }));
    EXPECT_EQ(table.numberOfRowsInSection(2), 3);
    auto tomorrow =
        detail_test::decodeQuery(detail_test::server().requestsFor("/tovik/livechannellist")[1].query);
    EXPECT_EQ(tomorrow["date"], *list->dateAlias[2].date);
    // The second call folds the section: its row count drops to 0, and the request total stays at
    // 2.
    list->sectionFoldHandler(2);
    EXPECT_EQ(table.numberOfRowsInSection(2), 0);
    EXPECT_EQ(detail_test::server().requestsFor("/tovik/livechannellist").size(), 2u);

    // The not-started programme of today's list: reserved with a toast; a later list shows it reserved.
    auto evening = list->sections[1]->items->at(2);
    list->didSelectRowAtIndexPath(table, NSIndexPath::indexPathForRow(2, 1));
    EXPECT_EQ(evening->status, 6);
    EXPECT_EQ(liveToastIn(*list), "预约成功");
    list->channelSelected();
    // The size is tested first because sections may be empty during the reload, and indexing
    // section 1 would then run past the end.
    ASSERT_TRUE(waitFor([&] { return list->sections.size() == 3 && list->sections[1]->items; }));
    EXPECT_EQ(list->sections[1]->items->at(2)->status, 6);
}

// A finger on a group's title reaches the group bar, not the navigation bar over it, and the table starts
// below the group bar.
TEST_F(LiveScreens, TheChannelListsGroupBarLiesBelowTheNavigationBar) {
    auto list = show<QVLiveListViewController>();
    ASSERT_FALSE(navigation_->isNavigationBarHidden());
    auto& groups = *list->channelSegment;
    auto bounds = groups.bounds();
    double segment = bounds.size.width / static_cast<double>(groups.numberOfSegments());
    // The factor 3.5 hits the middle of the fourth segment. With five segments across 375 points
    // each is 75 wide, and the point lies at x = 262.5.
    auto station = groups.convertPointToView({segment * 3.5, CGRectGetMidY(bounds)}, nullptr);
    // The hit view must be the segmented control itself. The cast gives both sides the same
    // pointer type, since hitTest() returns a UIView.
    EXPECT_EQ(window_->hitTest(station).get(), static_cast<UIView*>(list->channelSegment.get()));
    auto groupsFrame = groups.convertRectToView(bounds, nullptr);
    auto tableFrame = list->tableView->convertRectToView(list->tableView->bounds(), nullptr);
    EXPECT_EQ(CGRectGetMinY(tableFrame), CGRectGetMaxY(groupsFrame));
    auto bar = navigation_->navigationBar();
    EXPECT_GE(CGRectGetMinY(groupsFrame), CGRectGetMaxY(bar->convertRectToView(bar->bounds(), nullptr)));
}

TEST_F(LiveScreens, TheStationGroupListsChannelsAndAFailureShowsOneErrorView) {
    auto list = show<QVLiveListViewController>();
    ASSERT_TRUE(waitFor([&] { return list->sections.size() == 3; }));
    list->channelSegment->setSelectedSegmentIndex(3);
    // Setting the index is followed by an explicit call of the handler, as a finger's tap would
    // cause. Index 3 is the station group, whose sections are kinds of station and not days.
    list->channelSelected();
    ASSERT_TRUE(waitFor([&] { return !list->sections.empty(); }));
    ASSERT_EQ(list->sections.size(), 3u);
    EXPECT_EQ(list->sections[0]->title, "央视台");
    EXPECT_EQ(list->sections[2]->title, "高清台");
    auto& table = *list->tableView;
    EXPECT_EQ(list->heightForRowAtIndexPath(table, NSIndexPath::indexPathForRow(0, 0)), 103);
    auto bare = std::dynamic_pointer_cast<QVLiveChannelCell>(
        list->cellForRowAtIndexPath(table, NSIndexPath::indexPathForRow(1, 0)));
    ASSERT_NE(bare, nullptr);
    // A channel with no current programme shows a fixed phrase instead of an empty label. The next
    // programme, tested below, is shown as its start time followed by its name.
    EXPECT_EQ(bare->programLabel->text(), "暂时获取不到节目名称");
    auto two = std::dynamic_pointer_cast<QVLiveChannelCell>(
        list->cellForRowAtIndexPath(table, NSIndexPath::indexPathForRow(0, 0)));
    EXPECT_EQ(two->nextProgramLabel->text(), "12:00 新闻30分");

    DevServer::Override broken;
    broken.status = 502;
    detail_test::server().setOverride("/tovik/livechannellist", broken);
    list->channelSegment->setSelectedSegmentIndex(4);
    list->channelSelected();
    ASSERT_TRUE(waitFor([&] { return liveErrorViewsIn(*list) == 1; }));
    // After the failed load the fold handler must cope with section 0 without sending anything.
    // The first load, the two group changes and the two requestList() calls already make up the
    // five requests awaited below.
    list->sectionFoldHandler(0);
    list->requestList(list->todayText());
    list->requestList(list->todayText());
    ASSERT_TRUE(
        waitFor([&] { return detail_test::server().requestsFor("/tovik/livechannellist").size() == 5; }));
    BaseCommand::operationQueue()->waitUntilAllOperationsAreFinished();
    detail_test::drainMainQueue();
    EXPECT_EQ(liveErrorViewsIn(*list), 1);
    EXPECT_EQ(MBProgressHUD::HUDForView(list->view()), nullptr);
}

TEST_F(LiveScreens, ReservedProgrammesAreGroupedByTheTimeAndDeletedFromTheStore) {
    // Takes the day from the same clock the screen uses. Against the fixture's noon the four
    // programmes start in thirty seconds, start in four hours, are running, and ended at 10:00.
    auto day = DateFormatter("yyyy-MM-dd").stringFromDate(DateFormatter::now());
    auto context = CoreDataStack::defaultContext();
    context->create<OrderItem>()->setLiveItem(
        *live_test::programme("soon", day + " 12:00:30", "马上开始", day + " 13:00:00"));
    context->create<OrderItem>()->setLiveItem(
        *live_test::programme("later", day + " 16:00:00", "晚些", day + " 17:00:00"));
    context->create<OrderItem>()->setLiveItem(
        *live_test::programme("now", day + " 11:00:00", "正在", day + " 13:00:00"));
    context->create<OrderItem>()->setLiveItem(
        *live_test::programme("done", day + " 09:00:00", "结束", day + " 10:00:00"));
    // The items have to be saved before the screen is shown, because the sections are checked
    // right after show() without any further wait.
    ASSERT_TRUE(context->saveAndWait());
    auto screen = show<QVLiveOrderViewController>();
    // The sections are fixed by position: 0 holds what is running, 1 what is still to come and 2
    // what has ended. Index paths below are written as row, then section.
    ASSERT_EQ(screen->sectionItems.size(), 3u);
    ASSERT_EQ(screen->sectionItems[0].size(), 1u);
    EXPECT_EQ(screen->sectionItems[0][0]->item->id, "now");
    ASSERT_EQ(screen->sectionItems[1].size(), 2u);
    EXPECT_EQ(screen->sectionItems[1][0]->item->id, "soon");
    EXPECT_EQ(screen->sectionItems[2][0]->item->id, "done");
    auto& table = *screen->tableView;

    // Four hours ahead: not yet; thirty seconds ahead: it plays.
    screen->didSelectRowAtIndexPath(table, NSIndexPath::indexPathForRow(1, 1));
    EXPECT_EQ(liveToastIn(*screen), "直播尚未开始，请稍后观看");
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    screen->didSelectRowAtIndexPath(table, NSIndexPath::indexPathForRow(0, 1));
    ASSERT_NE(std::dynamic_pointer_cast<QVLivePageViewController>(screen->presentedViewController()),
              nullptr);
    // The player has to be gone before the edit mode is tested, since a later check uses a null
    // presentedViewController() to prove that a tap did not play. Advancing a second lets the
    // dismissal finish.
    screen->dismissViewControllerAnimated(false);
    RunLoop::main().advance(1);

    // The edit mode: tick two rows and delete them.
    screen->switchEditing();
    ASSERT_NE(screen->menuView, nullptr);
    EXPECT_FALSE(screen->menuView->deleteButton.lock()->isEnabled());
    // The tap method that played a programme before now ticks the row. The delete button becomes
    // enabled with the first ticks, and no player is presented.
    screen->didSelectRowAtIndexPath(table, NSIndexPath::indexPathForRow(0, 0));
    screen->didSelectRowAtIndexPath(table, NSIndexPath::indexPathForRow(0, 2));
    EXPECT_TRUE(screen->menuView->deleteButton.lock()->isEnabled());
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    screen->removeSelectItems();
    EXPECT_FALSE(screen->isEditing);
    // The inner ORDER BY makes the joined text independent of the storage order. "now" and "done"
    // were ticked, so "later" and "soon" remain.
    EXPECT_EQ(live_test::sqlite("SELECT group_concat(id) FROM (SELECT id FROM OrderItem ORDER BY id)"),
              "later,soon\n");
    // An emptied section stays in the table with a header of height 0, so section 1 keeps its
    // index. It still has two rows and thus its 35-point header.
    EXPECT_EQ(screen->heightForHeaderInSection(table, 0), 0);
    EXPECT_EQ(screen->heightForHeaderInSection(table, 1), 35);

    // Select all, then delete everything: the empty view, and no edit button.
    screen->switchEditing();
    // With both remaining rows ticked, the button's title changes to its opposite, which unticks
    // them.
    screen->switchAllSelectStatus();
    EXPECT_EQ(screen->menuView->selectButton.lock()->titleForState(UIControlStateNormal), "取消全选");
    screen->removeSelectItems();
    EXPECT_EQ(live_test::sqlite("SELECT count(*) FROM OrderItem"), "0\n");
    ASSERT_NE(screen->emptyView, nullptr);
    // The table is taken out of the view tree once nothing is left, and the edit button goes with
    // it, so the edit mode cannot be entered on an empty list.
    EXPECT_EQ(screen->tableView->superview(), nullptr);
    EXPECT_EQ(screen->navigationItem()->rightBarButtonItem(), nullptr);
}

TEST_F(LiveScreens, ASwipeDeletesOneReservationAndTheEditLayoutShiftsTheRow) {
    auto day = DateFormatter("yyyy-MM-dd").stringFromDate(DateFormatter::now());
    auto context = CoreDataStack::defaultContext();
    context->create<OrderItem>()->setLiveItem(
        *live_test::programme("one", day + " 20:00:00", "一", day + " 21:00:00"));
    context->create<OrderItem>()->setLiveItem(
        *live_test::programme("two", day + " 22:00:00", "二", day + " 23:00:00"));
    ASSERT_TRUE(context->saveAndWait());
    auto screen = show<QVLiveOrderViewController>();
    auto& table = *screen->tableView;
    auto menu = screen->menuForRowAtIndexPath(table, NSIndexPath::indexPathForRow(0, 1));
    ASSERT_EQ(menu.size(), 1u);
    // While one row's menu is open, another row gets none. The refused call must also leave the
    // remembered row alone: deleteAction() takes no argument, and it still deletes "one".
    EXPECT_TRUE(screen->menuForRowAtIndexPath(table, NSIndexPath::indexPathForRow(1, 1)).empty());
    screen->deleteAction();
    EXPECT_EQ(live_test::sqlite("SELECT id FROM OrderItem"), "two\n");
    EXPECT_EQ(table.numberOfRowsInSection(1), 1);
    EXPECT_FALSE(screen->isEditing);

    QVLiveOrderCell cell;
    // Repeated on purpose. The offsets must be set from fixed values and not added to the current
    // ones, or the second call would shift the row twice.
    cell.setEditStatus(true, false);
    cell.setEditStatus(true, false);
    EXPECT_EQ(cell.dateLeading, 44);
    EXPECT_EQ(cell.timeLeading, 47);
    EXPECT_EQ(cell.lineView->frame().origin.x, 102);
    EXPECT_EQ(cell.titleLabel->frame().origin.x, 118);
    EXPECT_FALSE(cell.selectImageView->isHidden());
    cell.setEditStatus(false, false);
    EXPECT_EQ(cell.descriptionLabel->frame().origin.x, 85);
    EXPECT_TRUE(cell.selectImageView->isHidden());
}

TEST(LiveHallCells, TheLogoTheNameAndTheTagAreLaidOutFromTheFilling) {
    QVLiveItem channel;
    channel.channelId = 9;
    // The address alone makes the cell reserve 15 points for the logo, plus a gap of 5. The name
    // therefore starts 20 points after the logo's left edge, even before a picture has arrived.
    channel.icon = "http://127.0.0.1:9/logo.png";
    auto shared = std::make_shared<QVLiveItemCell>();
    auto& cell = *shared;
    cell.fill(channel, {}, liveStatusImages());
    cell.layoutIfNeeded();
    EXPECT_DOUBLE_EQ(cell.channelIconView->frame().size.width, 15);
    EXPECT_DOUBLE_EQ(cell.descriptionLabel->frame().origin.x,
                     cell.channelIconView->frame().origin.x + 15 + 5);
    // The tag "卫视节目" is its text's width and 20 more, label and background alike.
    UILabel measured;
    measured.setFont(cell.tagLabel->font());
    measured.setText("卫视节目");
    measured.sizeToFit();
    double tagWidth = measured.frame().size.width + 20;
    EXPECT_DOUBLE_EQ(cell.tagLabel->frame().size.width, tagWidth);
    EXPECT_DOUBLE_EQ(cell.labelBackgroundImageView->frame().size.width, tagWidth);
    EXPECT_EQ(cell.tagLabel->frame().origin, cell.labelBackgroundImageView->frame().origin);

    // The same cell reused for a channel without a logo: the name moves to where the logo was.
    channel.icon.clear();
    cell.fill(channel, {}, liveStatusImages());
    cell.layoutIfNeeded();
    EXPECT_DOUBLE_EQ(cell.channelIconView->frame().size.width, 0);
    EXPECT_DOUBLE_EQ(cell.descriptionLabel->frame().origin.x, cell.channelIconView->frame().origin.x);

    QVLiveItem match;
    match.home = "一个名字非常非常非常长的主队";
    match.cid = 2;
    match.level1 = "足球";
    auto sharedVs = std::make_shared<QVLiveItemVSCell>();
    auto& vs = *sharedVs;
    vs.fill(match, {}, liveStatusImages());
    vs.layoutIfNeeded();
    EXPECT_DOUBLE_EQ(vs.homeNameLabel->frame().size.width, QVLiveItemVSCell::kHomeNameMaxWidth);
    auto guestWidth = vs.guestNameLabel->frame().size.width;
    // Refilling the same cell with a short name must undo the capped width. A constraint left over
    // from the first fill would keep the label at the maximum, and the guest's label must not move
    // with it.
    match.home = "主队";
    vs.fill(match, {}, liveStatusImages());
    vs.layoutIfNeeded();
    EXPECT_LT(vs.homeNameLabel->frame().size.width, QVLiveItemVSCell::kHomeNameMaxWidth);
    EXPECT_GT(vs.homeNameLabel->frame().size.width, 0);
    EXPECT_DOUBLE_EQ(vs.guestNameLabel->frame().size.width, guestWidth);
    measured.setFont(vs.tagLabel->font());
    measured.setText("足球");
    measured.sizeToFit();
    EXPECT_DOUBLE_EQ(vs.labelBackgroundImageView->frame().size.width, measured.frame().size.width + 20);
}

// Both cells lay out to the width the table gives them: the picture spans it and the state badge ends
// at its right margin, on every screen width.
TEST(LiveHallCells, PicturesAndBadgesFollowTheRowsWidth) {
    QVLiveItem channel;
    channel.channelId = 9;
    QVLiveItem match = channel;
    match.status = 1;
    auto cell = std::make_shared<QVLiveItemCell>();
    auto vs = std::make_shared<QVLiveItemVSCell>();
    cell->fill(channel, {}, liveStatusImages());
    vs->fill(match, {}, liveStatusImages());
    // The same two cells are resized for the three widths, so a constraint that keeps a value from
    // an earlier width also shows up.
    for (double width : {320.0, 375.0, 414.0}) {
        SCOPED_TRACE(width);
        double height = width / 320 * 259;
        cell->setFrame({0, 0, width, height});
        cell->layoutIfNeeded();
        // The picture takes what the 79 points of text below it leave: 180 of 259 at a width of
        // 320, and 303.515625 - 79 = 224.515625 at 375.
        EXPECT_EQ(cell->posterImageView->frame(), (CGRect{0, 0, width, height - (259 - 180)}));
        // The badge keeps a right margin of 10, so it ends at 365 on a 375-point row. The time
        // label of the match row is centred, at 187.5.
        EXPECT_DOUBLE_EQ(CGRectGetMaxX(cell->statusLabel->frame()), width - 10);
        EXPECT_LE(CGRectGetMaxX(cell->statusIconView->frame()), cell->statusLabel->frame().origin.x);
        vs->setFrame({0, 0, width, QVLiveFallsViewController::kMatchRowHeight});
        vs->layoutIfNeeded();
        EXPECT_DOUBLE_EQ(vs->backgroundImageView->frame().size.width, width);
        EXPECT_DOUBLE_EQ(CGRectGetMaxX(vs->statusLabel->frame()), width - 10);
        EXPECT_DOUBLE_EQ(CGRectGetMidX(vs->timeLabel->frame()), width / 2);
    }
}

TEST(LiveHallCells, ChannelsShowLiveAndLeaveNoLogoRoomWithoutIcon) {
    QVLiveItem channel;
    channel.channelId = 9;
    // Status 1 means not started for a programme, as the hall test shows, yet a channel with this
    // status still gets the live badge.
    channel.status = 1;
    channel.rec = 1;
    QVLiveItemCell cell;
    cell.fill(channel, {}, liveStatusImages());
    EXPECT_EQ(cell.titleLabel->text(), "暂时获取不到节目名称");
    EXPECT_EQ(cell.statusLabel->text(), "直播中");
    EXPECT_EQ(cell.channelIconWidth, 0);
    EXPECT_EQ(cell.channelNameLeading, 0);
    EXPECT_TRUE(cell.tagLabel->isHidden());
    // With rec set to 1 the recommendation picture is shown while the tag stays hidden.
    EXPECT_FALSE(cell.suggestImageView->isHidden());
    ASSERT_NE(cell.suggestImageView->image(), nullptr);
    EXPECT_EQ(cell.suggestImageView->image()->name(), QVLiveItemCell::kLiveHallSuggestImage);

    QVLiveItem match;
    match.home = "一个名字非常非常非常长的主队";
    match.beginTime = "2016-05-02 09:30:00";
    match.cid = 2;
    QVLiveItemVSCell vs;
    // The map turns the date part of beginTime into a word: "2016-05-02 09:30:00" is looked up as
    // "2016-05-02" and shown as "今天".
    vs.fill(match, {{"2016-05-02", "今天"}}, liveStatusImages());
    // The capped width is computed by fill() itself, so it can be read without a layout pass.
    EXPECT_EQ(vs.homeLabelWidth, QVLiveItemVSCell::kHomeNameMaxWidth);
    EXPECT_EQ(vs.dateLabel->text(), "今天");
    EXPECT_EQ(vs.descriptionLabel->text(), "");
    // No level1 was set, so there is no text for a tag and it is hidden.
    EXPECT_TRUE(vs.tagLabel->isHidden());
}

}  // namespace
