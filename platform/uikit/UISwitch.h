/*
 * Declares a control whose frame, intrinsic size and fitting size all take kSize, and whose state
 * is a single flag that isOn reads.
 */
#pragma once
// An on/off switch of fixed size; a tap flips it and sends ValueChanged.

#include "platform/uikit/UIControl.h"

class UISwitch : public UIControl {
  public:
    explicit UISwitch(CGRect frame = CGRectZero);
    std::string className() const override { return "UISwitch"; }
    std::string debugState() const override;

    bool isOn() const { return on_; }
    void setOn(bool on, bool animated = false);
    UIColorPtr onTintColor;
    UIColorPtr thumbTintColor;

    void endTrackingWithTouch(UITouch* touch) override;
    void setFrame(const CGRect& frame) override;
    CGSize intrinsicContentSize() const override { return kSize; }
    // The offered size is ignored, since the switch neither shrinks nor stretches.
    CGSize sizeThatFits(const CGSize& size) const override {
        (void)size;
        return kSize;
    }

    static constexpr CGSize kSize{51, 31};

  private:
    bool on_ = false;
};
