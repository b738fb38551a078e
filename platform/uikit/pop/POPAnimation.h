#pragma once
// The base of the spring animation library's animations: a completion that hears whether the animation ran
// to its end or was removed, and the per-frame step the animator drives on the main run loop's clock.

#include <functional>
#include <memory>
#include <string>

class UIView;

class POPAnimation : public std::enable_shared_from_this<POPAnimation> {
  public:
    virtual ~POPAnimation() = default;

    std::string name;
    // Called once: finished is false when the animation was removed (or replaced) before its end.
    std::function<void(POPAnimation& animation, bool finished)> completionBlock;

    bool isRunning() const { return running_; }

  protected:
    friend class POPAnimator;
    // Prepares to run on `view` from run-loop time `time`.
    virtual void start(UIView& view, double time) = 0;
    // Moves the property to its place at `time`; true once the animation has reached its end.
    virtual bool step(UIView& view, double time) = 0;

  private:
    bool running_ = false;
};

using POPAnimationPtr = std::shared_ptr<POPAnimation>;
