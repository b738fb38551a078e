#pragma once
// Moves a property to its target over a fixed duration along a timing curve (ease-in-ease-out by default).

#include <memory>
#include <string>

#include "platform/uikit/pop/POPPropertyAnimation.h"

enum class POPTimingFunction { Default, Linear, EaseIn, EaseOut, EaseInEaseOut };

class POPBasicAnimation : public POPPropertyAnimation {
  public:
    static std::shared_ptr<POPBasicAnimation> animationWithPropertyNamed(const std::string& name);
    static std::shared_ptr<POPBasicAnimation> defaultAnimation();
    static std::shared_ptr<POPBasicAnimation> linearAnimation();

    double duration = 0.4;
    POPTimingFunction timingFunction = POPTimingFunction::Default;

  protected:
    void start(UIView& view, double time) override;
    bool step(UIView& view, double time) override;

  private:
    double startTime_ = 0;
};
