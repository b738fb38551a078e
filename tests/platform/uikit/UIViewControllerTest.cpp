/*
 * Checks screen lifecycles, navigation stacks, modal presentations, bar insets and interface
 * rotation by driving real controllers in a window and comparing what they report. Recording
 * controllers append their callbacks to a log or to vectors, and a test compares that record after
 * each step, so the order of events is tested as well as the outcome. Animated transitions run on
 * the main run loop: a test switches it to a manual clock, starts the transition, checks the early
 * events, then advances the clock and checks the late ones. The run loop, device, application and
 * notification center are shared by the whole process, so tests reset them or remove their
 * observers, and the rotation tests begin by turning the device to portrait.
 */
#include "platform/uikit/UIViewController.h"

#include <gtest/gtest.h>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITouchInjector.h"
#include "platform/uikit/UIWindow.h"

namespace {

using ScreenLog = std::vector<std::string>;

// Writes its name and the event into a log shared by the screens of a test, so one list shows how
// the callbacks of different screens interleave. The overrides only record and do not call the
// base class.
class Screen : public UIViewController {
  public:
    Screen(std::string name, ScreenLog& log) : name_(std::move(name)), log_(log) {}
    std::string className() const override { return "Screen"; }
    void viewDidLoad() override { log_.push_back(name_ + " load"); }
    void viewWillAppear(bool) override { log_.push_back(name_ + " willAppear"); }
    void viewDidAppear(bool) override { log_.push_back(name_ + " didAppear"); }
    void viewWillDisappear(bool) override { log_.push_back(name_ + " willDisappear"); }
    void viewDidDisappear(bool) override { log_.push_back(name_ + " didDisappear"); }
    // A null parent means the screen is leaving its container, and is logged as "none"; only the
    // presence of a parent is recorded, not which one it is.
    void willMoveToParentViewController(const UIViewControllerPtr& parent) override {
        log_.push_back(name_ + (parent ? " willMoveTo parent" : " willMoveTo none"));
    }
    void didMoveToParentViewController(const UIViewControllerPtr& parent) override {
        log_.push_back(name_ + (parent ? " didMoveTo parent" : " didMoveTo none"));
    }

  private:
    std::string name_;
    // Held by reference, so the log must outlive the screen. In the fixture the window is declared
    // after the log and so is destroyed before it.
    ScreenLog& log_;
};

// Gives each test a fresh window of the screen's size, an empty log and a run loop whose time
// moves only when the test advances it.
class NavigationTest : public ::testing::Test {
  protected:
    // Table-driven tests also call this at the start of a round to get a new window and a reset
    // run loop. It leaves the log alone, so such a round has to empty it with take().
    void SetUp() override {
        RunLoop::main().reset();
        RunLoop::main().setManualClock(true);
        window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
    }
    void TearDown() override { RunLoop::main().reset(); }

    // Hands over the events logged since the last call and leaves the log empty, so each
    // comparison covers just the step before it. An event nobody expected stays in the log and
    // fails the next full comparison.
    ScreenLog take() {
        ScreenLog out;
        out.swap(log);
        return out;
    }

    ScreenLog log;
    std::shared_ptr<UIWindow> window;
};

}  // namespace

