/*
 * Lays out the notice bar once, with constraints computed from the size given to create. create
 * makes the label, line and icons before stepUI places them; stepUI itself makes the close button,
 * so toastButton is null until then.
 */
#include "Scenes/Feed/QVToastView.h"

#include "platform/uikit/layout/MASConstraint.h"

std::shared_ptr<QVToastView> QVToastView::create(CGRect frame) {
    auto view = std::make_shared<QVToastView>(frame);
    // stepUI turns this size into fixed constants, so a later change of the frame does not resize
    // the label or the button.
    view->initialSize_ = frame.size;
    view->toastLabel = std::make_shared<UILabel>();
    view->lineView = std::make_shared<UIView>();
    view->finishIconView = std::make_shared<UIImageView>();
    view->arrowIconView = std::make_shared<UIImageView>();
    view->stepUI();
    return view;
}

void QVToastView::stepUI() {
    auto self = shared_from_this();
    double width = initialSize_.width;
    double height = initialSize_.height;

    finishIconView->setImage(UIImage::imageNamed("finishIcon"));
    addSubview(finishIconView);
    mas_makeConstraints(finishIconView, [&](MASConstraintMaker& make) {
        make.size().equalTo(CGSizeMake(16, 16));
        make.left().equalTo(mas_left(self)).offset(15);
        // Centres the 16-point icon: a bar 44 high gives an offset of 14.
        make.top().equalTo(mas_top(self)).offset((height - 16) * 0.5);
    });

    toastLabel->setTextColor(UIColor::colorWithHexString("#ffffff"));
    toastLabel->textAlignment = NSTextAlignment::Left;
    toastLabel->setFont(UIFont::systemFontOfSize(15));
    addSubview(toastLabel);
    mas_makeConstraints(toastLabel, [&](MASConstraintMaker& make) {
        make.left().equalTo(mas_left(self)).offset(40);
        make.top().equalTo(mas_top(self));
        // Takes off 40 for the left inset and 41 for separator and button. In a bar 375 wide the
        // label is 294 wide and spans 40 to 334, the separator takes 334 to 335 and the button 335
        // to 375.
        make.width().equalTo(width - 41 - 40);
        make.height().equalTo(height);
    });

    arrowIconView->setImage(UIImage::imageNamed("arrowIcon"));
    toastLabel->addSubview(arrowIconView);
    mas_makeConstraints(arrowIconView, [&](MASConstraintMaker& make) {
        make.size().equalTo(CGSizeMake(16, 16));
        // Measured from the label, so the arrow starts 240 from the bar's left edge, however long
        // the text is.
        make.left().equalTo(mas_left(toastLabel)).offset(200);
        make.top().equalTo(mas_top(toastLabel)).offset(14);
    });

    lineView->setBackgroundColor(UIColor::whiteColor());
    addSubview(lineView);
    mas_makeConstraints(lineView, [&](MASConstraintMaker& make) {
        make.width().equalTo(1.0);
        make.top().equalTo(mas_top(self)).offset(15);
        make.bottom().equalTo(mas_bottom(self)).offset(-15);
        // Tied to the label's right edge, so the separator moves with the label's width.
        make.left().equalTo(mas_right(toastLabel));
    });

    toastButton = UIButton::buttonWithType(UIButtonType::Custom);
    toastButton->setImage(UIImage::imageNamed("closeToast"), UIControlStateNormal);
    addSubview(toastButton);
    mas_makeConstraints(toastButton, [&](MASConstraintMaker& make) {
        make.width().equalTo(40.0);
        make.height().equalTo(height);
        make.top().equalTo(mas_top(self));
        make.right().equalTo(mas_right(self));
    });
}
