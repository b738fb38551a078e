/*
 * Builds an icon-over-title view whose height follows from its constraints, while its width is
 * left to the owner.
 */
#include "Scenes/Share/View/QVShareItemView.h"

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/layout/MASConstraint.h"

std::shared_ptr<QVShareItemView> QVShareItemView::create(CGRect frame) {
    auto view = std::make_shared<QVShareItemView>(frame);
    // Has to wait until make_shared is done: setupUI calls shared_from_this, which does not work
    // inside the constructor.
    view->setupUI();
    return view;
}

QVShareItemView::QVShareItemView(CGRect frame)
    : UIView(frame), shareButton(std::make_shared<UIButton>()), shareLabel(std::make_shared<UILabel>()) {}

void QVShareItemView::setupUI() {
    auto self = shared_from_this();
    // Both subviews join the view before their constraints refer to it and to each other.
    addSubview(shareButton);
    addSubview(shareLabel);
    // The icon only shows; the tap belongs to the cell around it.
    shareButton->setUserInteractionEnabled(false);
    shareLabel->setFont(UIFont::systemFontOfSize(15));
    shareLabel->setTextColor(UIColor::colorWithHexString("#444444"));
    shareLabel->textAlignment = NSTextAlignment::Center;
    shareLabel->setText("");
    shareLabel->setBackgroundColor(UIColor::clearColor());
    mas_makeConstraints(shareButton, [&](MASConstraintMaker& make) {
        make.size().equalTo(CGSize{60, 60});
        make.top().equalTo(mas_top(self)).offset(30);
        make.centerX().equalTo(self);
    });
    mas_makeConstraints(shareLabel, [&](MASConstraintMaker& make) {
        make.top().equalTo(mas_bottom(shareButton)).offset(10);
        make.centerX().equalTo(self);
        // Tying the title's bottom to the view closes the vertical chain: 30 + 60 + 10 = 100
        // points plus the title's height.
        make.bottom().equalTo(mas_bottom(self));
    });
}