TEST_F(NavigationTest, PushPopPresentDismissInOrder) {
    auto home = std::make_shared<Screen>("home", log);
    auto detail = std::make_shared<Screen>("detail", log);
    auto login = std::make_shared<Screen>("login", log);
    auto navigation = UINavigationController::create(home);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    // The root hears both parent calls before its view loads, since they come without a
    // transition. A pushed screen differs: its didMoveTo is the last event of the push.
    EXPECT_EQ(take(), (ScreenLog{"home willMoveTo parent", "home didMoveTo parent", "home load",
                                 "home willAppear", "home didAppear"}));

    navigation->pushViewController(detail, true);
    // Before the clock moves, an animated push has given only the "will" half. The covered screen
    // hears willDisappear before the new one hears willAppear.
    EXPECT_EQ(take(), (ScreenLog{"detail willMoveTo parent", "detail load", "home willDisappear",
                                 "detail willAppear"}));
    // Moves the manual clock by exactly one transition, which lets the slide end and the "did"
    // half arrive.
    RunLoop::main().advance(UIViewController::kTransitionDuration);
    EXPECT_EQ(take(), (ScreenLog{"home didDisappear", "detail didAppear", "detail didMoveTo parent"}));
    EXPECT_EQ(detail->navigationController(), navigation);
    // Once covered, the lower screen's view is taken out of the view tree, though the screen
    // itself stays in the stack.
    EXPECT_EQ(home->view()->superview(), nullptr);
    EXPECT_EQ(detail->view()->window(), window);

    detail->presentViewController(login, false);
    // Without animation the whole sequence comes inside the call. The order differs from a push:
    // the arriving screen hears willAppear before the presenter hears willDisappear, and didAppear
    // before the presenter's didDisappear.
    EXPECT_EQ(take(), (ScreenLog{"login load", "login willAppear", "detail willDisappear", "login didAppear",
                                 "detail didDisappear"}));
    // The presenter is the screen that was asked, not the navigation controller around it, while
    // the visible controller is found by following the presentation up from the stack.
    EXPECT_EQ(login->presentingViewController(), detail);
    EXPECT_EQ(navigation->visibleViewController(), login);

    bool dismissed = false;
    // The completion must wait for the end of the slide, so the flag is checked on both sides of
    // the clock's advance.
    login->dismissViewControllerAnimated(true, [&] { dismissed = true; });
    EXPECT_EQ(take(), (ScreenLog{"login willDisappear", "detail willAppear"}));
    EXPECT_FALSE(dismissed);
    RunLoop::main().advance(UIViewController::kTransitionDuration);
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(take(), (ScreenLog{"login didDisappear", "detail didAppear"}));
    EXPECT_EQ(detail->presentedViewController(), nullptr);

    // The pop returns the screen it removed. Run without animation, it logs the full sequence at
    // once, with the parent calls as the first and last events.
    EXPECT_EQ(navigation->popViewControllerAnimated(false), detail);
    EXPECT_EQ(take(), (ScreenLog{"detail willMoveTo none", "detail willDisappear", "home willAppear",
                                 "detail didDisappear", "home didAppear", "detail didMoveTo none"}));
    // The root cannot be popped: the call returns null and the stack still holds its one screen.
    EXPECT_EQ(navigation->popViewControllerAnimated(false), nullptr);
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

// A page pushed while its stack is still sliding up hears viewWillAppear at once and viewDidAppear when
// both its push and the presentation are over; the root it covers disappears in pairs.
TEST_F(NavigationTest, APushDuringThePresentationOfItsStackMakesThePushedPageAppear) {
    // The three logs belong to three moments: right after the push call, when the presentation
    // ends, and when an animated push would end.
    struct Case {
        const char* name;
        bool animatedPush;
        ScreenLog atPush;
        ScreenLog atPresentationEnd;
        ScreenLog atPushEnd;
    };
    // An animated push outlasts the presentation by 0.1, so didAppear comes with the end of the
    // push. Without animation the push is over at once, didAppear waits for the presentation
    // alone, and nothing is left for the last moment.
    const Case cases[] = {
        {"animated push",
         true,
         {"code willMoveTo parent", "code load", "phone willDisappear", "code willAppear"},
         {"home didDisappear"},
         {"phone didDisappear", "code didAppear", "code didMoveTo parent"}},
        {"push without animation",
         false,
         {"code willMoveTo parent", "code load", "phone willDisappear", "code willAppear",
          "phone didDisappear", "code didMoveTo parent"},
         {"code didAppear", "home didDisappear"},
         {}},
    };
    for (const auto& c : cases) {
        // Starts the round with a new window and a reset run loop, because the previous round left
        // its own stack and presentation behind.
        SetUp();
        auto home = std::make_shared<Screen>("home", log);
        auto phone = std::make_shared<Screen>("phone", log);
        auto code = std::make_shared<Screen>("code", log);
        window->setRootViewController(home);
        window->makeKeyAndVisible();
        auto navigation = UINavigationController::create(phone);
        home->presentViewController(navigation, true);
        // Drops the events of setting up, together with what hiding the previous round's window
        // may have logged.
        take();
        // With T as the transition's length, the presentation runs from 0 to T and the push starts
        // at 0.1. The next advance of T - 0.1 reaches the end of the presentation, and the last
        // 0.1 reaches T + 0.1, the end of an animated push.
        RunLoop::main().advance(0.1);
        navigation->pushViewController(code, c.animatedPush);
        EXPECT_EQ(take(), c.atPush) << c.name;
        RunLoop::main().advance(UIViewController::kTransitionDuration - 0.1);
        EXPECT_EQ(take(), c.atPresentationEnd) << c.name;
        RunLoop::main().advance(0.1);
        EXPECT_EQ(take(), c.atPushEnd) << c.name;
        EXPECT_TRUE(code->isVisible()) << c.name;
        EXPECT_FALSE(phone->isVisible()) << c.name;
        EXPECT_EQ(code->view()->window(), window) << c.name;
        EXPECT_EQ(phone->view()->superview(), nullptr) << c.name;
        // Takes this round's window off the screen before the next round makes another one
        // visible.
        window->setHidden(true);
    }
}

// A screen that does not extend its top edge under the bars is laid below the shown bar, pushed or at the
// root, and over the whole stack again once the bar hides; others lie under the bar.
TEST_F(NavigationTest, AScreenWithoutExtendedEdgesLiesBelowTheBar) {
    auto root = std::make_shared<Screen>("root", log);
    auto navigation = UINavigationController::create(root);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    // By default a screen extends under the bar, so the root gets the full 375 by 667 although the
    // bar is shown.
    EXPECT_EQ(root->view()->frame(), CGRectMake(0, 0, 375, 667));

    auto below = std::make_shared<Screen>("below", log);
    below->edgesForExtendedLayout = UIRectEdgeNone;
    navigation->pushViewController(below, false);
    // The shown bar takes 64 from the top, which leaves 667 - 64 = 603 in height.
    EXPECT_EQ(below->view()->frame(), CGRectMake(0, 64, 375, 603));
    navigation->setNavigationBarHidden(true, false);
    // Hiding the bar lays out the screen already on top again, with no new push and no explicit
    // layout call.
    EXPECT_EQ(below->view()->frame(), CGRectMake(0, 0, 375, 667));
    navigation->setNavigationBarHidden(false, false);
    EXPECT_EQ(below->view()->frame(), CGRectMake(0, 64, 375, 603));

    auto rootBelow = std::make_shared<Screen>("root below", log);
    // All edges but the top. The result is the same as with no edges at all, so it is the missing
    // top edge that moves the screen down.
    rootBelow->edgesForExtendedLayout = UIRectEdgeLeft | UIRectEdgeBottom | UIRectEdgeRight;
    auto second = UINavigationController::create(rootBelow);
    window->setRootViewController(second);
    EXPECT_EQ(rootBelow->view()->frame(), CGRectMake(0, 64, 375, 603));
}

// A table at the bottom of a page under the translucent bar starts below the bar, as on the phone, and only
// there: by what the bar covers of it, not with the bar opaque, not when the page opts out or is laid out
// below the bar, and not for a scroll view that is not the page's first subview.
TEST_F(NavigationTest, AScrollViewAtTheBottomOfAPageUnderTheTranslucentBarStartsBelowIt) {
    // y is where the table starts in the page, and expected is how much is added to its top inset:
    // the part of the 64-high bar that lies over the table.
    struct Case {
        const char* name;
        bool translucent;
        bool adjusts;
        unsigned edges;
        bool first;
        double y;
        double expected;
    };
    // With the table at y 20 the bar covers 64 - 20 = 44 of it, and at y 64 it covers nothing.
    // Each of the last four rows changes one condition of the first row and must bring the
    // adjustment to 0.
    const Case cases[] = {
        {"under the bar", true, true, UIRectEdgeAll, true, 0, 64},
        {"partly under the bar", true, true, UIRectEdgeAll, true, 20, 44},
        {"placed below the bar", true, true, UIRectEdgeAll, true, 64, 0},
        {"opaque bar", false, true, UIRectEdgeAll, true, 0, 0},
        {"opted out", true, false, UIRectEdgeAll, true, 0, 0},
        {"the page laid out below the bar", true, true, UIRectEdgeNone, true, 0, 0},
        {"not the first subview", true, true, UIRectEdgeAll, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto root = std::make_shared<Screen>("root", log);
        auto navigation = UINavigationController::create(root);
        navigation->navigationBar()->translucent = c.translucent;
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        auto page = std::make_shared<Screen>("page", log);
        page->automaticallyAdjustsScrollViewInsets = c.adjusts;
        page->edgesForExtendedLayout = c.edges;
        if (!c.first) {
            // A small plain view goes in first, which makes the table the second subview, where it
            // must be left alone.
            page->view()->addSubview(std::make_shared<UIView>(CGRectMake(0, 0, 10, 10)));
        }
        auto table = std::make_shared<UITableView>(CGRectMake(0, c.y, 375, 500), UITableViewStyle::Plain);
        // The table starts with an inset of its own, scrolled to its top. This shows that the
        // bar's part is added to the page's inset and does not replace it: under the whole bar the
        // top becomes 10 + 64 = 74 and the offset -74.
        table->setContentInset({10, 0, 0, 0});
        table->setContentOffset({0, -10});
        page->view()->addSubview(table);
        navigation->pushViewController(page, false);
        // The inset is read after a layout pass, when the page has its place in the stack and the
        // table its place in the page.
        window->layoutIfNeeded();
        EXPECT_EQ(table->contentInset().top, 10 + c.expected);
        EXPECT_EQ(table->contentOffset().y, -10 - c.expected);
        // SetUp is not called in this loop, so the log is emptied here and the next round simply
        // gives the same window a new root.
        take();
    }
}

// Hiding the bar gives its height back, showing it takes it again, once, and a page scrolled down stays put.
TEST_F(NavigationTest, TheBarsHeightLeavesAndComesBackWithTheBar) {
    auto root = std::make_shared<Screen>("root", log);
    auto table = std::make_shared<UITableView>(CGRectMake(0, 0, 375, 667), UITableViewStyle::Plain);
    root->view()->addSubview(table);
    auto navigation = UINavigationController::create(root);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    EXPECT_EQ(table->contentInset().top, 64);
    // The offset moves with the inset, so a table resting at its top still shows its first row
    // just below the bar.
    EXPECT_EQ(table->contentOffset().y, -64);
    navigation->setNavigationBarHidden(true, false);
    window->layoutIfNeeded();
    EXPECT_EQ(table->contentInset().top, 0);
    EXPECT_EQ(table->contentOffset().y, 0);
    navigation->setNavigationBarHidden(false, false);
    window->layoutIfNeeded();
    // A second layout with nothing changed must not add the bar again; if it did, the top inset
    // would be 128 and not 64.
    window->layoutIfNeeded();
    EXPECT_EQ(table->contentInset().top, 64);
    // Now the table is scrolled away from its top. Hiding the bar still removes the inset, but
    // moving the offset as well would make the content jump under the reader, so it must stay at
    // 300.
    table->setContentOffset({0, 300});
    navigation->setNavigationBarHidden(true, false);
    EXPECT_EQ(table->contentInset().top, 0);
    EXPECT_EQ(table->contentOffset().y, 300);
}

TEST_F(NavigationTest, PopToRootSkipsTheMiddleScreensAppearanceAndSecondPresentIsRefused) {
    auto a = std::make_shared<Screen>("a", log);
    auto b = std::make_shared<Screen>("b", log);
    auto c = std::make_shared<Screen>("c", log);
    auto navigation = UINavigationController::create(a);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    navigation->pushViewController(b, false);
    navigation->pushViewController(c, false);
    take();
    auto popped = navigation->popToRootViewControllerAnimated(false);
    // The removed screens come back in stack order, from the lower to the upper, and the root that
    // stays is not among them.
    EXPECT_EQ(popped, (std::vector<UIViewControllerPtr>{b, c}));
    ScreenLog events = take();
    // Screen b was covered by c and had already disappeared, so the pop must not tell it so again.
    // Only the top screen leaves and only the root appears, once each.
    EXPECT_EQ(std::count(events.begin(), events.end(), "b willDisappear"), 0);
    EXPECT_EQ(std::count(events.begin(), events.end(), "c didDisappear"), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "a didAppear"), 1);
    // The skipped screen is detached from the stack all the same.
    EXPECT_EQ(b->parentViewController(), nullptr);

    auto first = std::make_shared<Screen>("first", log);
    auto second = std::make_shared<Screen>("second", log);
    a->presentViewController(first, false);
    // A screen presents one other at a time: the second request changes nothing, the first stays
    // presented and the second gets no presenter.
    a->presentViewController(second, false);
    EXPECT_EQ(a->presentedViewController(), first);
    EXPECT_EQ(second->presentingViewController(), nullptr);
}

TEST_F(NavigationTest, AnimatedPopTellsTheLeavingScreenFirstAndDetachesItAtTheEnd) {
    auto home = std::make_shared<Screen>("home", log);
    auto detail = std::make_shared<Screen>("detail", log);
    auto navigation = UINavigationController::create(home);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    navigation->pushViewController(detail, false);
    take();
    navigation->popViewControllerAnimated(true);
    EXPECT_EQ(take(), (ScreenLog{"detail willMoveTo none", "detail willDisappear", "home willAppear"}));
    // While the slide runs, the leaving screen still has its parent although it has heard
    // willMoveTo none. The link is cut at the end, just as didMoveTo none is due.
    EXPECT_EQ(detail->parentViewController(), navigation);
    RunLoop::main().advance(UIViewController::kTransitionDuration);
    EXPECT_EQ(take(), (ScreenLog{"detail didDisappear", "home didAppear", "detail didMoveTo none"}));
    EXPECT_EQ(detail->parentViewController(), nullptr);
    EXPECT_EQ(detail->view()->superview(), nullptr);
}

TEST_F(NavigationTest, APopBeforeThePushHasEndedKeepsTheScreenBackOnTop) {
    auto home = std::make_shared<Screen>("home", log);
    auto detail = std::make_shared<Screen>("detail", log);
    auto navigation = UINavigationController::create(home);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    navigation->pushViewController(detail, true);
    // The pop comes while the push is still sliding, with no time between them, so one advance
    // brings both to their end. The end of the push would normally take the covered home view
    // away, but by then home is on top again.
    navigation->popViewControllerAnimated(true);
    RunLoop::main().advance(UIViewController::kTransitionDuration);
    EXPECT_EQ(navigation->topViewController(), home);
    EXPECT_EQ(home->view()->superview(), navigation->view()) << "the ended push must not take it away";
    EXPECT_EQ(detail->view()->superview(), nullptr);
}

// Drags a finger across the window and checks both whether the pan recognizer began and which
// screen ends on top, since a pan can begin and still not pop.
TEST_F(NavigationTest, TheEdgePanPopsTheTopScreenWhenItGoesFarEnough) {
    double width = UIScreen::mainScreen().bounds().size.width;
    struct Case {
        const char* name;
        bool pushed;
        bool enabled;
        double fromX;
        double toX;
        double duration;
        bool pops;
    };
    // At a width of 375 half is 187.5. The first pan ends at 262.5 and pops; the second ends at
    // 112.5 and falls back. The flick also stops short of half, at 120, but covers 115 points in
    // 0.1, so its speed is what pops the screen.
    const Case cases[] = {
        {"slow pan past half the width", true, true, 5, width * 0.7, 1.0, true},
        {"slow pan short of half", true, true, 5, width * 0.3, 2.0, false},
        {"quick flick", true, true, 5, 120, 0.1, true},
        {"not from the edge", true, true, 100, width, 1.0, false},
        {"disabled", true, false, 5, width * 0.7, 1.0, false},
        {"only the root", false, true, 5, width * 0.7, 1.0, false},
    };
    for (const auto& c : cases) {
        SetUp();
        auto home = std::make_shared<Screen>("home", log);
        auto detail = std::make_shared<Screen>("detail", log);
        auto navigation = UINavigationController::create(home);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        if (c.pushed) {
            navigation->pushViewController(detail, false);
        }
        auto pop = navigation->interactivePopGestureRecognizer();
        ASSERT_EQ(pop->view(), navigation->view()) << c.name;
        pop->enabled = c.enabled;
        // Counts how often the recognizer reports Began; the target adds 1 for that state and 0
        // for the others.
        int began = 0;
        pop->addTarget(
            [&began](UIGestureRecognizer& r) { began += r.state() == UIGestureRecognizerState::Began; });
        UITouchInjector::drag(window, {c.fromX, 300}, {c.toX, 300}, c.duration, 10);
        // Gives the rest of the slide time to finish, whether the screen leaves or moves back into
        // place.
        RunLoop::main().advance(UIViewController::kTransitionDuration);
        // The pushed screen is expected to stay unless the pan pops it; in the round with only a
        // root, home is on top either way.
        auto expectedTop = c.pushed && !c.pops ? std::static_pointer_cast<UIViewController>(detail)
                                               : std::static_pointer_cast<UIViewController>(home);
        EXPECT_EQ(navigation->topViewController(), expectedTop) << c.name;
        // A pan begins only with a screen to pop, the recognizer enabled and a start near the left
        // edge. The 20 separates the starts in the table, 5 and 100. The slow pan that falls short
        // has begun too, so it counts 1.
        EXPECT_EQ(began, c.pushed && c.enabled && c.fromX < 20 ? 1 : 0) << c.name;
        if (c.pops) {
            EXPECT_EQ(detail->view()->superview(), nullptr) << c.name;
            EXPECT_EQ(home->view()->superview(), navigation->view()) << c.name;
        }
        window->setHidden(true);
    }
}

TEST_F(NavigationTest, DismissingTwiceLeavesALaterPresentationAlone) {
    auto home = std::make_shared<Screen>("home", log);
    auto login = std::make_shared<Screen>("login", log);
    auto share = std::make_shared<Screen>("share", log);
    window->setRootViewController(home);
    window->makeKeyAndVisible();
    home->presentViewController(login, false);
    take();
    int completions = 0;
    // The completion presents another screen from home. That works only if home is already free of
    // login when the completion runs, as a screen that still presents one refuses a second.
    login->dismissViewControllerAnimated(true, [&] {
        ++completions;
        home->presentViewController(share, false);
    });
    // A second dismissal during the first still gets its completion called, but must not start
    // another transition. If it acted at its own end, it would take down share, which the first
    // completion has just presented.
    login->dismissViewControllerAnimated(true, [&] { ++completions; });
    RunLoop::main().advance(UIViewController::kTransitionDuration);
    EXPECT_EQ(completions, 2);
    EXPECT_EQ(home->presentedViewController(), share);
    EXPECT_EQ(share->presentingViewController(), home);
    EXPECT_EQ(share->view()->window(), window);
    EXPECT_TRUE(share->isVisible());
    EXPECT_EQ(login->presentingViewController(), nullptr);
    ScreenLog events = take();
    // One dismissal took place, not two, so the leaving screen and the returning one each hear
    // their final event once.
    EXPECT_EQ(std::count(events.begin(), events.end(), "login didDisappear"), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "home didAppear"), 1);
}

