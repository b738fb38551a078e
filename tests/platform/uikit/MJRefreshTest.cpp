/*
 * Drives a pull-to-refresh header and a load-more footer on a table in a window, with injected
 * touches and with offsets set in code. The fixture puts 20 rows in a table 480 points high; each
 * test attaches one component, whose block counts the loads it is asked for. Touches move the
 * content, the offset changes the component's state, and reaching the trigger runs the block.
 * Animations and coasting advance with the main run loop, so checks of a resting position come
 * after it has been given time.
 */
#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/MJRefreshFooter.h"
#include "platform/uikit/MJRefreshHeader.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITouchInjector.h"
#include "platform/uikit/UIWindow.h"
#include "tests/platform/uikit/WindowTest.h"

namespace {

// A test can change the count, but the table shows the new number of rows after reloadData.
class Rows : public UITableViewDataSource {
  public:
    long count = 20;
    long numberOfRowsInSection(UITableView&, long) override { return count; }
    UITableViewCellPtr cellForRowAtIndexPath(UITableView& table, const NSIndexPath& path) override {
        return table.dequeueReusableCellWithIdentifier("cell", path);
    }
};

class MJRefreshTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        table = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 480));
        table->registerClass<UITableViewCell>("cell");
        rows = std::make_shared<Rows>();
        table->setDataSource(rows);
        window->addSubview(table);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
    }

    // A slow drag, so that the content does not coast after it.
    void drag(double fromY, double toY) {
        // 300 points in 2 s is 150 points a second; the second of run loop time after it lets
        // springing back and inset changes finish before the caller checks.
        UITouchInjector::drag(window, {160, fromY}, {160, toY}, 2, 40);
        RunLoop::main().advance(1);
    }

    UITableViewPtr table;
    std::shared_ptr<Rows> rows;
};

}  // namespace

TEST_F(MJRefreshTest, PullingPastTheHeaderStartsRefreshing) {
    int calls = 0;
    auto header = MJRefreshHeader::headerWithRefreshingBlock([&](MJRefreshComponent& component) {
        ++calls;
        EXPECT_TRUE(component.isRefreshing());
    });
    header->attachToScrollView(table);
    // The header sits above the content, at a negative y, so it is out of sight while the offset
    // is 0.
    EXPECT_EQ(header->frame(), CGRectMake(0, -MJRefreshHeader::kHeight, 320, MJRefreshHeader::kHeight));

    // A short pull springs back without refreshing.
    drag(100, 150);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(header->state(), MJRefreshState::Idle);
    EXPECT_EQ(table->contentOffset().y, 0);

    drag(100, 400);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(header->isRefreshing());
    // While refreshing, the top inset grows by the header's height, so the content rests lower, at
    // minus that height, and the header stays in view.
    EXPECT_EQ(table->contentInset().top, MJRefreshHeader::kHeight);
    EXPECT_EQ(table->contentOffset().y, -MJRefreshHeader::kHeight);
    EXPECT_TRUE(header->loadingView()->isAnimating());

    // Pulling again while refreshing does not start a second load.
    drag(100, 400);
    EXPECT_EQ(calls, 1);

    header->endRefreshing();
    RunLoop::main().advance(1);
    EXPECT_EQ(header->state(), MJRefreshState::Idle);
    EXPECT_EQ(table->contentInset().top, 0);
    EXPECT_EQ(table->contentOffset().y, 0);

    // Starting in code runs the block at once, with no finger and no run loop time between.
    // Removing the header in the middle of that load must give the inset back too, and later pulls
    // must not reach it.
    header->beginRefreshing();
    EXPECT_EQ(calls, 2);
    header->removeFromSuperview();
    EXPECT_EQ(table->contentInset().top, 0);
    drag(100, 400);
    EXPECT_EQ(calls, 2);
}

TEST_F(MJRefreshTest, ReachingTheFooterLoadsMoreUntilNoMoreData) {
    int calls = 0;
    std::weak_ptr<UITableView> weakTable = table;
    auto footer = MJRefreshFooter::footerWithRefreshingBlock([&](MJRefreshComponent&) { ++calls; });
    footer->setTitle("已经到最后了", MJRefreshState::NoMoreData);
    footer->attachToScrollView(table);
    EXPECT_EQ(table->contentInset().bottom, MJRefreshFooter::kHeight);
    EXPECT_EQ(footer->frame().origin.y, 20 * 44);

    // 880 points of content in 480: the footer shows once the offset reaches 880 + 44 - 480.
    drag(400, 100);
    // The first drag takes the offset to 300, short of 444; the second passes 444 and loads.
    EXPECT_EQ(calls, 0);
    drag(400, 100);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(footer->isRefreshing());

    // The new rows are in place before the load ends, so the footer must move from 880 to 1320.
    rows->count = 30;
    table->reloadData();
    footer->endRefreshing();
    EXPECT_EQ(footer->frame().origin.y, 30 * 44);

    footer->endRefreshingWithNoMoreData();
    EXPECT_EQ(footer->stateLabel()->text(), "已经到最后了");
    EXPECT_TRUE(footer->loadingView()->isHidden());
    // With 30 rows the end is at 1320 + 44 - 480 = 884. Four drags of 300 points from about 444
    // are more than enough to get there, so a count still at 1 shows that the state holds loading
    // back, not the distance.
    for (int i = 0; i < 4; ++i) {
        drag(400, 100);
    }
    EXPECT_EQ(calls, 1);

    footer->resetNoMoreData();
    drag(400, 100);
    EXPECT_EQ(calls, 2);
}

