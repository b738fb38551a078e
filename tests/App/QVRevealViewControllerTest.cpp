// The side-menu container driven by synthetic fingers on the manual clock: the drag thresholds, the
// limits of the content's travel, the shield over the page and the menu button.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/API/QVRootMenuRequest.h"
#include "App/QVRevealViewController.h"
#include "App/QVShellRegistry.h"
#include "Scenes/Player/QVPlayerViewController.h"
#include "Scenes/SideBar/QVMenuViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITouchInjector.h"
#include "platform/uikit/UIWindow.h"

namespace {

// Both fixtures store this text before they create the menu controller. The raw literals are
// joined into one JSON document, so each piece has to end where the next can follow, as the comma
// after the first entry does.
constexpr const char* kRevealMenuList =
    R"({"status":"200","items":[{"title":"推荐","content_type":7,"cid":0,"mini":true},)"
    R"({"title":"电影","content_type":7,"cid":1,"mini":true},{"title":"","content_type":10},)"
    R"({"title":"播放记录","content_type":14}]})";

// Holds a container on a 320 by 568 window around a page that is one large button. The tests move
// fingers or call the container, let the clock run for a second and then compare the container's
// flags, the content's x and the page's tap count.
class QVRevealViewControllerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Comes first, so that everything the setup starts already runs on the clock the tests
        // move by hand.
        RunLoop::main().setManualClock(true);
        UserDefaults::standardUserDefaults()->setString(kRevealMenuList, QVRootMenuRequest::kStoreKey);
        page = std::make_shared<UIViewController>();
        menuButton = UIButton::buttonWithType(UIButtonType::Custom);
        // Starts at the value the tests expect while the menu is closed. Opening turns it to 0 and
        // closing brings it back to 1.
        menuButton->tag = 1;
        page->navigationItem()->leftBarButtonItems = {
            UIBarButtonItem::withSystemItem(UIBarButtonSystemItem::FixedSpace),
            UIBarButtonItem::withCustomView(menuButton)};
        pageButton = UIButton::buttonWithType(UIButtonType::Custom);
        // Fills the window, so a tap that got through to the page anywhere would raise pageTaps.
        pageButton->setFrame({0, 0, 320, 568});
        pageButton->addAction([this](UIControl&) { ++pageTaps; }, UIControlEventTouchUpInside);
        page->view()->addSubview(pageButton);
        menu = QVMenuViewController::create();
        reveal = QVRevealViewController::initWithDefaultViewController(page, menu);
        window = std::make_shared<UIWindow>(CGRect{0, 0, 320, 568});
        window->setRootViewController(reveal);
        window->makeKeyAndVisible();
        RunLoop::main().advance(1);
        // Registered after the container has settled, so openingCount starts at 0 for the test's
        // own actions.
        openings = NotificationCenter::defaultCenter().addObserverForName(
            QVShowRootMenuNotification, {}, [this](const Notification&) { ++openingCount; });
    }
    void TearDown() override {
        // The block uses this fixture and the notification centre outlives it, so the observer has
        // to go before the fixture does.
        NotificationCenter::defaultCenter().removeObserver(openings);
        window->setHidden(true);
        window.reset();
        RunLoop::main().reset();
    }

    // Reads the content's offset in the container: 0 with the menu closed, menuWidth with it open,
    // something between during a drag.
    double contentX() const { return reveal->contentViewController->view()->frame().origin.x; }

    // One finger from the left edge through the given x positions (y 300), 20 ms apart, lifted at once.
    void dragThrough(const std::vector<double>& xs) {
        // The list needs at least one position, as front() is the touch-down point. Waiting before
        // each move gives the finger a speed: steps of 10 points every 0.02 s make 500 points a
        // second. No wait follows the last move, so the release comes straight out of the motion,
        // and the closing second lets the content settle.
        UITouchInjector fingers(window);
        fingers.touchDown({xs.front(), 300});
        for (std::size_t i = 1; i < xs.size(); ++i) {
            UITouchInjector::wait(0.02);
            fingers.touchMove({xs[i], 300});
        }
        fingers.touchUp();
        UITouchInjector::wait(1);
    }

    std::shared_ptr<UIViewController> page;
    std::shared_ptr<UIButton> menuButton;
    std::shared_ptr<UIButton> pageButton;
    int pageTaps = 0;
    std::shared_ptr<QVMenuViewController> menu;
    std::shared_ptr<QVRevealViewController> reveal;
    std::shared_ptr<UIWindow> window;
    NotificationCenter::Token openings = 0;
    int openingCount = 0;
};