TEST_F(NavigationTest, HidingAWindowPostsWithTheWindowAndMakesItsRootDisappear) {
    auto home = std::make_shared<Screen>("home", log);
    window->setRootViewController(home);
    window->makeKeyAndVisible();
    take();
    std::vector<std::shared_ptr<void>> senders;
    auto token = NotificationCenter::defaultCenter().addObserverForName(
        UIWindowDidBecomeHiddenNotification, nullptr,
        [&](const Notification& n) { senders.push_back(n.object()); });
    window->setHidden(true);
    // Hiding a window that is already hidden posts nothing, hence one sender and one pair of
    // disappearance events below.
    window->setHidden(true);
    // The observer writes into a local vector, so it is removed before the function can end. It
    // comes ahead of the ASSERT because a failed ASSERT returns at once.
    NotificationCenter::defaultCenter().removeObserver(token);
    ASSERT_EQ(senders.size(), 1u);
    // The notification carries its object as an untyped pointer, so the window is cast to the same
    // type to compare identity.
    EXPECT_EQ(senders[0], std::static_pointer_cast<void>(window));
    EXPECT_EQ(take(), (ScreenLog{"home willDisappear", "home didDisappear"}));
}

TEST(UIApplication, LifecycleEventsReachDelegateAndObservers) {
    // Records the delegate calls in order, to be compared with what an observer of the
    // notification center hears.
    struct Delegate : UIApplicationDelegate {
        std::vector<std::string> calls;
        void applicationWillResignActive(UIApplication&) override { calls.push_back("resign"); }
        void applicationDidEnterBackground(UIApplication&) override { calls.push_back("background"); }
        void applicationWillEnterForeground(UIApplication&) override { calls.push_back("foreground"); }
        void applicationDidBecomeActive(UIApplication&) override { calls.push_back("active"); }
    };
    auto& app = UIApplication::sharedApplication();
    app.reset();
    auto delegate = std::make_shared<Delegate>();
    app.setDelegate(delegate);
    std::vector<std::string> heard;
    auto& center = NotificationCenter::defaultCenter();
    auto token = center.addObserverForName(UIApplicationDidEnterBackgroundNotification, nullptr,
                                           [&](const Notification& n) { heard.push_back(n.name()); });
    app.becomeActive();
    // Entering the background from the active state makes two calls, "resign" and then
    // "background". That is why four steps yield five entries.
    app.enterBackground();
    app.enterForeground();
    app.becomeActive();
    EXPECT_EQ(delegate->calls,
              (std::vector<std::string>{"active", "resign", "background", "foreground", "active"}));
    // The observer asked for one notification name, so it hears just that one out of the whole
    // cycle.
    EXPECT_EQ(heard, (std::vector<std::string>{UIApplicationDidEnterBackgroundNotification}));
    EXPECT_EQ(app.applicationState(), UIApplicationState::Active);

    EXPECT_TRUE(app.openURL("prefs:root=com.palvue.app"));
    EXPECT_FALSE(app.openURL("weixin://"));
    // A scheme has to be listed as installed before its URL can be opened; the prefs URL above
    // opens without being listed.
    app.installedSchemes.push_back("weixin");
    EXPECT_TRUE(app.canOpenURL("weixin://"));
    // The list keeps each URL passed to openURL, including the refused one. Asking canOpenURL adds
    // nothing, so the second URL appears once.
    EXPECT_EQ(app.openedURLs(), (std::vector<std::string>{"prefs:root=com.palvue.app", "weixin://"}));
    center.removeObserver(token);
    app.reset();
}

