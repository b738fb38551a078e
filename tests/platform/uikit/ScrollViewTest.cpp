/*
 * Checks scrolling by injected touches and by offsets set in code, at once or animated, and what
 * the delegate and key-value observers hear of it. The fixture has a scroll view of 320 x 480
 * points with 2000 points of content, so the vertical offset rests between 0 and 1520. Coasting,
 * bouncing back and animated offsets advance with the main run loop, so a test gives it time
 * before checking where the content came to rest. Other tests check which touches go to the views
 * inside and how a new inset moves the offset.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITouchInjector.h"
#include "platform/uikit/UIWindow.h"
#include "tests/platform/uikit/WindowTest.h"

namespace {

// Writes the delegate calls down by name, in order. A run of scroll calls becomes one entry,
// because its length depends on how many steps a drag or an animation takes.
class Listener : public UIScrollViewDelegate {
  public:
    std::vector<std::string> calls;
    std::vector<double> offsets;
    void scrollViewDidScroll(UIScrollView& view) override {
        if (calls.empty() || calls.back() != "scroll") {
            calls.push_back("scroll");
        }
        offsets.push_back(view.contentOffset().y);
    }
    void scrollViewWillBeginDragging(UIScrollView&) override { calls.push_back("will-drag"); }
    void scrollViewDidEndDragging(UIScrollView&, bool decelerate) override {
        calls.push_back(decelerate ? "end-drag decelerating" : "end-drag");
    }
    void scrollViewWillBeginDecelerating(UIScrollView&) override { calls.push_back("will-decelerate"); }
    void scrollViewDidEndDecelerating(UIScrollView&) override { calls.push_back("end-decelerate"); }
    void scrollViewDidEndScrollingAnimation(UIScrollView&) override { calls.push_back("end-animation"); }
};

class ScrollViews : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        window->setHidden(false);
        scroll = std::make_shared<UIScrollView>(CGRectMake(0, 0, 320, 480));
        scroll->setContentSize({320, 2000});
        listener = std::make_shared<Listener>();
        scroll->delegate = listener;
        window->addSubview(scroll);
    }

    std::shared_ptr<UIScrollView> scroll;
    std::shared_ptr<Listener> listener;
};

}  // namespace

TEST_F(ScrollViews, SlowDragMovesTheContentWithTheFingerAndStops) {
    // Up by 200 points in 2 s, then held still before lifting: no coasting.
    UITouchInjector finger(window);
    finger.touchDown({160, 400});
    for (int i = 1; i <= 10; ++i) {
        UITouchInjector::wait(0.2);
        finger.touchMove({160, 400 - 20.0 * i});
    }
    UITouchInjector::wait(0.5);
    finger.touchUp();
    EXPECT_EQ(scroll->contentOffset(), (CGPoint{0, 200}));
    // The scroll view shows its offset as the origin of its bounds, so the two must stay equal.
    EXPECT_EQ(scroll->bounds().origin, scroll->contentOffset());
    EXPECT_EQ(listener->calls, (std::vector<std::string>{"will-drag", "scroll", "end-drag"}));
    EXPECT_FALSE(scroll->isDragging());
}

TEST_F(ScrollViews, FlingCoastsWithinTheLimitsAndOverscrollBouncesBack) {
    UITouchInjector::drag(window, {160, 400}, {160, 100}, 0.3, 6);
    EXPECT_TRUE(scroll->isDecelerating());
    // The extra 0.1 s takes the loop past the last step of coasting.
    RunLoop::main().advance(UIScrollView::kDecelerationDuration + 0.1);
    EXPECT_FALSE(scroll->isDecelerating());
    // 300 points dragged plus 1000 pt/s x 0.5 s of coasting.
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 800);
    EXPECT_EQ(listener->calls, (std::vector<std::string>{"will-drag", "scroll", "end-drag decelerating",
                                                         "will-decelerate", "scroll", "end-decelerate"}));

    // Pulled down past the top, it rubber-bands while held and returns to 0 after release.
    scroll->setContentOffset({0, 0});
    UITouchInjector finger(window);
    finger.touchDown({160, 100});
    UITouchInjector::wait(0.2);
    finger.touchMove({160, 300});
    // 200 points of finger movement past the top move the content by half of that, 100 points.
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, -100);
    // Holding still first leaves no speed, so the way back comes from the bounce alone.
    UITouchInjector::wait(0.5);
    finger.touchUp();
    RunLoop::main().advance(1);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 0);

    // Without bouncing the offset never leaves the limits.
    scroll->bounces = false;
    // The same 200 points down now leave the offset at 0, checked without run loop time in
    // between, as there is nothing to bounce back from.
    UITouchInjector::drag(window, {160, 100}, {160, 300}, 0.2, 4);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 0);
}

TEST_F(ScrollViews, PagingSettlesOnTheNextPageAfterAFlick) {
    // Three pages side by side and no vertical room, so the vertical offset must stay 0.
    scroll->setContentSize({320 * 3, 480});
    scroll->pagingEnabled = true;
    // 100 points in 0.1 s is 1000 points a second; coasting by 0.5 s of that would end at 100 +
    // 500 = 600, nearest to the page at 640. Paging must stop at 320, one page on.
    UITouchInjector::drag(window, {300, 200}, {200, 200}, 0.1, 4);
    RunLoop::main().advance(1);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().x, 320);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 0);
}

TEST_F(ScrollViews, AnimatedOffsetAndDisabledScrolling) {
    scroll->setContentOffset({0, 300}, true);
    // An animated offset has not moved yet when the call returns; the run loop moves it.
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 0);
    RunLoop::main().advance(UIScrollView::kScrollAnimationDuration / 2);
    double halfway = scroll->contentOffset().y;
    EXPECT_GT(halfway, 0);
    EXPECT_LT(halfway, 300);
    // Half the duration is already spent, so one more full duration goes past the end.
    RunLoop::main().advance(UIScrollView::kScrollAnimationDuration);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 300);
    EXPECT_EQ(listener->calls.back(), "end-animation");

    // Cleared, so that an empty list shows that the disabled view told its delegate nothing, not
    // even will-drag.
    listener->calls.clear();
    scroll->setScrollEnabled(false);
    UITouchInjector::drag(window, {160, 400}, {160, 100}, 0.3, 6);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 300);
    EXPECT_TRUE(listener->calls.empty());

    // Content that fits does not scroll, and a button inside keeps its tap.
    scroll->setScrollEnabled(true);
    scroll->setContentSize({320, 100});
    scroll->setContentOffset({0, 0});
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(CGRectMake(0, 0, 320, 100));
    scroll->addSubview(button);
    int taps = 0;
    button->addAction([&taps](UIControl&) { ++taps; }, UIControlEventTouchUpInside);
    // The finger goes from 50 to 80, still inside the button's 100 points, so lifting it is a
    // touch up inside.
    UITouchInjector::drag(window, {160, 50}, {160, 80}, 0.2, 4);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 0);
    EXPECT_EQ(taps, 1);
}

TEST_F(ScrollViews, ContentTouchesWaitAMomentSoThatADragScrollsInsteadOfPressingAButton) {
    // hold is how long the finger rests before it moves, events what the inner view should hear,
    // and scrolls whether the offset should change.
    struct Case {
        const char* name;
        bool delays;
        bool canCancel;
        bool onButton;
        double hold;
        std::vector<std::string> events;
        bool scrolls;
    };
    // A quick drag with the delay on scrolls before the button hears anything. Once the touch has
    // been given to the inner view, a plain view can lose it to the drag if cancelling is allowed,
    // while a button keeps it and the content stays put.
    const std::vector<Case> cases = {
        {"quick drag from a button", true, true, true, 0, {}, true},
        {"drag after holding a button", true, true, true, 0.3, {"down", "up"}, false},
        {"quick drag, no delay", false, true, true, 0, {"down", "up"}, false},
        {"drag after holding a plain view", true, true, false, 0.3, {"began", "cancelled"}, true},
        {"drag after holding a plain view, no cancelling",
         true,
         false,
         false,
         0.3,
         {"began", "ended"},
         false},
    };
    // Writes down the touches it gets; events has to be set before the first touch arrives.
    class Plain : public UIView {
      public:
        using UIView::UIView;
        std::vector<std::string>* events = nullptr;
        void touchesBegan(const UITouchSet&) override { events->push_back("began"); }
        void touchesEnded(const UITouchSet&) override { events->push_back("ended"); }
        void touchesCancelled(const UITouchSet&) override { events->push_back("cancelled"); }
    };
    for (const auto& c : cases) {
        // Each case starts from a new scroll view and listener, so no offset or inner view is left
        // over from the case before.
        SetUp();
        scroll->delaysContentTouches = c.delays;
        scroll->canCancelContentTouches = c.canCancel;
        std::vector<std::string> events;
        if (c.onButton) {
            auto button = UIButton::buttonWithType(UIButtonType::Custom);
            button->setFrame(CGRectMake(0, 300, 320, 100));
            scroll->addSubview(button);
            button->addAction([&events](UIControl&) { events.push_back("down"); }, UIControlEventTouchDown);
            button->addAction([&events](UIControl&) { events.push_back("cancel"); },
                              UIControlEventTouchCancel);
            button->addAction([&events](UIControl&) { events.push_back("up"); }, UIControlEventTouchUpInside);
        } else {
            auto plain = std::make_shared<Plain>(CGRectMake(0, 300, 320, 100));
            plain->events = &events;
            scroll->addSubview(plain);
        }
        UITouchInjector finger(window);
        finger.touchDown({160, 350});
        UITouchInjector::wait(c.hold);
        // Five moves take the finger 100 points up in 0.1 s, from 350 to 250. That is 50 points
        // above the button's top at 300, and the button cases that keep the touch still expect an
        // up inside.
        for (int i = 1; i <= 5; ++i) {
            UITouchInjector::wait(0.02);
            finger.touchMove({160, 350 - 20.0 * i});
        }
        finger.touchUp();
        EXPECT_EQ(events, c.events) << c.name;
        EXPECT_EQ(scroll->contentOffset().y > 0, c.scrolls) << c.name;
    }
}

TEST_F(ScrollViews, ATapOnAButtonInsideStillPressesItWithinTheDelay) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(CGRectMake(0, 300, 320, 100));
    scroll->addSubview(button);
    std::vector<std::string> events;
    button->addAction([&events](UIControl&) { events.push_back("down"); }, UIControlEventTouchDown);
    button->addAction([&events](UIControl&) { events.push_back("up"); }, UIControlEventTouchUpInside);
    UITouchInjector finger(window);
    finger.touchDown({160, 350});
    // The touch is being held back: the button must not look pressed until the delay has passed.
    EXPECT_FALSE(button->isHighlighted());
    UITouchInjector::wait(UIScrollView::kContentTouchDelay + 0.01);
    EXPECT_TRUE(button->isHighlighted());
    finger.touchUp();
    // The helper does the whole tap this time; its down and up must both reach the button, in that
    // order, after the earlier pair.
    EXPECT_TRUE(UITouchInjector::tap(button));
    EXPECT_EQ(events, (std::vector<std::string>{"down", "up", "down", "up"}));
}

TEST_F(ScrollViews, OffsetObserversHearCodeMovesDragsAndAnimationSteps) {
    // The observer is just an object to tie the observations to, so an int does.
    auto observer = std::make_shared<int>(0);
    std::vector<std::pair<double, double>> moves;
    scroll->addObserver(observer, "contentOffset",
                        NSKeyValueObservingOptionOld | NSKeyValueObservingOptionNew,
                        [&](const KeyValueChange& change) {
                            // any_cast throws when the value is not a CGPoint, so the type handed
                            // to observers is checked as well.
                            moves.emplace_back(std::any_cast<CGPoint>(change.oldValue).y,
                                               std::any_cast<CGPoint>(change.newValue).y);
                        });
    std::vector<double> heights;
    scroll->addObserver(observer, "contentSize", NSKeyValueObservingOptionNew,
                        [&](const KeyValueChange& change) {
                            heights.push_back(std::any_cast<CGSize>(change.newValue).height);
                        });

    scroll->setContentOffset({0, 100});
    // Setting the same offset again still notifies, with old and new both 100.
    scroll->setContentOffset({0, 100});
    EXPECT_EQ(moves, (std::vector<std::pair<double, double>>{{0, 100}, {100, 100}}));

    moves.clear();
    scroll->setContentOffset({0, 400}, true);
    RunLoop::main().advance(1);
    // More than two changes show that the animation goes in steps; front and back check its ends,
    // and the loop checks that each step starts where the one before it ended.
    ASSERT_GT(moves.size(), 2u);
    EXPECT_EQ(moves.front().first, 100);
    EXPECT_EQ(moves.back().second, 400);
    for (size_t i = 1; i < moves.size(); ++i) {
        EXPECT_EQ(moves[i].first, moves[i - 1].second);
    }

    moves.clear();
    // 100 points in 2 s is 50 points a second, too slow to coast, so the offset ends at exactly
    // 400 + 100.
    UITouchInjector::drag(window, {160, 400}, {160, 300}, 2, 10);
    RunLoop::main().advance(1);
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves.back().second, 500);

    // The 2000 set in SetUp is not in the list: it came before the observation, which asks for new
    // values alone.
    scroll->setContentSize({320, 3000});
    EXPECT_EQ(heights, (std::vector<double>{3000}));
}

// A new inset carries an offset resting at the old inset's top (or leading) edge to the new one's, and
// leaves an offset the content was scrolled to alone.
TEST_F(ScrollViews, ANewInsetMovesOnlyAnOffsetRestingAtTheOldInsetsEdge) {
    // The insets are written top, left, bottom, right. before and offset set the scene, and after
    // is the change under test.
    struct Case {
        const char* name;
        CGPoint offset;
        UIEdgeInsets before;
        UIEdgeInsets after;
        CGPoint expected;
    };
    // At rest means an offset of minus the inset. With the left inset going from 30 to 5, x goes
    // from -30 to -5, while y stays at -10 because the top inset stays 10. An offset of -40 with a
    // top inset of 0 is not at rest but pulled, so it stays.
    const Case cases[] = {
        {"at rest with no inset", {0, 0}, {0, 0, 0, 0}, {120, 0, 0, 0}, {0, -120}},
        {"at rest below a larger inset", {0, -120}, {120, 0, 0, 0}, {64, 0, 0, 0}, {0, -64}},
        {"at rest at the leading edge", {-30, -10}, {10, 30, 0, 0}, {10, 5, 0, 0}, {-5, -10}},
        {"scrolled down the content", {0, 250}, {0, 0, 0, 0}, {120, 0, 0, 0}, {0, 250}},
        {"pulled past the top", {0, -40}, {0, 0, 0, 0}, {120, 0, 0, 0}, {0, -40}},
        {"only the bottom changes", {0, 0}, {0, 0, 0, 0}, {0, 0, 44, 0}, {0, 0}},
    };
    for (const auto& c : cases) {
        // The cases share one scroll view, and setting an inset can itself move the offset, so the
        // offset is set after the old inset and before the new one.
        scroll->setContentInset(c.before);
        scroll->setContentOffset(c.offset);
        scroll->setContentInset(c.after);
        EXPECT_EQ(scroll->contentOffset(), c.expected) << c.name;
    }
}
