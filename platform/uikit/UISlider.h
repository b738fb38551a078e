#pragma once
// A slider: a value between a minimum and a maximum, chosen by dragging the thumb along the track. Thumb
// and track images per state; the track and thumb rectangles are overridable hooks.

#include <map>
#include <memory>

#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIImage.h"

class UISlider : public UIControl {
  public:
    using UIControl::UIControl;
    std::string className() const override { return "UISlider"; }
    std::string debugState() const override;

    double value() const { return value_; }
    // Clamped to the range.
    void setValue(double value, bool animated = false);
    double minimumValue() const { return minimum_; }
    void setMinimumValue(double minimum);
    double maximumValue() const { return maximum_; }
    void setMaximumValue(double maximum);
    // Dragging sends ValueChanged at every move when continuous, else once on release.
    bool continuous = true;

    UIColorPtr minimumTrackTintColor;
    UIColorPtr maximumTrackTintColor;
    UIColorPtr thumbTintColor;
    void setThumbImage(UIImagePtr image, unsigned state);
    UIImagePtr thumbImageForState(unsigned state) const;
    void setMinimumTrackImage(UIImagePtr image, unsigned state);
    UIImagePtr minimumTrackImageForState(unsigned state) const;
    void setMaximumTrackImage(UIImagePtr image, unsigned state);
    UIImagePtr maximumTrackImageForState(unsigned state) const;
    UIImagePtr currentThumbImage() const { return thumbImageForState(state()); }

    virtual CGRect trackRectForBounds(const CGRect& bounds) const;
    virtual CGRect thumbRectForBounds(const CGRect& bounds, const CGRect& trackRect, double value) const;

    bool beginTrackingWithTouch(UITouch& touch) override;
    bool continueTrackingWithTouch(UITouch& touch) override;
    void endTrackingWithTouch(UITouch* touch) override;
    CGSize intrinsicContentSize() const override { return {UIViewNoIntrinsicMetric, kHeight}; }

    static constexpr double kHeight = 31;
    static constexpr double kThumbSize = 31;
    static constexpr double kTrackHeight = 2;
    // Extra room around the thumb that still grabs it.
    static constexpr double kThumbGrabMargin = 10;

  private:
    double valueForX(double x) const;

    double value_ = 0;
    double minimum_ = 0;
    double maximum_ = 1;
    double grabOffset_ = 0;
    std::map<unsigned, UIImagePtr> thumbImages_;
    std::map<unsigned, UIImagePtr> minimumTrackImages_;
    std::map<unsigned, UIImagePtr> maximumTrackImages_;
};

using UISliderPtr = std::shared_ptr<UISlider>;