// Three settings make two posts, because the repeated LandscapeLeft is no change. The count relies
// on the shared device not being in LandscapeLeft at the start, and the last setting leaves it in
// portrait.
TEST(UIDevice, ForcedRotationPostsOnlyOnChange) {
    auto& device = UIDevice::currentDevice();
    int posts = 0;
    auto token = NotificationCenter::defaultCenter().addObserverForName(
        UIDeviceOrientationDidChangeNotification, nullptr, [&](const Notification&) { ++posts; });
    device.setOrientation(UIDeviceOrientation::LandscapeLeft);
    device.setOrientation(UIDeviceOrientation::LandscapeLeft);
    EXPECT_TRUE(device.isLandscape());
    device.setOrientation(UIDeviceOrientation::Portrait);
    EXPECT_EQ(posts, 2);
    NotificationCenter::defaultCenter().removeObserver(token);
}

TEST(UIViewController, ItsRootViewNamesItAsOwnerAlsoOutsideAWindow) {
    auto screen = std::make_shared<UIViewController>();
    auto loaded = screen->view();
    EXPECT_EQ(loaded->owningViewController(), screen);
    auto replacement = std::make_shared<UIView>();
    screen->setView(replacement);
    EXPECT_EQ(replacement->owningViewController(), screen);
    // Replacing the root view moves the ownership: the old view, still held here, no longer names
    // the controller.
    EXPECT_EQ(loaded->owningViewController(), nullptr);
    auto child = std::make_shared<UIView>();
    replacement->addSubview(child);
    EXPECT_EQ(child->owningViewController(), nullptr) << "only a screen's root view names it";
}

