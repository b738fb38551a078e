#include "Scenes/Feed/QVFallsViewController.h"

#include "platform/uikit/UILabel.h"

void QVFallsViewController::viewDidLoad() {
    std::string text = std::string("频道 ") + std::to_string(channelId);
    setTitle(text);
    auto label = std::make_shared<UILabel>(CGRect{0, 64, view()->bounds().size.width, 44});
    label->setText(text);
    label->textAlignment = NSTextAlignment::Center;
    view()->addSubview(label);
}
