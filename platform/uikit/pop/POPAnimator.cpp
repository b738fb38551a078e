/*
 * Keeps the running animations of each view in a list of keyed entries and steps them all from one
 * shared timer. Adding an animation starts it and makes sure the timer runs; each tick steps a
 * snapshot of the entries and takes out those that have ended. Views are held weakly and found by
 * address, so an entry counts only while its weak pointer still leads to that view. The timer is
 * dropped as soon as no target is left.
 */
#include "platform/uikit/pop/POPAnimator.h"

#include <algorithm>

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIView.h"

POPAnimator& POPAnimator::sharedAnimator() {
    static POPAnimator animator;
    return animator;
}

void POPAnimator::addAnimation(const std::shared_ptr<UIView>& view, const POPAnimationPtr& animation,
                               const std::string& key) {
    if (!view || !animation) {
        return;
    }
    auto stale = targets_.find(view.get());
    if (stale != targets_.end() && stale->second.view.lock() != view) {
        // A view that went away left this address to a new one.
        targets_.erase(stale);
    }
    // This runs the replaced animation's completion and may stop the timer, so the target is
    // looked up and the timer checked only afterwards.
    removeAnimation(*view, key);
    auto& target = targets_[view.get()];
    target.view = view;
    target.animations.emplace_back(key, animation);
    animation->running_ = true;
    // Starting only records the initial state; the first step comes with a later tick.
    animation->start(*view, RunLoop::main().now());
    if (!timer_ || !timer_->isValid()) {
        timer_ = RunLoop::main().scheduleTimer(kFrameInterval, true, [this](Timer&) { tick(); });
    }
}

// Detaches an animation without calling its completion, so that the caller can choose the value of
// finished. Returns null when the view or key is unknown.
POPAnimationPtr POPAnimator::take(const UIView& view, const std::string& key) {
    auto it = targets_.find(&view);
    if (it == targets_.end()) {
        return nullptr;
    }
    auto& list = it->second.animations;
    auto found =
        std::find_if(list.begin(), list.end(), [&key](const auto& entry) { return entry.first == key; });
    if (found == list.end()) {
        return nullptr;
    }
    auto animation = found->second;
    list.erase(found);
    // A target with an empty list must not stay behind, because stopIfIdle takes an empty map to
    // mean that nothing is running.
    if (list.empty()) {
        targets_.erase(it);
    }
    animation->running_ = false;
    return animation;
}

void POPAnimator::removeAnimation(const UIView& view, const std::string& key) {
    // The entry is already gone when the completion runs, so the block can add a new animation
    // under the same key without removing this one again.
    if (auto animation = take(view, key)) {
        if (animation->completionBlock) {
            animation->completionBlock(*animation, false);
        }
    }
    stopIfIdle();
}

void POPAnimator::removeAllAnimations(const UIView& view) {
    // The keys are a copy, as every removal changes the list they were read from.
    for (const auto& key : animationKeys(view)) {
        removeAnimation(view, key);
    }
}

POPAnimationPtr POPAnimator::animationForKey(const UIView& view, const std::string& key) const {
    auto it = targets_.find(&view);
    if (it == targets_.end()) {
        return nullptr;
    }
    for (const auto& [name, animation] : it->second.animations) {
        if (name == key) {
            return animation;
        }
    }
    return nullptr;
}

std::vector<std::string> POPAnimator::animationKeys(const UIView& view) const {
    std::vector<std::string> keys;
    auto it = targets_.find(&view);
    if (it != targets_.end()) {
        for (const auto& entry : it->second.animations) {
            keys.push_back(entry.first);
        }
    }
    return keys;
}

void POPAnimator::tick() {
    double now = RunLoop::main().now();
    // Completions can add and remove entries, which would invalidate iterators into the targets.
    // The copy avoids that, and its shared pointers keep views and animations alive until the
    // frame is done.
    std::vector<std::pair<std::shared_ptr<UIView>, std::pair<std::string, POPAnimationPtr>>> work;
    for (auto it = targets_.begin(); it != targets_.end();) {
        auto view = it->second.view.lock();
        if (!view) {
            // The view is gone, and with it whatever its animations would have moved.
            it = targets_.erase(it);
            continue;
        }
        for (const auto& entry : it->second.animations) {
            work.push_back({view, entry});
        }
        ++it;
    }
    for (const auto& [view, entry] : work) {
        const auto& [key, animation] = entry;
        // An earlier completion in this frame may have removed or replaced it.
        if (animationForKey(*view, key) != animation) {
            continue;
        }
        if (animation->step(*view, now)) {
            // Taken out before the completion runs, so the block sees the animation as no longer
            // running and its key as free.
            take(*view, key);
            if (animation->completionBlock) {
                animation->completionBlock(*animation, true);
            }
        }
    }
    // Checked after the completions, so a block that chains another animation keeps the timer
    // going.
    stopIfIdle();
}

void POPAnimator::stopIfIdle() {
    if (targets_.empty() && timer_) {
        timer_->invalidate();
        timer_.reset();
    }
}

void pop_addAnimation(const std::shared_ptr<UIView>& view, const POPAnimationPtr& animation,
                      const std::string& key) {
    POPAnimator::sharedAnimator().addAnimation(view, animation, key);
}

void pop_removeAnimationForKey(const UIView& view, const std::string& key) {
    POPAnimator::sharedAnimator().removeAnimation(view, key);
}

void pop_removeAllAnimations(const UIView& view) {
    POPAnimator::sharedAnimator().removeAllAnimations(view);
}

POPAnimationPtr pop_animationForKey(const UIView& view, const std::string& key) {
    return POPAnimator::sharedAnimator().animationForKey(view, key);
}

std::vector<std::string> pop_animationKeys(const UIView& view) {
    return POPAnimator::sharedAnimator().animationKeys(view);
}
