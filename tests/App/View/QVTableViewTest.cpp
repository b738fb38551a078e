#include <gtest/gtest.h>

#include <map>

#include "App/View/QVSwipeCell.h"
#include "App/View/QVTableView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UITouchInjector.h"
#include "platform/uikit/UIWindow.h"

namespace {

constexpr double kRowHeight = 60;
// The table sits under the bars: its superview starts 64 points down the window.
constexpr double kTableTop = 64;

class Rows : public UITableViewDataSource, public UITableViewDelegate, public QVTableViewMenuDataSource {
  public:
    long numberOfRowsInSection(UITableView&, long) override { return 5; }
    UITableViewCellPtr cellForRowAtIndexPath(UITableView& table, const NSIndexPath& indexPath) override {
        auto cell = table.dequeueReusableCellWithIdentifier("row");
        if (!cell) {
            cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "row");
        }
        cell->textLabel()->setText("row " + std::to_string(indexPath.row()));
        cells[indexPath.row()] = cell;
        return cell;
    }
    std::optional<double> heightForRowAtIndexPath(UITableView&, const NSIndexPath&) override {
        return kRowHeight;
    }
    void didSelectRowAtIndexPath(UITableView&, const NSIndexPath& indexPath) override {
        selected.push_back(indexPath.row());
    }
    // Row 0: two actions; row 1: none; row 2: four.
    std::vector<UIViewPtr> menuForRowAtIndexPath(QVTableView&, const NSIndexPath& indexPath) override {
        std::vector<UIViewPtr> views;
        int count = indexPath.row() == 0 ? 2 : indexPath.row() == 2 ? 4 : 0;
        for (int i = 0; i < count; ++i) {
            auto button = std::make_shared<UIButton>();
            button->setTitle("action " + std::to_string(i), UIControlStateNormal);
            button->addAction([this, i](UIControl&) { pressed.push_back(i); }, UIControlEventTouchUpInside);
            views.push_back(button);
        }
        return views;
    }

    std::map<long, UITableViewCellPtr> cells;
    std::vector<long> selected;
    std::vector<int> pressed;
};

class QVTableViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RunLoop::main().setManualClock(true);
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 568));
        window->makeKeyAndVisible();
        auto container = std::make_shared<UIView>(CGRectMake(0, kTableTop, 320, 568 - kTableTop));
        window->addSubview(container);
        table = QVTableView::create(CGRectMake(0, 0, 320, 568 - kTableTop));
        rows = std::make_shared<Rows>();
        table->setDataSource(rows);
        table->setDelegate(rows);
        table->menuDataSource = rows;
        container->addSubview(table);
        table->layoutIfNeeded();
        for (const char* name : {QVSwipeCellEditingBeganNotification, QVSwipeCellEditingEndedNotification}) {
            tokens.push_back(NotificationCenter::defaultCenter().addObserverForName(
                name, {}, [this, name](const Notification& note) {
                    posts.push_back({name, note.object().get() == table.get()});
                }));
        }
    }
    void TearDown() override {
        for (auto token : tokens) {
            NotificationCenter::defaultCenter().removeObserver(token);
        }
        RunLoop::main().reset();
    }

    // A point of row `row` in window coordinates.
    CGPoint rowPoint(long row, double x) const { return {x, kTableTop + kRowHeight * row + kRowHeight / 2}; }
    // The row's cell as the data source made it (all rows fit, so none is reused).
    UITableViewCellPtr cell(long row) { return rows->cells.at(row); }
    double contentX(long row) { return cell(row)->contentView()->frame().origin.x; }

    // Drags row `row` left until its content sits at `target`, then lifts the finger.
    void swipeTo(long row, double target) {
        UITouchInjector fingers(window);
        CGPoint at = rowPoint(row, 300);
        fingers.touchDown(at);
        at.x -= 20;
        UITouchInjector::wait(0.02);
        fingers.touchMove(at);
        at.x -= 5;
        UITouchInjector::wait(0.02);
        fingers.touchMove(at);
        ASSERT_LT(contentX(row), 0) << "the swipe has begun";
        at.x += target - contentX(row);
        UITouchInjector::wait(0.02);
        fingers.touchMove(at);
        ASSERT_DOUBLE_EQ(contentX(row), target);
        fingers.touchUp();
    }

    std::shared_ptr<UIWindow> window;
    QVTableViewPtr table;
    std::shared_ptr<Rows> rows;
    std::vector<NotificationCenter::Token> tokens;
    struct Post {
        std::string name;
        bool fromTable;
        bool operator==(const Post&) const = default;
    };
    std::vector<Post> posts;
};

}  // namespace

