/*
 * Holds one flag that a touch lifted within the slop area flips; setOn changes it without sending
 * anything.
 */
#include "platform/uikit/UISwitch.h"

UISwitch::UISwitch(CGRect frame) : UIControl(CGRect{frame.origin, kSize}) {}

void UISwitch::setFrame(const CGRect& frame) {
    // Takes only the origin, so the size stays kSize whatever the caller asks.
    UIControl::setFrame({frame.origin, kSize});
}

void UISwitch::setOn(bool on, bool animated) {
    (void)animated;
    on_ = on;
}

void UISwitch::endTrackingWithTouch(UITouch* touch) {
    if (touch && isInsideWithSlop(touch->locationInView(this))) {
        on_ = !on_;
        sendActionsForControlEvents(UIControlEventValueChanged);
    }
}

std::string UISwitch::debugState() const {
    std::string flags = UIControl::debugState();
    return std::string(on_ ? "on" : "off") + (flags.empty() ? "" : " " + flags);
}
