#include "platform/uikit/UITapGestureRecognizer.h"

#include <cmath>

#include "platform/foundation/RunLoop.h"

UITapGestureRecognizer::~UITapGestureRecognizer() {
    stopTimer();
}

void UITapGestureRecognizer::stopTimer() {
    if (timer_) {
        timer_->invalidate();
        timer_.reset();
    }
}

void UITapGestureRecognizer::failTap() {
    stopTimer();
    setState(UIGestureRecognizerState::Failed);
}

void UITapGestureRecognizer::touchesBegan(const UITouchSet& touches) {
    stopTimer();
    if (numberOfTouches() > numberOfTouchesRequired) {
        failTap();
        return;
    }
    if (numberOfTouches() == touches.size()) {
        start_ = touches.front()->rootLocation();
    }
    mostTouches_ = std::max(mostTouches_, numberOfTouches());
}

void UITapGestureRecognizer::touchesMoved(const UITouchSet& touches) {
    for (const auto& touch : touches) {
        CGPoint at = touch->rootLocation();
        if (std::hypot(at.x - start_.x, at.y - start_.y) > kAllowableMovement) {
            failTap();
            return;
        }
    }
}

void UITapGestureRecognizer::touchesEnded(const UITouchSet& touches) {
    if (numberOfTouches() > touches.size()) {
        return;
    }
    if (mostTouches_ != numberOfTouchesRequired) {
        failTap();
        return;
    }
    mostTouches_ = 0;
    if (++taps_ >= numberOfTapsRequired) {
        setState(UIGestureRecognizerState::Recognized);
        return;
    }
    std::weak_ptr<UIGestureRecognizer> weak = weak_from_this();
    timer_ = RunLoop::main().performAfter(kMaximumTapInterval, [weak] {
        auto self = std::static_pointer_cast<UITapGestureRecognizer>(weak.lock());
        if (!self || self->state() != UIGestureRecognizerState::Possible) {
            return;
        }
        self->timer_.reset();
        self->setState(UIGestureRecognizerState::Failed);
        if (self->numberOfTouches() == 0) {
            self->reset();
        }
    });
}

void UITapGestureRecognizer::touchesCancelled(const UITouchSet& touches) {
    (void)touches;
    failTap();
}

void UITapGestureRecognizer::reset() {
    stopTimer();
    taps_ = 0;
    mostTouches_ = 0;
    UIGestureRecognizer::reset();
}
