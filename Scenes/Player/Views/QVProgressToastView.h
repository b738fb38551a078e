#pragma once
// The seek toast shown while the user pans across the video: a forward or backward picture (against the
// position where the pan began), the chosen and the total time, and a thin progress line.

#include <memory>

#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

class QVProgressToastView : public UIView {
  public:
    static constexpr const char* kForwardImage = "3-3 全屏播放快进toast快进icon";
    static constexpr const char* kBackwardImage = "3-3 全屏播放快进toast快退icon";

    // The only way a toast is made: both times are needed by every refresh.
    static std::shared_ptr<QVProgressToastView> initWithDuration(float duration, float startTime);
    QVProgressToastView() : UIView(CGRectZero) {}
    std::string className() const override { return "QVProgressToastView"; }

    float progress() const { return progress_; }
    // Refreshes picture and text for the new fraction, then keeps it.
    void setProgress(float progress);
    float duration = 0;
    float startTime = 0;
    UIImageViewPtr ffrfImageView;
    UILabelPtr progressLabel;

    void setup();
    void drawRect(const CGRect& rect) override;

  private:
    void refresh(float progress);
    float progress_ = 0;
};

using QVProgressToastViewPtr = std::shared_ptr<QVProgressToastView>;
