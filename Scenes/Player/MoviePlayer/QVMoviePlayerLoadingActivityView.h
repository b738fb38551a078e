#pragma once
// The application's loading indicator: a spinning icon over a line of text, 220 points wide. A spin asked
// for while the view is in no window starts when it enters one.

#include <memory>
#include <string>

#include "platform/uikit/UIView.h"

class CAAnimation;
class UIImageView;
class UILabel;

class QVMoviePlayerLoadingActivityView : public UIView {
  public:
    explicit QVMoviePlayerLoadingActivityView(CGRect frame = CGRectZero);
    std::string className() const override { return "QVMoviePlayerLoadingActivityView"; }

    std::shared_ptr<UILabel> loadingLabel;
    std::shared_ptr<UIImageView> iconImageView;

    void startAnimation();
    void stopAnimation();
    void didMoveToWindow() override;

    // Whether a spin is wanted, and the rotation now on the icon (none while idle or waiting for a window).
    bool animationFlag() const { return animationFlag_; }
    const std::shared_ptr<CAAnimation>& animation() const { return animation_; }
    static constexpr const char* kAnimationKey = "activity animation";

  private:
    bool animationFlag_ = false;
    std::shared_ptr<CAAnimation> animation_;
};
