#pragma once
// The movie player's time slider: a 4-point track centred vertically over the slider's whole width.

#include "platform/uikit/UISlider.h"

class QVTimeSlider : public UISlider {
  public:
    using UISlider::UISlider;
    std::string className() const override { return "QVTimeSlider"; }

    double trackHeight() const { return 4; }
    CGRect trackRectForBounds(const CGRect& bounds) const override;
};
