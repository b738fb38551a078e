/*
 * Keeps one dot view for the button's whole life and adds or removes it as a subview to show or
 * hide it.
 */
#include "App/View/RedBadgeButton.h"

const UIViewPtr& RedBadgeButton::badge() {
    if (!badge_) {
        badge_ = std::make_shared<UIView>();
        badge_->setBackgroundColor(UIColor::colorWithRed(1, 0, 0, 1));
        badge_->setClipsToBounds(true);
        badge_->setUserInteractionEnabled(false);
    }
    return badge_;
}

void RedBadgeButton::showBadge(float size, const CGPoint& offset) {
    const auto& dot = badge();
    // Adding it afresh puts the dot above subviews added since the last call.
    dot->removeFromSuperview();
    addSubview(dot);
    dot->setFrame(CGRectMake(offset.x, offset.y, size, size));
    // Half the side makes the square a circle: size 8 gets radius 4.
    dot->layer()->cornerRadius = size * 0.5;
    isBadgeShowed = true;
}

void RedBadgeButton::hideBadge() {
    badge()->removeFromSuperview();
    isBadgeShowed = false;
}
