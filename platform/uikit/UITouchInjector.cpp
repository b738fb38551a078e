/*
 * Plays fingers on a view tree: each step updates the touch, tells the gesture environment and
 * then, unless view touches were cancelled meanwhile, the view. A sequence lasts from the first
 * finger down to the last one gone and shares one environment and one cancelled flag. Under a
 * delaying scroll view a timer in held_ postpones the view's first call. The static helpers run
 * such sequences on a short-lived injector and pass time on the main run loop.
 */
#include "platform/uikit/UITouchInjector.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIGestureEnvironment.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIView.h"

namespace {
// Taps closer together than this in time and space count as one multiple tap.
constexpr double kMultiTapInterval = 0.35;
constexpr double kMultiTapDistance = 20;

struct LastTap {
    std::weak_ptr<UIView> root;
    double time = -1;
    CGPoint point;
    int count = 0;
};

// Shared by all injectors, since each tapAt() call makes its own; two separate calls close
// together can still form a double tap.
LastTap& lastTap() {
    static LastTap tap;
    return tap;
}

// Whether a scroll view around `view` holds its touches back.
bool isDelayed(const std::shared_ptr<UIView>& view) {
    // Starts at the parent, so a scroll view that is itself the touched view does not delay its
    // own touch.
    for (auto ancestor = view->superview(); ancestor; ancestor = ancestor->superview()) {
        auto scrollView = std::dynamic_pointer_cast<UIScrollView>(ancestor);
        if (scrollView && scrollView->delaysContentTouches) {
            return true;
        }
    }
    return false;
}

std::shared_ptr<UIView> rootOf(std::shared_ptr<UIView> view) {
    while (auto parent = view->superview()) {
        view = parent;
    }
    return view;
}
}  // namespace

UITouchInjector::UITouchInjector(std::shared_ptr<UIView> root) : root_(std::move(root)) {}

UITouchInjector::~UITouchInjector() {
    // Also stops the hold timers, whose callbacks capture this injector.
    touchCancel();
}

UITouchPtr UITouchInjector::touch(int finger) const {
    auto it = fingers_.find(finger);
    return it == fingers_.end() ? nullptr : it->second;
}

void UITouchInjector::wait(double seconds) {
    auto& loop = RunLoop::main();
    if (loop.isManualClock()) {
        loop.advance(seconds);
    } else {
        loop.runFor(seconds);
    }
}

std::shared_ptr<UIView> UITouchInjector::touchDown(const CGPoint& point, int finger) {
    // A finger that is already down is lifted first, so one number never stands for two touches.
    if (fingers_.count(finger)) {
        touchUp(finger);
    }
    double time = RunLoop::main().now();
    int tapCount = 1;
    auto& last = lastTap();
    // Only the first finger of a sequence can continue a multiple tap. After a lift at (10, 10) at
    // 1.0 s, a touch at (22, 26) at 1.1 s is exactly 20 away and counts as the second tap. A clock
    // that has gone back starts again at 1.
    if (fingers_.empty() && last.root.lock() == root_ && time >= last.time &&
        time - last.time <= kMultiTapInterval &&
        std::hypot(point.x - last.point.x, point.y - last.point.y) <= kMultiTapDistance) {
        tapCount = last.count + 1;
    }
    auto hit = root_->hitTest(point);
    auto touch = std::make_shared<UITouch>(root_, hit, point, time, tapCount);
    if (fingers_.empty()) {
        environment_ = std::make_shared<UIGestureEnvironment>();
        // Set before touchBegan() below, because a recognizer may begin, and cancel the view's
        // touches, during that very call.
        environment_->cancelViewTouches = [this] { cancelViewTouches(); };
        viewTouchesCancelled_ = false;
    }
    fingers_[finger] = touch;
    if (hit) {
        // The local copy keeps the environment alive should a callback end the sequence and empty
        // environment_.
        auto environment = environment_;
        environment->touchBegan(touch);
        if (!viewTouchesCancelled_ && isDelayed(hit)) {
            held_[finger] = RunLoop::main().performAfter(UIScrollView::kContentTouchDelay, [this, finger] {
                // Removed before delivery, so that a touchUp() made from the view's touchesBegan
                // finds no held entry and does not deliver the start twice.
                held_.erase(finger);
                if (auto touch = this->touch(finger); touch && !viewTouchesCancelled_) {
                    deliverBegan(touch);
                }
            });
        } else if (!viewTouchesCancelled_) {
            deliverBegan(touch);
        }
    }
    return hit;
}

void UITouchInjector::deliverBegan(const UITouchPtr& touch) {
    // Marked before the call, so a cancellation raised inside touchesBegan still reaches the view.
    touch->markDeliveredToView();
    if (auto view = touch->view()) {
        view->touchesBegan({touch});
    }
}

void UITouchInjector::touchMove(const CGPoint& point, int finger) {
    auto touch = this->touch(finger);
    if (!touch) {
        return;
    }
    touch->update(UITouchPhase::Moved, point, RunLoop::main().now());
    auto environment = environment_;
    environment->touchMoved(touch);
    auto view = touch->view();
    // Moves during the hold are not stored for the view; when the hold ends, it gets touchesBegan
    // with the touch at its latest place.
    if (view && !viewTouchesCancelled_ && touch->isDeliveredToView()) {
        view->touchesMoved({touch});
    }
}