TEST_F(QVTableViewTest, HalfTheStackWidthOpensAndOnePointLessCloses) {
    swipeTo(0, -52.5);
    EXPECT_FALSE(table->isUserInteractionEnabled()) << "no touches while opening";
    RunLoop::main().advance(0.3);
    EXPECT_DOUBLE_EQ(contentX(0), -105);
    EXPECT_TRUE(table->beEditing());
    EXPECT_FALSE(table->pan->enabled);
    EXPECT_TRUE(table->isUserInteractionEnabled());
    ASSERT_TRUE(table->coverView);
    EXPECT_EQ(table->coverView->superview(), table);
    EXPECT_EQ(posts, (std::vector<Post>{{QVSwipeCellEditingBeganNotification, true}}));

    table->cancel();
    RunLoop::main().advance(0.3);
    posts.clear();
    swipeTo(0, -51.5);
    RunLoop::main().advance(0.3);
    EXPECT_DOUBLE_EQ(contentX(0), 0);
    EXPECT_FALSE(table->beEditing());
    EXPECT_EQ(table->menuView->superview(), nullptr);
    EXPECT_EQ(posts, (std::vector<Post>{{QVSwipeCellEditingEndedNotification, true}}));
}

TEST_F(QVTableViewTest, TheRowFollowsFromTheFirstChangeNotFromTheStart) {
    // The finger travels 70 points before the swipe is recognised and lifts right after: the row has not
    // followed yet, so it closes again.
    UITouchInjector fingers(window);
    fingers.touchDown(rowPoint(0, 300));
    UITouchInjector::wait(0.02);
    fingers.touchMove(rowPoint(0, 230));
    EXPECT_DOUBLE_EQ(contentX(0), 0);
    ASSERT_TRUE(table->menuView);
    EXPECT_EQ(table->menuView->superview(), cell(0)) << "the stack is placed when the swipe begins";
    UITouchInjector::wait(0.02);
    fingers.touchUp();
    RunLoop::main().advance(0.3);
    EXPECT_DOUBLE_EQ(contentX(0), 0);
    EXPECT_FALSE(table->beEditing());

    // The first change then carries the whole way travelled since the touch went down.
    fingers.touchDown(rowPoint(0, 300));
    UITouchInjector::wait(0.02);
    fingers.touchMove(rowPoint(0, 270));
    UITouchInjector::wait(0.02);
    fingers.touchMove(rowPoint(0, 260));
    EXPECT_DOUBLE_EQ(contentX(0), -40);
    fingers.touchUp();
    RunLoop::main().advance(0.3);
}

TEST_F(QVTableViewTest, TheContentStaysBetweenRestAndTheStackWidth) {
    UITouchInjector fingers(window);
    fingers.touchDown(rowPoint(0, 310));
    double x = 310;
    for (int step = 0; step < 30; ++step) {
        x -= 15;
        UITouchInjector::wait(0.01);
        fingers.touchMove(rowPoint(0, x));
        EXPECT_GE(contentX(0), -105);
        EXPECT_LE(contentX(0), 0);
    }
    EXPECT_DOUBLE_EQ(contentX(0), -105);
    for (int step = 0; step < 30; ++step) {
        x += 20;
        UITouchInjector::wait(0.01);
        fingers.touchMove(rowPoint(0, x));
        EXPECT_LE(contentX(0), 0);
    }
    EXPECT_DOUBLE_EQ(contentX(0), 0);
    fingers.touchUp();
}

