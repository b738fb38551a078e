#pragma once
// A live blur view: it shows what lies under it blurred (a box blur of the radius, run `iterations` times)
// under an optional tint, and follows that content whenever the screen is drawn again.

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIView.h"

class FXBlurView : public UIView {
  public:
    using UIView::UIView;
    std::string className() const override { return "FXBlurView"; }
    std::string debugState() const override;

    // In points.
    double blurRadius = 40;
    int iterations = 3;
    // Laid over the blur; none or a clear colour leaves the blur as it is.
    UIColorPtr tintColor;
};
