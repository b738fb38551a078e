#pragma once
// Moves a property to its target as a damped spring: bounciness (0-20) lowers the damping, speed (0-20)
// raises the stiffness. It ends once the value rests at the target.

#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/pop/POPPropertyAnimation.h"

class POPSpringAnimation : public POPPropertyAnimation {
  public:
    static std::shared_ptr<POPSpringAnimation> animationWithPropertyNamed(const std::string& name);

    double springBounciness = 4;
    double springSpeed = 12;
    // Initial velocity in the property's units per second.
    std::optional<POPValue> velocity;

    // A spring that has not come to rest by then is placed at its target.
    static constexpr double kMaximumDuration = 10;

  protected:
    void start(UIView& view, double time) override;
    bool step(UIView& view, double time) override;

  private:
    POPValue position_;
    POPValue speed_;
    double startTime_ = 0;
    double lastTime_ = 0;
};
