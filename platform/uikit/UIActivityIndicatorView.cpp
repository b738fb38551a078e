#include "platform/uikit/UIActivityIndicatorView.h"

namespace {
CGSize sizeForStyle(UIActivityIndicatorViewStyle style) {
    return style == UIActivityIndicatorViewStyle::WhiteLarge ? CGSize{37, 37} : CGSize{20, 20};
}
}  // namespace

UIActivityIndicatorView::UIActivityIndicatorView(UIActivityIndicatorViewStyle style)
    : UIView(CGRect{{0, 0}, sizeForStyle(style)}), style_(style) {
    setHidden(true);
    if (style == UIActivityIndicatorViewStyle::Gray) {
        color = UIColor::colorWithWhite(0.5, 1);
    } else {
        color = UIColor::whiteColor();
    }
}

void UIActivityIndicatorView::setActivityIndicatorViewStyle(UIActivityIndicatorViewStyle style) {
    style_ = style;
    color =
        style == UIActivityIndicatorViewStyle::Gray ? UIColor::colorWithWhite(0.5, 1) : UIColor::whiteColor();
    invalidateIntrinsicContentSize();
}

void UIActivityIndicatorView::setHidesWhenStopped(bool hides) {
    hidesWhenStopped_ = hides;
    if (!animating_) {
        setHidden(hides);
    }
}

void UIActivityIndicatorView::startAnimating() {
    animating_ = true;
    setHidden(false);
}

void UIActivityIndicatorView::stopAnimating() {
    animating_ = false;
    if (hidesWhenStopped_) {
        setHidden(true);
    }
}

CGSize UIActivityIndicatorView::intrinsicContentSize() const {
    return sizeForStyle(style_);
}