TEST_F(QVTableViewTest, RightwardOrVerticalDragsAndRowsWithoutActionsNeverMove) {
    struct Case {
        const char* what;
        long row;
        CGPoint from;
        CGPoint to;
    };
    for (const Case& c : {Case{"rightward", 0, rowPoint(0, 100), rowPoint(0, 250)},
                          Case{"mostly vertical", 2, rowPoint(2, 200), {170, rowPoint(2, 0).y + 80}},
                          Case{"no actions", 1, rowPoint(1, 300), rowPoint(1, 100)}}) {
        UITouchInjector::drag(window, c.from, c.to);
        RunLoop::main().advance(0.5);
        EXPECT_DOUBLE_EQ(contentX(c.row), 0) << c.what;
        EXPECT_FALSE(table->beEditing()) << c.what;
        EXPECT_TRUE(posts.empty()) << c.what;
        EXPECT_EQ(cell(c.row)->subviews().front(), cell(c.row)->contentView())
            << c.what << ": no stack placed";
    }
}

TEST(QVTableViewStack, ActionsShareTheHeightWithAtMostTwoSeparators) {
    struct Case {
        size_t actions;
        std::vector<double> separatorTops;
    };
    for (const Case& c : {Case{1, {}}, Case{2, {29.5, 59.5}}, Case{4, {14.5, 29.5}}}) {
        std::vector<UIViewPtr> views;
        for (size_t i = 0; i < c.actions; ++i) {
            views.push_back(std::make_shared<UIView>());
        }
        auto stack = QVTableView::makeMenuView(views, 60);
        EXPECT_EQ(stack->frame(), CGRectMake(0, 0, 105, 60));
        std::vector<double> separators;
        for (const auto& sub : stack->subviews()) {
            auto found = std::find(views.begin(), views.end(), sub);
            if (found == views.end()) {
                separators.push_back(sub->frame().origin.y);
                EXPECT_DOUBLE_EQ(sub->frame().size.height, 1);
            } else {
                size_t i = found - views.begin();
                EXPECT_EQ(sub->frame(), CGRectMake(0, 60.0 / c.actions * i, 105, 60.0 / c.actions));
            }
        }
        EXPECT_EQ(separators, c.separatorTops) << c.actions;
    }
}

TEST_F(QVTableViewTest, WhileOpenATapOutsideClosesAndReachesNoRowButAnActionIsPressed) {
    swipeTo(0, -105);
    RunLoop::main().advance(0.3);
    ASSERT_TRUE(table->beEditing());

    // The lower action of row 0's stack sits at the row's right end.
    EXPECT_TRUE(UITouchInjector::tapAt(window, {260, kTableTop + 45}));
    EXPECT_EQ(rows->pressed, (std::vector<int>{1}));
    EXPECT_TRUE(table->beEditing()) << "pressing an action leaves the actions open";

    UITouchInjector::tapAt(window, rowPoint(3, 100));
    RunLoop::main().advance(0.3);
    EXPECT_TRUE(rows->selected.empty());
    EXPECT_FALSE(table->beEditing());
    EXPECT_DOUBLE_EQ(contentX(0), 0);
    EXPECT_EQ(table->coverView->superview(), nullptr);
    EXPECT_EQ(posts.back(), (Post{QVSwipeCellEditingEndedNotification, true}));
}

