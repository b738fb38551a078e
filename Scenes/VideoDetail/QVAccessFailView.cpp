#include "Scenes/VideoDetail/QVAccessFailView.h"

#include "App/View/UIImage+QV.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/layout/MASConstraint.h"

std::shared_ptr<QVAccessFailView> QVAccessFailView::create(CGRect frame) {
    auto view = std::make_shared<QVAccessFailView>(frame);
    view->setBackgroundColor(UIColor::whiteColor());
    view->setUP();
    return view;
}

QVAccessFailView::QVAccessFailView(CGRect frame)
    : UIView(frame),
      refreshImageView(std::make_shared<UIImageView>()),
      titleLabel(std::make_shared<UILabel>()) {}

void QVAccessFailView::setUP() {
    auto self = shared_from_this();
    refreshImageView->setImage(imageWithName("13-9-4 半屏数据获取异常半屏数据获取异常"));
    addSubview(refreshImageView);
    mas_makeConstraints(refreshImageView, [&](MASConstraintMaker& make) {
        make.centerX().equalTo(self);
        make.top().equalTo(mas_top(self)).offset(142);
        make.width().equalTo(71.5);
        make.height().equalTo(62.0);
    });

    titleLabel->setText("未获取到内容,请点击刷新");
    titleLabel->textAlignment = NSTextAlignment::Center;
    titleLabel->setFont(UIFont::systemFontOfSize(15));
    titleLabel->setTextColor(UIColor::colorWithHexString("#999999"));
    addSubview(titleLabel);
    mas_makeConstraints(titleLabel, [&](MASConstraintMaker& make) {
        make.centerX().equalTo(self);
        make.top().equalTo(mas_bottom(refreshImageView)).offset(23);
    });
}

void QVAccessFailView::touchesEnded(const UITouchSet& touches) {
    UIView::touchesEnded(touches);
    if (completeHandler) {
        auto handler = completeHandler;
        handler();
    }
}
