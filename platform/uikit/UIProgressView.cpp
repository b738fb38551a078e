/*
 * Builds a bar of fixed height and zero width, stores its progress clamped to 0...1, and prints
 * that value for debugging.
 */
#include "platform/uikit/UIProgressView.h"

#include <algorithm>
#include <cstdio>

UIProgressView::UIProgressView(UIProgressViewStyle style)
    : UIView(CGRectMake(0, 0, 0, kHeight)), progressViewStyle(style) {}

void UIProgressView::setProgress(double progress, bool animated) {
    (void)animated;
    progress_ = std::clamp(progress, 0.0, 1.0);
}

std::string UIProgressView::debugState() const {
    char text[32];
    std::snprintf(text, sizeof text, "progress=%g", progress_);
    return text;
}
