#pragma once
// An animation of one animatable property from its value at the start (or fromValue) to toValue.

#include <memory>
#include <optional>

#include "platform/uikit/pop/POPAnimatableProperty.h"
#include "platform/uikit/pop/POPAnimation.h"

class POPPropertyAnimation : public POPAnimation {
  public:
    std::shared_ptr<POPAnimatableProperty> property;
    std::optional<POPValue> fromValue;
    POPValue toValue;

  protected:
    void start(UIView& view, double time) override;
    // The value from which this run started.
    const POPValue& origin() const { return origin_; }

  private:
    POPValue origin_;
};
