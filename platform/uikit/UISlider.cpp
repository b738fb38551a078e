/*
 * Turns a drag of the thumb into a value and a value into the thumb's place. thumbRectForBounds
 * maps value to position and valueForX maps back, so the two must agree on the travel, track width
 * less thumb width. beginTrackingWithTouch stores grabOffset_, which each later move subtracts
 * before the mapping. Changes of value or range pass through setValue, which keeps value_ inside
 * the range.
 */
#include "platform/uikit/UISlider.h"

#include <algorithm>
#include <cstdio>

#include "platform/uikit/ControlStateValues.h"

void UISlider::setValue(double value, bool animated) {
    (void)animated;
    // std::clamp needs an upper bound no lower than its lower one, hence the inner max.
    value_ = std::clamp(value, minimum_, std::max(minimum_, maximum_));
    setNeedsLayout();
}

void UISlider::setMinimumValue(double minimum) {
    minimum_ = minimum;
    // A minimum above the maximum pushes the maximum up with it: 5 on a range of 0 to 1 gives 5 to
    // 5, and the value becomes 5.
    maximum_ = std::max(maximum_, minimum_);
    setValue(value_);
}

void UISlider::setMaximumValue(double maximum) {
    maximum_ = maximum;
    minimum_ = std::min(minimum_, maximum_);
    setValue(value_);
}

void UISlider::setThumbImage(UIImagePtr image, unsigned state) {
    thumbImages_[state] = std::move(image);
    setNeedsLayout();
}

UIImagePtr UISlider::thumbImageForState(unsigned state) const {
    return valueForControlState(thumbImages_, state);
}

void UISlider::setMinimumTrackImage(UIImagePtr image, unsigned state) {
    minimumTrackImages_[state] = std::move(image);
}

UIImagePtr UISlider::minimumTrackImageForState(unsigned state) const {
    return valueForControlState(minimumTrackImages_, state);
}

void UISlider::setMaximumTrackImage(UIImagePtr image, unsigned state) {
    maximumTrackImages_[state] = std::move(image);
}

UIImagePtr UISlider::maximumTrackImageForState(unsigned state) const {
    return valueForControlState(maximumTrackImages_, state);
}

CGRect UISlider::trackRectForBounds(const CGRect& bounds) const {
    return CGRectMake(CGRectGetMinX(bounds), CGRectGetMidY(bounds) - kTrackHeight / 2, bounds.size.width,
                      kTrackHeight);
}

CGRect UISlider::thumbRectForBounds(const CGRect& bounds, const CGRect& trackRect, double value) const {
    auto image = currentThumbImage();
    CGSize size = image ? image->size() : CGSize{kThumbSize, kThumbSize};
    double span = maximum_ - minimum_;
    // An empty range puts the thumb at the left end instead of dividing by zero.
    double fraction = span > 0 ? (value - minimum_) / span : 0;
    double x = CGRectGetMinX(trackRect) + fraction * (trackRect.size.width - size.width);
    return CGRectMake(x, CGRectGetMidY(bounds) - size.height / 2, size.width, size.height);
}

double UISlider::valueForX(double x) const {
    CGRect track = trackRectForBounds(bounds());
    CGRect thumb = thumbRectForBounds(bounds(), track, value_);
    double travel = track.size.width - thumb.size.width;
    // With no room to travel, the value stays as it is.
    if (travel <= 0) {
        return value_;
    }
    // With a track 131 wide from 0 and a thumb of 31, travel is 100, so a thumb centre at 65.5
    // gives (65.5 - 15.5) / 100 = 0.5.
    double fraction = (x - CGRectGetMinX(track) - thumb.size.width / 2) / travel;
    return minimum_ + std::clamp(fraction, 0.0, 1.0) * (maximum_ - minimum_);
}

bool UISlider::beginTrackingWithTouch(UITouch& touch) {
    CGRect thumb = thumbRectForBounds(bounds(), trackRectForBounds(bounds()), value_);
    CGPoint at = touch.locationInView(this);
    if (!CGRectContainsPoint(CGRectInset(thumb, -kThumbGrabMargin, -kThumbGrabMargin), at)) {
        return false;
    }
    // The thumb keeps its place under the finger rather than jumping to centre on it.
    grabOffset_ = at.x - CGRectGetMidX(thumb);
    return true;
}

bool UISlider::continueTrackingWithTouch(UITouch& touch) {
    double before = value_;
    setValue(valueForX(touch.locationInView(this).x - grabOffset_));
    // Past either end the clamped value stops changing, so dragging further sends nothing.
    if (continuous && value_ != before) {
        sendActionsForControlEvents(UIControlEventValueChanged);
    }
    return true;
}

void UISlider::endTrackingWithTouch(UITouch* touch) {
    (void)touch;
    if (!continuous) {
        sendActionsForControlEvents(UIControlEventValueChanged);
    }
}

std::string UISlider::debugState() const {
    char text[64];
    std::snprintf(text, sizeof text, "value=%g", value_);
    std::string flags = UIControl::debugState();
    return flags.empty() ? text : std::string(text) + " " + flags;
}
