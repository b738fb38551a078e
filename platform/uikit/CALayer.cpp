#include "platform/uikit/CALayer.h"

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/CATransaction.h"
#include "platform/uikit/CATransition.h"

CALayer::~CALayer() {
    *alive_ = false;
    for (auto& [key, running] : animations_) {
        if (running.timer) {
            running.timer->invalidate();
        }
        // The layer's animations end with it; their transaction need not wait for them.
        if (running.transactionDone) {
            RunLoop::main().post(std::move(running.transactionDone));
        }
    }
}

void CALayer::stopped(Running& running, bool finished) {
    if (running.animation->completion) {
        running.animation->completion(finished);
    }
    if (auto listener = running.animation->delegate.lock()) {
        listener->animationDidStop(*running.animation, finished);
    }
    if (auto done = std::move(running.transactionDone)) {
        running.transactionDone = nullptr;
        done();
    }
}

void CALayer::addAnimation(std::shared_ptr<CAAnimation> animation, const std::string& givenKey) {
    if (!animation) {
        return;
    }
    std::string key = givenKey;
    if (key.empty() && dynamic_cast<CATransition*>(animation.get())) {
        key = kCATransition;
    }
    removeAnimationForKey(key);
    Running running{animation, nullptr, CATransaction::enlist()};
    double end = animation->activeDuration();
    if (!std::isinf(end)) {
        std::weak_ptr<bool> alive = alive_;
        std::weak_ptr<CAAnimation> weakAnimation = animation;
        running.timer = RunLoop::main().performAfter(end, [this, alive, key, weakAnimation] {
            auto stillAlive = alive.lock();
            auto current = weakAnimation.lock();
            if (stillAlive && *stillAlive && current) {
                finish(key, current);
            }
        });
    }
    animations_[key] = std::move(running);
    if (auto listener = animation->delegate.lock()) {
        listener->animationDidStart(*animation);
    }
}

void CALayer::finish(const std::string& key, const std::shared_ptr<CAAnimation>& animation) {
    auto it = animations_.find(key);
    if (it == animations_.end() || it->second.animation != animation) {
        return;
    }
    if (animation->removedOnCompletion) {
        Running running = std::move(it->second);
        animations_.erase(it);
        stopped(running, true);
    } else {
        it->second.timer.reset();
        Running stillShown = it->second;
        it->second.transactionDone = nullptr;
        stopped(stillShown, true);
    }
}

std::shared_ptr<CAAnimation> CALayer::animationForKey(const std::string& key) const {
    auto it = animations_.find(key);
    return it == animations_.end() ? nullptr : it->second.animation;
}

void CALayer::removeAnimationForKey(const std::string& key) {
    auto it = animations_.find(key);
    if (it == animations_.end()) {
        return;
    }
    Running running = std::move(it->second);
    animations_.erase(it);
    bool stillRunning = running.timer != nullptr;
    if (running.timer) {
        running.timer->invalidate();
    }
    bool endless = std::isinf(running.animation->activeDuration());
    if (stillRunning || endless) {
        stopped(running, false);
    }
}

void CALayer::removeAllAnimations() {
    for (const auto& key : animationKeys()) {
        removeAnimationForKey(key);
    }
}

std::vector<std::string> CALayer::animationKeys() const {
    std::vector<std::string> keys;
    for (const auto& entry : animations_) {
        keys.push_back(entry.first);
    }
    return keys;
}