struct DragCase {
    // Ends up in the googletest name of the case, so it may hold only letters, digits and
    // underscores and must be unique in the list.
    const char* name;
    std::vector<double> xs;
    bool opens;
};

class RevealDragTest : public QVRevealViewControllerTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(RevealDragTest, ReleaseOpensOnlyPastAnEighthOfTheMenuWhileMovingRight) {
    dragThrough(GetParam().xs);
    // Every trace of an open menu is checked together, so a drag that falls short must leave none
    // behind: flags, offset, button, notification and shield all have to look as they did before
    // the touch.
    EXPECT_EQ(reveal->menuShowed, GetParam().opens);
    EXPECT_EQ(reveal->showingMenu, GetParam().opens);
    EXPECT_DOUBLE_EQ(contentX(), GetParam().opens ? QVRevealViewController::menuWidth : 0);
    EXPECT_EQ(menuButton->tag, GetParam().opens ? 0 : 1);
    EXPECT_EQ(menuButton->isSelected(), GetParam().opens);
    EXPECT_EQ(openingCount, GetParam().opens ? 1 : 0);
    EXPECT_EQ(reveal->contentShieldView != nullptr, GetParam().opens);
}

// The first drag covers 22 - 2 = 20 points and stays closed; the second covers 60 and opens. The
// third goes out 50 points and ends 5 back, 45 from its start, and stays closed with a leftward
// last step.
INSTANTIATE_TEST_SUITE_P(
    Drags, RevealDragTest,
    ::testing::Values(DragCase{"twenty_points", {2, 7, 12, 17, 22}, false},
                      DragCase{"sixty_points_moving_right", {2, 12, 22, 32, 42, 52, 62}, true},
                      DragCase{"fifty_points_then_back_left", {2, 12, 22, 32, 42, 52, 47}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QVRevealViewControllerTest, DraggingNeverCarriesTheContentPastItsLimits) {
    UITouchInjector fingers(window);
    fingers.touchDown({2, 300});
    double maxX = 0;
    // The finger goes on to x 592, far outside the 320-point window, so the content's stop is
    // reached by the limit and not by the end of the drag.
    for (double x = 12; x <= 600; x += 20) {
        UITouchInjector::wait(0.02);
        fingers.touchMove({x, 300});
        maxX = std::max(maxX, contentX());
    }
    EXPECT_LE(maxX, QVRevealViewController::menuWidth);
    // Runs back from 580 to -180, well left of the starting x of 2. The offset is checked after
    // each move because a brief dip below 0 would be gone again by the release.
    for (double x = 580; x >= -200; x -= 40) {
        UITouchInjector::wait(0.02);
        fingers.touchMove({x, 300});
        EXPECT_GE(contentX(), 0);
    }
    fingers.touchUp();
    UITouchInjector::wait(1);
    // The last motion was leftward, so letting go leaves the menu closed although the same touch
    // had earlier carried the content far to the right.
    EXPECT_FALSE(reveal->menuShowed);
    EXPECT_DOUBLE_EQ(contentX(), 0);
}

TEST_F(QVRevealViewControllerTest, ATapOnTheCoveredPageClosesTheMenuWithoutReachingThePage) {
    // Opens the menu, whatever the name suggests: a second later the content stands at menuWidth,
    // to the right of its closed place.
    reveal->moveContentLeft();
    UITouchInjector::wait(1);
    ASSERT_TRUE(reveal->menuShowed);
    // The page pan is on while the menu is open and off again once it has closed, as the end of
    // the test checks.
    ASSERT_TRUE(reveal->pan->enabled);

    // This point lies on the part of the page still visible beside the menu. The page's button
    // reaches under it, so only the shield keeps pageTaps at 0.
    UITouchInjector::tapAt(window, {300, 300});
    UITouchInjector::wait(1);

    EXPECT_EQ(pageTaps, 0);
    EXPECT_FALSE(reveal->menuShowed);
    // The shield has to go with the menu, or it would go on covering the page.
    EXPECT_FALSE(reveal->contentShieldView);
    EXPECT_FALSE(reveal->pan->enabled);
    EXPECT_DOUBLE_EQ(contentX(), 0);
    EXPECT_EQ(menuButton->tag, 1);
}

TEST_F(QVRevealViewControllerTest, AnotherPageChosenWhileOpenTakesTheOffsetAndFreshGestures) {
    reveal->moveContentLeft();
    UITouchInjector::wait(1);
    // Holding the old recognizer keeps its memory in use, so the new one can't get the same
    // address and the comparison below is reliable.
    auto oldPan = reveal->pan;
    auto next = std::make_shared<UIViewController>();
    // Changing the page doesn't close the menu by itself: the new page takes over the offset, and
    // the content returns to 0 only with moveContentToOriginalPosition.
    reveal->showViewController(next);
    EXPECT_DOUBLE_EQ(contentX(), QVRevealViewController::menuWidth);
    // The old page must give up its recognizers, while the new one gets a pair of its own.
    EXPECT_TRUE(page->view()->gestureRecognizers().empty());
    ASSERT_EQ(next->view()->gestureRecognizers().size(), 2u);
    EXPECT_NE(reveal->pan, oldPan);
    // A fresh page pan starts disabled even though the menu is open at this moment.
    EXPECT_FALSE(reveal->pan->enabled);
    reveal->moveContentToOriginalPosition();
    UITouchInjector::wait(1);
    EXPECT_DOUBLE_EQ(contentX(), 0);
}

TEST_F(QVRevealViewControllerTest, OnAPageOfPagedFeedsTheEdgeDragGoesOnTheFirstFeed) {
    auto channel = std::make_shared<UIViewController>();
    auto firstFeed = std::make_shared<UIViewController>();
    auto secondFeed = std::make_shared<UIViewController>();
    auto emptyChannel = std::make_shared<UIViewController>();
    auto& registry = QVShellRegistry::shared();
    auto saved = registry.pagedFeedPages;
    // The registry is shared by the whole process and this function captures local variables by
    // reference, so the saved one must be back before the test returns. The checks in between are
    // all EXPECT, which lets a failing one still reach that last line.
    registry.pagedFeedPages = [&](const std::shared_ptr<UIViewController>& page)
        -> std::optional<std::vector<std::shared_ptr<UIViewController>>> {
        if (page == channel) {
            return std::vector<std::shared_ptr<UIViewController>>{firstFeed, secondFeed};
        }
        // An empty list and no list are different answers: a page that has feeds but none yet,
        // against a page without paged feeds.
        if (page == emptyChannel) {
            return std::vector<std::shared_ptr<UIViewController>>{};
        }
        return std::nullopt;
    };
    auto has = [](const std::shared_ptr<UIViewController>& page,
                  const std::shared_ptr<UIGestureRecognizer>& r) {
        // Compares pointers, so it finds the very recognizer the container holds and not just one
        // of the same kind.
        const auto& all = page->view()->gestureRecognizers();
        return std::find(all.begin(), all.end(), r) != all.end();
    };

    reveal->showViewController(channel);
    EXPECT_TRUE(has(channel, reveal->pan));
    // The two gestures are split here: the page pan stays on the channel's own view, while the
    // edge pan moves to the first feed and to no other.
    EXPECT_FALSE(has(channel, reveal->edgePan));
    EXPECT_TRUE(has(firstFeed, reveal->edgePan));
    EXPECT_TRUE(secondFeed->view()->gestureRecognizers().empty());

    reveal->showViewController(emptyChannel);
    // With no first feed to carry it, the edge pan isn't put on the channel instead.
    EXPECT_EQ(emptyChannel->view()->gestureRecognizers().size(), 1u) << "only the page pan";
    EXPECT_TRUE(has(emptyChannel, reveal->pan));

    // A plain page shown after the paged ones gets the edge pan on its own view again.
    auto plain = std::make_shared<UIViewController>();
    reveal->showViewController(plain);
    EXPECT_TRUE(has(plain, reveal->edgePan));
    registry.pagedFeedPages = saved;
}

TEST_F(QVRevealViewControllerTest, SwipeCellEditingSwitchesThePagePan) {
    auto& center = NotificationCenter::defaultCenter();
    // Switched on by hand, since it is off while the menu is closed and the first notification
    // would then change nothing.
    reveal->pan->enabled = true;
    center.postNotificationName(QVSwipeCellEditingBeganNotification);
    EXPECT_FALSE(reveal->pan->enabled);
    center.postNotificationName(QVSwipeCellEditingEndedNotification);
    EXPECT_TRUE(reveal->pan->enabled);
    // With the page pan on, a plain rightward drag away from the edge opens the menu too.
    dragThrough({100, 110, 120, 130, 140, 150, 160, 170});
    EXPECT_TRUE(reveal->menuShowed);
}

TEST_F(QVRevealViewControllerTest, OnlyAnUnlockedPlayerOnTopTurnsTheApplication) {
    EXPECT_FALSE(reveal->shouldAutorotate());
    EXPECT_EQ(reveal->supportedInterfaceOrientations(), UIInterfaceOrientationMaskPortrait);
    auto player = std::make_shared<QVPlayerViewController>();
    // The container keeps its page inside a navigation controller, which makes this cast valid.
    // Pushing without animation puts the player on top at once, with no need to run the clock.
    std::static_pointer_cast<UINavigationController>(reveal->contentViewController)
        ->pushViewController(player, false);
    EXPECT_TRUE(reveal->shouldAutorotate());
    player->bLocked = true;
    EXPECT_FALSE(reveal->shouldAutorotate());
    // Locking stops the turning only; the allowed orientations are still those of the player and
    // not the container's portrait mask.
    EXPECT_EQ(reveal->supportedInterfaceOrientations(), player->supportedInterfaceOrientations());
}

// A page that writes its appearance calls, named, into a log shared with the other pages of a test.
class RevealAppearancePage : public UIViewController {
  public:
    RevealAppearancePage(std::string name, std::vector<std::string>& log)
        : name_(std::move(name)), log_(log) {}
    void viewWillAppear(bool) override { log_.push_back(name_ + " willAppear"); }
    void viewDidAppear(bool) override { log_.push_back(name_ + " didAppear"); }
    void viewWillDisappear(bool) override { log_.push_back(name_ + " willDisappear"); }
    void viewDidDisappear(bool) override { log_.push_back(name_ + " didDisappear"); }

  private:
    std::string name_;
    // Kept by reference so that several pages write one common order of events; the vector must
    // therefore outlive each page.
    std::vector<std::string>& log_;
};

// The container on a shown window, as the start screen leaves it: the window is visible before the
// container becomes its root.
class RevealAppearanceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RunLoop::main().setManualClock(true);
        UserDefaults::standardUserDefaults()->setString(kRevealMenuList, QVRootMenuRequest::kStoreKey);
        first = std::make_shared<RevealAppearancePage>("first", log);
        reveal = QVRevealViewController::initWithDefaultViewController(first, QVMenuViewController::create());
        // Loading the view before there is a window separates loading from appearing: the
        // appearance calls in the log have to come from the container becoming the root.
        reveal->loadViewIfNeeded();
        window = std::make_shared<UIWindow>(CGRect{0, 0, 320, 568});
        window->setRootViewController(std::make_shared<UIViewController>());
        window->makeKeyAndVisible();
        window->setRootViewController(reveal);
        RunLoop::main().advance(1);
    }
    void TearDown() override {
        window->setHidden(true);
        window.reset();
        RunLoop::main().reset();
    }
    std::shared_ptr<UINavigationController> content() const {
        return std::static_pointer_cast<UINavigationController>(reveal->contentViewController);
    }

    // Declared before the pages and the container and so destroyed after them, which keeps the
    // pages' reference valid to the end.
    std::vector<std::string> log;
    std::shared_ptr<RevealAppearancePage> first;
    std::shared_ptr<QVRevealViewController> reveal;
    std::shared_ptr<UIWindow> window;
};