void UITouchInjector::touchPress(double force, int finger) {
    auto touch = this->touch(finger);
    if (!touch) {
        return;
    }
    touch->setForce(force);
    // Repeats the current point, so the previous and current locations become equal.
    touchMove(touch->rootLocation(), finger);
}

void UITouchInjector::touchUp(int finger) {
    auto touch = this->touch(finger);
    if (!touch) {
        return;
    }
    touch->update(UITouchPhase::Ended, touch->rootLocation(), RunLoop::main().now());
    auto environment = environment_;
    // Recognizers hear of the lift before the view does; one that cancels here keeps touchesEnded
    // from the view.
    environment->touchEnded(touch);
    if (auto held = held_.find(finger); held != held_.end()) {
        held->second->invalidate();
        held_.erase(held);
        // A finger lifted before the hold was over still makes a whole touch for the view.
        if (!viewTouchesCancelled_) {
            deliverBegan(touch);
        }
    }
    auto view = touch->view();
    if (view && !viewTouchesCancelled_ && touch->isDeliveredToView()) {
        view->touchesEnded({touch});
    }
    fingers_.erase(finger);
    if (fingers_.empty()) {
        // Recorded at the lift, so the multiple-tap interval runs from one finger up to the next
        // finger down.
        lastTap() = {root_, touch->timestamp(), touch->rootLocation(), touch->tapCount()};
    }
    endSequenceIfDone();
}

void UITouchInjector::touchCancel() {
    // Copied because callbacks may change the map. With no finger down the loop does not run, so a
    // null environment is not used.
    auto fingers = fingers_;
    auto environment = environment_;
    for (const auto& [finger, touch] : fingers) {
        touch->update(UITouchPhase::Cancelled, touch->rootLocation(), RunLoop::main().now());
        environment->touchCancelled(touch);
        auto view = touch->view();
        if (view && !viewTouchesCancelled_ && touch->isDeliveredToView()) {
            view->touchesCancelled({touch});
        }
    }
    // A view still waiting out its hold hears nothing of the finger, neither start nor
    // cancellation.
    for (const auto& [finger, timer] : held_) {
        timer->invalidate();
    }
    held_.clear();
    fingers_.clear();
    endSequenceIfDone();
}

void UITouchInjector::cancelViewTouches() {
    if (viewTouchesCancelled_) {
        return;
    }
    // Set before the views are called, so a nested call returns at once. It holds for the rest of
    // the sequence: fingers added later reach recognizers but not views. The fingers stay in
    // fingers_ and go on feeding the environment.
    viewTouchesCancelled_ = true;
    for (const auto& [finger, timer] : held_) {
        timer->invalidate();
    }
    held_.clear();
    for (const auto& [finger, touch] : std::map<int, UITouchPtr>(fingers_)) {
        auto view = touch->view();
        if (view && touch->isDeliveredToView()) {
            view->touchesCancelled({touch});
        }
    }
}

void UITouchInjector::endSequenceIfDone() {
    if (fingers_.empty() && environment_) {
        // Emptied before finish(), so a nested call finds nothing to end and a new touchDown() can
        // set up its own environment.
        auto environment = std::move(environment_);
        environment->finish();
    }
}

bool UITouchInjector::tap(const std::shared_ptr<UIView>& view, int taps) {
    CGRect bounds = view->bounds();
    CGPoint centre = view->convertPointToView({CGRectGetMidX(bounds), CGRectGetMidY(bounds)}, nullptr);
    auto hit = tapAt(rootOf(view), centre, taps);
    // A hit on a subview counts as success; a hit on an unrelated view covering the centre does
    // not.
    return hit && hit->isDescendantOfView(view.get());
}

std::shared_ptr<UIView> UITouchInjector::tapAt(const std::shared_ptr<UIView>& root, const CGPoint& point,
                                               int taps) {
    // One injector serves all taps, but each lift ends a sequence. The 0.1 s pause is within the
    // 0.35 s limit, so two taps count one higher than the other. The result is the last tap's hit,
    // or null for zero taps.
    UITouchInjector injector(root);
    std::shared_ptr<UIView> hit;
    for (int i = 0; i < taps; ++i) {
        if (i > 0) {
            wait(kTapPause);
        }
        hit = injector.touchDown(point);
        wait(kTapHold);
        injector.touchUp();
    }
    return hit;
}

void UITouchInjector::drag(const std::shared_ptr<UIView>& root, const CGPoint& from, const CGPoint& to,
                           double duration, int steps) {
    UITouchInjector injector(root);
    injector.touchDown(from);
    // At least one step, which also avoids dividing by zero. A 100 point drag with the defaults
    // moves 10 points every 0.025 s, and the last step ends at `to`.
    steps = std::max(steps, 1);
    for (int i = 1; i <= steps; ++i) {
        wait(duration / steps);
        double f = static_cast<double>(i) / steps;
        injector.touchMove({from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
    }
    injector.touchUp();
}

void UITouchInjector::dragInView(const std::shared_ptr<UIView>& view, const CGPoint& from, const CGPoint& to,
                                 double duration, int steps) {
    drag(rootOf(view), view->convertPointToView(from, nullptr), view->convertPointToView(to, nullptr),
         duration, steps);
}

void UITouchInjector::longPress(const std::shared_ptr<UIView>& root, const CGPoint& point, double duration) {
    UITouchInjector injector(root);
    injector.touchDown(point);
    // The finger stays down without moves while the run loop runs its timers, the content hold
    // among them.
    wait(duration);
    injector.touchUp();
}
