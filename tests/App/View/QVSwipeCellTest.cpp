#include "App/View/QVSwipeCell.h"

#include <gtest/gtest.h>

#include "App/View/QVCellSwipeButton.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UITouchInjector.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/pop/POPAnimator.h"

namespace {

class RecordingDelegate : public QVSwipeCellDelegate {
  public:
    void swipeCellWillShowButtons(QVSwipeCell&) override { calls.push_back("willShow"); }
    void swipeCellDidShowButtons(QVSwipeCell&) override { calls.push_back("didShow"); }
    void swipeCellWillHideButtons(QVSwipeCell&) override { calls.push_back("willHide"); }
    void swipeCellDidHideButtons(QVSwipeCell&) override { calls.push_back("didHide"); }
    std::vector<std::string> calls;
};

// A 320-point row in a key window, with buttons of 60, 60 and 80 points (so it opens by 200 points), its
// notifications and delegate calls recorded.
class SwipeCell : public ::testing::Test {
  protected:
    void SetUp() override {
        RunLoop::main().setManualClock(true);
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
        window->makeKeyAndVisible();
        makeCell();
    }
    void TearDown() override {
        forgetCell();
        RunLoop::main().reset();
    }

    void makeCell() {
        forgetCell();
        cell = QVSwipeCell::create();
        cell->setFrame(CGRectMake(0, 100, 320, 44));
        window->addSubview(cell);
        buttons.clear();
        for (float width : {60.0f, 60.0f, 80.0f}) {
            buttons.push_back(QVCellSwipeButton::create(width));
        }
        cell->addButtons(buttons, true);
        cell->delegate = delegate;
        window->layoutIfNeeded();
        for (const char* name : {QVSwipeCellEditingBeganNotification, QVSwipeCellEditingEndedNotification}) {
            tokens.push_back(NotificationCenter::defaultCenter().addObserverForName(
                name, cell, [this](const Notification& note) {
                    posted.push_back(note.name() == QVSwipeCellEditingBeganNotification ? "began" : "ended");
                }));
        }
    }
    void forgetCell() {
        for (auto token : tokens) {
            NotificationCenter::defaultCenter().removeObserver(token);
        }
        tokens.clear();
        posted.clear();
        delegate->calls.clear();
        if (cell) {
            cell->removeFromSuperview();
        }
    }

    // A finger down at the first x, moved through the others, then lifted (or taken away by the system).
    // The drag begins at the first move, which must be more than 10 points from the touch-down.
    void drag(const std::vector<double>& xs, bool cancel = false) {
        UITouchInjector fingers(window);
        fingers.touchDown(CGPointMake(xs.front(), 122));
        for (size_t i = 1; i < xs.size(); ++i) {
            UITouchInjector::wait(0.02);
            fingers.touchMove(CGPointMake(xs[i], 122));
        }
        UITouchInjector::wait(0.02);
        if (cancel) {
            fingers.touchCancel();
        } else {
            fingers.touchUp();
        }
    }
    void settle() { RunLoop::main().advance(5); }
    double topX() const { return cell->topContainerView->frame().origin.x; }
    void open() {
        cell->showRightButtons();
        settle();
        ASSERT_EQ(cell->state, QVSwipeCell::CellState::RightShown);
        posted.clear();
        delegate->calls.clear();
    }

    std::shared_ptr<UIWindow> window;
    QVSwipeCellPtr cell;
    std::vector<QVCellSwipeButtonPtr> buttons;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::vector<NotificationCenter::Token> tokens;
    std::vector<std::string> posted;
};

}  // namespace

