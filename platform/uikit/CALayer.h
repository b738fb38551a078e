#pragma once
// The drawing attributes of a view (corners, border, shadow) and its running animations by key.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/CAAnimation.h"
#include "platform/uikit/Geometry.h"
#include "platform/uikit/UIColor.h"

class Timer;
class UIImage;

class CALayer {
  public:
    virtual ~CALayer();

    double cornerRadius = 0;
    bool masksToBounds = false;
    double borderWidth = 0;
    UIColorPtr borderColor;
    UIColorPtr shadowColor;
    double shadowOpacity = 0;
    double shadowRadius = 3;
    CGSize shadowOffset{0, -3};
    double opacity = 1;
    // What the view last drew (its drawRect), or null.
    std::shared_ptr<UIImage> contents;

    // Adds (replacing any animation under the same key, which then stops unfinished) and starts the clock.
    // A transition added without a key runs under kCATransition.
    void addAnimation(std::shared_ptr<CAAnimation> animation, const std::string& key);
    std::shared_ptr<CAAnimation> animationForKey(const std::string& key) const;
    void removeAnimationForKey(const std::string& key);
    void removeAllAnimations();
    std::vector<std::string> animationKeys() const;

  private:
    struct Running {
        std::shared_ptr<CAAnimation> animation;
        std::shared_ptr<Timer> timer;
        // Lets the transaction the animation was added in go on once it stops.
        std::function<void()> transactionDone;
    };
    void finish(const std::string& key, const std::shared_ptr<CAAnimation>& animation);
    // Tells the completion, the delegate and the transaction that the animation stopped.
    static void stopped(Running& running, bool finished);
    std::map<std::string, Running> animations_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
