#pragma once
// Hears a layer animation start (when it is added) and stop (finished, or removed early).

class CAAnimation;

class CAAnimationDelegate {
  public:
    virtual ~CAAnimationDelegate() = default;
    virtual void animationDidStart(CAAnimation& animation) { (void)animation; }
    virtual void animationDidStop(CAAnimation& animation, bool finished) {
        (void)animation;
        (void)finished;
    }
};
