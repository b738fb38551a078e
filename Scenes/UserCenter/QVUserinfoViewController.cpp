#include "Scenes/UserCenter/QVUserinfoViewController.h"

#include "platform/uikit/UILabel.h"

void QVUserinfoViewController::viewDidLoad() {
    std::string text = "个人资料";
    setTitle(text);
    auto label = std::make_shared<UILabel>(CGRect{0, 64, view()->bounds().size.width, 44});
    label->setText(text);
    label->textAlignment = NSTextAlignment::Center;
    view()->addSubview(label);
}
