/*
 * Builds constraints and passes their changes on to layout. A new constraint is inactive until
 * setActive hands it to its first view; from then on a changed constant or priority marks that
 * view for layout, while setting an equal value does nothing.
 */
#include "platform/uikit/NSLayoutConstraint.h"

#include "platform/uikit/UIView.h"

std::shared_ptr<NSLayoutConstraint> NSLayoutConstraint::constraintWithItem(
    const std::shared_ptr<UIView>& view1, NSLayoutAttribute attribute1, NSLayoutRelation relation,
    const std::shared_ptr<UIView>& view2, NSLayoutAttribute attribute2, double multiplier, double constant) {
    // The constructor is private, so make_shared cannot reach it. A shared_ptr must own the object
    // from the start, because setActive calls shared_from_this.
    std::shared_ptr<NSLayoutConstraint> constraint(new NSLayoutConstraint());
    constraint->firstItem_ = view1;
    constraint->firstAttribute_ = attribute1;
    constraint->relation_ = relation;
    constraint->secondItem_ = view2;
    // The views are held weakly, so this flag is what tells a second view that has since died from
    // one that was never given.
    constraint->hasSecondItem_ = view2 != nullptr;
    constraint->secondAttribute_ = view2 ? attribute2 : NSLayoutAttribute::NotAnAttribute;
    constraint->multiplier_ = multiplier;
    constraint->constant_ = constant;
    return constraint;
}

void NSLayoutConstraint::invalidateLayout() {
    if (!active_) {
        return;
    }
    if (auto view = firstItem()) {
        view->setNeedsLayout();
    }
}

void NSLayoutConstraint::setConstant(double constant) {
    if (constant_ != constant) {
        constant_ = constant;
        invalidateLayout();
    }
}

void NSLayoutConstraint::setPriority(UILayoutPriority priority) {
    if (priority_ != priority) {
        priority_ = priority;
        invalidateLayout();
    }
}

void NSLayoutConstraint::setActive(bool active) {
    if (active == active_) {
        return;
    }
    auto view = firstItem();
    // With the first view gone there is nothing to hold the constraint, so it ends up inactive
    // even when activation was asked for.
    if (!view) {
        active_ = false;
        return;
    }
    if (active) {
        view->addConstraint(shared_from_this());
    } else {
        view->removeConstraint(shared_from_this());
    }
}