TEST_F(MJRefreshTest, ShortContentAndHiddenFooter) {
    rows->count = 3;
    table->reloadData();
    int calls = 0;
    auto footer = MJRefreshFooter::footerWithRefreshingBlock([&](MJRefreshComponent&) { ++calls; });
    footer->attachToScrollView(table);
    footer->setHidden(true);
    // 3 rows and the footer take 132 + 44 = 176 points of 480, so the footer is in view without
    // scrolling and it takes an upward pull to ask for more. Hidden, the footer gives up its
    // inset.
    EXPECT_EQ(table->contentInset().bottom, 0);
    drag(300, 200);
    EXPECT_EQ(calls, 0);

    footer->setHidden(false);
    EXPECT_EQ(table->contentInset().bottom, MJRefreshFooter::kHeight);
    // Pulling down is not a request for more.
    drag(200, 300);
    EXPECT_EQ(calls, 0);
    drag(300, 200);
    EXPECT_EQ(calls, 1);
}

TEST_F(MJRefreshTest, AFlingThatComesToRestAtTheFooterLoadsMore) {
    int calls = 0;
    auto footer = MJRefreshFooter::footerWithRefreshingBlock([&](MJRefreshComponent&) { ++calls; });
    footer->attachToScrollView(table);
    // A quick flick: the finger leaves at 300 points of offset, the content coasts on to the end.
    UITouchInjector::drag(window, {160, 400}, {160, 100}, 0.25, 10);
    // The flick runs at 300 / 0.25 = 1200 points a second, and the footer is reached at 444, so
    // nothing loads until the coasting has brought the offset there.
    EXPECT_EQ(calls, 0);
    RunLoop::main().advance(1);
    EXPECT_EQ(table->contentOffset().y, 20 * 44 + MJRefreshFooter::kHeight - 480);
    EXPECT_EQ(calls, 1);
}

TEST_F(MJRefreshTest, OffsetsSetInCodeReachTheFooterOnlyMovingDown) {
    int calls = 0;
    auto footer = MJRefreshFooter::footerWithRefreshingBlock([&](MJRefreshComponent&) { ++calls; });
    footer->attachToScrollView(table);
    double bottom = 20 * 44 + MJRefreshFooter::kHeight - 480;

    // The trigger offset is 880 + 44 - 480 = 444: 443 is one point short, 444 itself counts.
    table->setContentOffset({0, bottom - 1});
    EXPECT_EQ(calls, 0);
    table->setContentOffset({0, bottom});
    EXPECT_EQ(calls, 1);
    // Ending the load makes the footer able to load again, so the unchanged count below comes from
    // the direction of the moves.
    footer->endRefreshing();
    // Coming back up from past the end, or staying there, asks for nothing.
    table->setContentOffset({0, bottom});
    table->setContentOffset({0, bottom - 10});
    EXPECT_EQ(calls, 1);

    // The content grows without a pull: the footer moves under it, and scrolling there in code loads more.
    rows->count = 30;
    table->reloadData();
    EXPECT_EQ(footer->frame().origin.y, 30 * 44);
    // The animated offset gets to 884 in steps during the run loop, and the whole scroll gives one
    // load.
    table->setContentOffset({0, 30 * 44 + MJRefreshFooter::kHeight - 480}, true);
    RunLoop::main().advance(1);
    EXPECT_EQ(calls, 2);
}

TEST_F(MJRefreshTest, TheHeaderFollowsOffsetsSetInCodeOnlyWhileDragging) {
    int calls = 0;
    auto header = MJRefreshHeader::headerWithRefreshingBlock([&](MJRefreshComponent&) { ++calls; });
    header->attachToScrollView(table);

    // No finger is down, so even 200 points past the top leave the header idle.
    table->setContentOffset({0, -200});
    EXPECT_EQ(header->state(), MJRefreshState::Idle);
    table->setContentOffset({0, 0});

    UITouchInjector finger(window);
    finger.touchDown({160, 100});
    for (int i = 1; i <= 10; ++i) {
        UITouchInjector::wait(0.1);
        finger.touchMove({160, 100 + 30.0 * i});
    }
    EXPECT_EQ(header->state(), MJRefreshState::Pulling);
    // Code puts the content back while the finger still holds it: no longer pulled far enough.
    table->setContentOffset({0, 0});
    EXPECT_EQ(header->state(), MJRefreshState::Idle);
    // The finger rests before lifting, so no speed is left, and lifting in the idle state starts
    // no load.
    UITouchInjector::wait(0.5);
    finger.touchUp();
    RunLoop::main().advance(1);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(header->state(), MJRefreshState::Idle);
}