namespace {
// A screen with a fixed set of allowed orientations that records each new size it is told of and
// each change of its vertical size class.
class Turnable : public UIViewController {
  public:
    explicit Turnable(unsigned orientations) : orientations_(orientations) {}
    unsigned supportedInterfaceOrientations() const override { return orientations_; }
    void viewWillTransitionToSize(const CGSize& size) override { sizes.push_back(size); }
    // The previous traits come as the argument while traitCollection() already gives the new ones,
    // so a turn from portrait to landscape is recorded as "regular>compact".
    void traitCollectionDidChange(const UITraitCollectionPtr& previous) override {
        auto name = [](UIUserInterfaceSizeClass sizeClass) {
            return sizeClass == UIUserInterfaceSizeClass::Compact ? "compact" : "regular";
        };
        traitChanges.push_back(std::string(name(previous->verticalSizeClass)) + ">" +
                               name(traitCollection()->verticalSizeClass));
    }
    std::vector<CGSize> sizes;
    std::vector<std::string> traitChanges;

  private:
    unsigned orientations_;
};
}  // namespace

TEST(Rotation, ForcedDeviceRotationTurnsTheInterfaceOnlyWhereTheTopScreenAllowsIt) {
    RunLoop::main().reset();
    auto& device = UIDevice::currentDevice();
    device.setOrientation(UIDeviceOrientation::Portrait);
    auto window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
    auto root = std::make_shared<Turnable>(UIInterfaceOrientationMaskAllButUpsideDown);
    window->setRootViewController(root);
    window->makeKeyAndVisible();

    device.setOrientation(UIDeviceOrientation::LandscapeLeft);
    EXPECT_EQ(window->bounds().size, CGSizeMake(667, 375));
    EXPECT_EQ(root->view()->frame().size, CGSizeMake(667, 375));
    EXPECT_EQ(root->sizes, (std::vector<CGSize>{CGSizeMake(667, 375)}));
    // Device and interface landscape are named from opposite sides: with the device in
    // LandscapeLeft the interface is in LandscapeRight.
    EXPECT_EQ(UIApplication::sharedApplication().statusBarOrientation,
              UIInterfaceOrientation::LandscapeRight);

    // A portrait-only screen on top keeps the interface as it is.
    auto portraitOnly = std::make_shared<Turnable>(UIInterfaceOrientationMaskPortrait);
    // Turns back while root, which allows it, is still on top, so that the portrait-only screen is
    // presented in portrait.
    device.setOrientation(UIDeviceOrientation::Portrait);
    root->presentViewController(portraitOnly, false);
    device.setOrientation(UIDeviceOrientation::LandscapeRight);
    EXPECT_EQ(window->bounds().size, CGSizeMake(375, 667));
    // The refused turn must not reach the screen as a size change either.
    EXPECT_TRUE(portraitOnly->sizes.empty());

    root->dismissViewControllerAnimated(false);
    // Brings the shared screen back to 375 by 667, the size from which other tests build their
    // windows and their expected frames.
    device.setOrientation(UIDeviceOrientation::Portrait);
    EXPECT_EQ(UIScreen::mainScreen().bounds().size, CGSizeMake(375, 667));
    UIApplication::sharedApplication().reset();
}