TEST_F(SwipeCell, BuildsTwoContainersAndLaysButtonsOutFromTheRight) {
    EXPECT_EQ(cell->swipeWidth, 200);
    EXPECT_EQ(cell->topContainerView->frame(), CGRectMake(0, 0, 320, 44));
    EXPECT_EQ(cell->bottomContainerView->frame(), CGRectMake(0, 0, 320, 44));
    EXPECT_EQ(cell->contentView()->subviews().front(), cell->bottomContainerView);
    EXPECT_EQ(cell->bottomContainerView->backgroundColor()->hexString(), "#444444");
    EXPECT_EQ(buttons[0]->frame(), CGRectMake(120, 0, 60, 44));
    EXPECT_EQ(buttons[1]->frame(), CGRectMake(180, 0, 60, 44));
    EXPECT_EQ(buttons[2]->frame(), CGRectMake(240, 0, 80, 44));
    EXPECT_EQ(cell->pan->view(), cell);
}

TEST_F(SwipeCell, SwipeWidthIsTheButtonsPlusTheirCountLessThree) {
    cell->addButtons({QVCellSwipeButton::create(100)}, true);
    EXPECT_EQ(cell->swipeWidth, 98);
    EXPECT_EQ(cell->bottomContainerView->subviews().size(), 1u);
    cell->addButtons({QVCellSwipeButton::create(50)}, false);
    EXPECT_EQ(cell->swipeWidth, 48);
    EXPECT_EQ(cell->bottomContainerView->subviews().size(), 2u);
}

TEST_F(SwipeCell, ReleaseThresholdIsMoreThanThirtyPointsLeft) {
    struct Case {
        double distance;
        QVSwipeCell::CellState state;
        std::vector<std::string> posted;
        double settledX;
    };
    for (const Case& c : {Case{30, QVSwipeCell::CellState::Normal, {"began", "ended"}, 0},
                          Case{31, QVSwipeCell::CellState::RightShown, {"began", "began"}, -200}}) {
        makeCell();
        // The drag begins at 285; the cell follows the finger from there.
        drag({300, 285, 285 - c.distance / 2, 285 - c.distance});
        EXPECT_EQ(posted, c.posted) << c.distance;
        settle();
        EXPECT_EQ(cell->state, c.state) << c.distance;
        EXPECT_DOUBLE_EQ(topX(), c.settledX) << c.distance;
    }
}

TEST_F(SwipeCell, FirstLeftwardMoveAnnouncesEditingBeforeAnyThreshold) {
    UITouchInjector fingers(window);
    fingers.touchDown(CGPointMake(300, 122));
    UITouchInjector::wait(0.02);
    fingers.touchMove(CGPointMake(285, 122));
    EXPECT_EQ(posted, std::vector<std::string>{"began"});
    EXPECT_TRUE(cell->showingBottomContainer());
    UITouchInjector::wait(0.02);
    fingers.touchMove(CGPointMake(275, 122));
    EXPECT_DOUBLE_EQ(topX(), -10);
    EXPECT_EQ(posted.size(), 1u);
}

TEST_F(SwipeCell, DragPastTheSwipeWidthKeepsTheLastPlaceWithinRangeAndStillOpens) {
    UITouchInjector fingers(window);
    fingers.touchDown(CGPointMake(300, 122));
    UITouchInjector::wait(0.02);
    fingers.touchMove(CGPointMake(285, 122));
    UITouchInjector::wait(0.02);
    fingers.touchMove(CGPointMake(135, 122));
    EXPECT_DOUBLE_EQ(topX(), -150);
    UITouchInjector::wait(0.02);
    fingers.touchMove(CGPointMake(35, 122));
    EXPECT_DOUBLE_EQ(topX(), -150);
    UITouchInjector::wait(0.02);
    fingers.touchUp();
    settle();
    EXPECT_EQ(cell->state, QVSwipeCell::CellState::RightShown);
    EXPECT_DOUBLE_EQ(topX(), -200);
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"willShow", "didShow"}));
}

TEST_F(SwipeCell, CancelledDragOnAClosedCellHides) {
    drag({300, 285, 260}, true);
    EXPECT_EQ(posted, (std::vector<std::string>{"began", "ended"}));
    settle();
    EXPECT_EQ(cell->state, QVSwipeCell::CellState::Normal);
    EXPECT_DOUBLE_EQ(topX(), 0);
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"willHide", "didHide"}));
}

