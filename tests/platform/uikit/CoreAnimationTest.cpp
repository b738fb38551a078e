/*
 * Adds animations to layers on a manually advanced clock and watches who is told about their end:
 * the animation's delegate, or the completion block of the transaction that was open when it was
 * added. Transactions nest, and an outer one also waits for what was added in an inner one. An
 * animation counts as ended when its time is up, when it is removed or replaced, or when its layer
 * goes away. The last two tests cover timing curves, by value and as chosen through view animation
 * options.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/CAMediaTimingFunction.h"
#include "platform/uikit/CATransaction.h"
#include "platform/uikit/CATransition.h"
#include "platform/uikit/UIView.h"

namespace {

// Writes down delegate calls in order and keeps the finished flag apart, so running to the end and
// being cut short can be told from each other.
class Recorder : public CAAnimationDelegate {
  public:
    std::vector<std::string> calls;
    void animationDidStart(CAAnimation&) override { calls.push_back("start"); }
    void animationDidStop(CAAnimation&, bool finished) override {
        calls.push_back(finished ? "stop finished" : "stop removed");
    }
};

class CoreAnimation : public ::testing::Test {
  protected:
    void SetUp() override {
        RunLoop::main().reset();
        RunLoop::main().setManualClock(true);
        layer = std::make_shared<CALayer>();
    }
    void TearDown() override { RunLoop::main().reset(); }

    std::shared_ptr<CALayer> layer;
};

std::shared_ptr<CABasicAnimation> opacity(double duration) {
    auto animation = CABasicAnimation::animationWithKeyPath("opacity");
    animation->duration = duration;
    return animation;
}

}  // namespace

TEST_F(CoreAnimation, TransitionRunsUnderItsKeyAndTellsItsDelegate) {
    auto recorder = std::make_shared<Recorder>();
    auto fade = CATransition::animation();
    fade->type = kCATransitionFade;
    fade->subtype = kCATransitionReveal;
    fade->duration = 1.5;
    fade->delegate = recorder;
    // A transition added under an empty key is filed under kCATransition, where the next line
    // finds it.
    layer->addAnimation(fade, "");
    EXPECT_EQ(layer->animationForKey(kCATransition), fade);
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"start"}));
    // 1.4 of the 1.5 seconds have passed, so only the start has been reported; another 0.2 goes
    // past the end.
    RunLoop::main().advance(1.4);
    EXPECT_EQ(recorder->calls.size(), 1u);
    RunLoop::main().advance(0.2);
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"start", "stop finished"}));
    EXPECT_EQ(layer->animationForKey(kCATransition), nullptr);

    // A second transition replaces one still running, which stops unfinished.
    auto push = CATransition::animation();
    push->type = kCATransitionPush;
    push->subtype = kCATransitionFromRight;
    push->delegate = recorder;
    layer->addAnimation(push, "");
    // This one is filed under the same key and has no delegate, so the last recorded call can only
    // come from the push it replaces.
    layer->addAnimation(CATransition::animation(), "");
    EXPECT_EQ(recorder->calls.back(), "stop removed");
}

TEST_F(CoreAnimation, TransactionCompletionWaitsForEveryAnimationAddedInside) {
    auto view = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
    std::vector<std::string> done;
    CATransaction::begin();
    CATransaction::setCompletionBlock([&] { done.push_back("outer"); });
    layer->addAnimation(opacity(0.5), "fade");
    CATransaction::begin();
    CATransaction::setCompletionBlock([&] { done.push_back("inner"); });
    // The view animation joins the innermost open transaction, so the inner block waits for its
    // full second.
    UIView::animateWithDuration(1.0, [&] { view->setAlpha(0); });
    CATransaction::commit();
    CATransaction::commit();
    // Added after the commit: no one waits for it.
    layer->addAnimation(opacity(5), "late");

    // The 0.5 second fade is over at 0.6, but the view still has 0.4 to go. That holds back the
    // outer block too, though its own animation has ended. At 1.1 both run, the inner one first.
    RunLoop::main().advance(0.6);
    EXPECT_TRUE(done.empty());
    RunLoop::main().advance(0.5);
    EXPECT_EQ(done, (std::vector<std::string>{"inner", "outer"}));

    // Nothing added: done at commit. A removed animation counts as stopped.
    CATransaction::begin();
    CATransaction::setCompletionBlock([&] { done.push_back("empty"); });
    CATransaction::commit();
    CATransaction::begin();
    CATransaction::setCompletionBlock([&] { done.push_back("removed"); });
    layer->addAnimation(opacity(10), "long");
    CATransaction::commit();
    // The removal runs the block at once, without advancing the clock through the ten seconds.
    layer->removeAnimationForKey("long");
    EXPECT_EQ(done, (std::vector<std::string>{"inner", "outer", "empty", "removed"}));
}

TEST_F(CoreAnimation, TransactionOfALayerThatGoesAwayStillCompletes) {
    int done = 0;
    CATransaction::begin();
    CATransaction::setCompletionBlock([&] { ++done; });
    layer->addAnimation(opacity(1), "fade");
    CATransaction::commit();
    // Drops the last reference to the layer with most of its one second animation still to run.
    // The completion must not be lost with it, and it comes after 0.1 seconds already.
    layer.reset();
    RunLoop::main().advance(0.1);
    EXPECT_EQ(done, 1);
}

TEST(CAMediaTimingFunctionTest, NamedCurves) {
    struct Case {
        const std::string& name;
        double time;
        double value;
    };
    const Case cases[] = {
        {kCAMediaTimingFunctionLinear, 0.3, 0.3},
        {kCAMediaTimingFunctionEaseIn, 0.5, 0.3153},
        {kCAMediaTimingFunctionEaseOut, 0.5, 0.6847},
        {kCAMediaTimingFunctionEaseInEaseOut, 0.5, 0.5},
        {kCAMediaTimingFunctionEaseInEaseOut, 0.25, 0.1291},
        {kCAMediaTimingFunctionEaseIn, 0, 0},
        {kCAMediaTimingFunctionEaseOut, 1, 1},
        {kCAMediaTimingFunctionEaseIn, 1.5, 1},
    };
    // Expected values are rounded to four places, hence the tolerance. Ease-in and ease-out mirror
    // each other: at the middle 0.3153 and 0.6847 add up to 1. A time past the end, 1.5, gives the
    // end value 1.
    for (const auto& c : cases) {
        auto function = CAMediaTimingFunction::functionWithName(c.name);
        EXPECT_NEAR(function->valueAtTime(c.time), c.value, 5e-4) << c.name << " at " << c.time;
    }
}

TEST_F(CoreAnimation, ViewAnimationCurvesBecomeTheLayersTimingFunctions) {
    const std::pair<unsigned, const std::string*> cases[] = {
        {UIViewAnimationOptionCurveEaseInOut, &kCAMediaTimingFunctionEaseInEaseOut},
        {UIViewAnimationOptionCurveEaseIn, &kCAMediaTimingFunctionEaseIn},
        {UIViewAnimationOptionCurveEaseOut, &kCAMediaTimingFunctionEaseOut},
        {UIViewAnimationOptionCurveLinear | UIViewAnimationOptionAllowUserInteraction,
         &kCAMediaTimingFunctionLinear},
    };
    // The linear case carries an unrelated option as well, which must not disturb how the curve is
    // read from the bits.
    for (const auto& [options, name] : cases) {
        auto view = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
        UIView::animateWithDuration(0.3, 0, options, [&] { view->setAlpha(0.5); });
        // Setting alpha inside the animation block leaves an animation on the view's layer under
        // the key "opacity".
        auto animation = view->layer()->animationForKey("opacity");
        ASSERT_TRUE(animation && animation->timingFunction);
        EXPECT_EQ(animation->timingFunction->name(), *name);
    }
}
