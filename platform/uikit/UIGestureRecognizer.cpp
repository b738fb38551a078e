#include "platform/uikit/UIGestureRecognizer.h"

#include <algorithm>

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIGestureEnvironment.h"
#include "platform/uikit/UIView.h"

void UIGestureRecognizer::addTarget(const std::weak_ptr<void>& target, Action action) {
    targets_.push_back({target, true, std::move(action)});
}

void UIGestureRecognizer::addTarget(Action action) {
    targets_.push_back({{}, false, std::move(action)});
}

void UIGestureRecognizer::removeTarget(const void* target) {
    targets_.erase(std::remove_if(targets_.begin(), targets_.end(),
                                  [target](const Target& entry) {
                                      return entry.targeted && entry.target.lock().get() == target;
                                  }),
                   targets_.end());
}

CGPoint UIGestureRecognizer::locationInView(const UIView* view) const {
    return view ? view->convertPointFromView(lastLocation_, nullptr) : lastLocation_;
}

void UIGestureRecognizer::rememberLocation() {
    if (touches_.empty()) {
        return;
    }
    CGPoint sum;
    for (const auto& touch : touches_) {
        sum.x += touch->rootLocation().x;
        sum.y += touch->rootLocation().y;
    }
    lastLocation_ = {sum.x / touches_.size(), sum.y / touches_.size()};
}

void UIGestureRecognizer::reset() {
    state_ = UIGestureRecognizerState::Possible;
}

double UIGestureRecognizer::now() {
    return RunLoop::main().now();
}

void UIGestureRecognizer::setState(UIGestureRecognizerState state) {
    using S = UIGestureRecognizerState;
    auto keepAlive = shared_from_this();
    rememberLocation();
    if (state_ == S::Possible && (state == S::Began || state == S::Ended)) {
        auto environment = environment_.lock();
        bool allowed;
        if (environment) {
            allowed = environment->mayBegin(*this);
        } else {
            auto answer = delegate.lock();
            allowed = !answer || answer->gestureRecognizerShouldBegin(*this);
        }
        if (!allowed) {
            state_ = S::Failed;
            return;
        }
        state_ = state;
        if (environment) {
            environment->didBegin(*this);
        }
        sendActions();
        return;
    }
    state_ = state;
    if (state == S::Began || state == S::Changed || state == S::Ended || state == S::Cancelled) {
        sendActions();
    }
}

void UIGestureRecognizer::sendActions() {
    for (const auto& entry : std::vector<Target>(targets_)) {
        if (entry.targeted && entry.target.expired()) {
            continue;
        }
        entry.action(*this);
    }
}