using RevealAppearanceLog = std::vector<std::string>;

TEST_F(RevealAppearanceTest, TheFirstPageAppearsWhenTheContainerBecomesTheRoot) {
    // Comparing the whole log also catches a call made twice, not only a missing one.
    EXPECT_EQ(log, (RevealAppearanceLog{"first willAppear", "first didAppear"}));
    EXPECT_TRUE(first->isVisible());
}

TEST_F(RevealAppearanceTest, APageChosenFromTheOpenMenuReplacesTheOldOneWithAppearanceCalls) {
    log.clear();
    reveal->moveContentLeft();
    UITouchInjector::wait(1);
    ASSERT_DOUBLE_EQ(reveal->contentViewController->view()->frame().origin.x,
                     QVRevealViewController::menuWidth);
    EXPECT_TRUE(log.empty()) << "the page stays shown beside the open menu";

    auto chosen = std::make_shared<RevealAppearancePage>("chosen", log);
    reveal->showViewController(chosen);
    // A replaced page is completely gone before the next one starts to appear. A push, tested
    // below, interleaves the two pages' calls instead.
    EXPECT_EQ(log, (RevealAppearanceLog{"first willDisappear", "first didDisappear", "chosen willAppear",
                                        "chosen didAppear"}));
    EXPECT_FALSE(first->isVisible());
    EXPECT_TRUE(chosen->isVisible());

    log.clear();
    reveal->moveContentToOriginalPosition();
    UITouchInjector::wait(1);
    ASSERT_DOUBLE_EQ(reveal->contentViewController->view()->frame().origin.x, 0);
    EXPECT_TRUE(log.empty()) << "closing the menu neither hides nor shows the page";
}

