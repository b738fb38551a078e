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
    // Whatever the frame, the view ends 220 points wide at the origin; its user centres it.
    static std::shared_ptr<QVMoviePlayerLoadingActivityView> create(CGRect frame = CGRectZero);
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

  protected:
    explicit QVMoviePlayerLoadingActivityView(CGRect frame);

  private:
    void layOut();

    bool animationFlag_ = false;
    std::shared_ptr<CAAnimation> animation_;
};
