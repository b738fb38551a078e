#include "Scenes/UserCenter/QVUserCenterView.h"

#include "App/API/QVRequestWithResponseBase.h"
#include "App/View/QVBadgeButton.h"
#include "App/View/UIImage+QV.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

std::shared_ptr<QVUserCenterView> QVUserCenterView::create(CGRect frame) {
    auto view = std::make_shared<QVUserCenterView>(frame);
    view->build();
    return view;
}

QVUserCenterView::~QVUserCenterView() {
    if (logoutToken_) {
        NotificationCenter::defaultCenter().removeObserver(logoutToken_);
    }
}

void QVUserCenterView::setUserHeadImage(const std::shared_ptr<UIImage>& image) {
    userHeadImage_ = image;
    if (userHeadImageView) {
        userHeadImageView->setImage(image);
    }
}

void QVUserCenterView::setUserName(const std::optional<std::string>& name) {
    userName_ = name;
    if (userNameField) {
        userNameField->setText(name.value_or(""));
    }
}

void QVUserCenterView::build() {
    double width = frame().size.width;
    auto headFrame = std::make_shared<UIView>(CGRect{25, 25, 43, 43});
    headFrame->setBackgroundColor(UIColor::whiteColor()->colorWithAlphaComponent(0.75));
    headFrame->layer()->cornerRadius = 21.5;
    headFrame->layer()->shadowColor = UIColor::blackColor();
    headFrame->layer()->shadowOpacity = 0.3;
    headFrame->layer()->shadowOffset = {0, 0.5};
    headFrame->layer()->shadowRadius = 3;
    addSubview(headFrame);

    userHeadImageView = std::make_shared<UIImageView>(CGRect{26, 26, 41, 41});
    userHeadImageView->setClipsToBounds(true);
    userHeadImageView->layer()->cornerRadius = 20.5;
    userHeadImageView->contentMode = UIViewContentMode::ScaleAspectFill;
    addSubview(userHeadImageView);

    userNameField = std::make_shared<UILabel>(CGRect{25 + 43 + 10, 38, width - 25 - 43 - 10 - 55, 18});
    userNameField->setTextColor(UIColor::whiteColor());
    userNameField->setFont(UIFont::systemFontOfSize(15));
    addSubview(userNameField);

    std::weak_ptr<QVUserCenterView> weak = std::static_pointer_cast<QVUserCenterView>(shared_from_this());
    auto touched = [weak](UIControl& sender) {
        if (auto self = weak.lock()) {
            self->buttonTouched(sender);
        }
    };
    settingButton = UIButton::buttonWithType(UIButtonType::Custom);
    settingButton->setImage(imageWithName("5-1 菜单头像区设置icon"), UIControlStateNormal);
    settingButton->setImage(imageWithName("5-1 菜单头像区设置点击icon"), UIControlStateHighlighted);
    settingButton->accessibilityLabel = "设置";
    settingButton->setFrame({width - 55, 15, 55, 55});
    settingButton->addTarget(weak, touched, UIControlEventTouchUpInside);
    addSubview(settingButton);

    double rowTop = 25 + 43 + 15;
    auto rowButton = [&](const char* icon, const char* title, double x, bool badge) {
        auto button = std::make_shared<QVBadgeButton>(CGRect{x, rowTop, 85, 85});
        button->titleLabel()->setFont(UIFont::systemFontOfSize(14));
        button->setBackgroundImage(imageWithColor(*UIColor::colorWithHexString("#ff0000"), {1, 1}),
                                   UIControlStateHighlighted);
        if (badge) {
            button->setBadgeFlag(true);
        }
        button->refreshWithIcon(imageWithName(icon), title, 18);
        button->addTarget(weak, touched, UIControlEventTouchUpInside);
        addSubview(button);
        return button;
    };
    downloadButton = rowButton("5-1 菜单头像区下载icon", "缓存", 0, false);
    favorButton = rowButton("5-1 菜单头像区收藏icon", "收藏", (width - 85) / 2, false);
    dynamicButton = rowButton("5-1 菜单头像区动态icon", "动态", width - 85, true);

    userHeadButton = UIButton::buttonWithType(UIButtonType::Custom);
    userHeadButton->setFrame(userHeadImageView->frame());
    addSubview(userHeadButton);

    logoutToken_ = NotificationCenter::defaultCenter().addObserverForName(QVLogoutNotification, {},
                                                                          [weak](const Notification&) {
                                                                              if (auto self = weak.lock()) {
                                                                                  self->logout();
                                                                              }
                                                                          });
}

void QVUserCenterView::logout() {
    if (userHeadImageView) {
        userHeadImageView->setImage(imageWithName("5-1 菜单头像区默认未登录"));
    }
    setUserName("未登录");
    if (userHeadButton) {
        userHeadButton->setSelected(true);
    }
}

void QVUserCenterView::buttonTouched(UIView& sender) {
    auto listener = delegate.lock();
    if (&sender == dynamicButton.get()) {
        dynamicButton->setBadgeFlag(!dynamicButton->badgeFlag().value_or(false));
        if (listener) {
            listener->userCenterViewDidTouchDynamic(*this);
        }
    } else if (&sender == downloadButton.get()) {
        if (listener) {
            listener->userCenterViewDidTouchDownload(*this);
        }
    } else if (&sender == favorButton.get()) {
        if (listener) {
            listener->userCenterViewDidTouchFavor(*this);
        }
    } else if (&sender == settingButton.get()) {
        if (listener) {
            listener->userCenterViewDidTouchSetting(*this);
        }
    }
}
