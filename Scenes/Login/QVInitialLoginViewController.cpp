#include "Scenes/Login/QVInitialLoginViewController.h"

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"

void QVInitialLoginViewController::viewDidLoad() {
    setTitle("登录");
    auto label = std::make_shared<UILabel>(CGRect{0, 64, view()->bounds().size.width, 44});
    label->setText("登录");
    view()->addSubview(label);
    auto close = UIButton::buttonWithType(UIButtonType::Custom);
    close->setTitle("关闭", UIControlStateNormal);
    close->accessibilityLabel = "关闭";
    close->setFrame({10, 120, 80, 44});
    std::weak_ptr<QVInitialLoginViewController> weak =
        std::static_pointer_cast<QVInitialLoginViewController>(shared_from_this());
    close->addTarget(
        weak,
        [weak](UIControl&) {
            if (auto self = weak.lock()) {
                self->finishLogin(false);
            }
        },
        UIControlEventTouchUpInside);
    view()->addSubview(close);
}

void QVInitialLoginViewController::finishLogin(bool success) {
    auto completion = std::move(completion_);
    completion_ = nullptr;
    auto navigation = navigationController();
    UIViewControllerPtr presented = navigation ? UIViewControllerPtr(navigation) : shared_from_this();
    if (presented->presentingViewController()) {
        presented->dismissViewControllerAnimated(true);
    }
    if (completion) {
        completion(success);
    }
}
