/*
 * Follows the centroid of the fingers in root coordinates and turns its movement into a
 * translation, a velocity and state changes. Translation is the current point minus the start
 * point, so setTranslation and changes in the number of fingers both work by shifting the start.
 * Moves begin the pan once the centroid has travelled far enough, and lifting the last fingers
 * ends or fails it. Results are converted to a view's own coordinates only when they are asked
 * for.
 */
#include "platform/uikit/UIPanGestureRecognizer.h"

#include <cmath>

#include "platform/uikit/UIView.h"

namespace {
// How the views from `view` up to the root turn and scale a movement; their offsets do not matter to it.
CGAffineTransform turningToRoot(const UIView* view) {
    CGAffineTransform turning = CGAffineTransformIdentity;
    std::shared_ptr<UIView> holder;
    // The loop stops at the view without a superview, so the root's own transform is left out.
    // holder keeps the view behind the raw pointer alive until the next superview has been
    // fetched.
    while (view && (holder = view->superview())) {
        turning = CGAffineTransformConcat(turning, view->transform());
        view = holder.get();
    }
    turning.tx = turning.ty = 0;
    return turning;
}

CGPoint movementInView(const UIView* view, const CGPoint& movement) {
    CGAffineTransform turning = turningToRoot(view);
    if (CGAffineTransformIsIdentity(turning)) {
        return movement;
    }
    // In a view scaled by 2, a finger movement of 10 root points reads as 5.
    return CGPointApplyAffineTransform(movement, CGAffineTransformInvert(turning));
}
}  // namespace

CGPoint UIPanGestureRecognizer::translationInView(const UIView* view) const {
    return movementInView(view, {current_.x - start_.x, current_.y - start_.y});
}

void UIPanGestureRecognizer::setTranslation(const CGPoint& translation, const UIView* view) {
    // The reverse of movementInView: the translation is taken out to root coordinates, and the
    // start is placed so that current minus start gives it back.
    CGPoint inRoot = CGPointApplyAffineTransform(translation, turningToRoot(view));
    start_ = {current_.x - inRoot.x, current_.y - inRoot.y};
}

CGPoint UIPanGestureRecognizer::velocityInView(const UIView* view) const {
    return movementInView(view, velocity_);
}

CGPoint UIPanGestureRecognizer::centroid(const UITouch* excluding) const {
    CGPoint sum;
    size_t count = 0;
    for (const auto& touch : touches()) {
        if (touch.get() == excluding) {
            continue;
        }
        sum.x += touch->rootLocation().x;
        sum.y += touch->rootLocation().y;
        ++count;
    }
    // With no finger left to average, the last point stands in, which also avoids dividing by
    // zero.
    return count ? CGPoint{sum.x / count, sum.y / count} : current_;
}

// A finger joining or leaving moves the centroid; the translation carries on from where it was.
void UIPanGestureRecognizer::rebase(const CGPoint& from, const CGPoint& to) {
    // With start 0 and current 30, a second finger that moves the centroid to 80 makes start 50,
    // so the translation stays 30.
    start_.x += to.x - from.x;
    start_.y += to.y - from.y;
    current_ = to;
}

void UIPanGestureRecognizer::touchesBegan(const UITouchSet& touches) {
    // Equal counts mean no finger was down before these, so the gesture starts afresh.
    if (numberOfTouches() == touches.size()) {
        if (!acceptsFirstTouch(*touches.front())) {
            setState(UIGestureRecognizerState::Failed);
            return;
        }
        start_ = current_ = centroid(nullptr);
        velocity_ = {};
        lastTime_ = now();
        return;
    }
    if (numberOfTouches() > maximumNumberOfTouches && state() == UIGestureRecognizerState::Possible) {
        setState(UIGestureRecognizerState::Failed);
        return;
    }
    rebase(current_, centroid(nullptr));
}

void UIPanGestureRecognizer::touchesMoved(const UITouchSet& touches) {
    (void)touches;
    CGPoint point = centroid(nullptr);
    double time = now();
    // Two moves at the same clock time would divide by zero; the velocity then stays as it was and
    // only the point advances.
    if (time > lastTime_) {
        velocity_ = {(point.x - current_.x) / (time - lastTime_),
                     (point.y - current_.y) / (time - lastTime_)};
        lastTime_ = time;
    }
    current_ = point;
    if (state() == UIGestureRecognizerState::Possible) {
        bool enoughFingers =
            numberOfTouches() >= minimumNumberOfTouches && numberOfTouches() <= maximumNumberOfTouches;
        if (enoughFingers && std::hypot(current_.x - start_.x, current_.y - start_.y) >= kHysteresis) {
            setState(UIGestureRecognizerState::Began);
        }
    } else if (isGestureActive(state())) {
        setState(UIGestureRecognizerState::Changed);
    }
}

void UIPanGestureRecognizer::touchesEnded(const UITouchSet& touches) {
    // Lifting fingers are still counted here, so a larger count means that others remain down and
    // the pan carries on.
    if (numberOfTouches() > touches.size()) {
        rebase(current_, centroid(touches.front().get()));
        return;
    }
    if (now() - lastTime_ > kRestInterval) {
        velocity_ = {};
    }
    setState(isGestureActive(state()) ? UIGestureRecognizerState::Ended : UIGestureRecognizerState::Failed);
}

void UIPanGestureRecognizer::touchesCancelled(const UITouchSet& touches) {
    (void)touches;
    setState(isGestureActive(state()) ? UIGestureRecognizerState::Cancelled
                                      : UIGestureRecognizerState::Failed);
}
