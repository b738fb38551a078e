/*
 * Declares a view that holds a progress value, a style, and optional tints and images. Progress
 * can change only through its clamping setter, while the style, colours and images are plain
 * public fields.
 */
#pragma once
// A bar showing progress from 0 to 1.

#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIView.h"

enum class UIProgressViewStyle { Default, Bar };

class UIProgressView : public UIView {
  public:
    explicit UIProgressView(UIProgressViewStyle style = UIProgressViewStyle::Default);
    std::string className() const override { return "UIProgressView"; }
    std::string debugState() const override;

    UIProgressViewStyle progressViewStyle;
    double progress() const { return progress_; }
    // Clamped to 0...1.
    void setProgress(double progress, bool animated = false);
    UIColorPtr progressTintColor;
    UIColorPtr trackTintColor;
    UIImagePtr progressImage;
    UIImagePtr trackImage;

    // Only the height is fixed; the width is left for the layout to decide.
    CGSize intrinsicContentSize() const override { return {UIViewNoIntrinsicMetric, kHeight}; }
    static constexpr double kHeight = 2;

  private:
    double progress_ = 0;
};
