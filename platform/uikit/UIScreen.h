#pragma once
// The phone's screen: 375 x 667 points at scale 2 unless a test sets otherwise, and its brightness.

#include <memory>

#include "platform/uikit/Geometry.h"

class UIScreen {
  public:
    static UIScreen& mainScreen();

    CGRect bounds() const { return bounds_; }
    void setBounds(const CGRect& bounds) { bounds_ = bounds; }
    double scale() const { return scale_; }
    void setScale(double scale) { scale_ = scale; }
    double brightness() const { return brightness_; }
    // Kept within 0...1.
    void setBrightness(double brightness);

  private:
    CGRect bounds_ = CGRectMake(0, 0, 375, 667);
    double scale_ = 2;
    double brightness_ = 0.5;
};