// The device turned back to portrait while a landscape-only screen held the interface: once that screen is
// popped, the portrait-only screen below shows in portrait, laid out for it, whether the pop slides or not.
TEST(Rotation, PoppingALandscapeOnlyScreenLetsThePortraitOneBelowFollowTheDevice) {
    // Runs the whole sequence both ways, as an unanimated pop ends inside the call while a sliding
    // one ends only when the clock advances.
    for (bool animated : {false, true}) {
        RunLoop::main().reset();
        RunLoop::main().setManualClock(true);
        auto& device = UIDevice::currentDevice();
        device.setOrientation(UIDeviceOrientation::Portrait);
        auto window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
        auto below = std::make_shared<Turnable>(UIInterfaceOrientationMaskPortrait);
        auto navigation = UINavigationController::create(below);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        auto landscapeOnly = std::make_shared<Turnable>(UIInterfaceOrientationMaskLandscape);
        navigation->pushViewController(landscapeOnly, false);
        device.setOrientation(UIDeviceOrientation::LandscapeLeft);
        ASSERT_EQ(window->bounds().size, CGSizeMake(667, 375)) << animated;
        device.setOrientation(UIDeviceOrientation::Portrait);
        // The device is in portrait again but the interface stays in landscape, as the top screen
        // allows nothing else. From here on the two disagree, and the pop has to settle it.
        ASSERT_EQ(window->bounds().size, CGSizeMake(667, 375)) << "held by the screen on top";

        navigation->popViewControllerAnimated(animated);
        RunLoop::main().advance(UIViewController::kTransitionDuration);
        EXPECT_EQ(UIApplication::sharedApplication().statusBarOrientation, UIInterfaceOrientation::Portrait)
            << animated;
        EXPECT_EQ(window->bounds().size, CGSizeMake(375, 667)) << animated;
        EXPECT_EQ(UIScreen::mainScreen().bounds().size, CGSizeMake(375, 667)) << animated;
        EXPECT_EQ(below->view()->frame().size.width, 375) << animated;
        // An ASSERT, because back() on an empty vector is undefined. Only the last size is
        // compared, so the screen may have been told of others on the way.
        ASSERT_FALSE(below->sizes.empty()) << animated;
        EXPECT_EQ(below->sizes.back(), CGSizeMake(375, 667)) << animated;
        window->setHidden(true);
        UIApplication::sharedApplication().reset();
    }
    RunLoop::main().reset();
}

