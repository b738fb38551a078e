/*
 * Turns property changes made inside an animations block into layer animations and reports when
 * they have ended. An open block sits on a stack while its function runs, and a setter that calls
 * noteAnimatedChange adds its animation to the innermost one. A group ends with whichever comes
 * first: its last animation finishing or a timer on the main run loop. Views kept from taking
 * touches are counted up as they are noted and counted down before the completion runs.
 */
#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIView.h"

namespace {
// One animations block: its timing, the layer animations it started and the completion waiting for them.
struct AnimationGroup {
    double duration = 0;
    double delay = 0;
    unsigned options = 0;
    UIView::AnimationCompletion completion;
    // Animations started and not yet ended; the group completes when this falls back to 0.
    int pending = 0;
    bool finished = true;
    // Set by the first of the two ways to end, so that the second does nothing.
    bool done = false;
    // The view pointers serve as keys and are not followed, so a view may die while it is listed.
    std::set<std::pair<const UIView*, std::string>> animated;
    std::vector<std::weak_ptr<UIView>> blocked;
    std::function<void()> release;
};

std::vector<std::shared_ptr<AnimationGroup>>& openGroups() {
    static std::vector<std::shared_ptr<AnimationGroup>> groups;
    return groups;
}

// The curve named in bits 16-19 of the options.
std::shared_ptr<CAMediaTimingFunction> timingFunctionForOptions(unsigned options) {
    // The flags below bit 16 are masked off first: (2 << 16) | 2 leaves 2 << 16, ease out. Ease
    // in-out is 0 and falls to the default.
    switch (options & (0xFu << 16)) {
        case UIViewAnimationOptionCurveEaseIn:
            return CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseIn);
        case UIViewAnimationOptionCurveEaseOut:
            return CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseOut);
        case UIViewAnimationOptionCurveLinear:
            return CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionLinear);
        default:
            return CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseInEaseOut);
    }
}

void complete(const std::shared_ptr<AnimationGroup>& group) {
    if (group->done) {
        return;
    }
    group->done = true;
    if (group->release) {
        // Touches come back before the completion runs, so that it finds the views usable.
        group->release();
    }
    if (group->completion) {
        auto completion = std::move(group->completion);
        completion(group->finished);
    }
}

void run(double duration, double delay, unsigned options, const UIView::AnimationBlock& animations,
         UIView::AnimationCompletion completion) {
    // No group is opened here, so inside an outer block the changes join the outer block's
    // animations.
    if (duration <= 0) {
        if (animations) {
            animations();
        }
        if (completion) {
            completion(true);
        }
        return;
    }
    auto group = std::make_shared<AnimationGroup>();
    group->duration = duration;
    group->delay = std::max(0.0, delay);
    group->options = options;
    group->completion = std::move(completion);
    openGroups().push_back(group);
    if (animations) {
        animations();
    }
    openGroups().erase(std::find(openGroups().begin(), openGroups().end(), group));
    if (group->pending == 0) {
        // Nothing to animate: nothing to wait for either.
        RunLoop::main().post([group] { complete(group); });
        return;
    }
    // Also covers views that went away with their layers before the end.
    RunLoop::main().performAfter(group->delay + duration, [group] { complete(group); });
}
}  // namespace

void UIView::animateWithDuration(double duration, const AnimationBlock& animations,
                                 AnimationCompletion completion) {
    run(duration, 0, 0, animations, std::move(completion));
}

void UIView::animateWithDuration(double duration, double delay, unsigned options,
                                 const AnimationBlock& animations, AnimationCompletion completion) {
    run(duration, delay, options, animations, std::move(completion));
}

void UIView::animateWithDuration(double duration, double delay, double springDamping, double springVelocity,
                                 unsigned options, const AnimationBlock& animations,
                                 AnimationCompletion completion) {
    (void)springDamping;
    (void)springVelocity;
    run(duration, delay, options, animations, std::move(completion));
}

bool UIView::isAnimating() {
    return !openGroups().empty();
}

void UIView::noteAnimatedChange(const char* key) {
    if (openGroups().empty()) {
        return;
    }
    auto self = weak_from_this().lock();
    if (!self) {
        return;
    }
    auto group = openGroups().back();
    // A second change of the same property in one block adds no further animation.
    if (!group->animated.insert({this, key}).second) {
        return;
    }
    auto animation = CABasicAnimation::animationWithKeyPath(key);
    animation->duration = group->duration;
    animation->beginTime = group->delay;
    animation->timingFunction = timingFunctionForOptions(group->options);
    // Held weakly, so an animation that outlasts its group has nothing to report to.
    std::weak_ptr<AnimationGroup> weakGroup = group;
    animation->completion = [weakGroup](bool finished) {
        auto owner = weakGroup.lock();
        if (!owner) {
            return;
        }
        owner->finished = owner->finished && finished;
        if (--owner->pending == 0) {
            complete(owner);
        }
    };
    std::string name = key;
    // An earlier block's animation may still hold the key; the new one then goes in as
    // "position-2" and so on.
    for (int n = 2; layer_->animationForKey(name); ++n) {
        name = std::string(key) + "-" + std::to_string(n);
    }
    ++group->pending;
    if (!(group->options & UIViewAnimationOptionAllowUserInteraction) && group->animated.size() == 1) {
        // A weak capture, because the group stores this function and would otherwise own itself.
        group->release = [group = weakGroup] {
            if (auto owner = group.lock()) {
                for (const auto& weak : owner->blocked) {
                    if (auto view = weak.lock()) {
                        --view->touchBlockingAnimations_;
                    }
                }
                owner->blocked.clear();
            }
        };
    }
    if (!(group->options & UIViewAnimationOptionAllowUserInteraction) &&
        std::none_of(group->blocked.begin(), group->blocked.end(),
                     [this](const std::weak_ptr<UIView>& view) { return view.lock().get() == this; })) {
        // Added once for a view in this group, however many of its properties change, to match the
        // single decrement in release. Overlapping groups add up.
        ++touchBlockingAnimations_;
        group->blocked.push_back(self);
    }
    layer_->addAnimation(animation, name);
}
