/*
 * Times a press with a run-loop timer that starts when the required number of fingers is down. If
 * it fires while the gesture is still possible, the gesture begins; an extra finger, too much
 * movement or an early lift stops the timer and fails it instead. Once begun, movement and lifting
 * only report changes and the end.
 */
#include "platform/uikit/UILongPressGestureRecognizer.h"

#include <cmath>

#include "platform/foundation/RunLoop.h"

UILongPressGestureRecognizer::~UILongPressGestureRecognizer() {
    stopTimer();
}

void UILongPressGestureRecognizer::stopTimer() {
    if (timer_) {
        timer_->invalidate();
        timer_.reset();
    }
}

void UILongPressGestureRecognizer::touchesBegan(const UITouchSet& touches) {
    if (state() != UIGestureRecognizerState::Possible) {
        return;
    }
    if (numberOfTouches() > numberOfTouchesRequired) {
        stopTimer();
        setState(UIGestureRecognizerState::Failed);
        return;
    }
    // Equal counts mean that no finger was down before this call, so this is where the press
    // starts.
    if (numberOfTouches() == touches.size()) {
        start_ = touches.front()->rootLocation();
    }
    if (numberOfTouches() != numberOfTouchesRequired) {
        return;
    }
    stopTimer();
    // A weak pointer, so that a waiting timer does not keep the recognizer alive.
    std::weak_ptr<UIGestureRecognizer> weak = weak_from_this();
    timer_ = RunLoop::main().performAfter(minimumPressDuration, [weak] {
        auto self = std::static_pointer_cast<UILongPressGestureRecognizer>(weak.lock());
        if (!self) {
            return;
        }
        self->timer_.reset();
        if (self->state() == UIGestureRecognizerState::Possible && self->numberOfTouches() > 0) {
            self->setState(UIGestureRecognizerState::Began);
        }
    });
}

void UILongPressGestureRecognizer::touchesMoved(const UITouchSet& touches) {
    if (isGestureActive(state())) {
        setState(UIGestureRecognizerState::Changed);
        return;
    }
    for (const auto& touch : touches) {
        CGPoint at = touch->rootLocation();
        // From a start at (0, 0), a finger at (6, 8) has moved exactly 10 and still passes the
        // default limit; at (8, 8) it has moved about 11.3 and fails.
        if (std::hypot(at.x - start_.x, at.y - start_.y) > allowableMovement) {
            stopTimer();
            setState(UIGestureRecognizerState::Failed);
            return;
        }
    }
}

void UILongPressGestureRecognizer::touchesEnded(const UITouchSet& touches) {
    (void)touches;
    stopTimer();
    setState(isGestureActive(state()) ? UIGestureRecognizerState::Ended : UIGestureRecognizerState::Failed);
}

void UILongPressGestureRecognizer::touchesCancelled(const UITouchSet& touches) {
    (void)touches;
    stopTimer();
    setState(isGestureActive(state()) ? UIGestureRecognizerState::Cancelled
                                      : UIGestureRecognizerState::Failed);
}

void UILongPressGestureRecognizer::reset() {
    // The timer goes first, so that one left from this press cannot begin the next.
    stopTimer();
    UIGestureRecognizer::reset();
}
