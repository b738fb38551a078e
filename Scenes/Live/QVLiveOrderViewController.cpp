#include "Scenes/Live/QVLiveOrderViewController.h"

#include "platform/uikit/UILabel.h"

void QVLiveOrderViewController::viewDidLoad() {
    std::string text = "我的预约";
    setTitle(text);
    auto label = std::make_shared<UILabel>(CGRect{0, 64, view()->bounds().size.width, 44});
    label->setText(text);
    label->textAlignment = NSTextAlignment::Center;
    view()->addSubview(label);
}
