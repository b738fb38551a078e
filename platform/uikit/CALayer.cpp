#include "platform/uikit/CALayer.h"

#include "platform/foundation/RunLoop.h"

CALayer::~CALayer() {
    *alive_ = false;
    for (auto& [key, running] : animations_) {
        if (running.timer) {
            running.timer->invalidate();
        }
    }
}

void CALayer::addAnimation(std::shared_ptr<CAAnimation> animation, const std::string& key) {
    if (!animation) {
        return;
    }
    removeAnimationForKey(key);
    Running running{animation, nullptr};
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
}

void CALayer::finish(const std::string& key, const std::shared_ptr<CAAnimation>& animation) {
    auto it = animations_.find(key);
    if (it == animations_.end() || it->second.animation != animation) {
        return;
    }
    if (animation->removedOnCompletion) {
        animations_.erase(it);
    } else {
        it->second.timer.reset();
    }
    if (animation->completion) {
        animation->completion(true);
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
    if ((stillRunning || endless) && running.animation->completion) {
        running.animation->completion(false);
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