TEST_F(QVTableViewTest, AnActionIsPressedWhereverTheTableSitsUnderTheBars) {
    // A list screen may lay its view under the bars and put the table 64 points down it, or lay its view
    // below the bars with the table at its top; a touch on an open action reaches it either way.
    struct Case {
        const char* what;
        double viewTop;
        double tableTop;
    };
    for (const Case& c :
         {Case{"view below the bars", kTableTop, 0}, Case{"table below the bars", 0, kTableTop}}) {
        auto view = table->superview();
        view->setFrame(CGRectMake(0, c.viewTop, 320, 568 - c.viewTop));
        table->setFrame(CGRectMake(0, c.tableTop, 320, 568 - kTableTop));
        table->layoutIfNeeded();
        rows->pressed.clear();
        swipeTo(0, -105);
        RunLoop::main().advance(0.3);
        ASSERT_TRUE(table->beEditing()) << c.what;
        for (double y : {5.0, 45.0}) {
            EXPECT_TRUE(UITouchInjector::tapAt(window, {260, kTableTop + y})) << c.what;
        }
        EXPECT_EQ(rows->pressed, (std::vector<int>{0, 1})) << c.what;
        EXPECT_TRUE(table->beEditing()) << c.what << ": pressing an action leaves the actions open";
        UITouchInjector::tapAt(window, rowPoint(3, 100));
        RunLoop::main().advance(0.3);
        EXPECT_FALSE(table->beEditing()) << c.what;
    }
}

TEST_F(QVTableViewTest, TheSideMenuOpeningClosesTheActions) {
    swipeTo(0, -105);
    RunLoop::main().advance(0.3);
    posts.clear();
    NotificationCenter::defaultCenter().postNotificationName(QVShowRootMenuNotification);
    RunLoop::main().advance(0.29);
    EXPECT_TRUE(posts.empty());
    RunLoop::main().advance(0.02);
    EXPECT_DOUBLE_EQ(contentX(0), 0);
    EXPECT_EQ(table->menuView->superview(), nullptr);
    EXPECT_EQ(posts, (std::vector<Post>{{QVSwipeCellEditingEndedNotification, true}}));

    posts.clear();
    NotificationCenter::defaultCenter().postNotificationName(QVShowRootMenuNotification);
    RunLoop::main().advance(0.3);
    EXPECT_EQ(posts, (std::vector<Post>{{QVSwipeCellEditingEndedNotification, true}}))
        << "closing with nothing open still announces the end";
}

TEST_F(QVTableViewTest, ResetLeavesTheRowShiftedButAcceptsANewSwipe) {
    swipeTo(0, -105);
    RunLoop::main().advance(0.3);
    posts.clear();
    table->reset();
    EXPECT_FALSE(table->beEditing());
    EXPECT_TRUE(table->pan->enabled);
    EXPECT_EQ(table->coverView->superview(), nullptr);
    EXPECT_DOUBLE_EQ(contentX(0), -105);
    EXPECT_EQ(table->menuView->superview(), cell(0));
    EXPECT_EQ(posts, (std::vector<Post>{{QVSwipeCellEditingEndedNotification, true}}));

    swipeTo(2, -60);
    RunLoop::main().advance(0.3);
    EXPECT_TRUE(table->beEditing());
    EXPECT_DOUBLE_EQ(contentX(2), -105);
}

TEST(QVTableViewArchive, ATableFromAnArchiveNeverSwipes) {
    auto table = std::make_shared<QVTableView>(CGRectMake(0, 0, 320, 400));
    EXPECT_FALSE(table->pan);
    EXPECT_TRUE(table->gestureRecognizers().empty() ||
                std::none_of(table->gestureRecognizers().begin(), table->gestureRecognizers().end(),
                             [](const UIGestureRecognizerPtr& r) { return r->delegate.lock() != nullptr; }));
    int ended = 0;
    auto token = NotificationCenter::defaultCenter().addObserverForName(
        QVSwipeCellEditingEndedNotification, {}, [&ended](const Notification&) { ++ended; });
    RunLoop::main().setManualClock(true);
    NotificationCenter::defaultCenter().postNotificationName(QVShowRootMenuNotification);
    RunLoop::main().advance(1);
    EXPECT_EQ(ended, 0) << "no observer was registered";
    table->setBeEditing(true);
    EXPECT_TRUE(table->beEditing());
    NotificationCenter::defaultCenter().removeObserver(token);
    RunLoop::main().reset();
}