TEST_F(RevealAppearanceTest, PagesPushedOverAChosenPageComeAndGoWithAppearanceCalls) {
    auto chosen = std::make_shared<RevealAppearancePage>("chosen", log);
    reveal->showViewController(chosen);
    auto pushed = std::make_shared<RevealAppearancePage>("pushed", log);
    log.clear();

    content()->pushViewController(pushed, true);
    UITouchInjector::wait(1);
    // During an animated push both will-calls come before both did-calls, and the page that leaves
    // is first in each pair. The pop keeps this order with the roles swapped.
    EXPECT_EQ(log, (RevealAppearanceLog{"chosen willDisappear", "pushed willAppear", "chosen didDisappear",
                                        "pushed didAppear"}));

    log.clear();
    content()->popViewControllerAnimated(true);
    UITouchInjector::wait(1);
    EXPECT_EQ(log, (RevealAppearanceLog{"pushed willDisappear", "chosen willAppear", "pushed didDisappear",
                                        "chosen didAppear"}));
}

TEST_F(RevealAppearanceTest, AChosenPageHidesAndShowsWithTheContainer) {
    auto chosen = std::make_shared<RevealAppearancePage>("chosen", log);
    reveal->showViewController(chosen);
    auto cover = std::make_shared<UIViewController>();
    log.clear();

    // Without animation the calls are expected by the time this returns, so the clock isn't run.
    // They have to travel from the container through its navigation controller to the page.
    reveal->presentViewController(cover, false);
    EXPECT_EQ(log, (RevealAppearanceLog{"chosen willDisappear", "chosen didDisappear"}));
    log.clear();
    cover->dismissViewControllerAnimated(false);
    EXPECT_EQ(log, (RevealAppearanceLog{"chosen willAppear", "chosen didAppear"}));
}

}  // namespace
