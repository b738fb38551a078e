#pragma once
// Layer animations. They run on the main run loop's clock: an animation added to a layer ends when the
// clock passes its begin time plus duration (times repeats), or when it is removed, and then tells its
// completion and its delegate whether it finished.

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/CAAnimationDelegate.h"
#include "platform/uikit/CAMediaTimingFunction.h"

class CAAnimation {
  public:
    virtual ~CAAnimation() = default;

    std::string keyPath;
    double duration = 0.25;
    // Seconds after adding before the animation starts.
    double beginTime = 0;
    // 0 runs once; HUGE_VAL repeats until removed.
    double repeatCount = 0;
    bool removedOnCompletion = true;
    // Told once when the animation stops: finished is false when it was removed early.
    std::function<void(bool finished)> completion;
    // Told when the animation is added and when it stops, after the completion.
    std::weak_ptr<CAAnimationDelegate> delegate;
    // The pace; none means linear.
    std::shared_ptr<CAMediaTimingFunction> timingFunction;

    // Seconds from adding to the natural end, or HUGE_VAL for an endless animation.
    double activeDuration() const {
        if (std::isinf(repeatCount)) {
            return HUGE_VAL;
        }
        return beginTime + duration * (repeatCount > 0 ? repeatCount : 1);
    }
};

// Animates one numeric key path from one value to another.
class CABasicAnimation : public CAAnimation {
  public:
    static std::shared_ptr<CABasicAnimation> animationWithKeyPath(const std::string& path) {
        auto animation = std::make_shared<CABasicAnimation>();
        animation->keyPath = path;
        return animation;
    }
    double fromValue = 0;
    double toValue = 0;
};

// Animates one numeric key path through a list of values.
class CAKeyframeAnimation : public CAAnimation {
  public:
    static std::shared_ptr<CAKeyframeAnimation> animationWithKeyPath(const std::string& path) {
        auto animation = std::make_shared<CAKeyframeAnimation>();
        animation->keyPath = path;
        return animation;
    }
    std::vector<double> values;
    std::vector<double> keyTimes;
};