namespace {
// Adds a preferred orientation to the allowed ones. The two are independent, so a test can prefer
// one that is not allowed.
class LandscapePage : public Turnable {
  public:
    LandscapePage(unsigned orientations, UIInterfaceOrientation preferred)
        : Turnable(orientations), preferred_(preferred) {}
    UIInterfaceOrientation preferredInterfaceOrientationForPresentation() const override {
        return preferred_;
    }

  private:
    UIInterfaceOrientation preferred_;
};

// A portrait screen that does not turn with the device.
class Upright : public Turnable {
  public:
    Upright() : Turnable(UIInterfaceOrientationMaskPortrait) {}
    bool shouldAutorotate() const override { return false; }
};
}  // namespace

// A full-screen presentation of a screen that cannot show in the current orientation turns the interface
// to the one it prefers (or the first it supports) before it shows, whichever screen of the tree presents
// it, and the dismissal turns it back, also under screens that do not turn with the device.
TEST(Rotation, PresentingAScreenThatNeedsLandscapeTurnsTheInterfaceUntilItIsDismissed) {
    struct Case {
        const char* name;
        unsigned orientations;
        UIInterfaceOrientation preferred;
        UIInterfaceOrientation expected;
    };
    // The last case prefers portrait but supports only landscape right, so the preference is
    // dropped and the supported orientation is used.
    const Case cases[] = {
        {"preferred landscape left", UIInterfaceOrientationMaskLandscape,
         UIInterfaceOrientation::LandscapeLeft, UIInterfaceOrientation::LandscapeLeft},
        // Not the first landscape it supports: the one it prefers.
        {"preferred landscape right", UIInterfaceOrientationMaskLandscape,
         UIInterfaceOrientation::LandscapeRight, UIInterfaceOrientation::LandscapeRight},
        {"preferred unsupported", UIInterfaceOrientationMaskLandscapeRight, UIInterfaceOrientation::Portrait,
         UIInterfaceOrientation::LandscapeRight},
    };
    for (const auto& c : cases) {
        RunLoop::main().reset();
        RunLoop::main().setManualClock(true);
        // The device stays in portrait for the whole round, so any turn of the interface comes
        // from the presentation or the dismissal.
        UIDevice::currentDevice().setOrientation(UIDeviceOrientation::Portrait);
        auto window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
        auto root = std::make_shared<Upright>();
        // The presenter is a child inside the root, which shows that the request need not come
        // from the window's root screen.
        auto child = std::make_shared<Upright>();
        root->addChildViewController(child);
        root->view()->addSubview(child->view());
        window->setRootViewController(root);
        window->makeKeyAndVisible();

        auto page = std::make_shared<LandscapePage>(c.orientations, c.preferred);
        child->presentViewController(page, true);
        // Checked before the clock moves: the interface has turned and the page has its landscape
        // frame before the slide begins to run.
        EXPECT_EQ(UIApplication::sharedApplication().statusBarOrientation, c.expected) << c.name;
        EXPECT_EQ(window->bounds().size, CGSizeMake(667, 375)) << c.name;
        EXPECT_EQ(page->view()->frame(), CGRectMake(0, 0, 667, 375)) << c.name;
        // The root below is told of the new size exactly once, even though it does not turn with
        // the device itself.
        EXPECT_EQ(root->sizes, (std::vector<CGSize>{CGSizeMake(667, 375)})) << c.name;
        RunLoop::main().advance(UIViewController::kTransitionDuration);
        EXPECT_EQ(UIScreen::mainScreen().bounds().size, CGSizeMake(667, 375)) << c.name;

        // The leaving screen turns back with the window as its dismissal begins.
        page->dismissViewControllerAnimated(true);
        EXPECT_EQ(page->view()->frame().size, CGSizeMake(375, 667)) << c.name;
        RunLoop::main().advance(UIViewController::kTransitionDuration);
        EXPECT_EQ(UIApplication::sharedApplication().statusBarOrientation, UIInterfaceOrientation::Portrait)
            << c.name;
        EXPECT_EQ(window->bounds().size, CGSizeMake(375, 667)) << c.name;
        EXPECT_EQ(root->view()->frame().size, CGSizeMake(375, 667)) << c.name;
        EXPECT_EQ(UIScreen::mainScreen().bounds().size, CGSizeMake(375, 667)) << c.name;
        UIApplication::sharedApplication().reset();
    }
    RunLoop::main().reset();
}

