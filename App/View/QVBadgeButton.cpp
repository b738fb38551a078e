/*
 * Builds the dot on the first call, even when the flag is false, and afterwards only hides or
 * shows it.
 */
#include "App/View/QVBadgeButton.h"

#include "platform/uikit/layout/MASConstraint.h"

void QVBadgeButton::setBadgeFlag(bool flag) {
    badgeFlag_ = flag;
    if (!badgeView_) {
        badgeView_ = std::make_shared<UIView>(CGRectZero);
        // Half of the 8-point side, so the square view is drawn as a circle.
        badgeView_->layer()->cornerRadius = 4;
        badgeView_->setBackgroundColor(UIColor::colorWithRed(1, 0, 0, 1));
        auto self = shared_from_this();
        addSubview(badgeView_);
        mas_makeConstraints(badgeView_, [&](MASConstraintMaker& make) {
            make.top().equalTo(mas_top(self)).offset(15);
            make.right().equalTo(mas_right(self)).offset(-25);
            make.width().equalTo(8.0);
            make.height().equalTo(8.0);
        });
    }
    badgeView_->setHidden(!flag);
}
