/*
 * Plays injected finger motions over a 320 x 480 view and checks which gesture recognizers fire,
 * with which states and in which coordinates. A touch reaches the recognizers of the view under
 * the finger and of its ancestors; delegates, failure requirements and controls then decide which
 * of them may act. A recognizer reports through its actions, which log its state, and returns to
 * Possible afterwards. Time matters as much as position, so tests wait on the run loop for holds,
 * for tap intervals and for a recognizer to give up.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UILongPressGestureRecognizer.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UIScreenEdgePanGestureRecognizer.h"
#include "platform/uikit/UISwipeGestureRecognizer.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/UITouchInjector.h"
#include "platform/uikit/UIWindow.h"
#include "tests/platform/uikit/WindowTest.h"

namespace {

using S = UIGestureRecognizerState;

class Gestures : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        window->setHidden(false);
        target = std::make_shared<UIView>(CGRectMake(0, 0, 320, 480));
        window->addSubview(target);
    }

    // Attaches `recognizer` to `view` and records the states its actions see.
    template <typename R>
    std::shared_ptr<R> attach(std::shared_ptr<R> recognizer, const std::shared_ptr<UIView>& view,
                              std::vector<S>& log) {
        // The log is held by reference, so it has to be declared before the touches and outlive
        // them. State is read during the call, because the recognizer has gone back to Possible by
        // the time a test looks.
        recognizer->addTarget([&log](UIGestureRecognizer& r) { log.push_back(r.state()); });
        view->addGestureRecognizer(recognizer);
        return recognizer;
    }

    std::shared_ptr<UIView> target;
};

// Gives fixed answers that a test can set one by one. The initial ones let a recognizer receive
// touches and begin, but not share them with another.
class Answers : public UIGestureRecognizerDelegate {
  public:
    bool begin = true;
    bool receive = true;
    bool together = false;
    bool gestureRecognizerShouldBegin(UIGestureRecognizer&) override { return begin; }
    bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer&, UITouch&) override { return receive; }
    bool gestureRecognizerShouldRecognizeSimultaneously(UIGestureRecognizer&, UIGestureRecognizer&) override {
        return together;
    }
};

}  // namespace

TEST_F(Gestures, EachKindRecognizesItsOwnMotionOnly) {
    using Motion = std::function<void(const std::shared_ptr<UIWindow>&)>;
    const Motion tap = [](auto& w) { UITouchInjector::tapAt(w, {160, 240}); };
    const Motion doubleTap = [](auto& w) { UITouchInjector::tapAt(w, {160, 240}, 2); };
    // 120 points in two seconds is 60 points a second, too slow for a swipe. The flicks below
    // cover the same distance in 0.1 seconds, at 1200 points a second.
    const Motion slowDragRight = [](auto& w) { UITouchInjector::drag(w, {100, 240}, {220, 240}, 2.0, 10); };
    const Motion flickRight = [](auto& w) { UITouchInjector::drag(w, {100, 240}, {220, 240}, 0.1, 5); };
    const Motion flickLeft = [](auto& w) { UITouchInjector::drag(w, {220, 240}, {100, 240}, 0.1, 5); };
    // The two holds lie on either side of the default minimum duration: 0.6 seconds is long enough
    // and 0.3 is not.
    const Motion hold = [](auto& w) { UITouchInjector::longPress(w, {160, 240}, 0.6); };
    const Motion shortHold = [](auto& w) { UITouchInjector::longPress(w, {160, 240}, 0.3); };
    // Starts 5 points from the left edge, where the edge pan accepts it; the slow drag starts at
    // 100 and is refused.
    const Motion fromLeftEdge = [](auto& w) { UITouchInjector::drag(w, {5, 240}, {150, 240}, 0.3, 10); };

    using Factory = std::function<std::shared_ptr<UIGestureRecognizer>()>;
    const Factory single = [] { return std::make_shared<UITapGestureRecognizer>(); };
    const Factory twice = [] {
        auto r = std::make_shared<UITapGestureRecognizer>();
        r->numberOfTapsRequired = 2;
        return r;
    };
    const Factory pan = [] { return std::make_shared<UIPanGestureRecognizer>(); };
    const Factory swipeRight = [] { return std::make_shared<UISwipeGestureRecognizer>(); };
    const Factory longPress = [] { return std::make_shared<UILongPressGestureRecognizer>(); };
    const Factory leftEdge = [] {
        auto r = std::make_shared<UIScreenEdgePanGestureRecognizer>();
        r->edges = UIRectEdgeLeft;
        return r;
    };

    // Ten moves of 12 points or more: the first passes the pan's threshold, nine more follow, then the lift.
    std::vector<S> dragStates{S::Began};
    // Began, nine times Changed and Ended make eleven states for ten moves and one lift.
    dragStates.insert(dragStates.end(), 9, S::Changed);
    dragStates.push_back(S::Ended);

    struct Case {
        const char* name;
        Factory make;
        Motion motion;
        std::vector<S> expected;
    };
    const std::vector<Case> cases = {
        {"tap recognizes a tap", single, tap, {S::Ended}},
        {"tap ignores a drag", single, slowDragRight, {}},
        {"double tap needs both taps", twice, tap, {}},
        {"double tap recognizes two taps", twice, doubleTap, {S::Ended}},
        {"pan follows a drag", pan, slowDragRight, dragStates},
        {"pan ignores a tap", pan, tap, {}},
        {"swipe right takes a quick stroke right", swipeRight, flickRight, {S::Ended}},
        {"swipe right ignores a stroke left", swipeRight, flickLeft, {}},
        {"swipe ignores a slow drag", swipeRight, slowDragRight, {}},
        {"long press after its minimum duration", longPress, hold, {S::Began, S::Ended}},
        {"long press lifted too early fails", longPress, shortHold, {}},
        {"long press ignores a drag", longPress, flickRight, {}},
        {"edge pan from the left edge", leftEdge, fromLeftEdge, dragStates},
        {"edge pan away from the edge", leftEdge, slowDragRight, {}},
    };
    // An empty expectation means the actions were not called at all: a recognizer that fails does
    // so silently. Tap and swipe report a single Ended, while pan and long press report Began
    // first.
    for (const auto& c : cases) {
        // A fresh fixture for each case leaves one recognizer on the target, so none can be held
        // back by that of another case.
        SetUp();
        std::vector<S> log;
        auto recognizer = attach(c.make(), target, log);
        c.motion(window);
        EXPECT_EQ(log, c.expected) << c.name;
        // Every recognizer is ready for the next gesture once the fingers are up.
        RunLoop::main().advance(1);
        EXPECT_EQ(recognizer->state(), S::Possible) << c.name;
    }
}

TEST_F(Gestures, PanTranslationAndVelocityFollowTheFingers) {
    std::vector<CGPoint> translations, velocities, locations;
    auto pan = std::make_shared<UIPanGestureRecognizer>();
    pan->addTarget([&](UIGestureRecognizer& r) {
        auto& p = static_cast<UIPanGestureRecognizer&>(r);
        // All three values are read inside the action, while the recognizer still holds the data
        // of this touch.
        translations.push_back(p.translationInView(target.get()));
        velocities.push_back(p.velocityInView(target.get()));
        locations.push_back(p.locationInView(nullptr));
    });
    auto inner = std::make_shared<UIView>(CGRectMake(50, 100, 200, 200));
    target->addSubview(inner);
    inner->addGestureRecognizer(pan);
    // 100 points right and 40 up in 0.5 s, in 5 steps.
    UITouchInjector::dragInView(inner, {10, 100}, {110, 60}, 0.5, 5);
    // Every move passes the threshold: five callbacks while moving, one on lifting.
    ASSERT_EQ(translations.size(), 6u);
    // Each step is 100 / 5 = 20 points right and 40 / 5 = 8 up. The first callback reports the
    // whole first step, so the distance used up by the threshold is not subtracted.
    EXPECT_DOUBLE_EQ(translations.front().x, 20);
    EXPECT_DOUBLE_EQ(translations.front().y, -8);
    EXPECT_DOUBLE_EQ(translations.back().x, 100);
    EXPECT_DOUBLE_EQ(translations.back().y, -40);
    // 100 points in 0.5 seconds is 200 a second, and 40 upwards is -80, since y grows downwards.
    EXPECT_NEAR(velocities.back().x, 200, 1e-6);
    EXPECT_NEAR(velocities.back().y, -80, 1e-6);
    // A null view asks for window coordinates: the inner view's origin (50, 100) plus the end
    // point (110, 60) gives (160, 160).
    EXPECT_DOUBLE_EQ(locations.back().x, 160);
    EXPECT_DOUBLE_EQ(locations.back().y, 160);

    // Resetting the translation during a drag measures from there on.
    translations.clear();
    // This joins the action added earlier, which keeps filling the vectors.
    pan->addTarget([](UIGestureRecognizer& r) {
        if (r.state() == S::Began) {
            static_cast<UIPanGestureRecognizer&>(r).setTranslation({0, 0}, nullptr);
        }
    });
    UITouchInjector::dragInView(inner, {10, 100}, {110, 100}, 0.5, 5);
    // The reset at Began discards the first step of 20, so 80 of the 100 points are left at the
    // end.
    EXPECT_DOUBLE_EQ(translations.back().x, 80);
}

TEST_F(Gestures, PanHonoursItsTouchCountLimitAndRestingBeforeLiftingDropsVelocity) {
    std::vector<S> log;
    auto pan = attach(std::make_shared<UIPanGestureRecognizer>(), target, log);
    pan->maximumNumberOfTouches = 1;
    {
        // Both fingers are down before either moves, so the pan has two touches against a limit of
        // one and does not begin, however far they go.
        UITouchInjector fingers(window);
        fingers.touchDown({100, 100}, 0);
        fingers.touchDown({200, 100}, 1);
        fingers.touchMove({150, 150}, 0);
        fingers.touchMove({250, 150}, 1);
        fingers.touchUp(0);
        fingers.touchUp(1);
    }
    EXPECT_TRUE(log.empty());

    // Starts from a value other than zero, so the zero checked at the end must have come from the
    // recognizer.
    CGPoint velocity{1, 1};
    pan->addTarget([&velocity](UIGestureRecognizer& r) {
        velocity = static_cast<UIPanGestureRecognizer&>(r).velocityInView(nullptr);
    });
    UITouchInjector finger(window);
    finger.touchDown({100, 100});
    UITouchInjector::wait(0.1);
    finger.touchMove({200, 100});
    // The finger rests for half a second after its fast move. Velocity reflects the recent motion,
    // so on lifting it is zero, not the speed of that move.
    UITouchInjector::wait(0.5);
    finger.touchUp();
    // There was a single move, which passed the threshold and gave Began; with no further move
    // there is no Changed.
    EXPECT_EQ(log, (std::vector<S>{S::Began, S::Ended}));
    EXPECT_EQ(velocity, (CGPoint{0, 0}));
}

TEST_F(Gestures, DelegateAnswersDecideWhoSeesAndWhoBegins) {
    struct Case {
        const char* name;
        bool begin;
        bool receive;
        bool expectRecognized;
    };
    const Case cases[] = {
        {"default answers", true, true, true},
        {"refused to begin", false, true, false},
        {"refused the touch", true, false, false},
    };
    // Refusing to begin and refusing the touch look the same from outside: in both cases the
    // actions stay silent.
    for (const auto& c : cases) {
        SetUp();
        std::vector<S> log;
        auto answers = std::make_shared<Answers>();
        answers->begin = c.begin;
        answers->receive = c.receive;
        auto tap = attach(std::make_shared<UITapGestureRecognizer>(), target, log);
        tap->delegate = answers;
        UITouchInjector::tap(target);
        EXPECT_EQ(!log.empty(), c.expectRecognized) << c.name;
    }
}

TEST_F(Gestures, RecognizersShareATouchOnlyWhenADelegateAgrees) {
    for (bool together : {false, true}) {
        SetUp();
        auto cell = std::make_shared<UIView>(CGRectMake(0, 100, 320, 60));
        target->addSubview(cell);
        std::vector<S> cellLog, tableLog;
        auto answers = std::make_shared<Answers>();
        answers->together = together;
        auto cellPan = attach(std::make_shared<UIPanGestureRecognizer>(), cell, cellLog);
        // The outer pan has no delegate, so with the answer set to yes, the agreement of one side
        // is enough for both to run.
        cellPan->delegate = answers;
        attach(std::make_shared<UIPanGestureRecognizer>(), target, tableLog);
        // The drag stays at y 130, inside the cell's 100 to 160, so both pans are offered the same
        // touch.
        UITouchInjector::drag(window, {200, 130}, {100, 130}, 0.2, 4);
        // The deeper view's recognizer goes first; the outer one only joins when allowed to.
        EXPECT_FALSE(cellLog.empty());
        EXPECT_EQ(tableLog.empty(), !together) << together;
    }
}

TEST_F(Gestures, ARecognizedGestureCancelsControlTrackingUnlessToldNotTo) {
    for (bool cancels : {true, false}) {
        SetUp();
        auto control = std::make_shared<UIControl>(CGRectMake(100, 200, 120, 44));
        target->addSubview(control);
        std::vector<std::string> events;
        control->addAction([&events](UIControl&) { events.push_back("down"); }, UIControlEventTouchDown);
        control->addAction([&events](UIControl&) { events.push_back("cancel"); }, UIControlEventTouchCancel);
        control->addAction([&events](UIControl&) { events.push_back("up-in"); }, UIControlEventTouchUpInside);
        std::vector<S> log;
        auto pan = attach(std::make_shared<UIPanGestureRecognizer>(), target, log);
        pan->cancelsTouchesInView = cancels;
        // The finger moves from x 130 to 180 and stays within the control, which spans 100 to 220.
        // Without the gesture it would end in a touch-up inside.
        UITouchInjector::drag(window, {130, 220}, {180, 220}, 0.2, 4);
        EXPECT_EQ(log.front(), S::Began);
        if (cancels) {
            // After the cancel the control hears no more of this touch: lifting the finger sends
            // neither kind of touch-up.
            EXPECT_EQ(events, (std::vector<std::string>{"down", "cancel"}));
            EXPECT_FALSE(control->isHighlighted());
        } else {
            EXPECT_EQ(events, (std::vector<std::string>{"down", "up-in"}));
        }
    }
}

TEST_F(Gestures, LongPressReportsWhereTheFingerIsAndDisabledRecognizersSeeNothing) {
    std::vector<std::pair<S, CGPoint>> log;
    auto press = std::make_shared<UILongPressGestureRecognizer>();
    press->minimumPressDuration = 0.1;
    press->cancelsTouchesInView = false;
    press->addTarget([&](UIGestureRecognizer& r) {
        log.push_back({r.state(), r.locationInView(target.get())});
    });
    target->addGestureRecognizer(press);
    UITouchInjector finger(window);
    finger.touchDown({40, 50});
    UITouchInjector::wait(0.05);
    // Half of the 0.1 second minimum has passed. The next wait brings it to 0.15, so the press
    // begins before the finger moves and reports the point where it went down.
    EXPECT_TRUE(log.empty());
    UITouchInjector::wait(0.1);
    // This move is about 45 points long. Once the press has begun, moving no longer makes it fail
    // but is reported as Changed.
    finger.touchMove({60, 90});
    finger.touchUp();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].first, S::Began);
    EXPECT_EQ(log[0].second, (CGPoint{40, 50}));
    EXPECT_EQ(log[1].first, S::Changed);
    EXPECT_EQ(log[2].first, S::Ended);
    EXPECT_EQ(log[2].second, (CGPoint{60, 90}));

    log.clear();
    press->enabled = false;
    // Half a second is well past the minimum of 0.1, so it is the disabled flag that keeps the log
    // empty.
    UITouchInjector::longPress(window, {40, 50}, 0.5);
    EXPECT_TRUE(log.empty());
}

TEST_F(Gestures, TargetsAreHeldWeakly) {
    int calls = 0;
    auto owner = std::make_shared<int>(0);
    auto tap = std::make_shared<UITapGestureRecognizer>();
    tap->addTarget(owner, [&calls](UIGestureRecognizer&) { ++calls; });
    target->addGestureRecognizer(tap);
    UITouchInjector::tap(target);
    // The recognizer does not keep the owner alive, and its action is skipped once the owner is
    // gone: the second tap leaves the count at one.
    owner.reset();
    UITouchInjector::tap(target);
    EXPECT_EQ(calls, 1);
}

TEST_F(Gestures, AControlKeepsSingleTapsFromOtherViewsRecognizers) {
    struct Case {
        const char* name;
        int tapsRequired;
        bool onControl;
        bool controlEnabled;
        int taps;
        int expectedActions;
        int expectedRecognized;
    };
    // In the double tap case the first tap reaches the control and gives its one action, while the
    // second completes the ancestor's gesture instead. A recognizer on the control itself wins
    // over the control's action. A disabled control no longer claims the tap, so the ancestor gets
    // it.
    const Case cases[] = {
        {"ancestor single tap", 1, false, true, 1, 1, 0},
        {"ancestor double tap", 2, false, true, 2, 1, 1},
        {"single tap on the control itself", 1, true, true, 1, 0, 1},
        {"ancestor single tap, control disabled", 1, false, false, 1, 0, 1},
    };
    for (const auto& c : cases) {
        SetUp();
        auto control = std::make_shared<UIControl>(CGRectMake(100, 200, 120, 44));
        target->addSubview(control);
        control->setEnabled(c.controlEnabled);
        int actions = 0;
        control->addAction([&actions](UIControl&) { ++actions; }, UIControlEventTouchUpInside);
        std::vector<S> log;
        auto tap = std::make_shared<UITapGestureRecognizer>();
        tap->numberOfTapsRequired = c.tapsRequired;
        attach(tap, c.onControl ? std::static_pointer_cast<UIView>(control) : target, log);
        // The point (160, 220) lies inside the control, which spans (100, 200) to (220, 244).
        UITouchInjector::tapAt(window, {160, 220}, c.taps);
        // Leaves time for anything still pending to fire, so that the counts below are final.
        UITouchInjector::wait(1);
        EXPECT_EQ(actions, c.expectedActions) << c.name;
        EXPECT_EQ(static_cast<int>(log.size()), c.expectedRecognized) << c.name;
    }
    // A plain view gives its taps to the ancestor's recognizer.
    SetUp();
    // Has the same frame as the control above and receives the same tap, so the difference in
    // outcome comes from the kind of view.
    auto plain = std::make_shared<UIView>(CGRectMake(100, 200, 120, 44));
    target->addSubview(plain);
    std::vector<S> log;
    attach(std::make_shared<UITapGestureRecognizer>(), target, log);
    UITouchInjector::tapAt(window, {160, 220});
    EXPECT_EQ(log, std::vector<S>{S::Ended});
}

TEST_F(Gestures, ARecognizerRequiredToFailHoldsTheOtherBack) {
    auto single = std::make_shared<UITapGestureRecognizer>();
    auto twice = std::make_shared<UITapGestureRecognizer>();
    twice->numberOfTapsRequired = 2;
    std::vector<S> singleLog;
    std::vector<S> doubleLog;
    attach(single, target, singleLog);
    attach(twice, target, doubleLog);
    // The single tap may now fire only after the double tap has failed, whatever the order in
    // which they were attached.
    single->requireGestureRecognizerToFail(twice);

    // One tap: the single tap waits until the double tap gives up, then fires.
    UITouchInjector::tapAt(window, {160, 240});
    EXPECT_TRUE(singleLog.empty());
    // The double tap gives up when no second tap comes within the maximum interval; the extra 0.05
    // goes safely past that limit.
    UITouchInjector::wait(UITapGestureRecognizer::kMaximumTapInterval + 0.05);
    EXPECT_EQ(singleLog, std::vector<S>{S::Ended});
    EXPECT_TRUE(doubleLog.empty());
    // Firing late must not leave the recognizer in its end state, or it would miss the next
    // gesture.
    EXPECT_EQ(single->state(), S::Possible);

    // Two taps: the double tap wins and the single tap never fires.
    UITouchInjector::wait(1);
    singleLog.clear();
    UITouchInjector::tapAt(window, {160, 240}, 2);
    // The wait gives a single tap that was merely delayed the chance to show up before the log is
    // checked.
    UITouchInjector::wait(1);
    EXPECT_EQ(doubleLog, std::vector<S>{S::Ended});
    EXPECT_TRUE(singleLog.empty());

    // Both are ready for the next gesture.
    UITouchInjector::wait(1);
    UITouchInjector::tapAt(window, {160, 240});
    // The single tap is held back here as well, so its log is filled only after the wait.
    UITouchInjector::wait(1);
    EXPECT_EQ(singleLog, std::vector<S>{S::Ended});

    // A requirement the finger never reaches holds nothing back.
    auto elsewhere = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
    auto lone = std::make_shared<UITapGestureRecognizer>();
    std::vector<S> loneLog;
    attach(lone, target, loneLog);
    auto other = std::make_shared<UITapGestureRecognizer>();
    // This view is not added to the window, so its recognizer gets no touch and has nothing to
    // fail at.
    elsewhere->addGestureRecognizer(other);
    lone->requireGestureRecognizerToFail(other);
    // The older single tap has to wait for the new one too, so it cannot take this touch away from
    // it.
    single->requireGestureRecognizerToFail(lone);
    UITouchInjector::wait(1);
    UITouchInjector::tapAt(window, {160, 240});
    // Checked straight after the tap with no wait, which shows that the requirement caused no
    // delay.
    EXPECT_EQ(loneLog, std::vector<S>{S::Ended});
}

TEST_F(Gestures, PanMovementReadsInTheCoordinatesOfATransformedView) {
    auto scaled = std::make_shared<UIView>(CGRectMake(60, 140, 200, 200));
    target->addSubview(scaled);
    // One unit of this view now covers two points of the window, so distances read in it are
    // halved.
    scaled->setTransform(CGAffineTransformMakeScale(2, 2));
    std::vector<S> log;
    auto pan = attach(std::make_shared<UIPanGestureRecognizer>(), target, log);
    CGPoint seen;
    pan->addTarget([&seen, &scaled](UIGestureRecognizer& r) {
        seen = static_cast<UIPanGestureRecognizer&>(r).translationInView(scaled.get());
    });
    UITouchInjector::drag(window, {100, 240}, {200, 240}, 0.5, 10);
    // The finger moved 100 window points, which is 50 units of the scaled view. A translation is a
    // distance, so where the view lies plays no part.
    EXPECT_EQ(seen, CGPointMake(50, 0));
    EXPECT_EQ(pan->translationInView(target.get()), CGPointMake(100, 0));
    // Writing converts the other way: 10 units of the scaled view are kept as 20 window points.
    // The translation can still be set and read after the drag has ended.
    pan->setTranslation({10, 0}, scaled.get());
    EXPECT_EQ(pan->translationInView(nullptr), CGPointMake(20, 0));
}