TEST(Rotation, ScreensHearWhenATurnChangesTheirTraits) {
    RunLoop::main().reset();
    auto& device = UIDevice::currentDevice();
    device.setOrientation(UIDeviceOrientation::Portrait);
    auto window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
    auto root = std::make_shared<Turnable>(UIInterfaceOrientationMaskAllButUpsideDown);
    auto child = std::make_shared<Turnable>(UIInterfaceOrientationMaskAllButUpsideDown);
    // The child's view is never added to the root's, so it is the parent link that brings the
    // trait changes to it.
    root->addChildViewController(child);
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    // In portrait the height is regular and the width compact. Turning to landscape makes the
    // height compact, which is the change recorded below.
    EXPECT_EQ(root->traitCollection()->verticalSizeClass, UIUserInterfaceSizeClass::Regular);
    EXPECT_EQ(root->traitCollection()->horizontalSizeClass, UIUserInterfaceSizeClass::Compact);
    EXPECT_EQ(root->traitCollection()->displayScale, UIScreen::mainScreen().scale());

    device.setOrientation(UIDeviceOrientation::LandscapeLeft);
    // From one landscape to the other the traits stay.
    device.setOrientation(UIDeviceOrientation::LandscapeRight);
    device.setOrientation(UIDeviceOrientation::Portrait);
    // Three turns make two entries: into landscape and out of it. The turn between the two
    // landscapes keeps the size class and adds none.
    const std::vector<std::string> expected{"regular>compact", "compact>regular"};
    EXPECT_EQ(root->traitChanges, expected);
    EXPECT_EQ(child->traitChanges, expected);
    UIApplication::sharedApplication().reset();
}

// A screen hears viewDidLayoutSubviews each time its view is laid out, with the view's new size: a page
// pushed below the bar places its parts for the height it is left, not the one it was loaded with.
TEST_F(NavigationTest, AScreenHearsViewDidLayoutSubviewsWithItsViewsNewSize) {
    // Records the size its view has at the moment of the callback, which shows whether the new
    // bounds are already in place by then.
    class Laid : public UIViewController {
      public:
        std::vector<CGSize> sizes;
        void viewDidLayoutSubviews() override { sizes.push_back(view()->bounds().size); }
    };
    auto navigation = UINavigationController::create(std::make_shared<UIViewController>());
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    auto page = std::make_shared<Laid>();
    page->edgesForExtendedLayout = UIRectEdgeNone;
    navigation->pushViewController(page, false);
    window->layoutIfNeeded();
    CGSize screen = window->bounds().size;
    ASSERT_FALSE(page->sizes.empty());
    // The page is left 667 - 64 = 603 in height. Only the last size counts, since layouts before
    // the final one may have recorded others.
    EXPECT_EQ(page->sizes.back(), CGSizeMake(screen.width, screen.height - 64));
    // Emptied so that the comparison at the end can demand exactly one callback for the one change
    // of frame.
    page->sizes.clear();
    page->view()->setFrame(CGRectMake(0, 64, screen.width, 300));
    window->layoutIfNeeded();
    EXPECT_EQ(page->sizes, std::vector<CGSize>{CGSizeMake(screen.width, 300)});
}
