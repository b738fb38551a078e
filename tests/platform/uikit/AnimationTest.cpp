/*
 * Drives UIView block animations and POP animations on a manual clock, so time passes only when a
 * test calls advance(). Block animations set the view's values at once and leave an animation on
 * its layer until the end time; POP animations change the view's own values as the clock moves.
 * Both report through a completion that receives true when the end was reached and false when the
 * animation was removed first.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UITouchInjector.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/pop/POPAnimator.h"
#include "platform/uikit/pop/POPBasicAnimation.h"
#include "platform/uikit/pop/POPSpringAnimation.h"

namespace {

class Animations : public ::testing::Test {
  protected:
    void SetUp() override {
        RunLoop::main().reset();
        RunLoop::main().setManualClock(true);
        // The frame puts the view's centre at {50, 50}, which the spring test takes as its
        // starting point. Alpha starts at 1.
        view = std::make_shared<UIView>(CGRectMake(0, 0, 100, 100));
    }
    void TearDown() override { RunLoop::main().reset(); }

    std::shared_ptr<UIView> view;
};

}  // namespace

TEST_F(Animations, ViewAnimationSetsValuesAtOnceAndCompletesWhenTheClockPassesItsEnd) {
    struct Case {
        const char* name;
        double duration;
        double delay;
    };
    const Case cases[] = {
        {"plain", 0.3, 0},
        {"delayed", 0.3, 0.2},
    };
    for (const auto& c : cases) {
        // Gives each case a fresh view and loop. With the first case's view, alpha would already
        // be 0 and x already 50, so the block would change nothing and complete without waiting.
        SetUp();
        std::optional<bool> finished;
        UIView::animateWithDuration(
            c.duration, c.delay, UIViewAnimationOptionCurveEaseOut,
            [&] {
                // isAnimating() holds only while the block itself runs; it is false again once the
                // call returns, although the animation still has time to go.
                EXPECT_TRUE(UIView::isAnimating());
                view->setAlpha(0);
                view->setFrame(CGRectMake(50, 0, 100, 100));
            },
            [&finished](bool done) { finished = done; });
        EXPECT_FALSE(UIView::isAnimating());
        EXPECT_EQ(view->alpha(), 0) << c.name;
        EXPECT_EQ(view->frame().origin.x, 50) << c.name;
        EXPECT_TRUE(view->layer()->animationForKey("opacity")) << c.name;
        // The end is duration plus delay. The delayed case ends at 0.5: at 0.49 nothing has
        // finished, and the next step reaches 0.51.
        RunLoop::main().advance(c.duration + c.delay - 0.01);
        EXPECT_FALSE(finished.has_value()) << c.name;
        RunLoop::main().advance(0.02);
        EXPECT_EQ(finished, std::optional<bool>(true)) << c.name;
        EXPECT_TRUE(view->layer()->animationKeys().empty()) << c.name;
    }

    // Zero duration completes at once.
    std::optional<bool> finished;
    UIView::animateWithDuration(
        0, [&] { view->setAlpha(0.5); }, [&finished](bool done) { finished = done; });
    // The completion has already run when the call returns, with no turn of the loop.
    EXPECT_EQ(finished, std::optional<bool>(true));
    EXPECT_EQ(view->alpha(), 0.5);
}

TEST_F(Animations, ABlockThatChangesNothingCompletesOnTheNextTurnWithoutWaiting) {
    struct Case {
        const char* name;
        std::function<void()> block;
    };
    const Case cases[] = {
        {"empty block", [] {}},
        {"values set to what they are",
         [this] {
             // These are the values the view already has, so setting them must count as no change.
             view->setAlpha(1);
             view->setFrame(view->frame());
         }},
    };
    for (const auto& c : cases) {
        std::optional<bool> finished;
        UIView::animateWithDuration(0.4, 0.2, 0, c.block, [&finished](bool done) { finished = done; });
        // Even with nothing to animate, the completion does not run inside the call; it waits for
        // the loop.
        EXPECT_FALSE(finished.has_value()) << c.name;
        // The clock is not advanced, so the duration of 0.4 and the delay of 0.2 are not waited
        // for.
        RunLoop::main().runUntilIdle();
        EXPECT_EQ(finished, std::optional<bool>(true)) << c.name;
        EXPECT_TRUE(view->hitTest({10, 10})) << c.name;
    }
}

TEST_F(Animations, RemovingTheLayerAnimationEndsTheBlockUnfinished) {
    std::optional<bool> finished;
    UIView::animateWithDuration(
        0.5, 0, 0.7, 0.3, 0,
        [&] {
            view->setCenter({80, 80});
        },
        [&finished](bool done) { finished = done; });
    RunLoop::main().advance(0.1);
    view->layer()->removeAllAnimations();
    // Removal reports false straight away, before the loop runs again.
    EXPECT_EQ(finished, std::optional<bool>(false));
    RunLoop::main().advance(1);
    // The clock is now past the original end at 0.5, and no second completion has replaced the
    // false with true.
    EXPECT_EQ(finished, std::optional<bool>(false));
}

TEST_F(Animations, AnimatingViewsTakeNoTouchesUnlessAllowed) {
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    window->setHidden(false);
    window->addSubview(view);
    for (bool allowed : {false, true}) {
        // Alpha goes from 1 to 0.9 in the first pass and back in the second, so that each pass
        // really changes something. Setting an equal value would start no animation, and touches
        // would not be held back.
        UIView::animateWithDuration(0.3, 0,
                                    allowed ? unsigned{UIViewAnimationOptionAllowUserInteraction} : 0u,
                                    [&] { view->setAlpha(view->alpha() == 1 ? 0.9 : 1); });
        EXPECT_EQ(window->hitTest({50, 50}) == view, allowed);
        RunLoop::main().advance(0.3);
        // Once the duration has passed, the view takes touches again with or without the option.
        EXPECT_EQ(window->hitTest({50, 50}), view);
    }
}

TEST_F(Animations, LayoutInsideAnAnimationBlockAnimatesTheNewFrames) {
    auto parent = std::make_shared<UIView>(CGRectMake(0, 0, 200, 200));
    auto child = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
    child->autoresizingMask = UIViewAutoresizingFlexibleWidth;
    parent->addSubview(child);
    bool finished = false;
    UIView::animateWithDuration(
        0.25,
        [&] {
            parent->setFrame(CGRectMake(0, 0, 300, 200));
            // Layout has to run inside the block. Left for later, it would set the child's frame
            // after the block had closed, outside the animation.
            parent->layoutIfNeeded();
        },
        [&finished](bool done) { finished = done; });
    // The parent grows from 200 to 300 and the child's flexible width takes up all of the 100: 10
    // + 100 = 110.
    EXPECT_EQ(child->frame().size.width, 110);
    EXPECT_TRUE(child->layer()->animationForKey("bounds"));
    RunLoop::main().advance(0.25);
    EXPECT_TRUE(finished);
}

TEST_F(Animations, SpringAndBasicAnimationsReachTheirTargetsOrReportRemoval) {
    std::vector<std::pair<std::string, bool>> completions;
    auto spring = POPSpringAnimation::animationWithPropertyNamed(kPOPViewCenter);
    spring->toValue = CGPointMake(0, 50);
    spring->springBounciness = 12;
    spring->springSpeed = 12;
    spring->completionBlock = [&](POPAnimation&, bool done) { completions.push_back({"spring", done}); };
    pop_addAnimation(view, spring, "show right");
    EXPECT_TRUE(spring->isRunning());
    RunLoop::main().advance(0.1);
    // Unlike a block animation, the view's own centre has left its start and moves with the clock.
    EXPECT_NE(view->center(), (CGPoint{50, 50}));
    RunLoop::main().advance(3);
    // The spring lands exactly on its target, not merely near it, and afterwards its key is gone
    // from the view.
    EXPECT_EQ(view->center(), (CGPoint{0, 50}));
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0], (std::pair<std::string, bool>{"spring", true}));
    EXPECT_TRUE(pop_animationKeys(*view).empty());

    auto basic = POPBasicAnimation::animationWithPropertyNamed(kPOPViewCenter);
    basic->toValue = CGPointMake(50, 50);
    basic->duration = 0.3;
    basic->completionBlock = [&](POPAnimation&, bool done) { completions.push_back({"basic", done}); };
    pop_addAnimation(view, basic, "hide right");
    RunLoop::main().advance(0.29);
    // At 0.29 of 0.3 only the spring's completion is on the list; the next step passes the end.
    EXPECT_EQ(completions.size(), 1u);
    RunLoop::main().advance(0.02);
    EXPECT_EQ(view->center(), (CGPoint{50, 50}));
    EXPECT_EQ(completions.back(), (std::pair<std::string, bool>{"basic", true}));

    // Removing stops the animation where it is; replacing under the same key removes the old one.
    auto first = POPBasicAnimation::animationWithPropertyNamed(kPOPViewAlpha);
    first->toValue = 0.0;
    first->completionBlock = [&](POPAnimation&, bool done) { completions.push_back({"first", done}); };
    auto second = POPBasicAnimation::animationWithPropertyNamed(kPOPViewAlpha);
    second->toValue = 0.0;
    second->completionBlock = [&](POPAnimation&, bool done) { completions.push_back({"second", done}); };
    pop_addAnimation(view, first, "fade");
    RunLoop::main().advance(0.1);
    pop_addAnimation(view, second, "fade");
    // Adding under a key in use completes the old animation with false during the call itself.
    EXPECT_EQ(completions.back(), (std::pair<std::string, bool>{"first", false}));
    RunLoop::main().advance(0.1);
    // Read before the removal, 0.1 into the second fade, to compare with the value after another
    // second has passed.
    double alpha = view->alpha();
    pop_removeAllAnimations(*view);
    EXPECT_EQ(completions.back(), (std::pair<std::string, bool>{"second", false}));
    RunLoop::main().advance(1);
    EXPECT_EQ(view->alpha(), alpha);
    // The fade's target is 0, so a value above it shows that removal stopped the view partway and
    // did not jump to the end.
    EXPECT_GT(alpha, 0);
}
