#include "Scenes/Message/EmptyMessageView.h"

#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"

std::shared_ptr<EmptyMessageView> EmptyMessageView::make(CGRect frame, bool showLogin) {
    auto view = std::make_shared<EmptyMessageView>(frame);
    view->build(showLogin);
    return view;
}

void EmptyMessageView::build(bool showLogin) {
    auto f = frame();
    CGPoint centre{f.origin.x + f.size.width / 2, f.origin.y + f.size.height / 2};
    double width = f.size.width;
    auto place = [&](const UIViewPtr& view, CGRect rect) {
        view->setFrame(rect);
        view->setCenter(CGPoint{centre.x, view->center().y});
        addSubview(view);
    };
    auto picture = std::make_shared<UIImageView>(UIImage::imageNamed("13-20 消息无数据无下载内容提示"));
    picture->setFrame(CGRect{0, 0, 270, 377});
    picture->setCenter(CGPoint{centre.x, centre.y - 30});
    addSubview(picture);
    double pictureBottom = picture->frame().origin.y + picture->frame().size.height;

    auto tip = std::make_shared<UILabel>(CGRectZero);
    tip->setText(sumTip);
    tip->setFont(UIFont::systemFontOfSize(18));
    tip->setTextColor(UIColor::colorWithHexString("#444444"));
    tip->textAlignment = NSTextAlignment::Center;
    place(tip, CGRect{0, pictureBottom - 148, width, 18});

    detailTipLabel->setText(detailTip);
    detailTipLabel->setFont(UIFont::systemFontOfSize(12));
    detailTipLabel->setTextColor(UIColor::colorWithHexString("#999999"));
    detailTipLabel->textAlignment = NSTextAlignment::Center;
    place(detailTipLabel, CGRect{0, tip->frame().origin.y + 18 + 9, width, 12});
    detailTipLabel->setHidden(true);

    loginBtn = std::make_shared<UIButton>(CGRectZero);
    loginBtn->setTitle("马上登录", UIControlStateNormal);
    loginBtn->setTitleColor(UIColor::colorWithHexString("#c5242b"), UIControlStateNormal);
    loginBtn->titleLabel()->setFont(UIFont::systemFontOfSize(15));
    loginBtn->layer()->borderWidth = 1;
    loginBtn->layer()->borderColor = UIColor::colorWithHexString("#c5242b");
    loginBtn->layer()->cornerRadius = 4;
    loginBtn->setClipsToBounds(true);
    std::weak_ptr<EmptyMessageView> weak = std::dynamic_pointer_cast<EmptyMessageView>(shared_from_this());
    loginBtn->addTarget(
        weak,
        [weak](UIControl&) {
            if (auto self = weak.lock()) {
                self->loginBtnAction();
            }
        },
        UIControlEventTouchUpInside, "loginBtnAction");
    place(loginBtn, CGRect{0, detailTipLabel->frame().origin.y + 12 + 30, 200, 40});
    loginBtn->setHidden(true);
    showLoginView_ = showLogin;
}

void EmptyMessageView::setShowLoginView(bool show) {
    showLoginView_ = show;
    if (loginBtn) {
        loginBtn->setHidden(!show);
    }
    detailTipLabel->setHidden(!show);
}

void EmptyMessageView::loginBtnAction() {
    if (loginHandler) {
        loginHandler();
    }
}