TEST_F(SwipeCell, OpenCellIgnoresLeftwardDragsAndReopensOnShortOnes) {
    open();
    struct Case {
        std::vector<double> path;
        bool cancel;
        double xWhileDragging;
        QVSwipeCell::CellState state;
        std::vector<std::string> posted;
    };
    for (const Case& c : {
             // Leftward: nothing moves (editing is already announced); the release opens it again.
             Case{{100, 85, 60}, false, -200, QVSwipeCell::CellState::RightShown, {"began"}},
             // Rightward by exactly 30 (from 115 to 145): follows the finger, then springs open again.
             Case{{100, 115, 145}, false, -170, QVSwipeCell::CellState::RightShown, {"began"}},
             Case{{100, 115, 160}, true, -155, QVSwipeCell::CellState::RightShown, {"began"}},
             // Rightward by 31 closes.
             Case{{100, 115, 146}, false, -169, QVSwipeCell::CellState::Normal, {"ended"}},
         }) {
        posted.clear();
        UITouchInjector fingers(window);
        fingers.touchDown(CGPointMake(c.path[0], 122));
        for (size_t i = 1; i < c.path.size(); ++i) {
            UITouchInjector::wait(0.02);
            fingers.touchMove(CGPointMake(c.path[i], 122));
        }
        EXPECT_DOUBLE_EQ(topX(), c.xWhileDragging) << c.path.back();
        // Rest before lifting, so the lift carries no velocity.
        UITouchInjector::wait(0.2);
        if (c.cancel) {
            fingers.touchCancel();
        } else {
            fingers.touchUp();
        }
        settle();
        EXPECT_EQ(cell->state, c.state) << c.path.back();
        EXPECT_EQ(posted, c.posted) << c.path.back();
    }
}

TEST_F(SwipeCell, ShowingAnOpenCellAnnouncesAgainAndRestartsTheSpring) {
    open();
    cell->showRightButtons();
    EXPECT_EQ(posted, std::vector<std::string>{"began"});
    EXPECT_EQ(pop_animationKeys(*cell->topContainerView), std::vector<std::string>{"show right"});
    EXPECT_EQ(delegate->calls, std::vector<std::string>{"willShow"});
    settle();
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"willShow", "didShow"}));
    EXPECT_TRUE(pop_animationKeys(*cell->topContainerView).empty());
}

TEST_F(SwipeCell, HidingMidShowReplacesTheSpring) {
    cell->showRightButtons();
    RunLoop::main().advance(0.05);
    cell->hideRightButtons();
    EXPECT_EQ(pop_animationKeys(*cell->topContainerView), std::vector<std::string>{"hide right"});
    settle();
    EXPECT_EQ(cell->state, QVSwipeCell::CellState::Normal);
    EXPECT_DOUBLE_EQ(topX(), 0);
    EXPECT_EQ(posted, (std::vector<std::string>{"began", "ended"}));
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"willShow", "willHide", "didHide"}));
}

TEST_F(SwipeCell, IgnoresDragsWhileNotResponding) {
    cell->bShouldResponse = false;
    drag({300, 285, 200});
    settle();
    EXPECT_TRUE(posted.empty());
    EXPECT_DOUBLE_EQ(topX(), 0);
    EXPECT_EQ(cell->state, QVSwipeCell::CellState::Normal);
}

TEST_F(SwipeCell, PrepareForReuseReturnsToRestWithoutTouchingTheFlags) {
    UITouchInjector fingers(window);
    fingers.touchDown(CGPointMake(300, 122));
    UITouchInjector::wait(0.02);
    fingers.touchMove(CGPointMake(285, 122));
    UITouchInjector::wait(0.02);
    fingers.touchMove(CGPointMake(225, 122));
    EXPECT_DOUBLE_EQ(topX(), -60);
    cell->prepareForReuse();
    window->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(topX(), 0);
    EXPECT_TRUE(cell->showingBottomContainer());
    EXPECT_EQ(cell->state, QVSwipeCell::CellState::Normal);
}
